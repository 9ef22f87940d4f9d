// Exact kernels on little-endian arrays of 64-bit limbs, used by Number and
// the exponentiation. Products of two limbs are formed in unsigned __int128, so
// nothing is ever rounded.
//
// Conventions: lengths are limb counts; an output never overlaps an input
// unless a function says so; magnitudes may carry high zero limbs unless a
// function asks for a "significant" length (top limb non-zero).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::tools::rsa::limbs {

using Limb = std::uint64_t;
__extension__ using Wide = unsigned __int128;

// Length without the high zero limbs (0 for zero).
std::size_t significant(const Limb* a, std::size_t n);

// Bits up to and including the top set bit (0 for zero).
std::size_t bitLength(const Limb* a, std::size_t n);

// -1, 0, 1 comparing the values of a and b (high zero limbs ignored).
int compare(const Limb* a, std::size_t an, const Limb* b, std::size_t bn);

// r = a + b over n limbs, returns the carry out. r may be a or b.
Limb add(Limb* r, const Limb* a, const Limb* b, std::size_t n);
// r = a - b over n limbs, returns the borrow out. r may be a or b.
Limb subtract(Limb* r, const Limb* a, const Limb* b, std::size_t n);

// The row operation every product below is built from:
//   r[0 .. n) += a[0 .. n) * m, returning the limb carried out of r[n-1].
// Two kernels, open so that they can be checked against each other: the
// portable one, and on x86-64 processors with BMI2 and ADX one that keeps two
// independent carry chains (ADCX on the carry flag, ADOX on the overflow flag),
// which halves a row's critical path. The products pick one once a call.
Limb addMultiplePortable(Limb* r, const Limb* a, std::size_t n, Limb m);
bool haveCarryChainKernel();
Limb addMultipleCarryChains(Limb* r, const Limb* a, std::size_t n, Limb m);  // only if haveCarryChainKernel()

// r[0 .. an+bn) = a * b.
void multiply(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn);
// r[0 .. 2n) = a * a, about half the limb products of multiply().
void square(Limb* r, const Limb* a, std::size_t n);

// Montgomery reduction: r[0 .. n) = t * 2^(-64n) mod N, for odd N of n
// significant limbs, n0 = -N^(-1) mod 2^64 and t[0 .. 2n) < N * 2^(64n).
// t is used as work space.
void montgomeryReduce(Limb* r, Limb* t, const Limb* N, std::size_t n, Limb n0);

// r[0 .. bn) = a mod b by long division (Knuth's algorithm D in base 2^64).
// b must be significant (b[bn-1] != 0).
void remainder(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn);

}  // namespace zuv::tools::rsa::limbs
