// CByteBuffer: the growable byte buffer that carries raw mail text through
// the mail-format layer (headers, bodies, the message being built).
//
// Invariants: the content is always followed by a zero byte, so Data() is a
// C text as long as the content holds no zero; the content may hold zeros
// (decoded base64), and Length() counts them. Capacity starts at 1024 and at
// least doubles when an append needs more, so appending byte by byte stays
// cheap. An allocation that fails throws CByteBufferOutOfMemory ("Out of
// Memory").
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace zuv {

class CByteBufferOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of Memory"; }
};

class CByteBuffer {
 public:
  CByteBuffer();  // empty, capacity 1024
  explicit CByteBuffer(const char* text);
  CByteBuffer(const void* data, std::size_t length);
  CByteBuffer(const CByteBuffer& other);
  CByteBuffer& operator=(const CByteBuffer& other);
  CByteBuffer(CByteBuffer&& other) noexcept;
  CByteBuffer& operator=(CByteBuffer&& other) noexcept;
  ~CByteBuffer() = default;

  // Replaces the content: the old array goes, the new one has
  // max(1024, length + 1) bytes.
  void Set(const char* text);
  void Set(const void* data, std::size_t length);
  void Empty() { Set("", 0); }

  // Makes room for `length` content bytes in all, so that appends up to it
  // need no further allocation; the content stays.
  void Reserve(std::size_t length);

  void Append(const void* data, std::size_t length);
  void Append(const char* text);
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void AppendByte(unsigned char byte) { Append(&byte, 1); }
  // For a writer that fills the buffer directly (a decoder): room for
  // `count` bytes after the content, which CommitAppend(n <= count) then
  // makes the next n content bytes. Nothing else may come between the two.
  unsigned char* AppendSpace(std::size_t count);
  void CommitAppend(std::size_t count);

  const char* Data() const { return data_ ? data_.get() : ""; }
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(Data()); }
  std::size_t Length() const { return stored_ - 1; }
  std::size_t Capacity() const { return capacity_; }
  // The content as a string, zeros included.
  std::string ToString() const { return std::string(Data(), Length()); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t stored_ = 1;  // content bytes plus the terminating zero
};

}  // namespace zuv
