// The character-set kit. A converter is a small pipeline:
//
//   read callback -> input buffer -> decode one character of the source
//   (to a CP932 code) -> encode it into the target -> output buffer -> ReadNext
//
// The input buffer always holds kLookahead bytes before a character is
// decoded (unless the input has ended), so an escape sequence, a double-byte
// character or a surrogate pair split across two reads is decoded whole.
// Problems go to the message callback at the character that caused them;
// after a stop nothing more is converted, but what was converted before is
// still delivered (callers keep partial output).
#include "platform/encoding_kit.h"
#include "platform/local_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv {

namespace {

enum class Charset { Iso2022Jp, ShiftJis, Utf16Le };
enum class JisMode : unsigned char { Ascii, Roman, Kanji };

constexpr std::size_t kReadPiece = 4096;
constexpr std::size_t kLookahead = 8;  // longest sequence decoded in one step: an escape sequence
constexpr std::size_t kOutPiece = 8192;
constexpr std::size_t kOutSlack = 16;  // most bytes one character writes: an escape sequence and a code
constexpr std::size_t kReplacementUnits = 8;
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// --- The ISO-2022-JP repertoire -------------------------------------------

struct JisRange {
  unsigned char row, first, last;  // row byte and first/last cell byte, inclusive
};

// JIS X 0208:1997 (rows 1-8 non-kanji, 16-47 level 1, 48-84 level 2) and the
// NEC special characters in row 13.
constexpr JisRange kJisRanges[] = {
    {0x21, 0x21, 0x7E}, {0x22, 0x21, 0x2E}, {0x22, 0x3A, 0x41}, {0x22, 0x4A, 0x50}, {0x22, 0x5C, 0x6A},
    {0x22, 0x72, 0x79}, {0x22, 0x7E, 0x7E}, {0x23, 0x30, 0x39}, {0x23, 0x41, 0x5A}, {0x23, 0x61, 0x7A},
    {0x24, 0x21, 0x73}, {0x25, 0x21, 0x76}, {0x26, 0x21, 0x38}, {0x26, 0x41, 0x58}, {0x27, 0x21, 0x41},
    {0x27, 0x51, 0x71}, {0x28, 0x21, 0x40}, {0x2D, 0x21, 0x3E}, {0x2D, 0x40, 0x56}, {0x2D, 0x5F, 0x7C},
};

constexpr std::array<std::uint8_t, 0x10000 / 8> makeJisBits() {
  std::array<std::uint8_t, 0x10000 / 8> bits{};
  auto set = [&bits](unsigned code) { bits[code >> 3] |= static_cast<std::uint8_t>(1u << (code & 7)); };
  for (const JisRange& r : kJisRanges) {
    for (unsigned cell = r.first; cell <= r.last; ++cell) set(r.row << 8 | cell);
  }
  for (unsigned row = 0x30; row <= 0x73; ++row) {
    const unsigned last = row == 0x4F ? 0x53 : 0x7E;  // level 1 ends at 0x4F53
    for (unsigned cell = 0x21; cell <= last; ++cell) set(row << 8 | cell);
  }
  for (unsigned cell = 0x21; cell <= 0x26; ++cell) set(0x7400 | cell);  // 0x7421..0x7426 end level 2
  return bits;
}

constexpr auto kJisBits = makeJisBits();

// CP932 codes that repeat a character of JIS X 0208 or of NEC row 13 (IBM
// extensions, NEC-selected IBM extensions, the NEC row 13 copies of row 2
// symbols), mapped to the code Windows itself uses for the character. Both
// directions go through it, so ≒ is sent as JIS 0x2262 and received as 0x81E0
// whichever code it came as. Sorted by the first member.
constexpr std::pair<std::uint16_t, std::uint16_t> kSjisAliases[] = {
    {0x8790, 0x81E0}, {0x8791, 0x81DF}, {0x8792, 0x81E7}, {0x8795, 0x81E3}, {0x8796, 0x81DB}, {0x8797, 0x81DA},
    {0x879A, 0x81E6}, {0x879B, 0x81BF}, {0x879C, 0x81BE}, {0xEEF9, 0x81CA}, {0xFA4A, 0x8754}, {0xFA4B, 0x8755},
    {0xFA4C, 0x8756}, {0xFA4D, 0x8757}, {0xFA4E, 0x8758}, {0xFA4F, 0x8759}, {0xFA50, 0x875A}, {0xFA51, 0x875B},
    {0xFA52, 0x875C}, {0xFA53, 0x875D}, {0xFA54, 0x81CA}, {0xFA58, 0x878A}, {0xFA59, 0x8782}, {0xFA5A, 0x8784},
    {0xFA5B, 0x81E6},
};

std::uint16_t canonicalSjis(std::uint16_t sjis) {
  if ((sjis < 0x8790 || sjis > 0x879C) && sjis < 0xEEF9) return sjis;
  const auto* end = std::end(kSjisAliases);
  const auto* it = std::lower_bound(std::begin(kSjisAliases), end, sjis,
                                    [](const auto& alias, std::uint16_t code) { return alias.first < code; });
  return it != end && it->first == sjis ? it->second : sjis;
}

// The JIS code sent for a CP932 double-byte code, or 0 when it has none.
std::uint16_t jisForOutput(std::uint16_t sjis) {
  const std::uint16_t jis = jisFromSjis(canonicalSjis(sjis));
  return isKitJisCharacter(jis) ? jis : 0;
}

// --- Names and messages ------------------------------------------------------

std::optional<Charset> charsetByName(const char16_t* name) {
  if (name == nullptr) return std::nullopt;
  std::string ascii;
  for (const char16_t* p = name; *p; ++p) {
    if (*p >= 0x80) return std::nullopt;
    char ch = static_cast<char>(*p);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    ascii += ch;
  }
  if (ascii == "ISO-2022-JP") return Charset::Iso2022Jp;
  if (ascii == "SHIFT_JIS" || ascii == "CP932") return Charset::ShiftJis;
  if (ascii == "UTF-16LE") return Charset::Utf16Le;
  return std::nullopt;
}

const char* charsetName(Charset c) {
  switch (c) {
    case Charset::Iso2022Jp:
      return "ISO-2022-JP";
    case Charset::ShiftJis:
      return "Shift_JIS";
    case Charset::Utf16Le:
      return "UTF-16LE";
  }
  return "";
}

std::u16string widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string hexBytes(const unsigned char* p, std::size_t n) {
  std::string s;
  char piece[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(piece, sizeof piece, i == 0 ? "%02X" : " %02X", p[i]);
    s += piece;
  }
  return s;
}

// Length of the stretch at p (at most n bytes) of bytes below 0x80, other
// than ESC when `escapes` is set; eight bytes at a time where it can.
std::size_t asciiRun(const unsigned char* p, std::size_t n, bool escapes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u, kEsc = 0x1B * kOnes;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + k, 8);
    const std::uint64_t e = v ^ kEsc;  // a zero byte where there was an ESC
    if ((v & kHigh) != 0 || (escapes && ((e - kOnes) & ~e & kHigh) != 0)) break;
  }
  while (k < n && p[k] < 0x80 && !(escapes && p[k] == 0x1B)) ++k;
  return k;
}

// One character of a UTF-16 or CP932 text through iconv; returns the number
// of bytes written, 0 when the character has no form in the target.
std::size_t iconvOne(iconv_t cd, const unsigned char* src, std::size_t srcLen, unsigned char* dst, std::size_t dstCap) {
  char* in = const_cast<char*>(reinterpret_cast<const char*>(src));
  char* out = reinterpret_cast<char*>(dst);
  std::size_t inLeft = srcLen, outLeft = dstCap;
  const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return 0;
  return dstCap - outLeft;
}

}  // namespace

bool isKitJisCharacter(std::uint16_t jis) { return (kJisBits[jis >> 3] >> (jis & 7)) & 1; }

// --- The converter -------------------------------------------------------------

struct DIdizIviConverter {
  Charset from{}, to{};
  DIdizIviReadFn read = nullptr;
  DIdizIviMessageFn message = nullptr;
  void* user = nullptr;

  std::vector<unsigned char> in;
  std::size_t inPos = 0;
  std::uint64_t inBase = 0;  // stream offset of in[0], for messages
  bool inputEnded = false;

  std::unique_ptr<unsigned char[]> out;
  std::size_t outCap = 0, outPos = 0, outEnd = 0;

  JisMode decodeMode = JisMode::Ascii, encodeMode = JisMode::Ascii;
  bool finished = false;  // all input converted and the target's end written
  bool stopped = false;   // a message stopped the conversion

  iconv_t utf16ToCp932 = kNoIconv, cp932ToUtf16 = kNoIconv;

  ~DIdizIviConverter() {
    if (utf16ToCp932 != kNoIconv) iconv_close(utf16ToCp932);
    if (cp932ToUtf16 != kNoIconv) iconv_close(cp932ToUtf16);
  }
};

namespace {

using Converter = DIdizIviConverter;

enum class Step : unsigned char { Char, Skip, Invalid, Unmappable };

struct Decoded {
  Step step;
  std::uint16_t code;  // CP932 code when step is Char
  std::size_t length;  // source bytes taken
};

// Makes room for kOutSlack more output bytes: moves the pending bytes to the
// front, or grows the buffer when they fill it.
void makeRoom(Converter& c, std::size_t room = kOutSlack) {
  if (c.outCap - c.outEnd >= room) return;
  const std::size_t pending = c.outEnd - c.outPos;
  if (pending + room <= c.outCap) {
    std::memmove(c.out.get(), c.out.get() + c.outPos, pending);
  } else {
    const std::size_t cap = std::max({kOutPiece + kOutSlack, 2 * c.outCap, pending + room});
    auto grown = std::make_unique<unsigned char[]>(cap);
    if (pending != 0) std::memcpy(grown.get(), c.out.get() + c.outPos, pending);
    c.out = std::move(grown);
    c.outCap = cap;
  }
  c.outPos = 0;
  c.outEnd = pending;
}

// Reports a problem; false when the conversion has to stop. Replacement
// units the callback supplies are written in place of the character.
bool report(Converter& c, int kind, const std::string& text, const unsigned char* source, std::size_t sourceCount);

// --- Decoders: one character of the source at p (avail bytes, at least
// kLookahead unless the input has ended). The conversion loop keeps its hot
// state (modes, output pointer) in locals: output bytes are written through
// a char pointer, which may alias anything kept in memory.

Decoded decodeEscape(JisMode& mode, const unsigned char* p, std::size_t avail) {
  // ISO 2022 shape: ESC, intermediate bytes 0x20..0x2F, one final byte 0x30..0x7E.
  std::size_t n = 1;
  while (n < avail && n < kLookahead - 1 && p[n] >= 0x20 && p[n] <= 0x2F) ++n;
  if (n >= avail || p[n] < 0x30 || p[n] > 0x7E) return {Step::Invalid, 0, n};
  const std::string_view seq(reinterpret_cast<const char*>(p + 1), n);
  ++n;
  if (seq == "(B") {
    mode = JisMode::Ascii;
  } else if (seq == "(J") {
    mode = JisMode::Roman;
  } else if (seq == "$B" || seq == "$@" || seq == "$(B" || seq == "$(@") {
    mode = JisMode::Kanji;  // 1978 and 1983 share the code positions; "$(" is the long form
  } else if (seq != "&@") {  // "&@" only announces the 1990 revision before ESC $ B
    return {Step::Invalid, 0, n};
  }
  return {Step::Skip, 0, n};
}

// The CP932 code of a JIS pair, or 0 when the pair is no character.
inline std::uint16_t sjisOfJisPair(unsigned j1, unsigned j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return 0;
  if (!isKitJisCharacter(static_cast<std::uint16_t>(j1 << 8 | j2))) return 0;
  return canonicalSjis(sjisFromJis(j1, j2));
}

inline Decoded decodeIso2022Jp(JisMode& mode, const unsigned char* p, std::size_t avail) {
  const unsigned b = p[0];
  if (b == 0x1B) return decodeEscape(mode, p, avail);
  if (b >= 0x80) return {Step::Invalid, 0, 1};
  if (mode != JisMode::Kanji || b < 0x21) return {Step::Char, static_cast<std::uint16_t>(b), 1};
  // Two-byte mode; control characters (line ends) pass as they are.
  if (b == 0x7F || avail < 2 || p[1] < 0x21 || p[1] > 0x7E) return {Step::Invalid, 0, 1};
  const std::uint16_t code = sjisOfJisPair(b, p[1]);
  return code != 0 ? Decoded{Step::Char, code, 2} : Decoded{Step::Invalid, 0, 2};
}

inline Decoded decodeShiftJis(const unsigned char* p, std::size_t avail) {
  const unsigned b = p[0];
  if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) return {Step::Char, static_cast<std::uint16_t>(b), 1};
  if (isLocalLeadByte(static_cast<unsigned char>(b)) && avail >= 2 && isLocalTrailByte(p[1]))
    return {Step::Char, static_cast<std::uint16_t>(b << 8 | p[1]), 2};
  return {Step::Invalid, 0, 1};
}

Decoded decodeUtf16Le(Converter& c, const unsigned char* p, std::size_t avail) {
  if (avail < 2) return {Step::Invalid, 0, avail};
  const unsigned unit = p[0] | p[1] << 8;
  if (unit < 0x80) return {Step::Char, static_cast<std::uint16_t>(unit), 2};
  std::size_t len = 2;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (avail < 4 || p[3] < 0xDC || p[3] > 0xDF) return {Step::Invalid, 0, 2};
    len = 4;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return {Step::Invalid, 0, 2};
  }
  if (c.utf16ToCp932 == kNoIconv) c.utf16ToCp932 = iconv_open("CP932", "UTF-16LE");
  unsigned char code[4];
  const std::size_t n = c.utf16ToCp932 == kNoIconv ? 0 : iconvOne(c.utf16ToCp932, p, len, code, sizeof code);
  if (n == 1) return {Step::Char, code[0], len};
  if (n == 2) return {Step::Char, static_cast<std::uint16_t>(code[0] << 8 | code[1]), len};
  return {Step::Unmappable, 0, len};
}

// --- Encoders: one CP932 code at o (room for kOutSlack bytes is there);
// false when the target cannot represent it.

inline bool encodeShiftJis(unsigned char*& o, std::uint16_t code) {
  if (code >= 0x100) *o++ = static_cast<unsigned char>(code >> 8);
  *o++ = static_cast<unsigned char>(code);
  return true;
}

inline bool encodeIso2022Jp(unsigned char*& o, JisMode& mode, std::uint16_t code) {
  if (code < 0x80) {
    if (mode != JisMode::Ascii) {
      *o++ = 0x1B, *o++ = '(', *o++ = 'B';
      mode = JisMode::Ascii;
    }
    *o++ = static_cast<unsigned char>(code);
    return true;
  }
  // Half-width katakana (single bytes) have no ISO-2022-JP form; the mail
  // layer widens them before it calls the kit.
  const std::uint16_t jis = code >= 0x100 ? jisForOutput(code) : 0;
  if (jis == 0) return false;
  if (mode != JisMode::Kanji) {
    *o++ = 0x1B, *o++ = '$', *o++ = 'B';
    mode = JisMode::Kanji;
  }
  *o++ = static_cast<unsigned char>(jis >> 8);
  *o++ = static_cast<unsigned char>(jis);
  return true;
}

bool encodeUtf16Le(const Converter& c, unsigned char*& o, std::uint16_t code) {
  if (code < 0x80) {
    *o++ = static_cast<unsigned char>(code);
    *o++ = 0;
    return true;
  }
  const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
  const std::size_t n =
      code >= 0x100 ? iconvOne(c.cp932ToUtf16, bytes, 2, o, 4) : iconvOne(c.cp932ToUtf16, bytes + 1, 1, o, 4);
  o += n;
  return n != 0;
}

template <Charset To>
inline bool encodeTo(const Converter& c, unsigned char*& o, JisMode& mode, std::uint16_t code) {
  if constexpr (To == Charset::Iso2022Jp) return encodeIso2022Jp(o, mode, code);
  if constexpr (To == Charset::ShiftJis) return encodeShiftJis(o, code);
  if constexpr (To == Charset::Utf16Le) return encodeUtf16Le(c, o, code);
}

// One code into the converter's output (replacements).
bool encodeAny(Converter& c, std::uint16_t code) {
  makeRoom(c);
  unsigned char* o = c.out.get() + c.outEnd;
  bool ok = false;
  switch (c.to) {
    case Charset::Iso2022Jp:
      ok = encodeTo<Charset::Iso2022Jp>(c, o, c.encodeMode, code);
      break;
    case Charset::ShiftJis:
      ok = encodeTo<Charset::ShiftJis>(c, o, c.encodeMode, code);
      break;
    case Charset::Utf16Le:
      ok = encodeTo<Charset::Utf16Le>(c, o, c.encodeMode, code);
      break;
  }
  c.outEnd = static_cast<std::size_t>(o - c.out.get());
  return ok;
}

bool report(Converter& c, int kind, const std::string& text, const unsigned char* source, std::size_t sourceCount) {
  const std::u16string wide = widen(text);
  char16_t replacement[kReplacementUnits] = {};
  std::size_t length = 0;
  if (c.message(&c, wide.c_str(), kind, source, sourceCount, replacement, kReplacementUnits, &length, c.user) != 0) {
    c.stopped = true;
    return false;
  }
  for (std::size_t i = 0; i < std::min(length, kReplacementUnits); ++i) {
    const unsigned char unit[2] = {static_cast<unsigned char>(replacement[i]),
                                   static_cast<unsigned char>(replacement[i] >> 8)};
    const Decoded d = decodeUtf16Le(c, unit, 2);
    // A replacement the target cannot take either is left out.
    if (d.step == Step::Char) encodeAny(c, d.code);
  }
  return true;
}

std::string positionText(const Converter& c) { return " at input byte " + std::to_string(c.inBase + c.inPos); }

// Reports the problem of the character at c.inPos; false when the
// conversion has to stop.
template <Charset From, Charset To>
bool reportCharacter(Converter& c, const Decoded& d) {
  const unsigned char* p = c.in.data() + c.inPos;
  if (d.step == Step::Invalid) {
    const std::string text =
        std::string("invalid ") + charsetName(From) + " bytes " + hexBytes(p, d.length) + positionText(c);
    return report(c, kDIdizIviInvalidSource, text, p, d.length);
  }
  const std::string text = std::string(charsetName(From)) + " character " + hexBytes(p, d.length) +
                           positionText(c) + " has no " + charsetName(To) + " form";
  return report(c, kDIdizIviUnmappable, text, p, d.length);
}

// Converts characters until `want` output bytes are pending or the buffered
// input runs short of a full lookahead. The common runs of mail text (ASCII
// between escapes, JIS pairs, Shift_JIS pairs) are copied in tight loops; the
// general step handles everything else.
template <Charset From, Charset To>
void convertRun(Converter& c, std::size_t want) {
  makeRoom(c, want + kOutSlack);
  const unsigned char* const in = c.in.data();
  const std::size_t size = c.in.size();
  const std::size_t stop = c.inputEnded ? size : size - kLookahead + 1;
  std::size_t pos = c.inPos;
  unsigned char* o = c.out.get() + c.outEnd;
  unsigned char* limit = c.out.get() + c.outPos + want;
  JisMode decodeMode = c.decodeMode, encodeMode = c.encodeMode;

  while (pos < stop && o < limit) {
    if constexpr (From == Charset::Iso2022Jp && To == Charset::ShiftJis) {
      if (decodeMode != JisMode::Kanji) {
        const std::size_t k = asciiRun(in + pos, std::min(stop - pos, static_cast<std::size_t>(limit - o)), true);
        std::memcpy(o, in + pos, k);
        o += k;
        pos += k;
      } else {
        for (std::uint16_t code; pos < stop && pos + 1 < size && o < limit &&
                                 (code = sjisOfJisPair(in[pos], in[pos + 1])) != 0;
             pos += 2) {
          *o++ = static_cast<unsigned char>(code >> 8);
          *o++ = static_cast<unsigned char>(code);
        }
      }
    }
    if constexpr (From == Charset::ShiftJis && To == Charset::Iso2022Jp) {
      if (encodeMode == JisMode::Ascii) {
        const std::size_t k = asciiRun(in + pos, std::min(stop - pos, static_cast<std::size_t>(limit - o)), false);
        std::memcpy(o, in + pos, k);
        o += k;
        pos += k;
      } else {
        for (std::uint16_t jis; pos < stop && pos + 1 < size && o < limit && in[pos] >= 0x81 &&
                                (jis = jisForOutput(static_cast<std::uint16_t>(in[pos] << 8 | in[pos + 1]))) != 0;
             pos += 2) {
          *o++ = static_cast<unsigned char>(jis >> 8);
          *o++ = static_cast<unsigned char>(jis);
        }
      }
    }
    if (pos >= stop || o >= limit) break;

    Decoded d;
    if constexpr (From == Charset::Iso2022Jp) d = decodeIso2022Jp(decodeMode, in + pos, size - pos);
    if constexpr (From == Charset::ShiftJis) d = decodeShiftJis(in + pos, size - pos);
    if constexpr (From == Charset::Utf16Le) d = decodeUtf16Le(c, in + pos, size - pos);
    if (d.step == Step::Char && !encodeTo<To>(c, o, encodeMode, d.code)) d.step = Step::Unmappable;
    if (d.step == Step::Invalid || d.step == Step::Unmappable) {
      c.inPos = pos;
      c.outEnd = static_cast<std::size_t>(o - c.out.get());
      c.decodeMode = decodeMode;
      c.encodeMode = encodeMode;
      if (!reportCharacter<From, To>(c, d)) return;
      // A replacement may have moved the output and switched the target's mode.
      makeRoom(c, want + kOutSlack);
      o = c.out.get() + c.outEnd;
      limit = c.out.get() + c.outPos + want;
      encodeMode = c.encodeMode;
    }
    pos += d.length;
  }
  c.inPos = pos;
  c.outEnd = static_cast<std::size_t>(o - c.out.get());
  c.decodeMode = decodeMode;
  c.encodeMode = encodeMode;
}

template <Charset From>
void convertRunFrom(Converter& c, std::size_t want) {
  switch (c.to) {
    case Charset::Iso2022Jp:
      return convertRun<From, Charset::Iso2022Jp>(c, want);
    case Charset::ShiftJis:
      return convertRun<From, Charset::ShiftJis>(c, want);
    case Charset::Utf16Le:
      return convertRun<From, Charset::Utf16Le>(c, want);
  }
}

void convertSome(Converter& c, std::size_t want) {
  switch (c.from) {
    case Charset::Iso2022Jp:
      return convertRunFrom<Charset::Iso2022Jp>(c, want);
    case Charset::ShiftJis:
      return convertRunFrom<Charset::ShiftJis>(c, want);
    case Charset::Utf16Le:
      return convertRunFrom<Charset::Utf16Le>(c, want);
  }
}

// Pulls one piece of input; false when the conversion had to stop.
bool refill(Converter& c) {
  c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(c.inPos));
  c.inBase += c.inPos;
  c.inPos = 0;
  const std::size_t have = c.in.size();
  c.in.resize(have + kReadPiece);
  std::size_t count = 0;
  const int ok = c.read(&c, c.in.data() + have, kReadPiece, &count, c.user);
  c.in.resize(have + (ok ? std::min(count, kReadPiece) : 0));
  if (!ok) {
    report(c, kDIdizIviError, "the input could not be read" + positionText(c), nullptr, 0);
    c.stopped = true;
    return false;
  }
  if (count == 0) c.inputEnded = true;
  return true;
}

void finish(Converter& c) {
  if (c.from == Charset::Iso2022Jp && c.decodeMode == JisMode::Kanji &&
      !report(c, kDIdizIviWarning, "ISO-2022-JP text ends in two-byte mode", nullptr, 0)) {
    return;
  }
  if (c.to == Charset::Iso2022Jp && c.encodeMode != JisMode::Ascii) {
    makeRoom(c);
    std::memcpy(c.out.get() + c.outEnd, "\x1B(B", 3);
    c.outEnd += 3;
    c.encodeMode = JisMode::Ascii;
  }
  c.finished = true;
}

// Converts until `want` bytes are pending, or the conversion ended or stopped.
void produce(Converter& c, std::size_t want) {
  while (!c.finished && !c.stopped && c.outEnd - c.outPos < want) {
    if (!c.inputEnded && c.in.size() - c.inPos < kLookahead) {
      refill(c);
    } else if (c.inPos == c.in.size()) {
      finish(c);
    } else {
      convertSome(c, want);
    }
  }
}

}  // namespace

DIdizIviHandle DIdizIvi_Create(const char16_t* from, const char16_t* to, DIdizIviReadFn read, DIdizIviMessageFn message,
                               void* user) {
  if (read == nullptr || message == nullptr) return nullptr;
  auto fail = [&](const std::string& text) -> DIdizIviHandle {
    const std::u16string wide = widen(text);
    std::size_t length = 0;
    message(nullptr, wide.c_str(), kDIdizIviError, nullptr, 0, nullptr, 0, &length, user);
    return nullptr;
  };
  const auto source = charsetByName(from), target = charsetByName(to);
  if (!source || !target) return fail("unknown encoding name");

  auto c = std::make_unique<Converter>();
  c->from = *source;
  c->to = *target;
  c->read = read;
  c->message = message;
  c->user = user;
  // UTF-16 needs the system's CP932 tables. (A replacement unit from the
  // message callback that is not ASCII opens them on first use.)
  if (c->from == Charset::Utf16Le) c->utf16ToCp932 = iconv_open("CP932", "UTF-16LE");
  if (c->to == Charset::Utf16Le) c->cp932ToUtf16 = iconv_open("UTF-16LE", "CP932");
  if ((c->from == Charset::Utf16Le && c->utf16ToCp932 == kNoIconv) ||
      (c->to == Charset::Utf16Le && c->cp932ToUtf16 == kNoIconv)) {
    return fail("the system has no CP932 converter");
  }
  return c.release();
}

int DIdizIvi_ReadNext(DIdizIviHandle handle, unsigned char* buffer, std::size_t capacity, std::size_t* written) {
  if (written) *written = 0;
  if (handle == nullptr || buffer == nullptr) return 0;
  Converter& c = *handle;
  std::size_t n = 0;
  while (n < capacity) {
    if (c.outPos == c.outEnd) {
      if (c.finished || c.stopped) break;
      produce(c, std::min(capacity - n, kOutPiece));
      continue;
    }
    const std::size_t k = std::min(capacity - n, c.outEnd - c.outPos);
    std::memcpy(buffer + n, c.out.get() + c.outPos, k);
    c.outPos += k;
    n += k;
  }
  if (written) *written = n;
  return n == 0 && c.stopped ? 0 : 1;
}

int DIdizIvi_IsEOF(DIdizIviHandle handle) {
  if (handle == nullptr) return 1;
  return handle->finished && handle->outPos == handle->outEnd ? 1 : 0;
}

void DIdizIvi_Delete(DIdizIviHandle handle) { delete handle; }

}  // namespace zuv
