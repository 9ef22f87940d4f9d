// The character-set layer at the mail boundary: received text from
// ISO-2022-JP, EUC-JP, UTF-8 and every other charset glibc's iconv knows
// into the local encoding (CP932) or into UTF-8, outgoing
// text from the local encoding into ISO-2022-JP, and the base64 and
// quoted-printable transfer decodings.
//
// Each operation appends to an output buffer the caller has emptied.
// ISO-2022-JP goes through the kit (CDIdizIvi). Received text is converted
// leniently: a broken sequence becomes a replacement mark ("?") and the
// conversion goes on, so the rest of the text arrives. Outgoing text is
// converted strictly: at the first character ISO-2022-JP cannot carry the
// conversion stops with a message, the output keeps what was converted
// before it, and the caller decides (the builder then sends UTF-8). Nothing
// here calls the kit any other way.
#pragma once

#include <string>
#include <string_view>

#include "mime/byte_buffer.h"
#include "platform/ui.h"

namespace zuv {

// Received text into the local encoding by its charset name (compared
// lower-cased, blanks around it ignored): ISO-2022-JP through the kit,
// EUC-JP by row/cell arithmetic, UTF-8; Shift_JIS (CP932 and its other
// names) and US-ASCII (also the default "US-ASCII " of an undeclared
// charset) keep their bytes; every other charset goes through glibc's
// iconv. What CP932 cannot hold becomes one "?" per character; in a charset
// iconv does not know, ASCII stays and every other byte becomes "?". The
// character after a broken one always arrives. Serves encoded words, part
// names and part bodies alike.
CByteBuffer u_ConvertCharset(std::string_view charset, CByteBuffer text, Ui& ui);

// The same text in UTF-8, for what shows it in Unicode: nothing of a
// received charset is lost on the way (a UTF-8 text keeps every character;
// Japanese charsets go through the same conversions as above and then from
// CP932), a broken sequence becomes U+FFFD per byte.
std::string u_ReceivedTextToUtf8(std::string_view charset, std::string_view text, Ui& ui);

// Whether `charset` names ISO-2022-JP (the conversion a saved text gets).
bool IsJisCharset(std::string_view charset);

// ISO-2022-JP -> CP932. JIS X 0201 katakana (ESC ( I) and raw half-width
// katakana bytes arrive as their full-width characters. A failure shows
// "Text Converter Error: %s" with the kit's message; returns false then.
bool u_JisToSjis(const CByteBuffer& in, CByteBuffer& out, Ui& ui);

// CP932 -> ISO-2022-JP (outgoing header and body text). Half-width katakana
// leave as full-width. A failure shows "Rovu: Text Converter Error: %s", the
// outgoing side's message; returns false then.
bool u_SjisToJis(const CByteBuffer& in, CByteBuffer& out, Ui& ui);

// EUC-JP -> CP932 by JIS row/cell arithmetic. 0x8E + katakana byte gives the
// half-width katakana byte; a JIS X 0212 character (0x8F + two bytes), which
// CP932 lacks, and a lead byte cut off at the end give "?".
void u_EucToSjis(const CByteBuffer& in, CByteBuffer& out);

// UTF-8 -> CP932, up to the first zero byte; what CP932 lacks becomes "?".
void u_Utf8ToSjis(const CByteBuffer& in, CByteBuffer& out);

// Base64 -> bytes. Characters outside the alphabet (line ends, blanks,
// stray bytes) are skipped; "=" ends a group, and a group cut short by it or
// by the end of the text gives its whole bytes (two digits one byte, three
// digits two), so missing padding loses nothing.
void u_Base64Decode(const CByteBuffer& in, CByteBuffer& out);

// Quoted-printable -> bytes: "=" followed by optional blanks and a line end
// (CR LF, or a lone LF or CR) is a soft line break and gives nothing; "=XY"
// with two hexadecimal digits gives one byte; any other "=" stands for
// itself. Nothing is added to the decoded bytes.
void u_QPDecode(const CByteBuffer& in, CByteBuffer& out);

// The value of a hexadecimal digit (either case); -1 for any other
// character. Quoted-printable and percent escapes both use it.
int HexDigitValue(char c);

// The two decodings above on text held elsewhere (a part of a loaded
// message), appending to `out`.
void Base64DecodeText(std::string_view in, CByteBuffer& out);
void QPDecodeText(std::string_view in, CByteBuffer& out);

}  // namespace zuv
