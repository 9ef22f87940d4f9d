#include "mime/text_file.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mime/message_text.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

// Writes `count` pieces into a new file; false when it cannot be created or
// a write fails. What is written is mail (a downloaded message on its way
// into the store, say): the file is private.
bool writeWhole(const std::string& path, const std::string* pieces, std::size_t count) {
  std::FILE* file = createPrivateFile(path);
  if (file == nullptr) return false;
  bool ok = true;
  for (std::size_t i = 0; i < count && ok; ++i) {
    const std::string& piece = pieces[i];
    ok = piece.empty() || std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  }
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

bool u_String2File(const std::string& text, const std::string& path, Ui& ui) {
  if (writeWhole(path, &text, 1)) return true;
  ui.message("u_String2File Error", {}, Buttons::Ok);
  return false;
}

bool u_CStringArray2File(const std::string& path, const std::vector<std::string>& lines, Ui& ui) {
  if (writeWhole(path, lines.data(), lines.size())) return true;
  ui.message("u_CStringArray2File Error", {}, Buttons::Ok);
  return false;
}

bool u_File2CStringArray(const std::string& path, std::vector<std::string>& lines) {
  MessageText text;
  if (!text.ReadFile(path)) return false;
  lines.clear();
  lines.reserve(text.LineCount());
  for (const std::string_view line : text.AllLines()) lines.emplace_back(line);
  return true;
}

void u_CStringArray2String(const std::vector<std::string>& lines, std::string& text) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size();
  text.clear();
  text.reserve(size);
  for (const auto& line : lines) text += line;
}

void u_CopyCStringArray(const std::vector<std::string>& source, std::vector<std::string>& target, std::size_t first,
                        std::size_t last) {
  target.clear();
  if (source.empty() || first > last || first >= source.size()) return;
  if (last >= source.size()) last = source.size() - 1;
  target.assign(source.begin() + static_cast<std::ptrdiff_t>(first), source.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

bool u_FileExists(const std::string& path) {
  const fs::path native = nativePath(path);
  const std::string name = native.filename().string();
  std::error_code ec;
  if (name.find_first_of("*?") == std::string::npos) return fs::exists(fs::symlink_status(native, ec));

  // Wildcards: the names of the folder are matched the way a directory
  // search matches them; "[" is an ordinary character there.
  std::string pattern;
  for (char ch : name) {
    if (ch == '[' || ch == '\\') pattern += '\\';
    pattern += ch;
  }
  // A trailing ".*" also matches names without an extension ("*.*" matches all).
  std::string bare;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) bare = pattern.substr(0, pattern.size() - 2);
  const fs::path folder = native.has_parent_path() ? native.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (fnmatch(pattern.c_str(), entry.c_str(), 0) == 0) return true;
    if (!bare.empty() && fnmatch(bare.c_str(), entry.c_str(), 0) == 0) return true;
  }
  return false;
}

void u_TrimHeaderValue(std::string& text) {
  if (text.empty()) return;
  const std::size_t end = text.find_last_not_of("\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  text.erase(0, std::min(text.find_first_not_of(" \t"), text.size()));
}

}  // namespace zuv
