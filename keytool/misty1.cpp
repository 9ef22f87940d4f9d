#include "keytool/misty1.h"

namespace zuv::keytool {

namespace {

// The S-boxes come from their defining Boolean equations (bit 0 is the least
// significant bit of input and output), evaluated once at compile time. S7 is
// of degree 3, S9 of degree 2; both are permutations.
constexpr std::uint8_t s7Equations(unsigned v) {
  const unsigned x0 = v & 1, x1 = (v >> 1) & 1, x2 = (v >> 2) & 1, x3 = (v >> 3) & 1, x4 = (v >> 4) & 1,
                 x5 = (v >> 5) & 1, x6 = (v >> 6) & 1;
  const unsigned y0 = x0 ^ (x1 & x3) ^ (x0 & x3 & x4) ^ (x1 & x5) ^ (x0 & x2 & x5) ^ (x4 & x5) ^ (x0 & x1 & x6) ^
                      (x2 & x6) ^ (x0 & x5 & x6) ^ (x3 & x5 & x6) ^ 1;
  const unsigned y1 = (x0 & x2) ^ (x0 & x4) ^ (x3 & x4) ^ (x1 & x5) ^ (x2 & x4 & x5) ^ x6 ^ (x0 & x6) ^ (x3 & x6) ^
                      (x2 & x3 & x6) ^ (x1 & x4 & x6) ^ (x0 & x5 & x6) ^ 1;
  const unsigned y2 = (x1 & x2) ^ (x0 & x2 & x3) ^ x4 ^ (x1 & x4) ^ (x0 & x1 & x4) ^ (x0 & x5) ^ (x0 & x4 & x5) ^
                      (x3 & x4 & x5) ^ (x1 & x6) ^ (x3 & x6) ^ (x0 & x3 & x6) ^ (x4 & x6) ^ (x2 & x4 & x6);
  const unsigned y3 = x0 ^ x1 ^ (x0 & x1 & x2) ^ (x0 & x3) ^ (x2 & x4) ^ (x1 & x4 & x5) ^ (x2 & x6) ^
                      (x1 & x3 & x6) ^ (x0 & x4 & x6) ^ (x5 & x6) ^ 1;
  const unsigned y4 = (x2 & x3) ^ (x0 & x4) ^ (x1 & x3 & x4) ^ x5 ^ (x2 & x5) ^ (x1 & x2 & x5) ^ (x0 & x3 & x5) ^
                      (x1 & x6) ^ (x1 & x5 & x6) ^ (x4 & x5 & x6) ^ 1;
  const unsigned y5 = x0 ^ x1 ^ x2 ^ (x0 & x1 & x2) ^ (x0 & x3) ^ (x1 & x2 & x3) ^ (x1 & x4) ^ (x0 & x2 & x4) ^
                      (x0 & x5) ^ (x0 & x1 & x5) ^ (x3 & x5) ^ (x0 & x6) ^ (x2 & x5 & x6);
  const unsigned y6 = (x0 & x1) ^ x3 ^ (x0 & x3) ^ (x2 & x3 & x4) ^ (x0 & x5) ^ (x2 & x5) ^ (x3 & x5) ^
                      (x1 & x3 & x5) ^ (x1 & x6) ^ (x1 & x2 & x6) ^ (x0 & x3 & x6) ^ (x4 & x6) ^ (x2 & x5 & x6);
  return static_cast<std::uint8_t>(y0 | y1 << 1 | y2 << 2 | y3 << 3 | y4 << 4 | y5 << 5 | y6 << 6);
}

constexpr std::uint16_t s9Equations(unsigned v) {
  const unsigned x0 = v & 1, x1 = (v >> 1) & 1, x2 = (v >> 2) & 1, x3 = (v >> 3) & 1, x4 = (v >> 4) & 1,
                 x5 = (v >> 5) & 1, x6 = (v >> 6) & 1, x7 = (v >> 7) & 1, x8 = (v >> 8) & 1;
  const unsigned y0 = (x0 & x4) ^ (x0 & x5) ^ (x1 & x5) ^ (x1 & x6) ^ (x2 & x6) ^ (x2 & x7) ^ (x3 & x7) ^ (x3 & x8) ^
                      (x4 & x8) ^ 1;
  const unsigned y1 = (x0 & x2) ^ x3 ^ (x1 & x3) ^ (x2 & x3) ^ (x3 & x4) ^ (x4 & x5) ^ (x0 & x6) ^ (x2 & x6) ^ x7 ^
                      (x0 & x8) ^ (x3 & x8) ^ (x5 & x8) ^ 1;
  const unsigned y2 = (x0 & x1) ^ (x1 & x3) ^ x4 ^ (x0 & x4) ^ (x2 & x4) ^ (x3 & x4) ^ (x4 & x5) ^ (x0 & x6) ^
                      (x5 & x6) ^ (x1 & x7) ^ (x3 & x7) ^ x8;
  const unsigned y3 = x0 ^ (x1 & x2) ^ (x2 & x4) ^ x5 ^ (x1 & x5) ^ (x3 & x5) ^ (x4 & x5) ^ (x5 & x6) ^ (x1 & x7) ^
                      (x6 & x7) ^ (x2 & x8) ^ (x4 & x8);
  const unsigned y4 = x1 ^ (x0 & x3) ^ (x2 & x3) ^ (x0 & x5) ^ (x3 & x5) ^ x6 ^ (x2 & x6) ^ (x4 & x6) ^ (x5 & x6) ^
                      (x6 & x7) ^ (x2 & x8) ^ (x7 & x8);
  const unsigned y5 = x2 ^ (x0 & x3) ^ (x1 & x4) ^ (x3 & x4) ^ (x1 & x6) ^ (x4 & x6) ^ x7 ^ (x3 & x7) ^ (x5 & x7) ^
                      (x6 & x7) ^ (x0 & x8) ^ (x7 & x8);
  const unsigned y6 = (x0 & x1) ^ x3 ^ (x1 & x4) ^ (x2 & x5) ^ (x4 & x5) ^ (x2 & x7) ^ (x5 & x7) ^ x8 ^ (x0 & x8) ^
                      (x4 & x8) ^ (x6 & x8) ^ (x7 & x8) ^ 1;
  const unsigned y7 = x1 ^ (x0 & x1) ^ (x1 & x2) ^ (x2 & x3) ^ (x0 & x4) ^ x5 ^ (x1 & x6) ^ (x3 & x6) ^ (x0 & x7) ^
                      (x4 & x7) ^ (x6 & x7) ^ (x1 & x8) ^ 1;
  const unsigned y8 = x0 ^ (x0 & x1) ^ (x1 & x2) ^ x4 ^ (x0 & x5) ^ (x2 & x5) ^ (x3 & x6) ^ (x5 & x6) ^ (x0 & x7) ^
                      (x0 & x8) ^ (x3 & x8) ^ (x6 & x8) ^ 1;
  return static_cast<std::uint16_t>(y0 | y1 << 1 | y2 << 2 | y3 << 3 | y4 << 4 | y5 << 5 | y6 << 6 | y7 << 7 |
                                    y8 << 8);
}

constexpr auto kS7 = [] {
  std::array<std::uint8_t, 128> t{};
  for (unsigned i = 0; i < t.size(); ++i) t[i] = s7Equations(i);
  return t;
}();

constexpr auto kS9 = [] {
  std::array<std::uint16_t, 512> t{};
  for (unsigned i = 0; i < t.size(); ++i) t[i] = s9Equations(i);
  return t;
}();

inline std::uint32_t fi(std::uint32_t in, std::uint32_t key) {
  std::uint32_t d9 = in >> 7;
  std::uint32_t d7 = in & 0x7f;
  d9 = kS9[d9] ^ d7;
  d7 = (kS7[d7] ^ d9) & 0x7f;
  d7 ^= key >> 9;
  d9 ^= key & 0x1ff;
  d9 = kS9[d9] ^ d7;
  return (d7 << 9) | d9;
}

inline std::uint32_t fo(std::uint32_t in, const Misty1::FoKeys& k) {
  std::uint32_t t0 = in >> 16;
  std::uint32_t t1 = in & 0xffff;
  t0 = fi(t0 ^ k.ko1, k.ki1) ^ t1;
  t1 = fi(t1 ^ k.ko2, k.ki2) ^ t0;
  t0 = fi(t0 ^ k.ko3, k.ki3) ^ t1;
  t1 ^= k.ko4;
  return (t1 << 16) | t0;
}

inline std::uint32_t fl(std::uint32_t in, const Misty1::FlKeys& k) {
  std::uint32_t d0 = in >> 16;
  std::uint32_t d1 = in & 0xffff;
  d1 ^= d0 & k.andKey;
  d0 ^= d1 | k.orKey;
  return (d0 << 16) | d1;
}

inline std::uint32_t flInverse(std::uint32_t in, const Misty1::FlKeys& k) {
  std::uint32_t d0 = in >> 16;
  std::uint32_t d1 = in & 0xffff;
  d0 ^= d1 | k.orKey;
  d1 ^= d0 & k.andKey;
  return (d0 << 16) | d1;
}

inline std::uint32_t load32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Lanes blocks side by side: their S-box look-ups do not depend on each
// other, so the processor overlaps them; one block alone is a single long
// chain of dependent look-ups.
template <std::size_t Lanes>
void encryptLanes(const std::array<Misty1::FoKeys, 8>& fok, const std::array<Misty1::FlKeys, 10>& flk,
                  std::uint8_t* p) {
  std::uint32_t d0[Lanes], d1[Lanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < Lanes; ++i) {
    d0[i] = load32(p + 8 * i);
    d1[i] = load32(p + 8 * i + 4);
  }
  for (std::size_t r = 0; r < 8; r += 2) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) {
      d0[i] = fl(d0[i], flk[r]);
      d1[i] = fl(d1[i], flk[r + 1]);
    }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) d1[i] ^= fo(d0[i], fok[r]);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) d0[i] ^= fo(d1[i], fok[r + 1]);
  }
#pragma GCC unroll 8
  for (std::size_t i = 0; i < Lanes; ++i) {
    store32(p + 8 * i, fl(d1[i], flk[9]));
    store32(p + 8 * i + 4, fl(d0[i], flk[8]));
  }
}

template <std::size_t Lanes>
void decryptLanes(const std::array<Misty1::FoKeys, 8>& fok, const std::array<Misty1::FlKeys, 10>& flk,
                  std::uint8_t* p) {
  std::uint32_t d0[Lanes], d1[Lanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < Lanes; ++i) {
    d1[i] = flInverse(load32(p + 8 * i), flk[9]);
    d0[i] = flInverse(load32(p + 8 * i + 4), flk[8]);
  }
  for (std::size_t r = 8; r > 0; r -= 2) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) d0[i] ^= fo(d1[i], fok[r - 1]);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) d1[i] ^= fo(d0[i], fok[r - 2]);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) {
      d0[i] = flInverse(d0[i], flk[r - 2]);
      d1[i] = flInverse(d1[i], flk[r - 1]);
    }
  }
#pragma GCC unroll 8
  for (std::size_t i = 0; i < Lanes; ++i) {
    store32(p + 8 * i, d0[i]);
    store32(p + 8 * i + 4, d1[i]);
  }
}

constexpr std::size_t kLanes = 4;

}  // namespace

Misty1::Misty1(const Key& key) {
  // EK[0..7] are the key's words, EK[8..15] = FI(EK[i], EK[i+1]).
  std::uint16_t ek[16];
  for (unsigned i = 0; i < 8; ++i) ek[i] = static_cast<std::uint16_t>(key[2 * i] << 8 | key[2 * i + 1]);
  for (unsigned i = 0; i < 8; ++i) ek[i + 8] = static_cast<std::uint16_t>(fi(ek[i], ek[(i + 1) % 8]));
  for (unsigned k = 0; k < 8; ++k) {
    fo_[k] = FoKeys{ek[k],           ek[(k + 5) % 8 + 8], ek[(k + 2) % 8], ek[(k + 1) % 8 + 8],
                    ek[(k + 7) % 8], ek[(k + 3) % 8 + 8], ek[(k + 4) % 8]};
  }
  for (unsigned k = 0; k < 10; ++k) {
    const unsigned h = k / 2;
    fl_[k] = k % 2 == 0 ? FlKeys{ek[h], ek[(h + 6) % 8 + 8]} : FlKeys{ek[(h + 2) % 8 + 8], ek[(h + 4) % 8]};
  }
  volatile std::uint16_t* wipe = ek;
  for (unsigned i = 0; i < 16; ++i) wipe[i] = 0;
}

Misty1::~Misty1() {
  volatile std::uint16_t* fo = &fo_[0].ko1;
  for (std::size_t i = 0; i < sizeof fo_ / sizeof(std::uint16_t); ++i) fo[i] = 0;
  volatile std::uint16_t* fl = &fl_[0].andKey;
  for (std::size_t i = 0; i < sizeof fl_ / sizeof(std::uint16_t); ++i) fl[i] = 0;
}

void Misty1::encryptBlocks(std::uint8_t* data, std::size_t blocks) const {
  std::size_t b = 0;
  for (; b + kLanes <= blocks; b += kLanes) encryptLanes<kLanes>(fo_, fl_, data + kBlockBytes * b);
  for (; b < blocks; ++b) encryptLanes<1>(fo_, fl_, data + kBlockBytes * b);
}

void Misty1::decryptBlocks(std::uint8_t* data, std::size_t blocks) const {
  std::size_t b = 0;
  for (; b + kLanes <= blocks; b += kLanes) decryptLanes<kLanes>(fo_, fl_, data + kBlockBytes * b);
  for (; b < blocks; ++b) decryptLanes<1>(fo_, fl_, data + kBlockBytes * b);
}

}  // namespace zuv::keytool
