#include "platform/local_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace zuv {

namespace {

// How far to step over input that cannot be converted, which gets one
// replacement.
enum class Skip { Utf8Character, LocalCharacter, Byte };

// Converts with glibc iconv, replacing what cannot be converted by
// `replacement`: per invalid sequence one whole UTF-8 character, one CP932
// character as localCharLength() reads it, or one byte, as `skip` says.
std::string convert(iconv_t cd, const std::string_view in, const std::string& replacement, Skip skip,
                    bool* lossless) {
  if (lossless) *lossless = true;
  std::string out;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[4096];
  bool flushed = false;
  while (!flushed) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    // With the input done, one more call ends a stateful encoding's shift.
    flushed = srcLeft == 0;
    size_t rc = flushed ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      flushed = false;
      continue;
    }
    if (flushed) break;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    if (lossless) *lossless = false;
    out += replacement;
    if (skip == Skip::Utf8Character) {
      ++src;
      --srcLeft;
      while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
        ++src;
        --srcLeft;
      }
    } else if (skip == Skip::LocalCharacter) {
      // The pair 85 5C is unassigned; skipping only its lead byte would let
      // the 5C through as a real '\' that the name checks never saw.
      const std::size_t length = localCharLength(std::string_view(src, srcLeft), 0);
      src += length;
      srcLeft -= length;
    } else {
      // One byte only: the character after a broken one (an ASCII letter
      // behind a stray 8-bit byte) always arrives.
      ++src;
      --srcLeft;
    }
  }
  return out;
}

std::string convert(const char* to, const char* from, const std::string& in, const std::string& replacement,
                    bool* lossless) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out = convert(cd, in, replacement, from[0] == 'U' ? Skip::Utf8Character : Skip::LocalCharacter,
                            lossless);
  iconv_close(cd);
  return out;
}

// MIME charset names in use that glibc knows under another name.
struct CharsetAlias {
  std::string_view mime;
  const char* glibc;
};
constexpr CharsetAlias kCharsetAliases[] = {
    {"ks_c_5601-1987", "CP949"},   {"iso-8859-8-i", "ISO-8859-8"}, {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-8859-6-i", "ISO-8859-6"}, {"iso-8859-6-e", "ISO-8859-6"}, {"unicode-1-1-utf-7", "UTF-7"},
    {"x-gbk", "GBK"},              {"x-mac-roman", "MACINTOSH"},   {"x-euc-tw", "EUC-TW"},
    // Python's email package writes its own codec names into headers.
    {"eucgb2312_cn", "GB2312"},    {"big5_tw", "BIG5"},
};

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


std::optional<std::string> utf8FromCharset(std::string_view charset, std::string_view bytes) {
  // Only names made of the characters charset names use reach iconv (its
  // "//" suffixes and odd names stay out).
  if (charset.empty() || charset.size() > 40 ||
      charset.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:+") !=
          std::string_view::npos) {
    return std::nullopt;
  }
  std::string name(charset);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const CharsetAlias& alias : kCharsetAliases) {
    if (alias.mime == name) name = alias.glibc;
  }
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out = convert(cd, bytes, "\xEF\xBF\xBD", Skip::Byte, nullptr);
  iconv_close(cd);
  return out;
}

}  // namespace zuv
