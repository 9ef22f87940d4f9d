// A file KeyLoom reads whole: a plain file to encrypt, a cipher file to
// decrypt, a key file. Only regular files are taken: a folder, a FIFO or a
// device would hang the read or give no size.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zuv::keytool {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; false when it is missing, unreadable or not a
  // regular file.
  bool open(const std::filesystem::path& path);
  // The size found when the file was opened.
  std::uint64_t size() const { return size_; }
  // Reads `count` bytes from the start of the file into `dst`, or up to
  // `count` when stopAtLineEnd: a read then ends after the first '\n'.
  // Returns the bytes read, or -1 on a read error or when a whole read finds
  // fewer bytes than size() promised.
  std::int64_t read(std::uint8_t* dst, std::uint64_t count, bool stopAtLineEnd = false);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace zuv::keytool
