#include "platform/paths.h"

#include <algorithm>
#include <system_error>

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
bool isUnsafeChar(unsigned char c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':'; }

// Walks a CP932 text, calling f(byte index, is single-byte) for each lead
// byte, so trail bytes (which may look like '\\') are never taken as ASCII.
template <class F>
void forEachLead(const std::string& s, F f) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    // Only a valid trail byte makes a pair; a lead byte before anything else
    // (say '/') stands alone, so that byte is still checked.
    const bool pair = lead && ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC));
    f(i, !pair);
    if (pair) ++i;
  }
}
}  // namespace

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  bool ok = true;
  forEachLead(name, [&](std::size_t i, bool single) {
    if (single && isUnsafeChar(static_cast<unsigned char>(name[i]))) ok = false;
  });
  return ok;
}

bool localFileExists(const std::string& localPath) {
  std::error_code ec;
  return !localPath.empty() && std::filesystem::exists(nativePath(localPath), ec);
}

void removeLocalFile(const std::string& localPath) {
  std::error_code ec;
  std::filesystem::remove(nativePath(localPath), ec);
}

std::string sanitizeFileName(const std::string& name, const std::string& fallback) {
  std::string out = name;
  forEachLead(out, [&](std::size_t i, bool single) {
    if (single && isUnsafeChar(static_cast<unsigned char>(out[i]))) out[i] = '_';
  });
  const auto firstNonDot = out.find_first_not_of('.');
  out = firstNonDot == std::string::npos ? std::string() : out.substr(firstNonDot);
  return out.empty() ? fallback : out;
}

}  // namespace zuv
