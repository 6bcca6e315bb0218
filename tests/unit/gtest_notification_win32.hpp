// GoogleTest's Notification is built on std::mutex, which the win32 thread
// model of mingw-w64's GCC 12 lacks. This one, forced into every unit that
// sees GoogleTest in the Windows build, serves in its place; GoogleTest uses
// it only to start threads in its own tests, which this project never runs.
#pragma once

#include <atomic>

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true, std::memory_order_release); }
  void WaitForNotification() {
    while (!notified_.load(std::memory_order_acquire)) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
