// The Twofish block cipher as published for the AES selection: 128-bit
// blocks, 16 rounds, 128-, 192- and 256-bit keys.
//
// Byte order is the published one: bytes 4i..4i+3 of a block (and of the
// key) form word i, least significant byte first.
//
// setKey() builds the whitening and round subkeys and four key-dependent
// tables that fold the S-boxes into the MDS matrix, so one round costs eight
// table look-ups; processors with AVX-512 VBMI and GFNI run sixteen blocks at a time
// without look-ups (twofish_wide.h). The object holds no other state: encrypting or decrypting
// never changes it, and blocks may be processed in any order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::twofish {

constexpr std::size_t kBlockBytes = 16;

class Twofish {
 public:
  // Accepts 16, 24 or 32 key bytes; returns false (and keeps no key) for any
  // other length.
  bool setKey(const std::uint8_t* key, std::size_t keyBytes);

  // `in` and `out` may be the same buffer.
  void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;

  bool hasKey() const { return hasKey_; }

  // Forgets the key material.
  void clear();

 private:
  bool hasKey_ = false;
  std::uint32_t subkeys_[40] = {};
  // sbox_[j][x]: the MDS column j times the keyed S-box j applied to x,
  // which is keyedSbox_[j][x] (kept for the vector code).
  std::uint32_t sbox_[4][256] = {};
  std::uint8_t keyedSbox_[4][256] = {};
};

}  // namespace zuv::twofish
