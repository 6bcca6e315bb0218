// The launcher's memory, from the Windows heap.
#pragma once

#include <cstddef>

namespace nvim_here::runtime {

// Memory for the launcher's own allocations, or nullptr when there is none;
// `release` gives back what `allocate` gave, and takes nullptr. Memory that
// goes back to a heap that did not give it ends the run with the fixed
// report "heap corruption".
void* allocate(std::size_t size);
void release(void* memory);

// While one lives, `allocate` takes memory from a heap of its own, which goes
// back to the system whole when it ends: what was prepared under it is then
// held no longer. Everything allocated meanwhile must be gone by then, and
// nothing allocated before may be released meanwhile.
class ScratchHeap {
 public:
  ScratchHeap();
  ScratchHeap(const ScratchHeap&) = delete;
  ScratchHeap& operator=(const ScratchHeap&) = delete;
  ~ScratchHeap();
};

}  // namespace nvim_here::runtime
