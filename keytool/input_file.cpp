#include "keytool/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zuv::keytool {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::int64_t InputFile::read(std::uint8_t* dst, std::uint64_t count, bool stopAtLineEnd) {
  if (fd_ < 0) return -1;
  std::uint64_t got = 0;
  while (got < count) {
    const std::uint64_t want = stopAtLineEnd ? 1 : count - got;
    const ssize_t n = ::pread(fd_, dst + got, want, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
    if (stopAtLineEnd && dst[got - 1] == '\n') break;
  }
  if (!stopAtLineEnd && got != count) return -1;
  return static_cast<std::int64_t>(got);
}

}  // namespace zuv::keytool
