#include "twofish/twofish_wide.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include "twofish/twofish_gf.h"

namespace zuv::twofish::wide {

namespace {

#define ZUV_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

using Word = std::uint32_t;
using Byte = std::uint8_t;

// Unpacks and rotates are used in their zero-masked forms with every lane
// selected: the plain forms start from an undefined register, which GCC 12
// reports as uninitialised.
constexpr __mmask16 kAll32 = 0xFFFF;

template <int N>
ZUV_VBMI __m512i rotl(__m512i x) {
  return _mm512_maskz_rol_epi32(kAll32, x, N);
}
template <int N>
ZUV_VBMI __m512i rotr(__m512i x) {
  return _mm512_maskz_ror_epi32(kAll32, x, N);
}

constexpr std::size_t kGroupBlocks = 16;

// Multiplying by a constant of the MDS matrix is linear over GF(2), so it is
// one GF2P8AFFINEQB with this bit matrix: byte 7 - i of the matrix selects
// the input bits whose products have bit i set.
constexpr long long mdsMatrix(Byte factor) {
  std::uint64_t matrix = 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned row = 0;
    for (unsigned k = 0; k < 8; ++k) row |= ((gfMul(factor, static_cast<Byte>(1u << k), kMdsPoly) >> i) & 1u) << k;
    matrix |= std::uint64_t{row} << (8 * (7 - i));
  }
  return static_cast<long long>(matrix);
}

// A 256-entry byte table in four registers of 64 entries.
struct ByteTable {
  __m512i q[4];
};

ZUV_VBMI ByteTable loadTable(const Byte* t) {
  ByteTable table;
  for (int i = 0; i < 4; ++i) table.q[i] = _mm512_loadu_si512(t + 64 * i);
  return table;
}

// Byte shuffle pattern: in every word, destination byte i takes source byte
// from[i] of the same word (4 = zero).
ZUV_VBMI __m512i wordPattern(int b0, int b1, int b2, int b3) {
  const int from[4] = {b0, b1, b2, b3};
  alignas(64) Byte pattern[64];
  for (int w = 0; w < 16; ++w) {
    for (int i = 0; i < 4; ++i) pattern[4 * w + i] = from[i] == 4 ? 0x80 : static_cast<Byte>((4 * w) % 16 + from[i]);
  }
  return _mm512_load_si512(pattern);
}

class Rounds {
 public:
  ZUV_VBMI Rounds(const Word* subkeys, const Byte (*keyedSbox)[256]) : k_(subkeys) {
    for (int j = 0; j < 4; ++j) s_[j] = loadTable(keyedSbox[j]);
    times5B_ = _mm512_set1_epi64(mdsMatrix(0x5B));
    timesEF_ = _mm512_set1_epi64(mdsMatrix(0xEF));
    // Where each coefficient of the MDS matrix
    //   01 EF 5B 5B / 5B EF EF 01 / EF 5B 01 EF / EF 01 EF 5B
    // takes its byte from: row i (destination byte i), column j (source byte j).
    times01From_ = wordPattern(0, 3, 2, 1);
    times5BFrom_[0] = wordPattern(2, 0, 1, 3);
    times5BFrom_[1] = wordPattern(3, 4, 4, 4);
    timesEFFrom_[0] = wordPattern(1, 1, 0, 0);
    timesEFFrom_[1] = wordPattern(4, 2, 3, 2);
  }

  // G consecutive groups side by side: a round of one group waits on its
  // previous round, and the other groups' rounds fill that wait.
  template <bool Decrypting, int G>
  ZUV_VBMI void run(const Byte* in, Byte* out) const {
    constexpr std::size_t kGroupBytes = 16 * kGroupBlocks;
    __m512i a[G], b[G], c[G], d[G];
    for (int i = 0; i < G; ++i) load(in + i * kGroupBytes, a[i], b[i], c[i], d[i], Decrypting ? 4 : 0);
    if constexpr (Decrypting) {
      for (int r = 14; r >= 0; r -= 2) {
        for (int i = 0; i < G; ++i) roundPair<true>(a[i], b[i], c[i], d[i], 2 * r + 10);
        for (int i = 0; i < G; ++i) roundPair<true>(c[i], d[i], a[i], b[i], 2 * r + 8);
      }
    } else {
      for (int r = 0; r < 16; r += 2) {
        for (int i = 0; i < G; ++i) roundPair<false>(a[i], b[i], c[i], d[i], 2 * r + 8);
        for (int i = 0; i < G; ++i) roundPair<false>(c[i], d[i], a[i], b[i], 2 * r + 10);
      }
    }
    for (int i = 0; i < G; ++i) store(out + i * kGroupBytes, c[i], d[i], a[i], b[i], Decrypting ? 0 : 4);
  }

 private:
  ZUV_VBMI __m512i key(int i) const { return _mm512_set1_epi32(static_cast<int>(k_[i])); }

  // The keyed S-boxes: S-box j at byte j of every word.
  ZUV_VBMI __m512i keyedBytes(__m512i x) const {
    constexpr __mmask64 kByte0 = 0x1111111111111111ULL;
    const __mmask64 top = _mm512_movepi8_mask(x);
    __m512i part[8];
    for (int j = 0; j < 4; ++j) {
      const __mmask64 at = kByte0 << j;
      part[2 * j] = _mm512_maskz_permutex2var_epi8(at & ~top, s_[j].q[0], x, s_[j].q[1]);
      part[2 * j + 1] = _mm512_maskz_permutex2var_epi8(at & top, s_[j].q[2], x, s_[j].q[3]);
    }
    constexpr int kOr3 = 0xFE;
    const __m512i x1 = _mm512_ternarylogic_epi32(part[0], part[1], part[2], kOr3);
    const __m512i x2 = _mm512_ternarylogic_epi32(part[3], part[4], part[5], kOr3);
    return _mm512_ternarylogic_epi32(x1, x2, _mm512_or_si512(part[6], part[7]), kOr3);
  }

  ZUV_VBMI __m512i g(__m512i x) const {
    const __m512i y = keyedBytes(x);
    const __m512i y5B = _mm512_gf2p8affine_epi64_epi8(y, times5B_, 0);
    const __m512i yEF = _mm512_gf2p8affine_epi64_epi8(y, timesEF_, 0);
    constexpr int kXor3 = 0x96;
    const __m512i z1 = _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(y, times01From_),
                                                 _mm512_shuffle_epi8(y5B, times5BFrom_[0]),
                                                 _mm512_shuffle_epi8(y5B, times5BFrom_[1]), kXor3);
    return _mm512_ternarylogic_epi32(z1, _mm512_shuffle_epi8(yEF, timesEFFrom_[0]),
                                     _mm512_shuffle_epi8(yEF, timesEFFrom_[1]), kXor3);
  }

  template <bool Backwards>
  ZUV_VBMI void roundPair(__m512i x0, __m512i x1, __m512i& y0, __m512i& y1, int k) const {
    const __m512i t0 = g(x0);
    const __m512i t1 = g(rotl<8>(x1));
    const __m512i f0 = _mm512_add_epi32(_mm512_add_epi32(t0, t1), key(k));
    const __m512i f1 = _mm512_add_epi32(_mm512_add_epi32(t0, _mm512_add_epi32(t1, t1)), key(k + 1));
    if constexpr (Backwards) {
      y0 = _mm512_xor_si512(rotl<1>(y0), f0);
      y1 = rotr<1>(_mm512_xor_si512(y1, f1));
    } else {
      y0 = rotr<1>(_mm512_xor_si512(y0, f0));
      y1 = _mm512_xor_si512(rotl<1>(y1), f1);
    }
  }

  // Rows of four blocks (one per 128-bit quarter) to one word of every block
  // per register and back: a 4 x 4 transpose in each quarter, its own inverse.
  static ZUV_VBMI void transpose(__m512i& r0, __m512i& r1, __m512i& r2, __m512i& r3) {
    constexpr __mmask8 kAll64 = 0xFF;
    const __m512i t0 = _mm512_maskz_unpacklo_epi32(kAll32, r0, r1);
    const __m512i t1 = _mm512_maskz_unpacklo_epi32(kAll32, r2, r3);
    const __m512i t2 = _mm512_maskz_unpackhi_epi32(kAll32, r0, r1);
    const __m512i t3 = _mm512_maskz_unpackhi_epi32(kAll32, r2, r3);
    r0 = _mm512_maskz_unpacklo_epi64(kAll64, t0, t1);
    r1 = _mm512_maskz_unpackhi_epi64(kAll64, t0, t1);
    r2 = _mm512_maskz_unpacklo_epi64(kAll64, t2, t3);
    r3 = _mm512_maskz_unpackhi_epi64(kAll64, t2, t3);
  }

  ZUV_VBMI void load(const Byte* in, __m512i& a, __m512i& b, __m512i& c, __m512i& d, int whitening) const {
    a = _mm512_loadu_si512(in);
    b = _mm512_loadu_si512(in + 64);
    c = _mm512_loadu_si512(in + 128);
    d = _mm512_loadu_si512(in + 192);
    transpose(a, b, c, d);
    a = _mm512_xor_si512(a, key(whitening));
    b = _mm512_xor_si512(b, key(whitening + 1));
    c = _mm512_xor_si512(c, key(whitening + 2));
    d = _mm512_xor_si512(d, key(whitening + 3));
  }

  ZUV_VBMI void store(Byte* out, __m512i a, __m512i b, __m512i c, __m512i d, int whitening) const {
    a = _mm512_xor_si512(a, key(whitening));
    b = _mm512_xor_si512(b, key(whitening + 1));
    c = _mm512_xor_si512(c, key(whitening + 2));
    d = _mm512_xor_si512(d, key(whitening + 3));
    transpose(a, b, c, d);
    _mm512_storeu_si512(out, a);
    _mm512_storeu_si512(out + 64, b);
    _mm512_storeu_si512(out + 128, c);
    _mm512_storeu_si512(out + 192, d);
  }

  const Word* k_;
  ByteTable s_[4];
  __m512i times5B_, timesEF_;  // bit matrices
  __m512i times01From_, times5BFrom_[2], timesEFFrom_[2];
};

template <bool Decrypting>
ZUV_VBMI std::size_t runGroups(const Word* subkeys, const Byte (*keyedSbox)[256], const Byte* in, Byte* out,
                               std::size_t blocks) {
  const std::size_t groups = blocks / kGroupBlocks;
  if (groups == 0) return 0;
  const Rounds rounds(subkeys, keyedSbox);
  // Four groups side by side cover the rounds' latency on current processors
  // (two are only two thirds as fast, eight spill too many registers).
  std::size_t i = 0;
  for (; i + 4 <= groups; i += 4) rounds.run<Decrypting, 4>(in + i * 16 * kGroupBlocks, out + i * 16 * kGroupBlocks);
  for (; i < groups; ++i) rounds.run<Decrypting, 1>(in + i * 16 * kGroupBlocks, out + i * 16 * kGroupBlocks);
  return groups * kGroupBlocks;
}

}  // namespace

bool available() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
  return have;
}

std::size_t encrypt(const Word* subkeys, const Byte (*keyedSbox)[256], const Byte* in, Byte* out, std::size_t blocks) {
  return runGroups<false>(subkeys, keyedSbox, in, out, blocks);
}

std::size_t decrypt(const Word* subkeys, const Byte (*keyedSbox)[256], const Byte* in, Byte* out, std::size_t blocks) {
  return runGroups<true>(subkeys, keyedSbox, in, out, blocks);
}

}  // namespace zuv::twofish::wide

#else

namespace zuv::twofish::wide {

bool available() { return false; }
std::size_t encrypt(const std::uint32_t*, const std::uint8_t (*)[256], const std::uint8_t*, std::uint8_t*,
                    std::size_t) {
  return 0;
}
std::size_t decrypt(const std::uint32_t*, const std::uint8_t (*)[256], const std::uint8_t*, std::uint8_t*,
                    std::size_t) {
  return 0;
}

}  // namespace zuv::twofish::wide

#endif
