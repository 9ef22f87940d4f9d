/*
 * Measures UTF-8 one character at a time with utf8CharLength, which the other functions use to
 * walk a text: isUtf8 rejects any non-ASCII byte that starts no character, and the CP932 functions
 * convert each character on its own through localFromUtf8 to count its bytes or to find the
 * characters it loses.
 */
#include "platform/utf8_text.h"

#include <algorithm>

#include "platform/local_encoding.h"

namespace zuv {

std::size_t utf8CharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  // Narrower second-byte ranges reject overlong forms (E0, F0) and code points above U+10FFFF
  // (F4); e.g. E0 80 80 fails the 0xA0 floor and counts as one byte.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF never lead a character.
    return 1;
  }
  // A sequence cut off by the end of the text counts as one byte.
  if (at + length > text.size()) return 1;
  if (byte(at + 1) < low || byte(at + 1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 1;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8CharLength(text, at);
    // A length of 1 on a byte of 0x80 or more marks a malformed sequence.
    if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) return false;
    at += length;
  }
  return true;
}

std::string cutUtf8ForLocal(std::string_view text, std::size_t maxLocalBytes) {
  std::size_t end = 0;
  std::size_t local = 0;
  while (end < text.size()) {
    const std::size_t length = utf8CharLength(text, end);
    const std::size_t bytes = localFromUtf8(std::string(text.substr(end, length))).size();
    // Stops at the first character that does not fit, so a later, smaller one is not taken: with a
    // limit of 2, a one-byte character followed by a two-byte one gives only the first.
    if (local + bytes > maxLocalBytes) break;
    local += bytes;
    end += length;
  }
  return std::string(text.substr(0, end));
}

std::vector<std::string> charactersLocalLacks(std::string_view text) {
  std::vector<std::string> lacking;
  bool lossless = true;
  // Converting the whole text once skips the per-character pass when nothing is lost.
  localFromUtf8(std::string(text), &lossless);
  if (lossless) return lacking;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8CharLength(text, at);
    std::string character(text.substr(at, length));
    localFromUtf8(character, &lossless);
    // The linear find keeps each lacking character once, in the order it first appears.
    if (!lossless && std::find(lacking.begin(), lacking.end(), character) == lacking.end()) {
      lacking.push_back(std::move(character));
    }
    at += length;
  }
  return lacking;
}

}  // namespace zuv
