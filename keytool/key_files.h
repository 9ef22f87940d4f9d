// KeyLoom's key files: the key text exactly as it stands in its field,
// without a line end. They hold the secret key, so they are written with
// mode 0600 and put in place only when complete.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zuv::keytool {

// Longest key text a key file holds and gives back, in bytes.
constexpr std::size_t kKeyFileTextMax = 127;

// Writes the first kKeyFileTextMax bytes of `text`. False when the file could
// not be created or written; then nothing is written under its name.
bool writeKeyFile(const std::filesystem::path& path, const std::string& text);

// The first line of a key file, at most kKeyFileTextMax bytes, its line end
// kept ("\r\n" read as "\n", as a text-mode read gives it). Nothing when the
// file cannot be opened or read.
std::optional<std::string> readKeyFile(const std::filesystem::path& path);

}  // namespace zuv::keytool
