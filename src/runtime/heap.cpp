#include "runtime/heap.hpp"

#include <windows.h>

#include <utility>

#include "runtime/fixed_report.hpp"

namespace nvim_here::runtime {
namespace {

// The heap `allocate` takes from while a ScratchHeap lives. Constant
// initialisation: the launcher has no start-up code to run constructors.
HANDLE scratch_heap = nullptr;

HANDLE allocation_heap() {
  return scratch_heap != nullptr ? scratch_heap : GetProcessHeap();
}

}  // namespace

void* allocate(std::size_t size) {
  return HeapAlloc(allocation_heap(), 0, size);
}

void release(void* memory) {
  // Windows ends a 64-bit process at once when a block goes back to a heap
  // that did not give it, or goes back twice; Wine only fails the call. So
  // the launcher ends here itself, and such a fault shows under Wine too.
  if (memory != nullptr && !HeapFree(allocation_heap(), 0, memory)) {
    end_with_fixed_report("heap corruption");
  }
}

ScratchHeap::ScratchHeap() {
  // One thread allocates, so the heap needs no lock. Should there be no heap
  // to be had, the process heap serves, and holds on to what it gave.
  scratch_heap = HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
}

ScratchHeap::~ScratchHeap() {
  if (scratch_heap != nullptr) HeapDestroy(std::exchange(scratch_heap, nullptr));
}

}  // namespace nvim_here::runtime
