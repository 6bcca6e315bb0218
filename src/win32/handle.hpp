// One owner for every kernel handle the launcher opens.
#pragma once

#include <windows.h>

#include <utility>

namespace nvim_here::win32 {

inline HANDLE null_handle() {
  return nullptr;
}
inline HANDLE invalid_handle() {
  return INVALID_HANDLE_VALUE;
}

// Owns a handle and closes it at the end of its scope. One kind per way the API says "no handle":
// most calls give NULL, CreateFileW gives INVALID_HANDLE_VALUE. Keeping them apart by type means a
// failed call is never mistaken for a handle.
template <HANDLE (*kNone)()>
class Owned {
 public:
  Owned() = default;
  explicit Owned(HANDLE handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, kNone())) {}
  Owned& operator=(Owned&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (valid()) CloseHandle(handle_);
  }

  bool valid() const { return handle_ != kNone(); }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = kNone();
};

using Handle = Owned<null_handle>;
using FileHandle = Owned<invalid_handle>;

}  // namespace nvim_here::win32
