#include "platform/file_release.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zuv {

namespace {

// Closes the handles it is given, one after another, on its own thread. The
// thread starts with the first handle; the process's end waits for it, so
// nothing handed over is left to the exit.
class Releaser {
 public:
  ~Releaser() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

  void hand(int fd) {
    {
      const std::lock_guard lock(mutex_);
      pending_.push_back(fd);
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !closing_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;
      const int fd = pending_.front();
      pending_.pop_front();
      closing_ = true;
      lock.unlock();
      ::close(fd);
      lock.lock();
      closing_ = false;
      if (pending_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<int> pending_;
  bool closing_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

Releaser& releaser() {
  static Releaser instance;
  return instance;
}

}  // namespace

int unlinkReleasingLater(const std::string& nativePath) {
  // O_PATH holds the file without opening its content (no read right is
  // needed) and O_NOFOLLOW holds a link itself, as unlink removes it.
  // O_CLOEXEC keeps the handle out of the cipher tools started meanwhile:
  // a tool holding it would pay for the freeing at its own exit.
  const int fd = ::open(nativePath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const int rc = ::unlink(nativePath.c_str());
  if (fd < 0) return rc;
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
  }
  releaser().hand(fd);
  return 0;
}

void waitForFileReleases() { releaser().wait(); }

}  // namespace zuv
