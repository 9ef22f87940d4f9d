#include "twofish/block_interface.h"

#include <string.h>  // explicit_bzero

#include "common/hex_digit.h"
#include "common/modes.h"

namespace zuv::twofish {

namespace {

tools::BlockMode blockMode(int mode) {
  switch (mode) {
    case kCbcMode:
      return tools::BlockMode::Cbc;
    case kCfb1Mode:
      return tools::BlockMode::Cfb1;
    default:
      return tools::BlockMode::Ecb;
  }
}

// Checks shared by both block calls; kBlockOk when the call may run.
int checkBlockCall(const CipherState& cipher, const KeyState& key, int bits) {
  if (!key.cipher.hasKey()) return kNoKey;
  if (bits < 0) return kBadInputLength;
  if (blockMode(cipher.mode) != tools::BlockMode::Cfb1 && bits % (8 * kBlockBytes) != 0) return kBadInputLength;
  return kBlockOk;
}

}  // namespace

bool hexToBytes(const char* text, std::size_t digits, std::uint8_t* out) {
  for (std::size_t i = 0; i < digits; ++i) {
    if (text[i] == '\0') return false;
    const int v = tools::hexDigitValue(text[i]);
    if (v < 0) return false;
    if (i % 2 == 0)
      out[i / 2] = static_cast<std::uint8_t>(v << 4);
    else
      out[i / 2] = static_cast<std::uint8_t>(out[i / 2] | v);
  }
  return true;
}

int cipherInit(CipherState& cipher, int mode, const char* ivText) {
  cipher.mode = mode;
  if (mode == kEcbMode) return kBlockOk;
  return hexToBytes(ivText, kIvDigits, cipher.chain) ? kBlockOk : kBadIvText;
}

int makeKey(KeyState& key, int direction, int keyBits, const char* keyText) {
  key.cipher.clear();
  if (direction != kDirEncrypt && direction != kDirDecrypt) return kBadDirection;
  if (keyBits != 128 && keyBits != 192 && keyBits != 256) return kBadKeySize;
  key.direction = direction;
  std::uint8_t bytes[32];
  const std::size_t keyBytes = static_cast<std::size_t>(keyBits) / 8;
  const bool converted = hexToBytes(keyText, 2 * keyBytes, bytes);
  if (converted) key.cipher.setKey(bytes, keyBytes);
  explicit_bzero(bytes, sizeof bytes);
  return converted ? kBlockOk : kBadKeyText;
}

int blockEncrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out) {
  if (int check = checkBlockCall(cipher, key, bits); check != kBlockOk) return check;
  tools::modeEncrypt(key.cipher, blockMode(cipher.mode), cipher.chain, in, static_cast<std::size_t>(bits), out);
  return bits;
}

int blockDecrypt(CipherState& cipher, const KeyState& key, const std::uint8_t* in, int bits, std::uint8_t* out) {
  if (int check = checkBlockCall(cipher, key, bits); check != kBlockOk) return check;
  tools::modeDecrypt(key.cipher, blockMode(cipher.mode), cipher.chain, in, static_cast<std::size_t>(bits), out);
  return bits;
}

}  // namespace zuv::twofish
