// Memory for buffers of megabytes: a whole message, its line index, the
// pieces a part is decoded into.
//
// Fresh memory costs a page fault for every page first touched, and on
// virtual machines such faults are dear: a 68 MB message in 4 KiB pages is
// some 17,000 of them. A buffer of at least kLargeBufferBytes is therefore
// mapped on its own, aligned to 2 MiB and marked for transparent huge pages
// (granted where the system gives them on request), one fault per 2 MiB.
// Smaller buffers come from the ordinary heap, which reuses its memory.
#pragma once

#include <cstddef>

namespace zuv {

inline constexpr std::size_t kLargeBufferBytes = std::size_t{2} << 20;

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Room for `bytes` bytes, not initialised; throws std::bad_alloc.
  explicit LargeBuffer(std::size_t bytes);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped for it, 0 when it is on the heap
};

}  // namespace zuv
