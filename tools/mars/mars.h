// MARS (the revised AES-candidate cipher: 128-bit block, keys of 4 to 14
// 32-bit words, the 15-word key expansion array) behind the four
// block-interface operations that mars-seal and mars-open drive through the
// shared tool frame.
//
// Byte and word order: key text and IV text are hexadecimal in text order
// (characters 2i and 2i+1 give byte i, high nibble first); key word i, IV
// word i and block word i are bytes 4i..4i+3 with the first least
// significant. The CBC chaining value and the CFB1 register are kept as the
// 16 IV bytes in memory order, which is the same thing as the four chaining
// words in that byte order.
//
// The operations print nothing and report by result only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/block_frame.h"

namespace zuv::mars {

constexpr int kMinKeyWords = 4;
constexpr int kMaxKeyWords = 14;
constexpr int kExpandedKeyWords = 40;
constexpr std::size_t kSboxWords = 512;

// Results of the block-interface operations.
constexpr int kMarsOk = 1;
constexpr int kBadKeySize = -2;  // makeKey: fewer than 4 or more than 14 key words
constexpr int kBadKeyText = -3;  // makeKey: fewer than keyBits / 4 hexadecimal digits
constexpr int kBadMode = -4;     // blockEncrypt / blockDecrypt: mode other than 1, 2, 3

// What the tool frame accepts for MARS: 56 to 448 bits, key line read with
// up to 127 characters.
constexpr tools::BlockToolProfile kToolProfile{56, 448, 127};

// The key as expanded once per run. The schedule is the same for both
// directions; `direction` is kept only as the caller gave it.
struct KeyState {
  std::uint8_t direction = 0;
  std::int32_t keyBits = 0;
  // keyBits / 4 characters; a 14-word key may be given as up to 479 bits.
  char keyText[(kMaxKeyWords * 32 + 31) / 4 + 1] = {};
  std::uint32_t k[kExpandedKeyWords] = {};

  // Independent 16-byte blocks, as tools/common/modes.h expects; in == out
  // is allowed. Several blocks are run side by side so the processor can
  // overlap their dependency chains; the result equals one block at a time.
  void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
};

struct CipherState {
  int mode = 0;                  // 1 ECB, 2 CBC, 3 CFB1; anything else is kept and refused later
  std::uint8_t iv[16] = {};      // the IV as converted, then the CFB1 shift register
  std::uint8_t chain[16] = {};   // the CBC chaining value
};

// Hexadecimal text to bytes in text order. A character that is not a
// hexadecimal digit, and any position past the end of `text`, counts as 0.
void hexTextToBytes(std::string_view text, std::uint8_t* out, std::size_t bytes);

// Stores the mode; for modes 2 and 3 converts the first 32 characters of
// ivText to the IV and the chaining value. Always kMarsOk.
int cipherInit(CipherState& cipher, int mode, const char* ivText);

// Takes keyBits / 4 characters of keyText, which must all be hexadecimal
// digits, and expands a key of keyBits / 32 words. kBadKeySize outside 4 to
// 14 words, kBadKeyText when the text is shorter or holds another character.
int makeKey(KeyState& key, int direction, int keyBits, const char* keyText);

// ECB and CBC over ceil((bits / 8) / 16) blocks, CFB1 over `bits` bits; the
// chaining state runs on into the next call. CBC and CFB1 decryption need
// distinct input and output. Return `bits`, or kBadMode.
int blockEncrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out);
int blockDecrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out);

// The 512-word S-box: entries 0..255 and 256..511 are the two mixing
// S-boxes, the whole table serves the E-function, and entries 265..268 are
// the constants that fix the multiplication keys.
std::span<const std::uint32_t, kSboxWords> sbox();

// The four operations bound to one tool's key state and cipher state.
class BlockOps final : public tools::BlockCipherOps {
 public:
  BlockOps(KeyState& key, CipherState& cipher) : key_(key), cipher_(cipher) {}
  int cipherInit(int mode, const char* ivText) override { return mars::cipherInit(cipher_, mode, ivText); }
  int makeKey(int direction, int keyBits, const char* keyText) override {
    return mars::makeKey(key_, direction, keyBits, keyText);
  }
  int blockEncrypt(const std::uint8_t* in, int bits, std::uint8_t* out) override {
    return mars::blockEncrypt(cipher_, key_, in, bits, out);
  }
  int blockDecrypt(const std::uint8_t* in, int bits, std::uint8_t* out) override {
    return mars::blockDecrypt(cipher_, key_, in, bits, out);
  }

 private:
  KeyState& key_;
  CipherState& cipher_;
};

}  // namespace zuv::mars
