#include "twofish/twofish.h"

#include <array>
#include <bit>
#include <cstring>

#include <string.h>  // explicit_bzero

#include "twofish/twofish_gf.h"
#include "twofish/twofish_wide.h"

namespace zuv::twofish {

namespace {

using Byte = std::uint8_t;
using Word = std::uint32_t;

// --- Fixed parts of the cipher, all computed at compile time -------------

// The 4-bit tables t0..t3 from which the permutations q0 and q1 are built.
constexpr Byte kQNibbles[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

constexpr Byte ror4(Byte x) { return static_cast<Byte>(((x >> 1) | (x << 3)) & 0xF); }

constexpr Byte qPermute(int which, Byte x) {
  const auto& t = kQNibbles[which];
  Byte a = x >> 4, b = x & 0xF;
  for (int half = 0; half < 2; ++half) {
    const Byte a1 = a ^ b;
    const Byte b1 = static_cast<Byte>(a ^ ror4(b) ^ ((a << 3) & 0xF));
    a = t[2 * half][a1];
    b = t[2 * half + 1][b1];
  }
  return static_cast<Byte>((b << 4) | a);
}

constexpr auto kQ = [] {
  std::array<std::array<Byte, 256>, 2> q{};
  for (int which = 0; which < 2; ++which)
    for (int x = 0; x < 256; ++x) q[which][x] = qPermute(which, static_cast<Byte>(x));
  return q;
}();

constexpr Byte kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};

constexpr Byte kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// Which permutation (0 = q0, 1 = q1) byte position j passes through at each
// stage of h: before XOR with key word 3, 2, 1, 0, and the last one before
// the MDS matrix. A shorter key skips the first stages.
constexpr int kQOrder[4][5] = {
    {1, 1, 0, 0, 1},
    {0, 1, 1, 0, 0},
    {0, 0, 0, 1, 1},
    {1, 0, 1, 1, 0},
};

constexpr Byte byteOf(Word w, int j) { return static_cast<Byte>(w >> (8 * j)); }

// Column j of the MDS matrix times y, as a word.
constexpr Word mdsColumn(int j, Byte y) {
  Word z = 0;
  for (int i = 0; i < 4; ++i) z |= Word{gfMul(kMds[i][j], y, kMdsPoly)} << (8 * i);
  return z;
}

// Byte j of h(x, L) before the MDS matrix, for a list of k key words.
Byte hByte(int j, Byte x, const Word* list, int k) {
  for (int stage = 4 - k; stage < 4; ++stage) x = kQ[kQOrder[j][stage]][x] ^ byteOf(list[3 - stage], j);
  return kQ[kQOrder[j][4]][x];
}

Word h(Word x, const Word* list, int k) {
  Word z = 0;
  for (int j = 0; j < 4; ++j) z ^= mdsColumn(j, hByte(j, byteOf(x, j), list, k));
  return z;
}

Word load32(const Byte* p) { return Word{p[0]} | Word{p[1]} << 8 | Word{p[2]} << 16 | Word{p[3]} << 24; }

void store32(Byte* p, Word w) {
  for (int i = 0; i < 4; ++i) p[i] = byteOf(w, i);
}

// --- Rounds ---------------------------------------------------------------

// Several independent blocks go through the rounds side by side, so the
// processor overlaps their table look-ups. Four ran fastest on x86-64: with
// more, the state no longer fits the registers and the spills cost more
// than the overlap gains.
constexpr std::size_t kLanes = 4;

struct Lanes {
  Word a[kLanes], b[kLanes], c[kLanes], d[kLanes];
};

class Rounds {
 public:
  Rounds(const Word* subkeys, const Word (*sbox)[256]) : k_(subkeys), s_(sbox) {}


  template <std::size_t N>
  void encrypt(const Byte* in, Byte* out) const {
    Lanes v;
    load<N>(in, v, 0);
    for (int r = 0; r < 16; r += 2) {
      roundPair<N, false>(v.a, v.b, v.c, v.d, 2 * r + 8);
      roundPair<N, false>(v.c, v.d, v.a, v.b, 2 * r + 10);
    }
    store<N>(out, v.c, v.d, v.a, v.b, 4);
  }

  template <std::size_t N>
  void decrypt(const Byte* in, Byte* out) const {
    Lanes v;
    load<N>(in, v, 4);
    // Ciphertext words 0..3 are the last round's (c, d, a, b); the round
    // pairs are undone in reverse order with the roles swapped likewise.
    for (int r = 14; r >= 0; r -= 2) {
      roundPair<N, true>(v.a, v.b, v.c, v.d, 2 * r + 10);
      roundPair<N, true>(v.c, v.d, v.a, v.b, 2 * r + 8);
    }
    store<N>(out, v.c, v.d, v.a, v.b, 0);
  }

 private:
  // Table indexes as size_t: a narrower type costs a sign or zero extension
  // per look-up in the hottest loop.
  static std::size_t at(Word x, int j) { return (x >> (8 * j)) & 0xFF; }
  Word g(Word x) const { return s_[0][at(x, 0)] ^ s_[1][at(x, 1)] ^ s_[2][at(x, 2)] ^ s_[3][at(x, 3)]; }
  // g of x rotated left by 8 bits.
  Word gRot(Word x) const { return s_[0][at(x, 3)] ^ s_[1][at(x, 0)] ^ s_[2][at(x, 1)] ^ s_[3][at(x, 2)]; }

  // One round: the F function of (x0, x1) with subkeys k_[key], k_[key + 1]
  // mixed into (y0, y1), forwards or backwards.
  template <std::size_t N, bool Backwards>
  void roundPair(const Word* x0, const Word* x1, Word* y0, Word* y1, int key) const {
#pragma GCC unroll 4
    for (std::size_t n = 0; n < N; ++n) {
      const Word t0 = g(x0[n]);
      const Word t1 = gRot(x1[n]);
      const Word f0 = t0 + t1 + k_[key];
      const Word f1 = t0 + 2 * t1 + k_[key + 1];
      if constexpr (Backwards) {
        y0[n] = std::rotl(y0[n], 1) ^ f0;
        y1[n] = std::rotr(y1[n] ^ f1, 1);
      } else {
        y0[n] = std::rotr(y0[n] ^ f0, 1);
        y1[n] = std::rotl(y1[n], 1) ^ f1;
      }
    }
  }

  template <std::size_t N>
  void load(const Byte* in, Lanes& v, int whitening) const {
    for (std::size_t n = 0; n < N; ++n, in += kBlockBytes) {
      v.a[n] = load32(in) ^ k_[whitening];
      v.b[n] = load32(in + 4) ^ k_[whitening + 1];
      v.c[n] = load32(in + 8) ^ k_[whitening + 2];
      v.d[n] = load32(in + 12) ^ k_[whitening + 3];
    }
  }

  template <std::size_t N>
  void store(Byte* out, const Word* w0, const Word* w1, const Word* w2, const Word* w3, int whitening) const {
    for (std::size_t n = 0; n < N; ++n, out += kBlockBytes) {
      store32(out, w0[n] ^ k_[whitening]);
      store32(out + 4, w1[n] ^ k_[whitening + 1]);
      store32(out + 8, w2[n] ^ k_[whitening + 2]);
      store32(out + 12, w3[n] ^ k_[whitening + 3]);
    }
  }

  const Word* k_;
  const Word (*s_)[256];
};

template <bool Decrypting>
void runBlocks(const Rounds& rounds, const Byte* in, Byte* out, std::size_t blocks) {
  for (; blocks >= kLanes; blocks -= kLanes, in += kLanes * kBlockBytes, out += kLanes * kBlockBytes) {
    if constexpr (Decrypting)
      rounds.decrypt<kLanes>(in, out);
    else
      rounds.encrypt<kLanes>(in, out);
  }
  for (; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
    if constexpr (Decrypting)
      rounds.decrypt<1>(in, out);
    else
      rounds.encrypt<1>(in, out);
  }
}

// On x86-64 a second copy for processors with BMI2 and AVX2 (x86-64-v3):
// the non-destructive shifts and rotates (SHRX, RORX) spare the register
// copies that the byte extraction of the look-ups otherwise needs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZUV_TWOFISH_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define ZUV_TWOFISH_CLONES
#endif

ZUV_TWOFISH_CLONES void encryptRun(const Word* k, const Word (*s)[256], const Byte* in, Byte* out, std::size_t blocks) {
  runBlocks<false>(Rounds(k, s), in, out, blocks);
}

ZUV_TWOFISH_CLONES void decryptRun(const Word* k, const Word (*s)[256], const Byte* in, Byte* out, std::size_t blocks) {
  runBlocks<true>(Rounds(k, s), in, out, blocks);
}

// Whole groups go to the vector code where the processor has it; the rest,
// and everything elsewhere, to the interleaved rounds above.
template <bool Decrypting>
void process(const Word* k, const Word (*s)[256], const Byte (*keyedSbox)[256], const Byte* in, Byte* out,
             std::size_t blocks) {
  if (wide::available()) {
    const std::size_t done =
        Decrypting ? wide::decrypt(k, keyedSbox, in, out, blocks) : wide::encrypt(k, keyedSbox, in, out, blocks);
    in += done * kBlockBytes;
    out += done * kBlockBytes;
    blocks -= done;
  }
  if (Decrypting)
    decryptRun(k, s, in, out, blocks);
  else
    encryptRun(k, s, in, out, blocks);
}

}  // namespace

bool Twofish::setKey(const std::uint8_t* key, std::size_t keyBytes) {
  clear();
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) return false;
  const int k = static_cast<int>(keyBytes / 8);

  // Even and odd key words feed the subkeys; the Reed-Solomon code of each
  // 8-byte key half gives the S-box key words, used in reverse order.
  Word even[4] = {}, odd[4] = {}, sboxKey[4] = {};
  for (int i = 0; i < k; ++i) {
    even[i] = load32(key + 8 * i);
    odd[i] = load32(key + 8 * i + 4);
    Word s = 0;
    for (int row = 0; row < 4; ++row) {
      Byte acc = 0;
      for (int col = 0; col < 8; ++col) acc ^= gfMul(kRs[row][col], key[8 * i + col], kRsPoly);
      s |= Word{acc} << (8 * row);
    }
    sboxKey[k - 1 - i] = s;
  }

  constexpr Word kRho = 0x01010101;
  for (Word i = 0; i < 20; ++i) {
    const Word a = h(2 * i * kRho, even, k);
    const Word b = std::rotl(h((2 * i + 1) * kRho, odd, k), 8);
    subkeys_[2 * i] = a + b;
    subkeys_[2 * i + 1] = std::rotl(a + 2 * b, 9);
  }

  for (int j = 0; j < 4; ++j) {
    for (int x = 0; x < 256; ++x) {
      keyedSbox_[j][x] = hByte(j, static_cast<Byte>(x), sboxKey, k);
      sbox_[j][x] = mdsColumn(j, keyedSbox_[j][x]);
    }
  }

  // Key material stays only in the tables (a wipe the compiler keeps).
  explicit_bzero(even, sizeof even);
  explicit_bzero(odd, sizeof odd);
  explicit_bzero(sboxKey, sizeof sboxKey);
  hasKey_ = true;
  return true;
}

void Twofish::encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  process<false>(subkeys_, sbox_, keyedSbox_, in, out, blocks);
}

void Twofish::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  process<true>(subkeys_, sbox_, keyedSbox_, in, out, blocks);
}

void Twofish::clear() {
  std::memset(subkeys_, 0, sizeof subkeys_);
  std::memset(sbox_, 0, sizeof sbox_);
  std::memset(keyedSbox_, 0, sizeof keyedSbox_);
  hasKey_ = false;
}

}  // namespace zuv::twofish
