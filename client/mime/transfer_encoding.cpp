#include "mime/transfer_encoding.h"

#include <algorithm>

#include "mime/charset.h"

namespace zuv {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Base64 of up to 3 bytes into 4 characters, "=" for the missing ones.
void encodeGroup(const unsigned char* in, std::size_t count, char* out) {
  const unsigned bits = in[0] << 16 | (count > 1 ? in[1] << 8 : 0) | (count > 2 ? in[2] : 0);
  out[0] = kBase64Alphabet[bits >> 18 & 0x3F];
  out[1] = kBase64Alphabet[bits >> 12 & 0x3F];
  out[2] = count > 1 ? kBase64Alphabet[bits >> 6 & 0x3F] : '=';
  out[3] = count > 2 ? kBase64Alphabet[bits & 0x3F] : '=';
}

// Base64 of `count` bytes into `out`, which has room for 4 * ceil(count / 3).
std::size_t encodeRun(const unsigned char* in, std::size_t count, char* out) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; i += 3, written += 4) encodeGroup(in + i, std::min<std::size_t>(3, count - i), out + written);
  return written;
}

// A uuencoded character: the blank is sent as "`" so that mail gateways that
// strip trailing blanks cannot damage a line.
char uuChar(unsigned value) { return value == 0 ? '`' : static_cast<char>(value + 32); }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  encodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

std::string Base64Decode(std::string_view text) {
  CByteBuffer decoded;
  u_Base64Decode(CByteBuffer(text.data(), text.size()), decoded);
  return decoded.ToString();
}

void Base64Lines(const unsigned char* bytes, std::size_t count, CByteBuffer& out) {
  constexpr std::size_t kLineBytes = 54;  // 72 characters
  out.Reserve(out.Length() + (count + 2) / 3 * 4 + (count + kLineBytes - 1) / kLineBytes * 2);
  char line[2 + kLineBytes / 3 * 4] = {'\r', '\n'};
  for (std::size_t offset = 0; offset < count; offset += kLineBytes) {
    const std::size_t n = std::min(kLineBytes, count - offset);
    out.Append(line, 2 + encodeRun(bytes + offset, n, line + 2));
  }
}

void QuotedPrintableByte(unsigned char byte, int& column, CByteBuffer& out, bool softBreaks) {
  if (byte == '\r') return;
  if (byte == '\n') {
    out.Append("\r\n", 2);
    column = 0;
    return;
  }
  if (byte < 33 || byte == '=' || byte > 126) {
    const char escape[3] = {'=', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    out.Append(escape, 3);
    column += 3;
  } else {
    out.AppendByte(byte);
    column += 1;
  }
  if (softBreaks && column >= 72) {
    out.Append("=\r\n", 3);
    column = 0;
  }
}

void Uuencode(const unsigned char* bytes, std::size_t count, const std::string& name, CByteBuffer& out) {
  constexpr std::size_t kLineBytes = 45;
  out.Append("begin 644 ");
  out.Append(name);
  out.Append("\r\n", 2);
  char line[1 + kLineBytes / 3 * 4 + 2];
  for (std::size_t offset = 0; offset < count; offset += kLineBytes) {
    const std::size_t n = std::min(kLineBytes, count - offset);
    std::size_t length = 0;
    line[length++] = static_cast<char>(n + 32);
    for (std::size_t i = 0; i < n; i += 3) {
      unsigned char group[3] = {0, 0, 0};
      std::copy_n(bytes + offset + i, std::min<std::size_t>(3, n - i), group);
      const unsigned bits = group[0] << 16 | group[1] << 8 | group[2];
      for (int shift = 18; shift >= 0; shift -= 6) line[length++] = uuChar(bits >> shift & 0x3F);
    }
    line[length++] = '\r';
    line[length++] = '\n';
    out.Append(line, length);
  }
  out.Append("`\r\nend\r\n");
}

}  // namespace zuv
