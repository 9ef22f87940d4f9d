// The base64 decoder against the alphabet rules character by character:
// every byte value at every place of the blocks the wide path takes, line
// ends cut into groups, and text fed in pieces of any size.
#include "mime/base64_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion.h"
#include "mime/charset.h"
#include "mime/transfer_encoding.h"

namespace zuv::test {
namespace {

// The rules one character at a time, written for clarity, not speed.
std::string decodedByTheRules(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const std::vector<int> kDigit = [] {
    std::vector<int> digit(256, -1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) digit[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return digit;
  }();
  std::string out;
  std::vector<unsigned> group;
  const auto flush = [&] {
    unsigned bits = 0;
    for (unsigned digit : group) bits = bits << 6 | digit;
    bits <<= 6 * (4 - group.size());
    for (std::size_t i = 0; i + 1 < group.size(); ++i) out += static_cast<char>(bits >> (16 - 8 * i) & 0xFF);
    group.clear();
  };
  for (const char c : text) {
    if (c == '=') {
      flush();
    } else if (const int digit = kDigit[static_cast<unsigned char>(c)]; digit >= 0) {
      group.push_back(static_cast<unsigned>(digit));
      if (group.size() == 4) flush();
    }
  }
  flush();
  return out;
}

std::string decodedWhole(const std::string& text) {
  CByteBuffer out;
  u_Base64Decode(CByteBuffer(text.data(), text.size()), out);
  return out.ToString();
}

std::string randomBytes(std::mt19937& random, std::size_t count) {
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// 160 digits (four blocks of 32 and their tail), then every byte value put
// at each of the first 64 places: in place of a digit, and added alone or
// before another byte, so that one or two characters to skip, "=" and
// mixtures meet the wide path in every position of a block.
TEST(Base64Decoder, EveryByteAtEveryPlaceOfABlockFollowsTheRules) {
  std::mt19937 random(7);
  const std::string digits = Base64Encode(randomBytes(random, 120));
  ASSERT_EQ(digits.size(), 160u);
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    for (std::size_t place = 0; place < 64; ++place) {
      std::string replaced = digits;
      replaced[place] = byte;
      std::string added = digits;
      added.insert(place, 1, byte);
      std::string pair = digits;
      pair.insert(place, {byte, '\n'});
      std::string pairAfter = digits;
      pairAfter.insert(place, {'\r', byte});
      for (const std::string* text : {&replaced, &added, &pair, &pairAfter}) {
        ASSERT_EQ(hexOf(decodedWhole(*text)), hexOf(decodedByTheRules(*text))) << "byte " << value << " at " << place;
      }
    }
  }
}

// Mail as it comes: lines of any length (groups cut by line ends), blanks
// and stray bytes, padded chunks one after another; decoded whole and fed in
// pieces of random sizes.
TEST(Base64Decoder, PiecesOfAnySizeGiveWhatTheWholeTextGives) {
  std::mt19937 random(11);
  const char* strays[] = {"\r\n", "\n", " ", "\t\r\n", "*", "\x80", "\xFF\xFE", "=", "==\r\n", "\r\n\r\n"};
  for (const std::size_t lineLength : {4u, 61u, 72u, 76u, 77u, 200u}) {
    std::string text;
    for (int chunk = 0; chunk < 4; ++chunk) {
      const std::string encoded = Base64Encode(randomBytes(random, 3000 + random() % 3));
      for (std::size_t at = 0; at < encoded.size(); at += lineLength) {
        text += encoded.substr(at, lineLength);
        text += random() % 40 == 0 ? strays[random() % std::size(strays)] : "\r\n";
      }
    }
    const std::string expected = decodedByTheRules(text);
    ASSERT_EQ(hexOf(decodedWhole(text)), hexOf(expected)) << lineLength;

    Base64Decoder decoder;
    std::string pieces;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t count = std::min<std::size_t>(1 + random() % 300, text.size() - at);
      std::vector<unsigned char> out(Base64Decoder::MaxDecoded(count));
      const std::size_t written =
          decoder.Feed(reinterpret_cast<const unsigned char*>(text.data() + at), count, out.data());
      pieces.append(reinterpret_cast<const char*>(out.data()), written);
      at += count;
    }
    unsigned char rest[3];
    pieces.append(reinterpret_cast<const char*>(rest), decoder.Finish(rest));
    EXPECT_EQ(hexOf(pieces), hexOf(expected)) << lineLength;
  }
}

TEST(Base64Decoder, AnAttachmentOfMegabytesComesBackWhole) {
  std::mt19937 random(3);
  const std::string bytes = randomBytes(random, 3 * 1000 * 1000 + 1);
  CByteBuffer lines;
  Base64Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), lines);
  EXPECT_TRUE(decodedWhole(lines.ToString()) == bytes);
}

}  // namespace
}  // namespace zuv::test
