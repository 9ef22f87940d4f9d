#include "rsa/lanes_ring.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zuv::tools::rsa::lanes {

namespace {

using limbs::Wide;

constexpr Limb kLaneMask = (Limb{1} << kLaneBits) - 1;
constexpr std::size_t kMaxRegisters = 7;
constexpr std::size_t kMaxLanes = 8 * kMaxRegisters;

// x[0 .. n) in 64-bit limbs to `count` lanes of 52 bits.
void toLanes(Limb* out, std::size_t count, const Limb* x, std::size_t n) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t bit = j * kLaneBits;
    const std::size_t limb = bit / 64;
    const unsigned shift = bit % 64;
    Limb v = limb < n ? x[limb] >> shift : 0;
    if (shift > 64 - kLaneBits && limb + 1 < n) v |= x[limb + 1] << (64 - shift);
    out[j] = v & kLaneMask;
  }
}

// Normalised lanes to n limbs of 64 bits (the value must fit).
void fromLanes(Limb* out, std::size_t n, const Limb* lanes, std::size_t count) {
  std::fill(out, out + n, Limb{0});
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t bit = j * kLaneBits;
    const std::size_t limb = bit / 64;
    const unsigned shift = bit % 64;
    if (limb < n) out[limb] |= lanes[j] << shift;
    if (shift > 64 - kLaneBits && limb + 1 < n) out[limb + 1] |= lanes[j] >> (64 - shift);
  }
}

#if defined(__x86_64__)

#define ZUV_IFMA __attribute__((target("avx512f,avx512ifma")))

// Lane 2 of the register (the first of its second quarter).
ZUV_IFMA inline Limb laneTwo(__m512i v) {
  return static_cast<Limb>(_mm_cvtsi128_si64(_mm512_mask_extracti32x4_epi32(_mm_setzero_si128(), 0xf, v, 1)));
}
// Lanes 1-7 of low, then lane 0 of high. The masked form with every lane
// selected: the plain one starts from an undefined register, which GCC 12
// reports as maybe uninitialised.
ZUV_IFMA inline __m512i dropLane(__m512i high, __m512i low) {
  return _mm512_mask_alignr_epi64(low, 0xff, high, low, 1);
}

// r = a * b * 2^(-52L) mod N, up to one N (see the header), for elements of
// K registers. One row per lane of b: add a * b[i] and y * N, where y clears
// the lowest lane, then drop that lane. The low halves of the products land
// in lane j, the high halves in lane j + 1, which after the drop is lane j
// again; lanes collect unnormalised sums (at most 4L terms below 2^52, far
// from 2^64) and carries are propagated once at the end.
//
// The two lowest lanes live in t0 and t1: t0 is the next row's t1 plus the
// row's scalar terms, and t1 lane 2 as it stood before the row plus its
// terms, so the vector unit is two rows away from the path from one y to the
// next; the vector's own lane 0 is never read. That path is kept short: y is
// made 12 bits up (y << 12 = t0 * (k0 << 12) mod 2^64 needs no mask), and the
// carry of t0 + lo52(n0 * y), a multiple of 2^52, follows from t0 alone.
// Factors 12 bits up give both halves from one multiplication: for x, z
// below 2^52, (x << 12) * z has hi52(x * z) as its high word and
// lo52(x * z) << 12 as its low word.
template <std::size_t K>
ZUV_IFMA void almostMontgomery(Limb* r, const Limb* a, const Limb* b, const Limb* N, std::size_t L, Limb k0) {
  __m512i A[K], M[K], acc[K];
  const __m512i zero = _mm512_setzero_si512();
  for (std::size_t k = 0; k < K; ++k) {
    A[k] = _mm512_loadu_si512(a + 8 * k);
    M[k] = _mm512_loadu_si512(N + 8 * k);
    acc[k] = zero;
  }
  constexpr unsigned kUp = 64 - kLaneBits;
  const Limb a0 = a[0] << kUp, a1 = a[1] << kUp, a2 = a[2] << kUp;
  const Limb n0 = N[0], n1 = N[1], n2 = N[2];
  const Limb k0Up = k0 << kUp;
  auto both = [](Limb x, Limb z, Limb& high) {
    const Wide p = static_cast<Wide>(x) * z;
    high = static_cast<Limb>(p >> 64);
    return static_cast<Limb>(p) >> kUp;
  };
  // Lane 0 with the low half of the row's a[0] * b[i] already in.
  Limb t0 = (a0 * b[0]) >> kUp;
  Limb t1 = 0;
  for (std::size_t i = 0; i < L; ++i) {
    const Limb bi = b[i];
    const Limb lane2 = laneTwo(acc[0]);
    const Limb yUp = t0 * k0Up;
    const Limb y = yUp >> kUp;
    // t0 + lo52(n0 * y) ends in 52 zero bits: it is t0 rounded up to them.
    const Limb carry = (t0 >> kLaneBits) + ((t0 & kLaneMask) != 0 ? 1 : 0);
    const __m512i B = _mm512_set1_epi64(static_cast<long long>(bi));
    const __m512i Y = _mm512_set1_epi64(static_cast<long long>(y));
    // The row's products are summed apart and then added: the accumulator
    // then waits on two additions and a lane move a row, not four
    // multiply-adds.
    __m512i high[K];
    for (std::size_t k = 0; k < K; ++k) {
      acc[k] = _mm512_add_epi64(
          acc[k], _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(zero, A[k], B), M[k], Y));
      high[k] = _mm512_madd52hi_epu64(_mm512_madd52hi_epu64(zero, A[k], B), M[k], Y);
    }
    for (std::size_t k = 0; k + 1 < K; ++k) acc[k] = dropLane(acc[k + 1], acc[k]);
    acc[K - 1] = dropLane(zero, acc[K - 1]);
    for (std::size_t k = 0; k < K; ++k) acc[k] = _mm512_add_epi64(acc[k], high[k]);
    const Limb next = i + 1 < L ? b[i + 1] : 0;
    Limb a0High, a1High, n0High, n1High;
    both(a0, bi, a0High);
    const Limb a1Low = both(a1, bi, a1High);
    both(n0, yUp, n0High);
    const Limb n1Low = both(n1, yUp, n1High);
    t0 = t1 + a1Low + a0High + ((a0 * next) >> kUp) + n1Low + n0High + carry;
    t1 = lane2 + ((a2 * bi) >> kUp) + a1High + ((n2 * yUp) >> kUp) + n1High;
  }
  alignas(64) Limb sums[8 * K];
  for (std::size_t k = 0; k < K; ++k) _mm512_store_si512(sums + 8 * k, acc[k]);
  sums[0] = t0;
  // The result is below 2N < 2^(52L): normalised, it fits L lanes.
  Limb carry = 0;
  for (std::size_t j = 0; j < L; ++j) {
    const Limb v = sums[j] + carry;
    r[j] = v & kLaneMask;
    carry = v >> kLaneBits;
  }
  std::fill(r + L, r + 8 * K, Limb{0});
}

using Product = void (*)(Limb*, const Limb*, const Limb*, const Limb*, std::size_t, Limb);

template <std::size_t... K>
constexpr Product productFor(std::size_t registers, std::index_sequence<K...>) {
  Product p = nullptr;
  ((p = registers == K + 1 ? almostMontgomery<K + 1> : p), ...);
  return p;
}

void product(Limb* r, const Limb* a, const Limb* b, const Limb* N, std::size_t L, std::size_t registers, Limb k0) {
  productFor(registers, std::make_index_sequence<kMaxRegisters>{})(r, a, b, N, L, k0);
}

#else

void product(Limb*, const Limb*, const Limb*, const Limb*, std::size_t, std::size_t, Limb) {
  std::abort();  // available() is false: no ring is ever made
}

#endif

}  // namespace

#if defined(__x86_64__)
bool available() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
  return have;
}
#else
bool available() { return false; }
#endif

Ring::Ring(const Limb* N, std::size_t n, Limb n0, const Limb* rr)
    : N64_(N, N + n),
      N_(8 * ((laneCount(limbs::bitLength(N, n)) + 7) / 8), 0),
      rr_(N_.size(), 0),
      lanes_(laneCount(limbs::bitLength(N, n))),
      registers_(N_.size() / 8),
      k0_(n0 & kLaneMask) {
  toLanes(N_.data(), lanes_, N, n);
  toLanes(rr_.data(), lanes_, rr, n);
}

void Ring::enter(Limb* r, const Limb* x) const {
  Limb lanesOfX[kMaxLanes] = {};
  toLanes(lanesOfX, lanes_, x, N64_.size());
  multiply(r, lanesOfX, rr_.data());
}

void Ring::leave(Limb* r, const Limb* x) const {
  Limb unit[kMaxLanes] = {1};
  Limb reduced[kMaxLanes];
  product(reduced, x, unit, N_.data(), lanes_, registers_, k0_);
  // x / R for x < 2N is at most N, and N exactly only when it stands for 0.
  const std::size_t n = N64_.size();
  fromLanes(r, n, reduced, lanes_);
  std::fill(r + n, r + width(), Limb{0});
  if (limbs::compare(r, n, N64_.data(), n) >= 0) limbs::subtract(r, r, N64_.data(), n);
}

void Ring::multiply(Limb* r, const Limb* a, const Limb* b) const {
  product(r, a, b, N_.data(), lanes_, registers_, k0_);
}

}  // namespace zuv::tools::rsa::lanes
