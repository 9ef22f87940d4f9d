// Paths between the core and the operating system.
//
// The core keeps paths as the user and the settings files write them:
// Windows-style, often relative to the start directory (".\mailbox\sqmail.db"),
// in the local encoding (CP932). Everything handed to the OS goes through
// nativePath(); names coming back from the OS (directory listings, choosers)
// go through localName(). The start directory is the process's current
// folder; relative paths resolve against it.
#pragma once

#include <filesystem>
#include <string>

namespace zuv {

// ".\mailbox\受信.db" (CP932) -> "./mailbox/受信.db" (UTF-8). A byte sequence
// that is not CP932 is kept as it is.
std::filesystem::path nativePath(const std::string& localPath);

// The inverse: a native (UTF-8) path or name in the local encoding, with the
// separators left as the OS gave them. Characters CP932 lacks become "?".
std::string localName(const std::filesystem::path& native);

// Whether something exists at a local path (false for "" and on any error).
bool localFileExists(const std::string& localPath);

// Removes the file at a local path; a missing file (or a failure) is ignored,
// which is what every clean-up of working and temporary files wants. The
// name is gone on return; a large file's space is freed beside the caller
// (platform/file_release).
void removeLocalFile(const std::string& localPath);

// True when `name` is safe as a plain file name inside a folder: not empty,
// not "." or "..", no separator ('/' or '\\'), no drive colon, no control
// character; and it stays one such name, of at most 255 bytes, once
// converted for the file system.
// Names from outside (mail, containers) must pass this before they become
// paths.
bool isPlainFileName(const std::string& localName);

// A plain file name made from an untrusted one: separators, colons and
// control characters become '_', leading dots are dropped; an empty result
// becomes `fallback`; a name too long for the file system is cut, keeping
// its extension.
std::string sanitizeFileName(const std::string& localName, const std::string& fallback);

}  // namespace zuv
