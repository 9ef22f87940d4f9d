// MISTY1 with eight rounds and the FL layers: the block cipher of KeyLoom.
//
// A 128-bit key and 64-bit blocks, both read as big-endian 16-bit words.
// The engine only transforms whole blocks in place (ECB); the file layout
// around it lives in misty1_file.h. It keeps the expanded key and nothing
// else, and never calls Qt or the operating system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zuv::keytool {

class Misty1 {
 public:
  static constexpr std::size_t kBlockBytes = 8;
  static constexpr std::size_t kKeyBytes = 16;
  using Key = std::array<std::uint8_t, kKeyBytes>;

  explicit Misty1(const Key& key);
  ~Misty1();  // wipes the expanded key
  Misty1(const Misty1&) = delete;
  Misty1& operator=(const Misty1&) = delete;

  // Encrypt or decrypt `blocks` consecutive 8-byte blocks at `data`.
  void encryptBlocks(std::uint8_t* data, std::size_t blocks) const;
  void decryptBlocks(std::uint8_t* data, std::size_t blocks) const;

  // Subkeys as each round uses them: FO round r takes KO1..KO4 and KI1..KI3,
  // FL layer i its two 16-bit words (AND word, OR word).
  struct FoKeys {
    std::uint16_t ko1, ki1, ko2, ki2, ko3, ki3, ko4;
  };
  struct FlKeys {
    std::uint16_t andKey, orKey;
  };

 private:
  std::array<FoKeys, 8> fo_{};
  std::array<FlKeys, 10> fl_{};
};

}  // namespace zuv::keytool
