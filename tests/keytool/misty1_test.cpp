// The MISTY1 engine against the published known answers and against Botan's
// MISTY1 as an independent oracle; the cipher file layout (length field,
// data, zero padding, ECB) against the same layout built around Botan; the
// refusal of damaged cipher files; and key texts.
#include <gtest/gtest.h>
#include <sys/random.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <memory>

#include "keytool/key_text.h"
#include "keytool/misty1.h"
#include "keytool/misty1_file.h"
#include "support/temp_dir.h"
#include "support/vectors.h"

namespace zuv::test {
namespace {

using keytool::Misty1;

Misty1::Key keyOf(const Bytes& bytes) {
  Misty1::Key key{};
  std::copy_n(bytes.begin(), key.size(), key.begin());
  return key;
}

Misty1::Key randomKey() {
  Misty1::Key key{};
  EXPECT_EQ(getrandom(key.data(), key.size(), 0), static_cast<ssize_t>(key.size()));
  return key;
}

std::unique_ptr<Botan::BlockCipher> botanMisty1(const Misty1::Key& key) {
  auto cipher = Botan::BlockCipher::create_or_throw("MISTY1");
  cipher->set_key(key.data(), key.size());
  return cipher;
}

class Misty1KnownAnswer : public testing::TestWithParam<VectorCase> {};

// Each vector alone and repeated nine times in one buffer, which runs the
// interleaved lanes and the single-block tail.
TEST_P(Misty1KnownAnswer, EncryptsAndDecrypts) {
  const VectorCase& c = GetParam();
  const Misty1 cipher(keyOf(fromHex(c.at("Key"))));
  const Bytes plain = fromHex(c.at("Plaintext"));
  const Bytes expected = fromHex(c.at("Ciphertext"));
  for (std::size_t copies : {1u, 9u}) {
    Bytes data, want;
    for (std::size_t i = 0; i < copies; ++i) {
      data.insert(data.end(), plain.begin(), plain.end());
      want.insert(want.end(), expected.begin(), expected.end());
    }
    cipher.encryptBlocks(data.data(), copies);
    EXPECT_EQ(toHex(data), toHex(want)) << copies << " blocks";
    cipher.decryptBlocks(data.data(), copies);
    for (std::size_t i = 0; i < copies; ++i)
      EXPECT_EQ(toHex(Bytes(data.begin() + 8 * i, data.begin() + 8 * i + 8)), toHex(plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Rfc2994, Misty1KnownAnswer, testing::ValuesIn(readVectors(dataPath("keytool/rfc2994.vec"))),
                         [](const auto& info) { return info.param.name; });

// Random keys, and runs of 1 to 9 blocks (every split between lanes and
// tail) plus a long run, against Botan in both directions.
TEST(Misty1Oracle, RandomKeysAgreeWithBotan) {
  for (int k = 0; k < 16; ++k) {
    const Misty1::Key key = randomKey();
    SCOPED_TRACE("key " + toHex(Bytes(key.begin(), key.end())));
    const Misty1 ours(key);
    const auto theirs = botanMisty1(key);
    for (std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 1001u}) {
      const Bytes plain = patternBytes(8 * blocks, static_cast<std::uint32_t>(k * 1000 + blocks));
      Bytes mine = plain, oracle = plain;
      ours.encryptBlocks(mine.data(), blocks);
      theirs->encrypt_n(oracle.data(), oracle.data(), blocks);
      ASSERT_TRUE(mine == oracle) << blocks << " blocks";
      ours.decryptBlocks(mine.data(), blocks);
      ASSERT_TRUE(mine == plain) << blocks << " blocks";
    }
  }
}

// The cipher file Botan's MISTY1 makes of `plain` in our layout.
Bytes oracleCipherFile(const Misty1::Key& key, const Bytes& plain) {
  Bytes file(keytool::cipherSizeFor(plain.size()), 0);
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(plain.size() >> (8 * i));
  std::copy(plain.begin(), plain.end(), file.begin() + 4);
  botanMisty1(key)->encrypt_n(file.data(), file.data(), file.size() / 8);
  return file;
}

class Misty1FileLayout : public testing::TestWithParam<std::size_t> {};

TEST_P(Misty1FileLayout, SealMatchesOracleAndOpenRestores) {
  const std::size_t size = GetParam();
  const Misty1::Key key = randomKey();
  SCOPED_TRACE("key " + toHex(Bytes(key.begin(), key.end())));
  const Bytes plain = patternBytes(size, static_cast<std::uint32_t>(size) + 11);
  const std::uint64_t cipherSize = keytool::cipherSizeFor(size);
  EXPECT_EQ(cipherSize, (size + 4 + 7) / 8 * 8);

  // Whatever stands in the padding before sealing, the padding is zeroed.
  Bytes buffer(cipherSize, 0xEE);
  std::copy(plain.begin(), plain.end(), buffer.begin() + 4);
  const Misty1 cipher(key);
  keytool::sealInPlace(cipher, buffer, static_cast<std::uint32_t>(size));
  ASSERT_TRUE(buffer == oracleCipherFile(key, plain));

  std::uint32_t length = 1234;
  ASSERT_EQ(keytool::openInPlace(cipher, buffer, &length), keytool::OpenResult::Ok);
  ASSERT_EQ(length, size);
  EXPECT_TRUE(Bytes(buffer.begin() + 4, buffer.begin() + 4 + length) == plain);
}

// Empty, inside one block, exactly one block (4 + 4), one byte into the
// second, 8, around a page and 1 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, Misty1FileLayout, testing::Values(0, 3, 4, 5, 8, 4091, 1 << 20));

// Damaged cipher files and wrong keys: the opener stays within the bytes it
// was given and hands out no plain bytes.
TEST(Misty1FileLayoutHostile, RefusesWhatItCannotHold) {
  const Misty1::Key key = randomKey();
  const Misty1 cipher(key);
  std::uint32_t length = 99;
  for (std::size_t size : {0u, 1u, 7u, 9u, 15u, 17u}) {
    Bytes data = patternBytes(size, 3);
    const Bytes before = data;
    EXPECT_EQ(keytool::openInPlace(cipher, data, &length), keytool::OpenResult::NotWholeBlocks) << size;
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(data == before) << "a refused file is left as it was";
  }

  // A length field one past what the blocks hold, and exactly what they hold.
  for (std::uint32_t claimed : {13u, 12u, 0xFFFFFFFFu}) {
    Bytes file(16, 0);
    for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(claimed >> (8 * i));
    botanMisty1(key)->encrypt_n(file.data(), file.data(), 2);
    const auto result = keytool::openInPlace(cipher, file, &length);
    if (claimed == 12u) {
      EXPECT_EQ(result, keytool::OpenResult::Ok);
      EXPECT_EQ(length, 12u);
    } else {
      EXPECT_EQ(result, keytool::OpenResult::LengthBeyondData) << claimed;
      EXPECT_EQ(length, 0u);
    }
  }
}

TEST(Misty1KeyText, MadeKeysAreRandomUpperCaseHex) {
  const std::string a = keytool::makeKeyText();
  const std::string b = keytool::makeKeyText();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos) << a;
  EXPECT_NE(a, b) << "two keys made in the same second must differ";
  const auto key = keytool::keyFromText(a);
  ASSERT_TRUE(key);
  EXPECT_EQ(toHex(Bytes(key->begin(), key->end())), toHex(fromHex(a)));
}

TEST(Misty1KeyText, ThirtyTwoHexDigitsAndAtMostALineEndMakeTheKey) {
  const std::string digits = "00112233445566778899AABBCCDDEEFF";
  const Bytes want = fromHex(digits);
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {digits, true},
      {"00112233445566778899aabbccddeeff", true},
      {digits + "\n", true},
      {digits + "\r\n", true},
      {digits + "GARBAGE", false},
      {digits + "0", false},
      {digits + " ", false},
      {digits + "\n\n", false},
      {digits + "\r", false},
      {digits.substr(0, 31), false},
      {"", false},
      {"0011223344556677889 AABBCCDDEEFF", false},
      {"00112233445566778899AABBCCDDEEFG", false},
      {"\n00112233445566778899AABBCCDDEEFF", false},
  };
  for (const Case& c : cases) {
    const auto key = keytool::keyFromText(c.text);
    EXPECT_EQ(key.has_value(), c.valid) << c.text;
    if (key) {
      EXPECT_EQ(toHex(Bytes(key->begin(), key->end())), toHex(want)) << c.text;
    }
  }
}

}  // namespace
}  // namespace zuv::test
