// The local encoding (Windows code page 932) at the program's edges: the
// command line, file names and the GUI take UTF-8 / UTF-16, the core holds
// CP932 bytes.
//
// Every piece of the client that looks at CP932 bytes one character at a
// time (cutting a field, splitting a path at '\', checking a name, the
// converter below) reads characters with localCharLength(), so a check and
// the conversion after it can never disagree about where a character ends:
// a lead byte followed by a trail byte is one character (even when no
// character is assigned to the pair), anything else is one byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuv {

// The first byte of a double-byte character.
constexpr bool isLocalLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// A byte that completes a character after a lead byte; it may look like '\'
// or an ASCII letter.
constexpr bool isLocalTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Bytes of the character at `at` (1 or 2; 0 at or past the end). A lead
// byte without a trail byte after it stands alone.
constexpr std::size_t localCharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  return isLocalLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
                 isLocalTrailByte(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}

// Calls f(offset, length) for each character of `text`, in order.
template <class F>
void forEachLocalChar(std::string_view text, F f) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = localCharLength(text, at);
    f(at, length);
    at += length;
  }
}

// The longest prefix of `text` of at most `maxBytes` bytes that does not
// split a double-byte character (fixed-size fields, line buffers).
std::string cutLocalText(std::string_view text, std::size_t maxBytes);

// CP932 -> UTF-8; a character that is not CP932 becomes one U+FFFD (both
// bytes of an unassigned pair together).
std::string utf8FromLocal(const std::string& local);

// UTF-8 -> CP932; characters CP932 lacks become "?". Reports through
// `lossless` (when given) whether every character was kept.
std::string localFromUtf8(const std::string& utf8, bool* lossless = nullptr);

// Text in a received charset (a MIME charset name glibc iconv knows, such
// as ISO-8859-x, Windows-125x, KOI8-R/U, GB2312/GBK/GB18030, Big5, EUC-KR or
// UTF-7; compared without regard to case) -> UTF-8. Each byte that is not
// part of a valid sequence there becomes one U+FFFD, so the character after
// it always arrives. Nothing when iconv does not know the charset.
std::optional<std::string> utf8FromCharset(std::string_view charset, std::string_view bytes);

}  // namespace zuv
