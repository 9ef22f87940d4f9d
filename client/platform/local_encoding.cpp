#include "platform/local_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace zuv {

namespace {

// Converts with glibc iconv, replacing what cannot be converted by
// `replacement`: one whole UTF-8 character, or one CP932 character as
// localCharLength() reads it, per invalid sequence.
std::string convert(const char* to, const char* from, const std::string& in, const std::string& replacement,
                    bool* lossless) {
  if (lossless) *lossless = true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    if (lossless) *lossless = false;
    out += replacement;
    if (from[0] == 'U') {
      // Skip one whole UTF-8 character.
      ++src;
      --srcLeft;
      while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
        ++src;
        --srcLeft;
      }
    } else {
      // The pair 85 5C is unassigned; skipping only its lead byte would let
      // the 5C through as a real '\' that the name checks never saw.
      const std::size_t length = localCharLength(std::string_view(src, srcLeft), 0);
      src += length;
      srcLeft -= length;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string cutLocalText(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + localCharLength(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

std::string utf8FromLocal(const std::string& local) { return convert("UTF-8", "CP932", local, "\xEF\xBF\xBD", nullptr); }

std::string localFromUtf8(const std::string& utf8, bool* lossless) { return convert("CP932", "UTF-8", utf8, "?", lossless); }

}  // namespace zuv
