// Fuzz input as the client reads a message: written to a file and read back
// (as lines with u_File2CStringArray, or loaded whole), so the file reader
// is fuzzed too.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mime/text_file.h"

// A file of this process's own, removed at exit.
class FuzzFile {
 public:
  FuzzFile() {
    char name[] = "/tmp/zuv-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    path_ = name;
  }
  ~FuzzFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The path of a file holding the fuzz input.
inline const std::string& fuzzFile(const std::uint8_t* data, std::size_t size) {
  static const FuzzFile file;
  std::FILE* out = std::fopen(file.path().c_str(), "wb");
  if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();
  return file.path();
}

inline std::vector<std::string> fuzzLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  if (!zuv::u_File2CStringArray(fuzzFile(data, size), lines)) std::abort();
  return lines;
}
