// Writing a large file from memory beside the work that produces or reads
// that memory: the message file while the stored message is still being
// read out of the database, a decoded part while its next piece is decoded.
// Pieces are written in the order given, on a worker thread; the caller
// keeps each piece's bytes alive and unchanged until the writer has taken
// them (waitPending, finish).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace zuv {

class BackgroundWriter {
 public:
  // Writes to `fd` at its position; the descriptor stays the caller's.
  explicit BackgroundWriter(int fd);
  // Finishes first: the bytes handed over are never left half written.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void write(const char* data, std::size_t size);
  // Returns once at most `pieces` pieces are still waiting or being written.
  void waitPending(std::size_t pieces);
  // Waits for every piece; false when any write failed (what follows a
  // failed write is not written).
  bool finish();

 private:
  struct Piece {
    const char* data;
    std::size_t size;
  };
  void run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pending_;  // the front one is being written
  bool failed_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zuv
