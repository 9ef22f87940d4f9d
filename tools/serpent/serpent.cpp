// The block-interface operations for Serpent: hexadecimal text to words,
// the key schedule, the modes over the cipher state, and the frame adapter.
// The block engines themselves live in serpent_engines.cpp.
#include "serpent.h"

#include <cstring>

#include "common/hex_digit.h"
#include "common/modes.h"
#include "serpent_rounds.h"
#include "serpent_words.h"

namespace zuv::serpent {

namespace {

constexpr std::uint32_t kGoldenRatio = 0x9e3779b9;
constexpr int kBlockBits = 128;

// S-box number `index` on one block's words, for the key schedule.
template <int I = 0>
void sboxAt(int index, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  if constexpr (I < 8) {
    if (index == I) {
      rounds::sbox<I>(a, b, c, d);
    } else {
      sboxAt<I + 1>(index, a, b, c, d);
    }
  }
}

// The published schedule: the key padded to 256 bits (a 1 bit right above a
// shorter key), 132 words of the golden-ratio recurrence, and each group of
// four words through S-box (3 - j) mod 8.
void expandKey(KeyState& key) {
  std::uint32_t w[8 + 4 * kSubkeys];
  std::memcpy(w, key.keyWords, sizeof key.keyWords);
  const int bits = key.keyBits;
  if (bits < kMaxKeyBits) {
    const int word = bits / 32;
    const int bit = bits % 32;
    w[word] = (w[word] & ((std::uint32_t{1} << bit) - 1)) | (std::uint32_t{1} << bit);
    for (int i = word + 1; i < kKeyWords; ++i) w[i] = 0;
  }
  for (int i = 0; i < 4 * kSubkeys; ++i) {
    const std::uint32_t x = w[i] ^ w[i + 3] ^ w[i + 5] ^ w[i + 7] ^ kGoldenRatio ^ static_cast<std::uint32_t>(i);
    w[i + 8] = (x << 11) | (x >> 21);
  }
  for (int j = 0; j < kSubkeys; ++j) {
    std::uint32_t* k = key.subkeys[j];
    const std::uint32_t* src = w + 8 + 4 * j;
    k[0] = src[0];
    k[1] = src[1];
    k[2] = src[2];
    k[3] = src[3];
    sboxAt(((3 - j) % 8 + 8) % 8, k[0], k[1], k[2], k[3]);
    std::uint32_t* lk = key.linearKeys[j];
    lk[0] = (k[0] >> 5) | (k[0] << 27);
    lk[1] = k[1];
    lk[2] = (k[2] >> 22) | (k[2] << 10);
    lk[3] = k[3];
  }
}

// The ECB engines as the cipher of the shared modes.
struct Blocks {
  const KeyState& key;
  void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    serpent::encryptBlocks(key, in, out, n);
  }
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    serpent::decryptBlocks(key, in, out, n);
  }
};

template <bool Decrypt>
int runMode(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out) {
  if (!tools::isBlockMode(cipher.mode)) return kResultBadCipherState;
  if (bits <= 0) return 0;
  // The modes keep the chaining value as the 16-byte register.
  std::uint8_t chain[tools::kBlockBytes];
  storeWords(cipher.chain, chain);
  const auto mode = static_cast<tools::BlockMode>(cipher.mode);
  if constexpr (Decrypt) {
    tools::modeDecrypt(Blocks{key}, mode, chain, in, static_cast<std::size_t>(bits), out);
  } else {
    tools::modeEncrypt(Blocks{key}, mode, chain, in, static_cast<std::size_t>(bits), out);
  }
  loadWords(chain, cipher.chain);
  return bits;
}

}  // namespace

int hexToWords(int bits, const char* text, std::uint32_t* words) {
  if (bits < kMinKeyBits || bits > kMaxKeyBits || text == nullptr) return -1;
  const int digits = (bits + 3) / 4;
  const int count = (bits + 31) / 32;
  // Only the first `digits` characters are looked at; the terminator of a
  // shorter text stops the scan as a non-digit.
  for (int i = 0; i < digits; ++i) {
    if (tools::hexDigitValue(text[i]) < 0) return -1;
  }
  for (int i = 0; i < count; ++i) words[i] = 0;
  for (int i = 0; i < digits; ++i) {
    const int place = digits - 1 - i;  // digits below this one
    words[place / 8] |= static_cast<std::uint32_t>(tools::hexDigitValue(text[i])) << (4 * (place % 8));
  }
  return count;
}

int cipherInit(CipherState& cipher, int mode, const char* ivText) {
  if (!tools::isBlockMode(mode)) return kResultBadMode;
  std::uint32_t iv[kKeyWords] = {};
  if (mode != static_cast<int>(tools::BlockMode::Ecb) && hexToWords(kBlockBits, ivText, iv) < 0) {
    // A state whose IV did not convert must not run a chained mode.
    cipher.mode = 0;
    return kResultBadCipherState;
  }
  cipher.mode = static_cast<std::uint8_t>(mode);
  cipher.blockBits = kBlockBits;
  std::memcpy(cipher.chain, iv, sizeof cipher.chain);
  return kResultOk;
}

int makeKey(KeyState& key, int direction, int keyBits, const char* keyText) {
  if (direction != 0 && direction != 1) return kResultBadDirection;
  if (keyBits < kMinKeyBits || keyBits > kMaxKeyBits) return kResultBadKey;
  key.direction = static_cast<std::uint8_t>(direction);
  key.keyBits = keyBits;
  std::size_t n = 0;
  if (keyText != nullptr) {
    while (n < kKeyTextChars && keyText[n] != '\0') {
      key.keyText[n] = keyText[n];
      ++n;
    }
  }
  key.keyText[n] = '\0';
  std::uint32_t words[kKeyWords] = {};
  if (hexToWords(keyBits, keyText, words) < 0) return kResultBadKey;
  std::memcpy(key.keyWords, words, sizeof words);
  expandKey(key);
  return kResultOk;
}

int blockEncrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out) {
  return runMode<false>(cipher, key, in, bits, out);
}

int blockDecrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out) {
  return runMode<true>(cipher, key, in, bits, out);
}

int SerpentOps::cipherInit(int mode, const char* ivText) { return serpent::cipherInit(cipher_, mode, ivText); }

int SerpentOps::makeKey(int direction, int keyBits, const char* keyText) {
  const int result = serpent::makeKey(key_, direction, keyBits, keyText);
  keyed_ = result == kResultOk;
  return result;
}

int SerpentOps::blockEncrypt(const std::uint8_t* in, int bits, std::uint8_t* out) {
  if (!keyed_) return kResultBadKey;
  return serpent::blockEncrypt(cipher_, key_, in, bits, out);
}

int SerpentOps::blockDecrypt(const std::uint8_t* in, int bits, std::uint8_t* out) {
  if (!keyed_) return kResultBadKey;
  return serpent::blockDecrypt(cipher_, key_, in, bits, out);
}

}  // namespace zuv::serpent
