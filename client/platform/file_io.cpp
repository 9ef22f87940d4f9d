#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/file_release.h"
#include "platform/paths.h"

namespace zuv {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// A new file with mode 0600 at a native path. An earlier file or link of
// that name is removed first, so the mode is ours and no link is followed;
// anything else (a folder, a device, a pipe) is never removed: the create
// fails and the caller reports it.
int createPrivate(const std::string& native) {
  struct stat info{};
  if (::lstat(native.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      errno = EEXIST;
      return -1;
    }
    unlinkReleasingLater(native);
  }
  return ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Copies the whole of `from` into the open descriptor `out`.
bool copyInto(const std::string& fromNative, int out) {
  const int in = ::open(fromNative.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info{};
  const bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode) &&
                  copyBytes(in, nullptr, out, static_cast<std::uint64_t>(info.st_size));
  ::close(in);
  return ok;
}

// Only a file or a link is ever replaced, never a folder or a device.
bool replaceableTarget(const std::filesystem::path& target) {
  struct stat info{};
  return ::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

}  // namespace

std::FILE* createPrivateFile(const std::string& localPath) {
  const int fd = createPrivate(nativePath(localPath).string());
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

bool writePrivateFile(const std::string& localPath, std::string_view bytes) {
  const std::string native = nativePath(localPath).string();
  const int fd = createPrivate(native);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(native.c_str());
  return ok;
}

bool copyToPrivateFile(const std::string& fromLocal, const std::string& toLocal) {
  const std::string native = nativePath(toLocal).string();
  const int out = createPrivate(native);
  if (out < 0) return false;
  bool ok = copyInto(nativePath(fromLocal).string(), out);
  ok = ::close(out) == 0 && ok;
  if (!ok) ::unlink(native.c_str());
  return ok;
}

namespace {

// Fills a temporary file beside `target` through `fill` and renames it
// over `target`: the target keeps its old content unless all went well.
bool replaceThroughTemp(const std::filesystem::path& target, const std::function<bool(int fd)>& fill) {
  if (!replaceableTarget(target)) return false;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temp = (folder / ".zuv-save-XXXXXX").string();
  // mkostemp makes the file with mode 0600 and a name nobody else holds.
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return false;
  bool ok = fill(out);
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool replaceWithPrivateCopy(const std::string& fromLocal, const std::string& targetLocal) {
  return replaceThroughTemp(nativePath(targetLocal),
                            [&](int out) { return copyInto(nativePath(fromLocal).string(), out); });
}

bool replaceWithBytes(const std::string& targetLocal, std::string_view bytes) {
  const std::filesystem::path target = nativePath(targetLocal);
  struct stat old{};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  return replaceThroughTemp(target, [&](int out) {
    // The document keeps the permissions it had; a new one stays private.
    if (existed && ::fchmod(out, old.st_mode & 07777) != 0) return false;
    return writeAll(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
  });
}

bool replaceWithPrivateFile(const std::string& fromLocal, const std::string& targetLocal) {
  const std::filesystem::path target = nativePath(targetLocal);
  if (!replaceableTarget(target)) return false;
  // A file that was ever open to others, or that has a second name, may
  // already be held elsewhere: only a fresh copy is private then.
  const std::string from = nativePath(fromLocal).string();
  struct stat info{};
  const bool movable = ::lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                       info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
  if (movable && ::rename(from.c_str(), target.c_str()) == 0) return true;
  return replaceWithPrivateCopy(fromLocal, targetLocal);
}

bool makePrivateFile(const std::string& localPath) {
  const int fd = ::open(nativePath(localPath).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, 0600) == 0;
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> readSmallFile(const std::string& localPath, std::size_t maxBytes) {
  const int fd = ::open(nativePath(localPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> content;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char buffer[4096];
    bool ok = true;
    while (ok) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
      ok = bytes.size() <= maxBytes;
    }
    if (ok) content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

bool createPrivateFolders(const std::string& nativePath) {
  std::error_code ec;
  const std::filesystem::path folder(nativePath);
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !createPrivateFolders(folder.parent_path()))
    return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, ec));
}

PrivateFileMask::PrivateFileMask() : old_(::umask(077)) {}
PrivateFileMask::~PrivateFileMask() { ::umask(old_); }

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The kernel copies when it can, so the data never passes through this
// process; otherwise large buffered pieces.
bool copyBytes(int in, off_t* inOffset, int out, std::uint64_t count) {
  bool kernel = true;
  std::string buffer;
  while (count > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, kernel ? 1u << 30 : kCopyChunk));
    if (kernel) {
      const ssize_t n = ::copy_file_range(in, inOffset, out, nullptr, piece, 0);
      if (n > 0) {
        count -= static_cast<std::uint64_t>(n);
        continue;
      }
      if (n == 0) return false;  // the input ended early
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF) return false;
      kernel = false;
      buffer.resize(kCopyChunk);
      continue;
    }
    const ssize_t n = inOffset ? ::pread(in, buffer.data(), piece, *inOffset) : ::read(in, buffer.data(), piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    if (inOffset) *inOffset += n;
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace zuv
