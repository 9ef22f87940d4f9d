// A way to end a delivery from another thread: the windows' Cancel button
// calls cancel(), which shuts the open connection down (so a wait for the
// server ends at once), stops a connect under way and cuts the pause
// between attempts short. The delivery's thread attaches each connection it
// opens and detaches it before closing it, so cancel() never touches a
// socket number that has been closed and reused.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zuv::net {

class Cancellation {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  // What a connect in progress watches.
  const std::atomic<bool>& flag() const { return cancelled_; }

  void attach(int fd);
  void detach();

  // Sleeps for `time`; false when cancelled before or during it.
  bool pause(std::chrono::milliseconds time);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
  int fd_ = -1;
};

}  // namespace zuv::net
