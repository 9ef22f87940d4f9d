#include "mime/byte_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zuv {

namespace {
constexpr std::size_t kInitialCapacity = 1024;
// No allocation can be larger than the address space allows to index; sizes
// beyond that are failures up front (an allocator asked for them may abort
// instead of failing).
constexpr std::size_t kMaxCapacity = PTRDIFF_MAX;

std::unique_ptr<char[]> newArray(std::size_t capacity) {
  if (capacity > kMaxCapacity) throw CByteBufferOutOfMemory();
  std::unique_ptr<char[]> array(new (std::nothrow) char[capacity]);
  if (!array) throw CByteBufferOutOfMemory();
  return array;
}
}  // namespace

CByteBuffer::CByteBuffer() { Set("", 0); }

CByteBuffer::CByteBuffer(const char* text) { Set(text); }

CByteBuffer::CByteBuffer(const void* data, std::size_t length) { Set(data, length); }

CByteBuffer::CByteBuffer(const CByteBuffer& other) : CByteBuffer(other.Data(), other.Length()) {}

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other) {
  if (this != &other) Set(other.Data(), other.Length());
  return *this;
}

// A moved-from buffer is empty and has no array; its next append allocates.
CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : data_(std::move(other.data_)), capacity_(other.capacity_), stored_(other.stored_) {
  other.capacity_ = 0;
  other.stored_ = 1;
}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept {
  if (this != &other) {
    data_ = std::move(other.data_);
    capacity_ = other.capacity_;
    stored_ = other.stored_;
    other.capacity_ = 0;
    other.stored_ = 1;
  }
  return *this;
}

void CByteBuffer::Set(const char* text) { Set(text, text ? std::strlen(text) : 0); }

// Both Set and Append build the new array completely before they let go of
// the old one: a failed allocation leaves the buffer as it was, and `data`
// may point into the old array.
void CByteBuffer::Set(const void* data, std::size_t length) {
  if (length >= kMaxCapacity) throw CByteBufferOutOfMemory();
  const std::size_t capacity = std::max(kInitialCapacity, length + 1);
  std::unique_ptr<char[]> fresh = newArray(capacity);
  if (length != 0) std::memcpy(fresh.get(), data, length);
  fresh[length] = '\0';
  data_ = std::move(fresh);
  capacity_ = capacity;
  stored_ = length + 1;
}

void CByteBuffer::Reserve(std::size_t length) {
  if (length >= kMaxCapacity) throw CByteBufferOutOfMemory();
  if (length + 1 <= capacity_) return;
  std::unique_ptr<char[]> fresh = newArray(length + 1);
  std::memcpy(fresh.get(), Data(), stored_);
  data_ = std::move(fresh);
  capacity_ = length + 1;
}

unsigned char* CByteBuffer::AppendSpace(std::size_t count) {
  if (count >= kMaxCapacity - stored_) throw CByteBufferOutOfMemory();
  Reserve(Length() + count);
  return reinterpret_cast<unsigned char*>(data_.get() + stored_ - 1);
}

void CByteBuffer::CommitAppend(std::size_t count) {
  stored_ += count;
  data_[stored_ - 1] = '\0';
}

void CByteBuffer::Append(const char* text) { Append(text, text ? std::strlen(text) : 0); }

void CByteBuffer::Append(const void* data, std::size_t length) {
  if (length == 0) return;
  if (length >= kMaxCapacity - stored_) throw CByteBufferOutOfMemory();
  const std::size_t needed = stored_ + length;
  if (needed > capacity_) {
    const std::size_t capacity = std::max(2 * capacity_, needed);
    std::unique_ptr<char[]> fresh = newArray(capacity);
    if (data_) std::memcpy(fresh.get(), data_.get(), stored_ - 1);
    std::memcpy(fresh.get() + stored_ - 1, data, length);
    data_ = std::move(fresh);
    capacity_ = capacity;
  } else {
    std::memmove(data_.get() + stored_ - 1, data, length);
  }
  stored_ = needed;
  data_[stored_ - 1] = '\0';
}

}  // namespace zuv
