/*
 * Folds UTF-8 text into the single form in which mail text and queries are compared, and supplies
 * the UTF-8 helpers that go with it. foldForSearch decodes each character with nextChar and maps
 * it through foldChar. When a sound mark follows a character, joinSoundMark may merge the two, and
 * the bytes already written are rewritten. Runs of blanks are collapsed, and everything is written
 * with appendUtf8. utf8Length and utf8Advance step with the same decoder, so both count a
 * malformed byte as one character; utf8Retreat steps back over continuation bytes only.
 */
#include "search/search_fold.h"

#include <algorithm>
#include <array>

namespace zuv {
namespace {

// Written for any byte or value that cannot be a character, both by nextChar when reading and by
// appendUtf8 when writing.
constexpr char32_t kReplacement = 0xFFFD;

// One character of UTF-8 at `at`; `at` moves past it. A byte that does not
// start a well-formed character is one U+FFFD.
char32_t nextChar(std::string_view s, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Precondition: at < s.size(). Every caller loops only while that holds, and byte() does no
  // bounds check of its own.
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form;
  // overlong three- and four-byte forms are caught by `least` below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, least = 0x10000;
  }
  // A lead byte whose character would run past the end is one bad byte. For the truncated
  // "\xE3\x81" this gives U+FFFD for 0xE3, then another for the lone 0x81: two in all.
  if (length == 0 || at + length > s.size()) {
    ++at;
    return kReplacement;
  }
  // Each continuation byte adds six bits. A byte that is not a continuation ends the attempt after
  // one byte, so the next call starts decoding at that byte.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    c = c << 6 | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF (reachable from lead byte 0xF4) and surrogates.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return c;
}

// Half-width katakana U+FF61..U+FF9F as their full-width forms.
constexpr std::array<char16_t, 63> kHalfWidthKana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x3099, 0x309A};

// A sound mark (U+3099 voiced, U+309A semi-voiced) joined to the kana before
// it; 0 when the pair has no single character.
char32_t joinSoundMark(char32_t kana, char32_t mark) {
  // Katakana sits 0x60 above its hiragana, so one set of rules serves both. For example, 0x30AB
  // becomes 0x304B, which passes the even-offset test, and the voiced mark then returns 0x30AC.
  const bool katakana = kana >= 0x30A1 && kana <= 0x30FA;
  const char32_t h = katakana ? kana - 0x60 : kana;  // as hiragana
  if (mark == 0x3099) {
    if (h == 0x3046) return katakana ? 0x30F4 : 0x3094;  // ヴ, ゔ
    const bool kaToTo = (h >= 0x304B && h <= 0x3062 && (h - 0x304B) % 2 == 0) ||
                        h == 0x3064 || h == 0x3066 || h == 0x3068;
    const bool haRow = h >= 0x306F && h <= 0x307B && (h - 0x306F) % 3 == 0;
    if (kaToTo || haRow) return kana + 1;
    if (katakana && kana == 0x30EF) return 0x30F7;  // ヷ
    if (katakana && kana == 0x30F2) return 0x30FA;  // ヺ
  } else if (mark == 0x309A) {
    if (h >= 0x306F && h <= 0x307B && (h - 0x306F) % 3 == 0) return kana + 2;
  }
  return 0;
}

// The folded form of one character (before sound marks and spaces).
char32_t foldChar(char32_t c) {
  // Full-width ASCII falls through to the case rules: U+FF21 minus 0xFEE0 is 0x41, which the
  // capital rule below turns into 0x61.
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII
  if (c >= 0xFF61 && c <= 0xFF9F) return kHalfWidthKana[c - 0xFF61];
  switch (c) {
    case 0x301C: return U'~';      // 〜 (JIS) and ～ (CP932)
    case 0x2212: return U'-';      // − (JIS) and － (CP932)
    case 0x2225: return 0x2016;    // ∥ and ‖
    case 0x2015: return 0x2014;    // ― and —
    case 0xFFE0: return 0x00A2;    // ￠
    case 0xFFE1: return 0x00A3;    // ￡
    case 0xFFE2: return 0x00AC;    // ￢
    case 0xFFE3: return 0x00AF;    // ￣
    case 0xFFE4: return 0x00A6;    // ￤
    case 0xFFE5: return 0x00A5;    // ￥
    case 0x309B: return 0x3099;    // spacing sound marks, as the combining ones
    case 0x309C: return 0x309A;
    default: break;
  }
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // Each of these capital ranges lies 0x20 below its small letters, with 0xD7 and 0x3A2 excluded;
  // the range 0x400..0x40F lies 0x50 below instead.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F)) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\f' || c == U'\v'; }

}  // namespace

std::string foldForSearch(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char32_t last = 0;          // the last character written, 0 at the start
  std::size_t lastAt = 0;     // where it starts in `out`
  bool pendingSpace = false;  // a run of blanks since `last`
  bool pendingBreak = false;  // the run held a line end
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t raw = nextChar(utf8, at);
    // U+3000 is a blank too. A run before the first character leaves pendingSpace false. A
    // trailing run is never written, because a space is only emitted ahead of the next character.
    if (isSpace(raw) || raw == 0x3000) {
      pendingSpace = last != 0;
      pendingBreak = pendingBreak || raw == U'\n' || raw == U'\r';
      continue;
    }
    const char32_t c = foldChar(raw);
    // A mark is joined only when it directly follows a written character. out.resize(lastAt) drops
    // that character's bytes so the joined one replaces them, and lastAt stays at its start.
    if ((c == 0x3099 || c == 0x309A) && !pendingSpace && last != 0) {
      if (const char32_t joined = joinSoundMark(last, c)) {
        out.resize(lastAt);
        appendUtf8(out, joined);
        last = joined;
        continue;
      }
    }
    // A blank run becomes one space, except when it held a line end between two non-ASCII
    // characters. So "日\n本" folds to "日本", while "a\nb" gives "a b" and "日 本" keeps its space.
    if (pendingSpace && !(pendingBreak && last >= 0x80 && c >= 0x80)) out += ' ';
    pendingSpace = pendingBreak = false;
    lastAt = out.size();
    appendUtf8(out, c);
    last = c;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example, 0x3042 gives 0xE3, 0x81, 0x82.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  // Counts with nextChar, so each malformed byte is one character, matching utf8Advance.
  for (std::size_t at = 0; at < utf8.size();) {
    nextChar(utf8, at);
    ++count;
  }
  return count;
}

std::size_t utf8Advance(std::string_view utf8, std::size_t from, std::size_t chars) {
  std::size_t at = from;
  for (; chars > 0 && at < utf8.size(); --chars) nextChar(utf8, at);
  return at;
}

std::size_t utf8Retreat(std::string_view utf8, std::size_t from, std::size_t chars) {
  // Clamps `from` to the size. Then, for each character, it steps back one byte and over any
  // continuation bytes (10xxxxxx) before it, stopping at 0.
  std::size_t at = std::min(from, utf8.size());
  for (; chars > 0 && at > 0; --chars) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
  }
  return at;
}

}  // namespace zuv
