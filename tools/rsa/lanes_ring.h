// Montgomery residues in 52-bit lanes of 512-bit registers, for processors
// with AVX-512 IFMA, whose multiply-add instructions give the low or the high
// 52 bits of eight 52 x 52-bit products at once.
//
// A modulus N of b bits is held in L = ceil((b + 2) / 52) lanes, and a residue
// x as x * R mod N with R = 2^(52L), in the same number of lanes, zero-padded
// to whole registers. Products are "almost" Montgomery products: inputs and
// results stay below 2N, never subtracted down, which is exact because 4N < R
// keeps (a * b + m * N) / R below 2N for a, b < 2N. Only leave() brings a value
// below N.
//
// Within a product, the two lowest lanes (the next reduction factor depends
// on the lowest) are kept in general registers, so the chain from one row to
// the next is a few scalar instructions instead of a trip through the vector
// unit.
#pragma once

#include <cstddef>
#include <vector>

#include "rsa/limbs.h"

namespace zuv::tools::rsa::lanes {

using limbs::Limb;

// Whether this processor has AVX-512 F and IFMA.
bool available();

inline constexpr unsigned kLaneBits = 52;

// Moduli of at most this many bits fit the ring (seven registers of lanes).
inline constexpr std::size_t kMaxModulusBits = 7 * 8 * kLaneBits - 2;

// L for a modulus of `bits` bits; R = 2^(52L).
constexpr std::size_t laneCount(std::size_t bits) { return (bits + 2 + kLaneBits - 1) / kLaneBits; }

// The ring of one odd modulus. Elements are arrays of width() limbs, each
// limb one 52-bit lane; its operations have the shape of the other rings of
// the exponentiation. Only for available() processors.
class Ring {
 public:
  // N: n significant limbs of 64 bits, odd, at most kMaxModulusBits bits;
  // n0 = -N^(-1) mod 2^64; rr[0 .. n) = R^2 mod N.
  Ring(const Limb* N, std::size_t n, Limb n0, const Limb* rr);

  std::size_t width() const { return 8 * registers_; }
  // r = x * R mod N for x[0 .. n) < N in 64-bit limbs.
  void enter(Limb* r, const Limb* x) const;
  // r[0 .. n) = the value x stands for, below N, in 64-bit limbs; the rest of
  // r's width() limbs are cleared. r may be x.
  void leave(Limb* r, const Limb* x) const;
  // r = a * b / R; r may be a or b.
  void multiply(Limb* r, const Limb* a, const Limb* b) const;
  void square(Limb* r, const Limb* a) const { multiply(r, a, a); }

 private:
  std::vector<Limb> N64_;  // the modulus in 64-bit limbs
  std::vector<Limb> N_;    // the modulus in lanes
  std::vector<Limb> rr_;   // R^2 mod N in lanes
  std::size_t lanes_;      // L
  std::size_t registers_;  // ceil(L / 8)
  Limb k0_;                // -N^(-1) mod 2^52
};

}  // namespace zuv::tools::rsa::lanes
