#include "mime/charset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "mime/base64_decoder.h"
#include "platform/ascii_case.h"
#include "platform/didiz_ivi.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

// JIS X 0201 katakana 0xA0..0xDF -> the full-width CP932 character (0xA0,
// outside JIS X 0201, is taken as the ideographic space). Voiced-sound marks
// stay separate characters: ｶﾞ becomes カ゛, not ガ.
constexpr std::uint16_t kFullWidthKatakana[64] = {
    0x8140, 0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340,  // 　。「」、・ヲァ
    0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,  // ィゥェォャュョッ
    0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,  // ーアイウエオカキ
    0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,  // クケコサシスセソ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,  // タチツテトナニヌ
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,  // ネノハヒフヘホマ
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,  // ミムメモヤユヨラ
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,  // リルレロワン゛゜
};

bool isHalfWidthKatakana(unsigned v) { return v >= 0xA0 && v <= 0xDF; }

void appendCode(CByteBuffer& out, std::uint16_t code) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
  out.Append(bytes, 2);
}

// The end of the stretch from `i` that the katakana passes copy unchanged:
// bytes below 0x80, and double-byte characters (a byte of 0x80 or more outside
// the katakana range, taken with the byte after it). It stops before a
// half-width katakana byte and, for ISO-2022-JP, before an escape.
std::size_t plainRun(const unsigned char* p, std::size_t i, std::size_t n, bool stopAtEscape) {
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      if (b == 0x1B && stopAtEscape) break;
      ++i;
    } else if (isHalfWidthKatakana(b)) {
      break;
    } else {
      i += 2;
    }
  }
  return std::min(i, n);
}

// ISO-2022-JP before the kit: JIS X 0201 katakana become JIS X 0208
// characters. ESC ( I turns into ESC $ B and starts katakana mode, in which
// bytes 0x20..0x5F stand for 0xA0..0xDF; any other escape sequence ends it and
// is copied. Raw half-width katakana bytes (8-bit JIS) are widened too, inside
// an ESC $ B ... switch back when the text is in a one-byte set there.
void widenKatakanaJis(const unsigned char* p, std::size_t n, CByteBuffer& out) {
  bool katakana = false;
  bool twoByte = false;                    // the set in force in the output
  std::string_view oneByteSet = "\x1B(B";  // the one-byte set to return to
  std::size_t i = 0;
  while (i < n) {
    if (!katakana) {
      const std::size_t run = plainRun(p, i, n, true);
      out.Append(p + i, run - i);
      i = run;
      if (i >= n) break;
    }
    const unsigned b = p[i];
    if (b == 0x1B) {
      if (i + 2 < n && p[i + 1] == '(' && p[i + 2] == 'I') {
        out.Append("\x1B$B", 3);
        i += 3;
        katakana = twoByte = true;
        continue;
      }
      katakana = false;
      if (i + 1 < n && p[i + 1] == '$') twoByte = true;
      if (i + 2 < n && p[i + 1] == '(') {
        twoByte = false;
        oneByteSet = p[i + 2] == 'J' ? "\x1B(J" : "\x1B(B";
      }
      out.AppendByte(static_cast<unsigned char>(b));  // the rest of the sequence follows as plain bytes
      ++i;
      continue;
    }
    const unsigned v = katakana && b >= 0x20 ? b + 0x80 : b;
    if (v < 0x80) {
      out.AppendByte(static_cast<unsigned char>(b));
      ++i;
    } else if (isHalfWidthKatakana(v)) {
      const std::uint16_t jis = jisFromSjis(kFullWidthKatakana[v - 0xA0]);
      const bool wrap = !twoByte;
      if (wrap) out.Append("\x1B$B", 3);
      appendCode(out, jis);
      if (wrap) out.Append(oneByteSet.data(), oneByteSet.size());
      ++i;
    } else {
      out.Append(p + i, i + 1 < n ? 2 : 1);  // copied with the byte after it
      i += 2;
    }
  }
}

// CP932 before the kit: half-width katakana become full-width; double-byte
// characters are stepped over whole so their trail bytes are not taken for
// katakana.
void widenKatakanaSjis(const unsigned char* p, std::size_t n, CByteBuffer& out) {
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = plainRun(p, i, n, false);
    out.Append(p + i, run - i);
    i = run;
    if (i < n) {
      appendCode(out, kFullWidthKatakana[p[i] - 0xA0]);
      ++i;
    }
  }
}

// Whether the katakana passes would change the text at all. Most mail has
// no half-width katakana; the kit then reads the caller's bytes directly.
bool jisNeedsWidening(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {  // any byte with the high bit set, eight at a time
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    if (v & 0x8080808080808080u) return true;
  }
  for (; i < n; ++i) {
    if (p[i] >= 0x80) return true;
  }
  for (const unsigned char* esc = p; (esc = static_cast<const unsigned char*>(std::memchr(esc, 0x1B, n - (esc - p))));
       ++esc) {
    if (esc + 2 < p + n && esc[1] == '(' && esc[2] == 'I') return true;
  }
  return false;
}

bool sjisNeedsWidening(const unsigned char* p, std::size_t n) { return plainRun(p, 0, n, false) < n; }

// The chunked kit conversion shared by both directions; failures are shown as
// `errorPrefix` followed by the kit's message. `expected` is a guess at the
// output size, reserved up front. A strict conversion stops at the first
// character it cannot convert; a lenient one puts a replacement mark there
// and goes on.
bool convertThroughKit(const unsigned char* in, std::size_t count, std::size_t expected, CByteBuffer& out,
                       std::u16string_view from, std::u16string_view to, bool strict, const char* errorPrefix,
                       Ui& ui) {
  out.Reserve(out.Length() + expected);
  CDIdizIviFromMemory converter;
  converter.SetStrict(strict);
  bool ok = converter.Create(in, count, from, to);
  while (ok && !converter.IsEOF()) {
    unsigned char chunk[1024] = {};
    std::size_t written = 0;
    ok = converter.ReadNext(chunk, sizeof chunk, &written);
    if (ok) out.Append(chunk, written);
  }
  if (!ok) {
    const CDIdizIviQuickWideToSJ message(converter.LastMessage());
    ui.message(errorPrefix + message.Text(), {}, Buttons::Ok);
  }
  converter.Close();
  return ok;
}

// The conversion a received charset name gets.
enum class Received { Jis, Euc, Utf8, Local, Other };

Received receivedKind(std::string_view charset) {
  while (!charset.empty() && (charset.front() == ' ' || charset.front() == '\t')) charset.remove_prefix(1);
  while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t')) charset.remove_suffix(1);
  const std::string name = lowerAscii(charset);
  if (name == "iso-2022-jp" || name == "csiso2022jp") return Received::Jis;
  if (name == "euc-jp" || name == "x-euc-jp" || name == "cseucpkdfmtjapanese") return Received::Euc;
  if (name == "utf-8" || name == "utf8") return Received::Utf8;
  static const std::string_view kLocal[] = {"",           "us-ascii", "shift_jis",   "shift-jis", "x-sjis", "sjis",
                                            "windows-31j", "cp932",    "ms_kanji",   "csshiftjis", "ms932"};
  for (const std::string_view local : kLocal) {
    if (name == local) return Received::Local;
  }
  return Received::Other;
}

// Text of a charset iconv does not know: ASCII is common to nearly all of
// them, every other byte becomes U+FFFD.
std::string asciiOrReplacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string otherToUtf8(std::string_view charset, std::string_view text) {
  std::optional<std::string> utf8 = utf8FromCharset(charset, text);
  return utf8 ? std::move(*utf8) : asciiOrReplacement(text);
}

std::string trimmedCharset(std::string_view charset) {
  const std::size_t first = charset.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(charset.substr(first, charset.find_last_not_of(" \t") + 1 - first));
}

}  // namespace

CByteBuffer u_ConvertCharset(std::string_view charset, CByteBuffer text, Ui& ui) {
  CByteBuffer converted;
  switch (receivedKind(charset)) {
    case Received::Jis:
      u_JisToSjis(text, converted, ui);
      break;
    case Received::Euc:
      u_EucToSjis(text, converted);
      break;
    case Received::Utf8:
      u_Utf8ToSjis(text, converted);
      break;
    case Received::Local:
      return text;
    case Received::Other:
      converted.Append(localFromUtf8(otherToUtf8(trimmedCharset(charset), {text.Data(), text.Length()})));
      break;
  }
  return converted;
}

std::string u_ReceivedTextToUtf8(std::string_view charset, std::string_view text, Ui& ui) {
  CByteBuffer local;
  switch (receivedKind(charset)) {
    case Received::Jis:
      u_JisToSjis(CByteBuffer(text.data(), text.size()), local, ui);
      break;
    case Received::Euc:
      u_EucToSjis(CByteBuffer(text.data(), text.size()), local);
      break;
    case Received::Utf8:
      return otherToUtf8("UTF-8", text);
    case Received::Local:
      return utf8FromLocal(std::string(text));
    case Received::Other:
      return otherToUtf8(trimmedCharset(charset), text);
  }
  return utf8FromLocal(local.ToString());
}

bool IsJisCharset(std::string_view charset) { return receivedKind(charset) == Received::Jis; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool u_JisToSjis(const CByteBuffer& in, CByteBuffer& out, Ui& ui) {
  const char* kError = "Text Converter Error: ";
  // CP932 is never longer than the ISO-2022-JP it comes from.
  if (!jisNeedsWidening(in.Bytes(), in.Length())) {
    return convertThroughKit(in.Bytes(), in.Length(), in.Length(), out, u"ISO-2022-JP", u"Shift_JIS", false, kError, ui);
  }
  CByteBuffer widened;
  widened.Reserve(in.Length() + in.Length() / 2);
  widenKatakanaJis(in.Bytes(), in.Length(), widened);
  return convertThroughKit(widened.Bytes(), widened.Length(), widened.Length(), out, u"ISO-2022-JP", u"Shift_JIS",
                           false, kError, ui);
}

bool u_SjisToJis(const CByteBuffer& in, CByteBuffer& out, Ui& ui) {
  const char* kError = "Rovu: Text Converter Error: ";
  // Escape sequences make ISO-2022-JP a little longer than CP932.
  if (!sjisNeedsWidening(in.Bytes(), in.Length())) {
    return convertThroughKit(in.Bytes(), in.Length(), in.Length() + in.Length() / 4, out, u"Shift_JIS",
                             u"ISO-2022-JP", true, kError, ui);
  }
  CByteBuffer widened;
  widened.Reserve(2 * in.Length());
  widenKatakanaSjis(in.Bytes(), in.Length(), widened);
  return convertThroughKit(widened.Bytes(), widened.Length(), widened.Length() + widened.Length() / 4, out,
                           u"Shift_JIS", u"ISO-2022-JP", true, kError, ui);
}

void u_EucToSjis(const CByteBuffer& in, CByteBuffer& out) {
  const unsigned char* p = in.Bytes();
  const std::size_t n = in.Length();
  std::size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      std::size_t run = i;
      while (run < n && p[run] < 0x80) ++run;
      out.Append(p + i, run - i);
      i = run;
    } else if (b == 0x8E && i + 1 < n && isHalfWidthKatakana(p[i + 1])) {
      out.AppendByte(p[i + 1]);
      i += 2;
    } else if (b == 0x8F || i + 1 >= n) {
      out.AppendByte('?');
      i += b == 0x8F ? 3 : 1;
    } else {
      appendCode(out, sjisFromJis(b & 0x7F, p[i + 1] & 0x7F));
      i += 2;
    }
  }
}

void u_Utf8ToSjis(const CByteBuffer& in, CByteBuffer& out) { out.Append(localFromUtf8(std::string(in.Data()))); }

void u_Base64Decode(const CByteBuffer& in, CByteBuffer& out) { Base64DecodeText({in.Data(), in.Length()}, out); }

void u_QPDecode(const CByteBuffer& in, CByteBuffer& out) { QPDecodeText({in.Data(), in.Length()}, out); }

void Base64DecodeText(std::string_view in, CByteBuffer& out) {
  Base64Decoder decoder;
  unsigned char* room = out.AppendSpace(Base64Decoder::MaxDecoded(in.size()));
  std::size_t written = decoder.Feed(reinterpret_cast<const unsigned char*>(in.data()), in.size(), room);
  written += decoder.Finish(room + written);
  out.CommitAppend(written);
}

void QPDecodeText(std::string_view in, CByteBuffer& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  out.Reserve(out.Length() + n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t plain = i;
    while (i < n && p[i] != '=') ++i;
    out.Append(p + plain, i - plain);
    if (i >= n) break;
    // A soft line break: "=", perhaps blanks a gateway added, the line end.
    std::size_t after = i + 1;
    while (after < n && (p[after] == ' ' || p[after] == '\t')) ++after;
    if (after < n && (p[after] == '\r' || p[after] == '\n')) {
      i = after + (p[after] == '\r' && after + 1 < n && p[after + 1] == '\n' ? 2 : 1);
    } else if (after == n) {
      i = n;  // a soft break on the very last line
    } else if (i + 2 < n && HexDigitValue(static_cast<char>(p[i + 1])) >= 0 &&
               HexDigitValue(static_cast<char>(p[i + 2])) >= 0) {
      out.AppendByte(static_cast<unsigned char>(HexDigitValue(static_cast<char>(p[i + 1])) << 4 |
                                                HexDigitValue(static_cast<char>(p[i + 2]))));
      i += 3;
    } else {
      out.AppendByte('=');  // not an escape: the character stands for itself
      ++i;
    }
  }
}

}  // namespace zuv
