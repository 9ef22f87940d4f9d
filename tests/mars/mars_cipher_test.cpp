// The MARS library through its block-interface operations (the published
// known answers are in tests/ciphers): the S-box against its published construction, Crypto++ as an
// independent implementation for every key length and mode, the multi-block
// path against the one-block path, and the key and IV text rules.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mars.h"
#include "mars_oracle.h"
#include "support/temp_dir.h"

namespace zuv::mars {
namespace {

using test::Bytes;
using test::fromHex;
using test::patternBytes;
using test::toHex;
using Oracle = test::mars_oracle::Mode;

KeyState keyFromText(const std::string& text, int bits, int direction = 0) {
  KeyState key;
  EXPECT_EQ(makeKey(key, direction, bits, text.c_str()), kMarsOk) << text;
  return key;
}

Bytes ecbEncrypt(const KeyState& key, const Bytes& plain) {
  CipherState cipher;
  cipherInit(cipher, 1, "");
  Bytes out(plain.size());
  EXPECT_EQ(blockEncrypt(cipher, key, plain.data(), static_cast<int>(8 * plain.size()), out.data()),
            static_cast<int>(8 * plain.size()));
  return out;
}

// ---- S-box ----------------------------------------------------------------

// Word 5i + j is word j of SHA-1(5i, 0xb7e15162, 0x243f6a88, 0x02917d59),
// words little-endian on both sides; then, pair by pair in each half, an
// entry whose XOR with a later one has two zero bytes or more is tripled.
TEST(MarsSbox, MatchesItsPublishedConstruction) {
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; expected.size() < kSboxWords; ++i) {
    const std::uint32_t words[4] = {5 * i, 0xb7e15162, 0x243f6a88, 0x02917d59};
    std::uint8_t input[16];
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 4; ++b) input[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    ASSERT_EQ(EVP_Digest(input, sizeof input, digest, &digestLength, EVP_sha1(), nullptr), 1);
    for (unsigned j = 0; j < 5 && expected.size() < kSboxWords; ++j)
      expected.push_back(static_cast<std::uint32_t>(digest[4 * j]) | digest[4 * j + 1] << 8 |
                         digest[4 * j + 2] << 16 | static_cast<std::uint32_t>(digest[4 * j + 3]) << 24);
  }
  auto zeroBytes = [](std::uint32_t x) {
    int n = 0;
    for (int b = 0; b < 4; ++b) n += ((x >> (8 * b)) & 0xff) == 0;
    return n;
  };
  for (std::size_t half = 0; half < kSboxWords; half += 256)
    for (std::size_t i = half; i < half + 256; ++i)
      for (std::size_t j = i + 1; j < half + 256; ++j)
        if (zeroBytes(expected[i] ^ expected[j]) >= 2) expected[i] *= 3;

  const auto table = sbox();
  for (std::size_t i = 0; i < kSboxWords; ++i) EXPECT_EQ(table[i], expected[i]) << "entry " << i;
}

// ---- Against Crypto++ -----------------------------------------------------

// Every key length the oracle takes (16 to 56 bytes in steps of 8), several
// keys each, so the fixing of the multiplication keys (about half of all
// keys need it) is exercised. Odd word counts take the same path with a
// different n; the 200-bit cases cover how the tool arrives at them.
TEST(MarsOracle, AgreesForEveryKeyLengthItTakes) {
  for (int words = kMinKeyWords; words <= kMaxKeyWords; words += 2) {
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
      const Bytes keyBytes = patternBytes(4 * words, 1000 * words + seed);
      const KeyState key = keyFromText(toHex(keyBytes), 32 * words);
      const Bytes plain = patternBytes(16 * 9, seed);
      const Bytes sealed = ecbEncrypt(key, plain);
      ASSERT_EQ(toHex(sealed), toHex(test::mars_oracle::encrypt(Oracle::Ecb, keyBytes, {}, plain)))
          << words << " words, key " << toHex(keyBytes);
      Bytes back(plain.size());
      key.decryptBlocks(sealed.data(), back.data(), plain.size() / 16);
      ASSERT_EQ(back, plain);
    }
  }
}

// The chaining state stays in the cipher state, so successive calls form one
// stream, as the tools' 2048-byte chunks need; decryption inverts it.
TEST(MarsOracle, ChainedModesRunAcrossCalls) {
  const Bytes keyBytes = patternBytes(32, 7);
  const Bytes iv = fromHex("0123456789abcdeffedcba9876543210");
  struct Case {
    int mode;
    Oracle oracle;
    std::size_t callBytes;  // bytes per call; CFB1 costs one block per bit, so it stays small
    int calls;
  };
  for (const Case c : {Case{2, Oracle::Cbc, 2048, 3}, Case{3, Oracle::Cfb1, 48, 3}, Case{1, Oracle::Ecb, 2048, 2}}) {
    SCOPED_TRACE(c.mode);
    const KeyState encryptKey = keyFromText(toHex(keyBytes), 256, 0);
    const KeyState decryptKey = keyFromText(toHex(keyBytes), 256, 1);
    const Bytes plain = patternBytes(c.callBytes * c.calls, 3);
    CipherState sealing, opening;
    ASSERT_EQ(cipherInit(sealing, c.mode, toHex(iv).c_str()), kMarsOk);
    ASSERT_EQ(cipherInit(opening, c.mode, toHex(iv).c_str()), kMarsOk);
    Bytes sealed(plain.size()), back(plain.size());
    const int bits = static_cast<int>(8 * c.callBytes);
    for (int i = 0; i < c.calls; ++i) {
      const std::size_t at = i * c.callBytes;
      ASSERT_EQ(blockEncrypt(sealing, encryptKey, plain.data() + at, bits, sealed.data() + at), bits);
      ASSERT_EQ(blockDecrypt(opening, decryptKey, sealed.data() + at, bits, back.data() + at), bits);
    }
    EXPECT_EQ(toHex(sealed), toHex(test::mars_oracle::encrypt(c.oracle, keyBytes, iv, plain)));
    EXPECT_EQ(back, plain);
  }
}

// ---- Several blocks at once -----------------------------------------------

// Bulk calls run blocks side by side with their own code; it must give what
// one block at a time gives, for every remainder, and also in place.
TEST(MarsLanes, ManyBlocksEqualOneBlockAtATime) {
  const KeyState key = keyFromText(toHex(patternBytes(24, 5)), 192);
  for (std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 128u}) {
    SCOPED_TRACE(blocks);
    const Bytes plain = patternBytes(16 * blocks, static_cast<std::uint32_t>(blocks));
    Bytes bulk(plain.size()), single(plain.size());
    key.encryptBlocks(plain.data(), bulk.data(), blocks);
    for (std::size_t b = 0; b < blocks; ++b) key.encryptBlocks(plain.data() + 16 * b, single.data() + 16 * b, 1);
    EXPECT_EQ(bulk, single);

    Bytes inPlace = plain;
    key.encryptBlocks(inPlace.data(), inPlace.data(), blocks);
    EXPECT_EQ(inPlace, bulk);

    Bytes bulkBack(plain.size()), singleBack(plain.size());
    key.decryptBlocks(bulk.data(), bulkBack.data(), blocks);
    for (std::size_t b = 0; b < blocks; ++b) key.decryptBlocks(bulk.data() + 16 * b, singleBack.data() + 16 * b, 1);
    EXPECT_EQ(bulkBack, plain);
    EXPECT_EQ(singleBack, plain);
    key.decryptBlocks(inPlace.data(), inPlace.data(), blocks);
    EXPECT_EQ(inPlace, plain);
  }
}

// ---- Key text and key size ------------------------------------------------

TEST(MarsMakeKey, AcceptsFourToFourteenWholeWords) {
  const std::string text(128, '7');
  struct Case {
    int bits;
    int result;
  };
  for (const Case c : {Case{-32, kBadKeySize}, Case{0, kBadKeySize}, Case{56, kBadKeySize}, Case{127, kBadKeySize},
                       Case{128, kMarsOk}, Case{200, kMarsOk}, Case{448, kMarsOk}, Case{479, kMarsOk},
                       Case{480, kBadKeySize}, Case{100000, kBadKeySize}}) {
    KeyState key;
    EXPECT_EQ(makeKey(key, 1, c.bits, text.c_str()), c.result) << c.bits;
    EXPECT_EQ(key.direction, 1);
    EXPECT_EQ(key.keyBits, c.bits);
  }
}

// Each case gives a key text and size and the key text that must give the
// same key at its plain size.
TEST(MarsMakeKey, ReadsTheKeyTextAsDescribed) {
  const std::string hex48 = "00112233445566778899aabbccddeeff0123456789abcdef";
  struct Case {
    const char* what;
    std::string text;
    int bits;
    std::string sameAs;
    int sameAsBits;
  };
  const Case cases[] = {
      {"200 bits use 6 whole words", hex48 + "9876543210", 200, hex48, 192},
      {"upper and lower case", "00112233445566778899AABBCCDDEEFF", 128, "00112233445566778899aabbccddeeff", 128},
      {"only size / 4 characters count", "00112233445566778899aabbccddeeffJUNK 42", 128,
       "00112233445566778899aabbccddeeff", 128},
      {"448 bits read 112 characters", std::string(112, 'e') + "ff", 448, std::string(112, 'e'), 448},
  };
  const Bytes plain = patternBytes(64, 11);
  for (const Case& c : cases) {
    EXPECT_EQ(toHex(ecbEncrypt(keyFromText(c.text, c.bits), plain)),
              toHex(ecbEncrypt(keyFromText(c.sameAs, c.sameAsBits), plain)))
        << c.what;
  }
  EXPECT_NE(toHex(ecbEncrypt(keyFromText(hex48 + "98765432", 224), plain)),
            toHex(ecbEncrypt(keyFromText(hex48, 192), plain)));
}

TEST(MarsMakeKey, KeepsSizeOverFourCharactersOfText) {
  const KeyState key = keyFromText("0123456789abcdef0123456789ABCDEF12z", 136);
  EXPECT_STREQ(key.keyText, "0123456789abcdef0123456789ABCDEF12");
}

// A key text with fewer than size / 4 hexadecimal digits would give a key of
// mostly zero bits: it is refused. A short text must not be read past its end
// (the sanitizer build watches the exact-size heap copies).
TEST(MarsMakeKey, RefusesTooFewOrNonHexDigits) {
  const std::string hex32 = "00112233445566778899aabbccddeeff";
  struct Case {
    const char* what;
    std::string text;
    int bits;
  };
  const Case cases[] = {
      {"empty", "", 128},
      {"line end only", "\n", 128},
      {"one digit short", hex32.substr(0, 31), 128},
      {"short for 448 bits", hex32 + hex32, 448},
      {"a letter past f", "0g" + hex32.substr(2), 128},
      {"a space inside", hex32.substr(0, 16) + " " + hex32.substr(17), 128},
      {"the last of size / 4 characters", hex32 + "0123456789abcdef0z", 200},
  };
  for (const Case& c : cases) {
    auto text = std::make_unique<char[]>(c.text.size() + 1);
    std::memcpy(text.get(), c.text.c_str(), c.text.size() + 1);
    KeyState key;
    EXPECT_EQ(makeKey(key, 0, c.bits, text.get()), kBadKeyText) << c.what;
  }
}

// ---- IV text and modes ----------------------------------------------------

TEST(MarsCipherInit, ConvertsTheIvForChainedModesOnly) {
  struct Case {
    int mode;
    std::string ivText;
    std::string ivBytes;  // expected IV, hex
  };
  const Case cases[] = {
      {2, "0123456789abcdefFEDCBA9876543210", "0123456789abcdeffedcba9876543210"},
      {3, "0123456789abcdefFEDCBA9876543210 and more", "0123456789abcdeffedcba9876543210"},
      {2, "0g1h2i3j4k5l6m7n8o9p0q1r2s3t4u5v", "00102030405060708090001020304050"},
      {3, "ff", "ff000000000000000000000000000000"},
      {1, "0123456789abcdefFEDCBA9876543210", "00000000000000000000000000000000"},
      {9, "0123456789abcdefFEDCBA9876543210", "00000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy: conversion must stop at the text's end.
    auto text = std::make_unique<char[]>(c.ivText.size() + 1);
    std::memcpy(text.get(), c.ivText.c_str(), c.ivText.size() + 1);
    CipherState cipher;
    EXPECT_EQ(cipherInit(cipher, c.mode, text.get()), kMarsOk);
    EXPECT_EQ(cipher.mode, c.mode);
    EXPECT_EQ(toHex(Bytes(cipher.iv, cipher.iv + 16)), c.ivBytes) << c.ivText;
    EXPECT_EQ(toHex(Bytes(cipher.chain, cipher.chain + 16)), c.ivBytes) << c.ivText;
  }
}

TEST(MarsBlockOperations, RefuseModesOtherThanOneToThree) {
  const KeyState key = keyFromText(std::string(32, '1'), 128);
  std::uint8_t in[16] = {}, out[16] = {};
  for (int mode : {0, 4, -1}) {
    CipherState cipher;
    cipherInit(cipher, mode, "");
    EXPECT_EQ(blockEncrypt(cipher, key, in, 128, out), kBadMode) << mode;
    EXPECT_EQ(blockDecrypt(cipher, key, in, 128, out), kBadMode) << mode;
  }
}

// ECB and CBC handle ceil((bits / 8) / 16) blocks: a partial byte is not
// counted, any started block is.
TEST(MarsBlockOperations, CountWholeBytesThenStartedBlocks) {
  const KeyState key = keyFromText(std::string(32, '2'), 128);
  const Bytes plain = patternBytes(48, 2);
  const Bytes full = ecbEncrypt(key, plain);
  struct Case {
    int bits;
    std::size_t blocks;
  };
  for (const Case c : {Case{7, 0}, Case{8, 1}, Case{128, 1}, Case{135, 1}, Case{136, 2}, Case{384, 3}}) {
    for (int mode : {1, 2}) {
      CipherState cipher;
      cipherInit(cipher, mode, "00000000000000000000000000000000");
      Bytes out(48, 0xAA);
      EXPECT_EQ(blockEncrypt(cipher, key, plain.data(), c.bits, out.data()), c.bits);
      // With a zero IV the first CBC block equals the ECB block.
      const std::size_t checked = mode == 1 ? c.blocks : std::min<std::size_t>(c.blocks, 1);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + 16 * checked), Bytes(full.begin(), full.begin() + 16 * checked))
          << c.bits << " bits, mode " << mode;
      EXPECT_EQ(Bytes(out.begin() + 16 * c.blocks, out.end()), Bytes(48 - 16 * c.blocks, 0xAA))
          << c.bits << " bits, mode " << mode;
    }
  }
}

}  // namespace
}  // namespace zuv::mars
