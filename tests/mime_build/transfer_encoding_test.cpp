// The transfer encodings of outgoing mail: base64 lines against OpenSSL's
// encoder, the quoted-printable byte rule, uuencode.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>

#include "build_fixture.h"
#include "mime/charset.h"
#include "mime/transfer_encoding.h"

namespace zuv::test {
namespace {

std::string openSslBase64(const unsigned char* bytes, std::size_t count) {
  std::string out(4 * ((count + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(count));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Lengths around the 54-byte line and the 3-byte group.
TEST(Base64Lines, MatchesOpenSslLineByLine) {
  for (std::size_t count : {0, 1, 2, 3, 53, 54, 55, 107, 108, 109, 1000, 65537}) {
    const Bytes data = patternBytes(count, static_cast<std::uint32_t>(count));
    std::string expected;
    for (std::size_t offset = 0; offset < count; offset += 54) {
      expected += "\r\n" + openSslBase64(data.data() + offset, std::min<std::size_t>(54, count - offset));
    }
    CByteBuffer out("prefix");
    Base64Lines(data.data(), data.size(), out);
    EXPECT_EQ(out.ToString(), "prefix" + expected) << count << " bytes";
  }
}

TEST(Base64Encode, MatchesOpenSslWithoutBreaks) {
  for (std::size_t count : {0, 1, 2, 3, 100, 301}) {
    const Bytes data = patternBytes(count, 7);
    EXPECT_EQ(Base64Encode(asString(data)), openSslBase64(data.data(), data.size())) << count << " bytes";
  }
}

std::string quotedPrintable(const std::string& bytes, bool softBreaks = true) {
  CByteBuffer out;
  int column = 0;
  for (char c : bytes) QuotedPrintableByte(static_cast<unsigned char>(c), column, out, softBreaks);
  return out.ToString();
}

struct QpCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(QuotedPrintableByte, ByteRuleAndLineCounter) {
  const std::string letters80(80, 'a');
  std::string escaped24;
  for (int i = 0; i < 24; ++i) escaped24 += "=80";
  const QpCase cases[] = {
      {"plain letters", "Hello, world!", "Hello,=20world!"},
      {"space, tab, equals, tilde and DEL", " \t=~\x7F", "=20=09=3D~=7F"},
      {"high and low bytes", std::string("\x00\x1F\x80\xFF", 4), "=00=1F=80=FF"},
      {"CR dropped, LF becomes CR LF", "a\r\nb\nc", "a\r\nb\r\nc"},
      {"80 letters cut after 72", letters80, std::string(72, 'a') + "=\r\n" + std::string(8, 'a')},
      {"an escape crossing column 72", std::string(71, 'a') + "=b", std::string(71, 'a') + "=3D=\r\nb"},
      {"a line end restarts the count", std::string(70, 'a') + "\n" + std::string(72, 'b'),
       std::string(70, 'a') + "\r\n" + std::string(72, 'b') + "=\r\n"},
      {"24 escapes fill 72 columns", std::string(24, '\x80'), escaped24 + "=\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(quotedPrintable(c.in), c.out) << c.what;
}

TEST(QuotedPrintableByte, WithoutSoftBreaksOneLongLine) {
  EXPECT_EQ(quotedPrintable(std::string(100, 'x'), false), std::string(100, 'x'));
}

// The decoder of the charset layer reads what the writer wrote.
TEST(QuotedPrintableByte, DecodesBackToTheBytes) {
  const Bytes data = patternBytes(5000, 3);
  std::string crlfFree;
  for (auto b : data) crlfFree += static_cast<char>(b == '\r' || b == '\n' ? 'x' : b);
  CByteBuffer decoded;
  u_QPDecode(CByteBuffer(quotedPrintable(crlfFree).c_str()), decoded);
  EXPECT_EQ(decoded.ToString(), crlfFree);
}

std::string uuencode(const std::string& bytes, const std::string& name) {
  CByteBuffer out;
  Uuencode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), name, out);
  return out.ToString();
}

TEST(Uuencode, LinesOfFortyFiveBytes) {
  EXPECT_EQ(uuencode("", "empty.txt"), "begin 644 empty.txt\r\n`\r\nend\r\n");
  // The classic example; zero bits are sent as "`", not as blanks.
  EXPECT_EQ(uuencode("Cat", "cat.txt"), "begin 644 cat.txt\r\n#0V%T\r\n`\r\nend\r\n");
  EXPECT_EQ(uuencode(std::string(4, '\0'), "z"), "begin 644 z\r\n$````````\r\n`\r\nend\r\n");
  const std::string text = uuencode(std::string(46, 'A'), "a");
  // 45 bytes: "M" (45 + 32) and 60 characters; then one byte: "!" and four.
  EXPECT_EQ(text, "begin 644 a\r\nM" + [] {
    std::string line;
    for (int i = 0; i < 15; ++i) line += "04%!";
    return line;
  }() + "\r\n!00``\r\n`\r\nend\r\n");
}

}  // namespace
}  // namespace zuv::test
