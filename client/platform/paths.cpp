#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_release.h"
#include "platform/local_encoding.h"

namespace zuv {

std::filesystem::path nativePath(const std::string& localPath) {
  std::string utf8 = utf8FromLocal(localPath);
  // A backslash byte inside a CP932 double-byte character is gone after the
  // conversion, so only real separators are turned here.
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return std::filesystem::path(utf8);
}

std::string localName(const std::filesystem::path& native) { return localFromUtf8(native.string()); }

namespace {

// The most bytes of one name in a folder (NAME_MAX on the file systems the
// client runs on), counted in the native (UTF-8) form.
constexpr std::size_t kMaxNativeName = 255;
// An ending longer than this is no extension worth keeping when a name is cut.
constexpr std::size_t kMaxKeptExtension = 32;

bool isUnsafeChar(unsigned char c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':'; }

// `name` cut so that its native form fits kMaxNativeName, keeping its
// extension: a 300-character attachment name must still be a file name.
std::string fitNativeName(const std::string& name) {
  if (nativePath(name).string().size() <= kMaxNativeName) return name;
  const std::size_t dot = name.rfind('.');
  std::string extension =
      dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension ? name.substr(dot) : std::string();
  const std::string stem = name.substr(0, name.size() - extension.size());
  std::size_t room = kMaxNativeName - nativePath(extension).string().size();
  std::string kept;
  forEachLocalChar(stem, [&](std::size_t at, std::size_t length) {
    const std::string character = stem.substr(at, length);
    const std::size_t width = utf8FromLocal(character).size();
    if (width > room) {
      room = 0;
      return;
    }
    room -= width;
    kept += character;
  });
  return kept + extension;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  bool ok = true;
  // A trail byte may look like '\\'; only single-byte characters are checked.
  forEachLocalChar(name, [&](std::size_t at, std::size_t length) {
    if (length == 1 && isUnsafeChar(static_cast<unsigned char>(name[at]))) ok = false;
  });
  if (!ok) return false;
  // The name as the file system will see it must still be one plain name,
  // and one it can hold.
  const std::string native = nativePath(name).string();
  return native.find('/') == std::string::npos && native != "." && native != ".." &&
         native.size() <= kMaxNativeName;
}

bool localFileExists(const std::string& localPath) {
  std::error_code ec;
  return !localPath.empty() && std::filesystem::exists(nativePath(localPath), ec);
}

void removeLocalFile(const std::string& localPath) {
  const std::filesystem::path native = nativePath(localPath);
  if (unlinkReleasingLater(native.string()) == 0 || errno != EISDIR) return;
  std::error_code ec;
  std::filesystem::remove(native, ec);
}

std::string sanitizeFileName(const std::string& name, const std::string& fallback) {
  std::string out = name;
  forEachLocalChar(out, [&](std::size_t at, std::size_t length) {
    if (length == 1 && isUnsafeChar(static_cast<unsigned char>(out[at]))) out[at] = '_';
  });
  const auto firstNonDot = out.find_first_not_of('.');
  out = firstNonDot == std::string::npos ? std::string() : out.substr(firstNonDot);
  return out.empty() ? fallback : fitNativeName(out);
}

}  // namespace zuv
