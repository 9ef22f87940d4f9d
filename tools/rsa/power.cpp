// Modular exponentiation by sliding windows: the exponent is read from its
// top bit in windows of up to w bits that start and end with a set bit; each
// window costs one product with a precomputed odd power of the base, and
// every bit one squaring. For a 1024-bit exponent and w = 5 that is about
// 1024 squarings and 190 products, against about 512 products when every set
// bit costs one (the plain binary method, which w = 1 is).
//
// An odd modulus (every RSA modulus) works in Montgomery form, where each
// product is reduced with limb multiplications instead of a division; an even
// modulus falls back to a product followed by a long-division remainder. Both
// give exactly base^exponent mod modulus.
#include <algorithm>
#include <new>

#include "rsa/lanes_ring.h"
#include "rsa/limbs.h"
#include "rsa/number.h"

namespace zuv::tools::rsa {

using limbs::Limb;
using limbs::Wide;

namespace {

std::vector<Limb> scratch(std::size_t n) {
  try {
    return std::vector<Limb>(n);
  } catch (const std::bad_alloc&) {
    throw aError{kErrorMemory, "modPow", n * sizeof(Limb)};
  }
}

// r[0 .. N.size()) = a mod N.
void reduceModulo(Limb* r, const Limb* a, std::size_t an, const Limb* N, std::size_t n) {
  try {
    limbs::remainder(r, a, an, N, n);
  } catch (const std::bad_alloc&) {
    throw aError{kErrorMemory, "modPow", (an + n + 2) * sizeof(Limb)};
  }
}

// Residues modulo an odd N of n limbs, held as x * 2^(64n) mod N.
class MontgomeryRing {
 public:
  MontgomeryRing(const std::vector<Limb>& modulus, Limb n0, const std::vector<Limb>& rr)
      : N_(modulus.data()), n_(modulus.size()), n0_(n0), rr_(rr.data()), t_(scratch(2 * n_)) {}

  std::size_t width() const { return n_; }
  void enter(Limb* r, const Limb* x) { multiply(r, x, rr_); }
  void leave(Limb* r, const Limb* x) {
    std::copy(x, x + n_, t_.begin());
    std::fill(t_.begin() + static_cast<std::ptrdiff_t>(n_), t_.end(), Limb{0});
    reduce(r);
  }
  void multiply(Limb* r, const Limb* a, const Limb* b) {
    limbs::multiply(t_.data(), a, n_, b, n_);
    reduce(r);
  }
  void square(Limb* r, const Limb* a) {
    limbs::square(t_.data(), a, n_);
    reduce(r);
  }

 private:
  void reduce(Limb* r) { limbs::montgomeryReduce(r, t_.data(), N_, n_, n0_); }

  const Limb* N_;
  std::size_t n_;
  Limb n0_;
  const Limb* rr_;
  std::vector<Limb> t_;
};

// Residues modulo any non-zero N, reduced by long division after each product.
class DivisionRing {
 public:
  explicit DivisionRing(const std::vector<Limb>& modulus)
      : N_(modulus.data()), n_(modulus.size()), t_(scratch(2 * n_)) {}

  std::size_t width() const { return n_; }
  void enter(Limb* r, const Limb* x) const { std::copy(x, x + n_, r); }
  void leave(Limb* r, const Limb* x) const { std::copy(x, x + n_, r); }
  void multiply(Limb* r, const Limb* a, const Limb* b) {
    limbs::multiply(t_.data(), a, n_, b, n_);
    reduceModulo(r, t_.data(), 2 * n_, N_, n_);
  }
  void square(Limb* r, const Limb* a) {
    limbs::square(t_.data(), a, n_);
    reduceModulo(r, t_.data(), 2 * n_, N_, n_);
  }

 private:
  const Limb* N_;
  std::size_t n_;
  std::vector<Limb> t_;
};

bool bitOf(const std::vector<Limb>& e, std::size_t i) { return ((e[i / 64] >> (i % 64)) & 1) != 0; }

// Window width for an exponent of `bits` bits: the 2^(w-1) odd powers made
// beforehand must be paid for by the products the wider windows save.
std::size_t windowBits(std::size_t bits) {
  if (bits > 1536) return 6;
  if (bits > 384) return 5;
  if (bits > 96) return 4;
  if (bits > 24) return 3;
  return 1;
}

// base^exponent for an exponent whose top bit is bit `bits` - 1.
template <class Ring>
std::vector<Limb> powerSlidingWindow(Ring& ring, const std::vector<Limb>& base, const std::vector<Limb>& exponent,
                                     std::size_t bits) {
  const std::size_t n = ring.width();
  const std::size_t w = windowBits(bits);
  // odd[i] = base^(2i + 1), all in the ring's form, side by side.
  std::vector<Limb> odd = scratch(n << (w - 1));
  auto power = [&](std::size_t i) { return odd.data() + i * n; };
  ring.enter(power(0), base.data());
  if (w > 1) {
    std::vector<Limb> square = scratch(n);
    ring.square(square.data(), power(0));
    for (std::size_t i = 1; i < (std::size_t{1} << (w - 1)); ++i) ring.multiply(power(i), power(i - 1), square.data());
  }

  std::vector<Limb> r = scratch(n);
  bool started = false;
  for (std::size_t top = bits; top > 0;) {
    if (!bitOf(exponent, top - 1)) {
      ring.square(r.data(), r.data());
      --top;
      continue;
    }
    // The window: bits top-1 down to low, ending in a set bit.
    std::size_t low = top > w ? top - w : 0;
    while (!bitOf(exponent, low)) ++low;
    std::size_t value = 0;
    for (std::size_t i = top; i-- > low;) value = value << 1 | (bitOf(exponent, i) ? 1 : 0);
    if (started) {
      for (std::size_t i = low; i < top; ++i) ring.square(r.data(), r.data());
      ring.multiply(r.data(), r.data(), power(value >> 1));
    } else {
      std::copy(power(value >> 1), power(value >> 1) + n, r.begin());
      started = true;
    }
    top = low;
  }
  ring.leave(r.data(), r.data());
  return r;
}

// -N^(-1) mod 2^64 for odd N0, by Newton's iteration: each step doubles the
// number of correct low bits, and N0 is its own inverse modulo 8.
Limb negatedInverse(Limb n0) {
  Limb x = n0;
  for (int i = 0; i < 5; ++i) x *= 2 - n0 * x;
  return Limb{0} - x;
}

// 2^bits mod N.
std::vector<Limb> powerOfTwoMod(std::size_t bits, const std::vector<Limb>& N) {
  std::vector<Limb> p = scratch(bits / 64 + 1);
  p.back() = Limb{1} << (bits % 64);
  std::vector<Limb> r = scratch(N.size());
  reduceModulo(r.data(), p.data(), p.size(), N.data(), N.size());
  return r;
}

}  // namespace

struct ModularPower::Prepared {
  std::vector<Limb> exponent;  // significant limbs; empty for a zero exponent
  std::size_t exponentBits = 0;
  std::vector<Limb> modulus;  // significant limbs
  bool montgomery = false;
  Limb n0 = 0;
  std::vector<Limb> rr;  // 2^(128n) mod N
  std::unique_ptr<lanes::Ring> lanesRing;  // when the processor has it and N fits
};

ModularPower::ModularPower(const Number& exponent, const Number& modulus, PowerKernel kernel) {
  if (exponent.hasImaginary() || modulus.hasImaginary()) throw aError{kErrorUndefined, "modPow", 0};
  try {
    prepared_ = std::make_unique<Prepared>();
    Prepared& p = *prepared_;
    const std::size_t en = limbs::significant(exponent.re_.data(), exponent.re_.size());
    if (en == 0) return;  // x^0 = 1 whatever the modulus
    // A negative exponent has no bits to walk, and there is
    // no inverse to raise: refuse it.
    if (exponent.realSign_ < 0) throw aError{kErrorUndefined, "modPow", 0};
    p.exponent.assign(exponent.re_.begin(), exponent.re_.begin() + static_cast<std::ptrdiff_t>(en));
    p.exponentBits = limbs::bitLength(p.exponent.data(), en);

    const std::size_t mn = limbs::significant(modulus.re_.data(), modulus.re_.size());
    if (mn == 0) throw aError{kErrorDivisionByZero, "modPow", 0};
    // Truncated remainders ignore the divisor's sign, so only |N| matters.
    p.modulus.assign(modulus.re_.begin(), modulus.re_.begin() + static_cast<std::ptrdiff_t>(mn));
    p.montgomery = (p.modulus[0] & 1) != 0;
    if (p.montgomery) {
      p.n0 = negatedInverse(p.modulus[0]);
      const std::size_t bits = limbs::bitLength(p.modulus.data(), mn);
      if (kernel == PowerKernel::kFastest && lanes::available() && bits <= lanes::kMaxModulusBits) {
        const std::vector<Limb> rr = powerOfTwoMod(2 * lanes::kLaneBits * lanes::laneCount(bits), p.modulus);
        p.lanesRing = std::make_unique<lanes::Ring>(p.modulus.data(), mn, p.n0, rr.data());
      } else {
        p.rr = powerOfTwoMod(2 * 64 * mn, p.modulus);
      }
    }
  } catch (const std::bad_alloc&) {
    throw aError{kErrorMemory, "modPow", 0};
  }
}

ModularPower::~ModularPower() = default;

Number ModularPower::apply(const Number& base) const {
  const Prepared& p = *prepared_;
  if (p.exponentBits == 0) return Number::fromSmall(1);
  if (base.hasImaginary()) throw aError{kErrorUndefined, "modPow", 0};
  std::vector<Limb> x = scratch(p.modulus.size());
  reduceModulo(x.data(), base.re_.data(), base.re_.size(), p.modulus.data(), p.modulus.size());
  std::vector<Limb> r;
  if (p.lanesRing) {
    r = powerSlidingWindow(*p.lanesRing, x, p.exponent, p.exponentBits);
    r.resize(p.modulus.size());  // the ring's elements are wider than the value it leaves
  } else if (p.montgomery) {
    MontgomeryRing ring(p.modulus, p.n0, p.rr);
    r = powerSlidingWindow(ring, x, p.exponent, p.exponentBits);
  } else {
    DivisionRing ring(p.modulus);
    r = powerSlidingWindow(ring, x, p.exponent, p.exponentBits);
  }
  Number result;
  result.re_ = std::move(r);
  // (-b)^e = -(b^e) for odd e; a zero result stays unsigned.
  const bool negative = base.realSign_ < 0 && (p.exponent[0] & 1) != 0;
  if (negative && limbs::significant(result.re_.data(), result.re_.size()) != 0) result.realSign_ = -1;
  return result;
}

Number modPow(const Number& base, const Number& exponent, const Number& modulus, PowerKernel kernel) {
  return ModularPower(exponent, modulus, kernel).apply(base);
}

}  // namespace zuv::tools::rsa
