// A file KeyLoom writes: a cipher or decrypted file, a key file.
//
// The bytes go to a hidden temporary file beside the target, which takes the
// target's name only when everything was written. So a command that fails
// half-way leaves no cut-off file, a target that could not be prepared is
// never written, and a file whose output name is its own input (a file from
// Encrypted encrypted again) is read whole before its name is replaced.
//
// Every file is made with mode 0600: decrypted files and key files are
// secrets, and one rule for all keeps a plaintext from ever landing under a
// mode meant for a cipher file.
#pragma once

#include <cstddef>
#include <filesystem>

namespace zuv::keytool {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares `target` for writing. False when it cannot be written: its
  // folder is missing or closed to us, or the name is taken by a folder or a
  // file we may not write.
  bool create(const std::filesystem::path& target);
  bool isOpen() const { return fd_ >= 0; }
  // Appends bytes; a failure is remembered and makes commit() fail.
  void write(const void* data, std::size_t size);
  // Gives the file its name. False, with nothing left behind, when anything
  // failed since create().
  bool commit();
  // Drops the temporary file.
  void discard();

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::filesystem::path target_;
  std::filesystem::path temp_;
};

}  // namespace zuv::keytool
