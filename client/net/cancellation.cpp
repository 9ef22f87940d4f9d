#include "net/cancellation.h"

#include <sys/socket.h>

namespace zuv::net {

void Cancellation::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  woken_.notify_all();
}

void Cancellation::attach(int fd) {
  std::lock_guard lock(mutex_);
  fd_ = fd;
  // A cancel that came while the connection was being made.
  if (cancelled_) ::shutdown(fd_, SHUT_RDWR);
}

void Cancellation::detach() {
  std::lock_guard lock(mutex_);
  fd_ = -1;
}

bool Cancellation::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !woken_.wait_for(lock, time, [this] { return cancelled_.load(); });
}

}  // namespace zuv::net
