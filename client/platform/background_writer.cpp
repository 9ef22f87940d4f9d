#include "platform/background_writer.h"

#include "platform/file_io.h"

namespace zuv {

BackgroundWriter::BackgroundWriter(int fd) : fd_(fd), worker_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  finish();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void BackgroundWriter::write(const char* data, std::size_t size) {
  if (size == 0) return;
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back({data, size});
  }
  changed_.notify_all();
}

void BackgroundWriter::waitPending(std::size_t pieces) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return pending_.size() <= pieces; });
}

bool BackgroundWriter::finish() {
  waitPending(0);
  const std::lock_guard lock(mutex_);
  return !failed_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;
    const Piece piece = pending_.front();
    const bool skip = failed_;
    lock.unlock();
    const bool ok = skip || writeAll(fd_, piece.data, piece.size);
    lock.lock();
    if (!ok) failed_ = true;
    pending_.pop_front();
    changed_.notify_all();
  }
}

}  // namespace zuv
