// Arithmetic in GF(2^8) for the Twofish key schedule and MDS matrix.
#pragma once

#include <cstdint>

namespace zuv::twofish {

constexpr unsigned kMdsPoly = 0x169;  // x^8 + x^6 + x^5 + x^3 + 1
constexpr unsigned kRsPoly = 0x14D;   // x^8 + x^6 + x^3 + x^2 + 1

// Multiplication in GF(2^8) modulo the given primitive polynomial.
constexpr std::uint8_t gfMul(std::uint8_t a, std::uint8_t b, unsigned poly) {
  unsigned x = a, product = 0;
  for (; b; b >>= 1) {
    if (b & 1) product ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
  }
  return static_cast<std::uint8_t>(product);
}

}  // namespace zuv::twofish
