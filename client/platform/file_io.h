// Creating, writing and copying files with the modes and care the client
// needs.
//
// Files that hold plaintext or secrets (the body being sent, the message
// text, decrypted parts, stage files, the databases, the POP3 password) are
// created with mode 0600 from their first moment: a file made with the
// umask's mode and narrowed afterwards can be opened by another user in
// between, and that open handle stays good. An existing file of the name is
// removed first for the same reason (its mode, or a handle someone already
// holds on it, must not carry over), and a symbolic link at the name is
// replaced, never followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zuv {

// A new private file at a local path, open for binary writing ("wb"); null
// when it cannot be created.
std::FILE* createPrivateFile(const std::string& localPath);

// `bytes` into a new private file; false when it could not be created or
// written (a partly written file is removed then).
bool writePrivateFile(const std::string& localPath, std::string_view bytes);

// A private copy of `fromLocal` at `toLocal`; false (and no file at
// `toLocal`) when the source cannot be read or the copy fails.
bool copyToPrivateFile(const std::string& fromLocal, const std::string& toLocal);

// Puts a private copy of `fromLocal` in place of `targetLocal` through a
// temporary file beside it and a rename, so the target keeps its old content
// unless the whole copy succeeded.
bool replaceWithPrivateCopy(const std::string& fromLocal, const std::string& targetLocal);

// Writes `bytes` in place of `targetLocal` the same way (a temporary file
// beside it, flushed to disk, then a rename): a failed save never leaves
// the document cut short. An existing file keeps its permissions.
bool replaceWithBytes(const std::string& targetLocal, std::string_view bytes);

// The same for a file that is not needed afterwards: when `fromLocal` is a
// regular file of this user that only its owner can open and that has no
// other name, it is renamed into place (one step, no copy; it is gone from
// its old name then). Otherwise, and across file systems, the copy above.
bool replaceWithPrivateFile(const std::string& fromLocal, const std::string& targetLocal);

// For a file another library opens by name (SQLite): creates it empty and
// private when it is missing and makes an existing one private.
bool makePrivateFile(const std::string& localPath);

// The whole content of a file that must be small (a key file, a key
// package): nothing when it cannot be read or holds more than `maxBytes`,
// so a huge or endless file (a device, a FIFO's writer) is never read in.
std::optional<std::string> readSmallFile(const std::string& localPath, std::size_t maxBytes);

// A folder (and the folders above it) at a native path, each one made here
// with mode 0700; existing folders are left as they are.
bool createPrivateFolders(const std::string& nativePath);

// While alive, the files this process and the programs it starts create are
// private (umask 077); the old mask comes back at the end.
class PrivateFileMask {
 public:
  PrivateFileMask();
  ~PrivateFileMask();
  PrivateFileMask(const PrivateFileMask&) = delete;
  PrivateFileMask& operator=(const PrivateFileMask&) = delete;

 private:
  mode_t old_;
};

// Writes all of `size` bytes to a descriptor, through interruptions and
// short writes.
bool writeAll(int fd, const char* data, std::size_t size);

// Copies exactly `count` bytes from `in` (at *inOffset, or at its position
// when null) to `out` at its position; false when the input ends early or a
// read or write fails.
bool copyBytes(int in, off_t* inOffset, int out, std::uint64_t count);

}  // namespace zuv
