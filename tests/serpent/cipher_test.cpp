// The Serpent block-interface operations and engines, as a library (the
// published known answers are in tests/ciphers): the text-to-word conversion, the results of the
// operations, the short-key rule, chaining across calls, and every vector
// engine against the scalar one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "serpent.h"
#include "support/temp_dir.h"

namespace zuv::serpent {
namespace {

using test::Bytes;
using test::fromHex;

// A 128-bit number written most significant digit first, as block bytes:
// byte 0 is the number's least significant byte.
Bytes blockFromNumber(const std::string& hex) {
  Bytes b = fromHex(hex);
  std::reverse(b.begin(), b.end());
  return b;
}

KeyState keyed(int bits, const std::string& text) {
  KeyState key;
  EXPECT_EQ(makeKey(key, 0, bits, text.c_str()), kResultOk) << text;
  return key;
}

bool sameSubkeys(const KeyState& a, const KeyState& b) {
  return std::memcmp(a.subkeys, b.subkeys, sizeof a.subkeys) == 0;
}

// ---------------------------------------------------------------------------
// Hexadecimal text to words.

struct HexCase {
  const char* name;
  int bits;
  const char* text;
  int result;  // word count, or -1
  std::vector<std::uint32_t> words;
};

const HexCase kHexCases[] = {
    {"LastDigitsAreWordZero", 128, "000102030405060708090a0b0c0d0e0f", 4,
     {0x0c0d0e0f, 0x08090a0b, 0x04050607, 0x00010203}},
    {"LeadingShortGroupIsHighestWord", 56, "0123456789abcd", 2, {0x6789abcd, 0x00012345}},
    {"OnlyTheNeededLeadingDigitsCount", 56, "0123456789abcdEF0000", 2, {0x6789abcd, 0x00012345}},
    {"BitCountNotAMultipleOfFour", 57, "F0123456789abcd", 2, {0x6789abcd, 0x0F012345}},
    {"UpperAndLowerCase", 32, "DeadBEEF", 1, {0xdeadbeef}},
    {"SingleDigit", 1, "7", 1, {0x7}},
    {"LineEndAfterTheDigitsIsNotLookedAt", 128, "ffffffff00000000ffffffff00000001\n", 4,
     {0x00000001, 0xffffffff, 0x00000000, 0xffffffff}},
    {"FullKey", 256, "00112233445566778899aabbccddeeff0123456789ABCDEFfedcba9876543210", 8,
     {0x76543210, 0xfedcba98, 0x89abcdef, 0x01234567, 0xccddeeff, 0x8899aabb, 0x44556677, 0x00112233}},
    {"TooFewCharacters", 128, "000102030405060708090a0b0c0d0e0", -1, {}},
    {"EmptyText", 8, "", -1, {}},
    {"NonHexAmongTheNeededDigits", 128, "000102030405060708090a0b0c0d0eg0", -1, {}},
    {"SpaceAmongTheNeededDigits", 32, "1234 678", -1, {}},
    {"ZeroBits", 0, "00", -1, {}},
    {"TooManyBits", 257, "0", -1, {}},
};

[[maybe_unused]] void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class HexToWords : public testing::TestWithParam<HexCase> {};

TEST_P(HexToWords, ConvertsOrRefuses) {
  const HexCase& c = GetParam();
  std::uint32_t words[8];
  std::fill(std::begin(words), std::end(words), 0xa5a5a5a5u);
  ASSERT_EQ(hexToWords(c.bits, c.text, words), c.result);
  for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words[i], c.words[i]) << "word " << i;
}

INSTANTIATE_TEST_SUITE_P(Serpent, HexToWords, testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Results of the operations.

const std::string kKey128 = "000102030405060708090a0b0c0d0e0f";
const std::string kIv = "0f0e0d0c0b0a09080706050403020100";

TEST(SerpentOperations, MakeKeyResults) {
  KeyState key;
  EXPECT_EQ(makeKey(key, 2, 128, kKey128.c_str()), kResultBadDirection);
  EXPECT_EQ(makeKey(key, -1, 128, kKey128.c_str()), kResultBadDirection);
  EXPECT_EQ(makeKey(key, 0, 0, kKey128.c_str()), kResultBadKey);
  EXPECT_EQ(makeKey(key, 0, 257, std::string(80, '0').c_str()), kResultBadKey);
  EXPECT_EQ(makeKey(key, 0, 128, "0001020304050607"), kResultBadKey);
  EXPECT_EQ(makeKey(key, 1, 128, "000102030405060708090a0b0c0d0e0x"), kResultBadKey);
  EXPECT_EQ(makeKey(key, 1, 128, kKey128.c_str()), kResultOk);
  EXPECT_EQ(key.direction, 1);
  EXPECT_EQ(key.keyBits, 128);
  EXPECT_STREQ(key.keyText, kKey128.c_str());

  // The state keeps at most 64 characters of the text.
  const std::string longText = std::string(64, 'a') + "bcd";
  ASSERT_EQ(makeKey(key, 0, 256, longText.c_str()), kResultOk);
  EXPECT_EQ(std::string(key.keyText), std::string(64, 'a'));
}

TEST(SerpentOperations, DirectionIsOnlyRecorded) {
  KeyState enc, dec;
  ASSERT_EQ(makeKey(enc, 0, 128, kKey128.c_str()), kResultOk);
  ASSERT_EQ(makeKey(dec, 1, 128, kKey128.c_str()), kResultOk);
  EXPECT_TRUE(sameSubkeys(enc, dec));
}

TEST(SerpentOperations, CipherInitAndBlockResults) {
  CipherState cipher;
  EXPECT_EQ(cipherInit(cipher, 0, kIv.c_str()), kResultBadMode);
  EXPECT_EQ(cipherInit(cipher, 4, kIv.c_str()), kResultBadMode);
  EXPECT_EQ(cipherInit(cipher, 1, ""), kResultOk);
  EXPECT_EQ(cipher.blockBits, 128u);
  std::string badIv = kIv;
  badIv[0] = 'x';
  for (int mode : {2, 3}) {
    EXPECT_EQ(cipherInit(cipher, mode, kIv.c_str()), kResultOk) << mode;
    EXPECT_EQ(cipherInit(cipher, mode, kIv.substr(0, 31).c_str()), kResultBadCipherState) << mode;
    EXPECT_EQ(cipherInit(cipher, mode, badIv.c_str()), kResultBadCipherState) << mode;
  }

  // A state whose set-up failed runs no block.
  KeyState key = keyed(128, kKey128);
  std::uint8_t in[16] = {}, out[16] = {};
  EXPECT_EQ(blockEncrypt(cipher, key, in, 128, out), kResultBadCipherState);
  EXPECT_EQ(blockDecrypt(cipher, key, in, 128, out), kResultBadCipherState);
  CipherState fresh;
  EXPECT_EQ(blockEncrypt(fresh, key, in, 128, out), kResultBadCipherState);

  // ECB and CBC work on whole blocks: 100 bits mean one block.
  ASSERT_EQ(cipherInit(cipher, 1, ""), kResultOk);
  EXPECT_EQ(blockEncrypt(cipher, key, in, 100, out), 100);
  std::uint8_t full[16];
  blockEncrypt(cipher, key, in, 128, full);
  EXPECT_EQ(Bytes(out, out + 16), Bytes(full, full + 16));
}

TEST(SerpentOperations, AdapterRefusesBlocksWithoutAKey) {
  SerpentOps ops;
  ASSERT_EQ(ops.cipherInit(1, ""), kResultOk);
  std::uint8_t in[16] = {}, out[16] = {};
  EXPECT_LT(ops.blockEncrypt(in, 128, out), 0);
  EXPECT_EQ(ops.makeKey(0, 128, "not a key"), kResultBadKey);
  EXPECT_LT(ops.blockDecrypt(in, 128, out), 0);
  ASSERT_EQ(ops.makeKey(0, 128, kKey128.c_str()), kResultOk);
  EXPECT_EQ(ops.blockEncrypt(in, 128, out), 128);
}

// ---------------------------------------------------------------------------
// Key text.

// A key of n < 256 bits is the 256-bit key holding its low n bits with bit n
// set: written out as 64 digits, that key must give the same subkeys.
TEST(SerpentKeyText, ShortKeyIsPaddedWithOneBitAtBitN) {
  const std::string digits = "f3e2d1c0b9a89786f5e4d3c2b1a09f8e7d6c5b4a39281706f5e4d3c2b1a09f8e";
  for (int bits : {1, 8, 56, 57, 63, 64, 100, 128, 192, 200, 255}) {
    const int d = (bits + 3) / 4;
    std::uint32_t words[8] = {};
    ASSERT_EQ(hexToWords(bits, digits.c_str(), words), (bits + 31) / 32);
    // Keep bits 0..n-1, set bit n, as a 64-digit number.
    std::uint32_t full[8] = {};
    std::copy(words, words + (bits + 31) / 32, full);
    full[bits / 32] &= (std::uint32_t{1} << (bits % 32)) - 1;
    full[bits / 32] |= std::uint32_t{1} << (bits % 32);
    char text[65];
    for (int w = 7; w >= 0; --w) std::snprintf(text + 8 * (7 - w), 9, "%08x", full[w]);
    EXPECT_TRUE(sameSubkeys(keyed(bits, digits.substr(0, d)), keyed(256, text))) << bits << " bits";
  }
}

TEST(SerpentKeyText, OnlyLeadingDigitsCountAndCaseDoesNot) {
  const KeyState base = keyed(56, "0123456789abcd");
  EXPECT_TRUE(sameSubkeys(base, keyed(56, "0123456789ABCD")));
  EXPECT_TRUE(sameSubkeys(base, keyed(56, "0123456789abcdef0123\n")));
  EXPECT_FALSE(sameSubkeys(base, keyed(56, "0123456789abce")));
  EXPECT_FALSE(sameSubkeys(keyed(256, std::string(64, '0')), keyed(256, std::string(63, '0') + "1")));
}

// ---------------------------------------------------------------------------
// Modes over the cipher state.

Bytes runBits(CipherState& cipher, const KeyState& key, bool decrypt, const Bytes& in, int bits) {
  Bytes out(in.size());
  const int r = decrypt ? blockDecrypt(cipher, key, in.data(), bits, out.data())
                        : blockEncrypt(cipher, key, in.data(), bits, out.data());
  EXPECT_EQ(r, bits);
  return out;
}

// The chaining value is carried in the cipher state, so two calls continue
// one stream: the second chunk comes out as in one call over both.
TEST(SerpentModes, ChainingRunsOnAcrossCalls) {
  const KeyState key = keyed(192, "00112233445566778899aabbccddeeff0011223344556677");
  const Bytes plain = test::patternBytes(4096, 7);
  for (int mode : {1, 2, 3}) {
    CipherState whole, split;
    ASSERT_EQ(cipherInit(whole, mode, kIv.c_str()), kResultOk);
    ASSERT_EQ(cipherInit(split, mode, kIv.c_str()), kResultOk);
    const Bytes once = runBits(whole, key, false, plain, 4096 * 8);
    Bytes twice = runBits(split, key, false, Bytes(plain.begin(), plain.begin() + 2048), 2048 * 8);
    const Bytes second = runBits(split, key, false, Bytes(plain.begin() + 2048, plain.end()), 2048 * 8);
    twice.insert(twice.end(), second.begin(), second.end());
    EXPECT_EQ(once, twice) << "mode " << mode;

    CipherState back;
    ASSERT_EQ(cipherInit(back, mode, kIv.c_str()), kResultOk);
    Bytes restored = runBits(back, key, true, Bytes(once.begin(), once.begin() + 2048), 2048 * 8);
    const Bytes rest = runBits(back, key, true, Bytes(once.begin() + 2048, once.end()), 2048 * 8);
    restored.insert(restored.end(), rest.begin(), rest.end());
    EXPECT_EQ(restored, plain) << "mode " << mode;
  }
}

// The IV's last two digits are byte 0 of the chaining block: the first CBC
// block is the ECB encryption of the plain block XOR the IV read backwards.
// In CFB1 the first data bit meets the top bit of E(IV)'s byte 0.
TEST(SerpentModes, IvTextMeetsTheBlockBackwards) {
  const KeyState key = keyed(128, kKey128);
  const Bytes plain = test::patternBytes(16, 3);
  const Bytes iv = blockFromNumber(kIv);

  CipherState ecb, cbc, cfb;
  ASSERT_EQ(cipherInit(ecb, 1, ""), kResultOk);
  ASSERT_EQ(cipherInit(cbc, 2, kIv.c_str()), kResultOk);
  ASSERT_EQ(cipherInit(cfb, 3, kIv.c_str()), kResultOk);
  Bytes mixed(16);
  for (int i = 0; i < 16; ++i) mixed[i] = plain[i] ^ iv[i];
  EXPECT_EQ(runBits(cbc, key, false, plain, 128), runBits(ecb, key, false, mixed, 128));
  // The chaining value is now that ciphertext block, word 0 from its bytes 0..3.
  const Bytes sealed = runBits(ecb, key, false, mixed, 128);
  EXPECT_EQ(cbc.chain[0], std::uint32_t(sealed[0] | sealed[1] << 8 | sealed[2] << 16 | std::uint32_t(sealed[3]) << 24));

  const Bytes keystream = runBits(ecb, key, false, iv, 128);
  const Bytes oneByte = runBits(cfb, key, false, Bytes{0x00}, 1);
  EXPECT_EQ(oneByte[0] & 0x80, keystream[0] & 0x80);
}

// ---------------------------------------------------------------------------
// Engines: every vector engine the processor runs gives the scalar results,
// for any number of blocks (whole lane groups and a scalar tail), in place too.

std::vector<Engine> availableEngines() {
  std::vector<Engine> engines;
  for (Engine e : {Engine::Sse2, Engine::Avx2, Engine::Avx512})
    if (engineAvailable(e)) engines.push_back(e);
  return engines;
}

class Engines : public testing::TestWithParam<Engine> {};

TEST_P(Engines, MatchScalarBlockByBlock) {
  const Engine engine = GetParam();
  std::mt19937 rng(static_cast<unsigned>(engine) + 11);
  for (std::size_t blocks : {2u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 33u, 128u, 131u}) {
    char text[65];
    for (char& ch : text) ch = "0123456789abcdef"[rng() % 16];
    text[64] = '\0';
    const KeyState key = keyed(256, text);
    const Bytes plain = test::patternBytes(16 * blocks, static_cast<std::uint32_t>(rng()));

    Bytes expected(plain.size());
    for (std::size_t b = 0; b < blocks; ++b)
      encryptBlocks(Engine::Scalar, key, plain.data() + 16 * b, expected.data() + 16 * b, 1);
    Bytes sealed(plain.size());
    encryptBlocks(engine, key, plain.data(), sealed.data(), blocks);
    EXPECT_EQ(sealed, expected) << blocks << " blocks";

    Bytes inPlace = sealed;
    decryptBlocks(engine, key, inPlace.data(), inPlace.data(), blocks);
    EXPECT_EQ(inPlace, plain) << blocks << " blocks";
  }
}

INSTANTIATE_TEST_SUITE_P(Serpent, Engines, testing::ValuesIn(availableEngines()), [](const auto& info) {
  switch (info.param) {
    case Engine::Sse2:
      return std::string("Sse2");
    case Engine::Avx2:
      return std::string("Avx2");
    case Engine::Avx512:
      return std::string("Avx512");
    default:
      return std::string("Scalar");
  }
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Engines);

}  // namespace
}  // namespace zuv::serpent
