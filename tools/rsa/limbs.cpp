#include "rsa/limbs.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zuv::tools::rsa::limbs {

std::size_t significant(const Limb* a, std::size_t n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

std::size_t bitLength(const Limb* a, std::size_t n) {
  n = significant(a, n);
  return n == 0 ? 0 : 64 * n - static_cast<std::size_t>(__builtin_clzll(a[n - 1]));
}

int compare(const Limb* a, std::size_t an, const Limb* b, std::size_t bn) {
  an = significant(a, an);
  bn = significant(b, bn);
  if (an != bn) return an < bn ? -1 : 1;
  for (std::size_t i = an; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Limb add(Limb* r, const Limb* a, const Limb* b, std::size_t n) {
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = static_cast<Wide>(a[i]) + b[i] + carry;
    r[i] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> 64);
  }
  return carry;
}

Limb subtract(Limb* r, const Limb* a, const Limb* b, std::size_t n) {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide d = static_cast<Wide>(a[i]) - b[i] - borrow;
    r[i] = static_cast<Limb>(d);
    borrow = static_cast<Limb>(d >> 64) & 1;
  }
  return borrow;
}

namespace {

inline Limb rowPortable(Limb* r, const Limb* a, std::size_t n, Limb m) {
  Limb carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide p = static_cast<Wide>(a[j]) * m + r[j] + carry;
    r[j] = static_cast<Limb>(p);
    carry = static_cast<Limb>(p >> 64);
  }
  return carry;
}

#if defined(__x86_64__)

// Per limb: MULX gives a[j]*m without touching the flags; ADCX adds the high
// half of the previous product (carry flag chain), ADOX adds r[j] (overflow
// flag chain). Nothing in the loops may touch the flags: they count with LOOP
// and JRCXZ and move the pointers with LEA. Eight limbs a turn (the loop's own
// instructions then cost little next to the 32 of the limbs), then one block
// of four if there is one, then the rest one by one. At the end the high half
// of the last product takes both pending carries; it cannot overflow because
// r + a*m fits n + 1 limbs.
#define ZUV_LIMB_PAIR(at0, at1)              \
  "mulx " #at0 "(%[a]), %[lo], %[hi]\n\t"    \
  "adcx %[high], %[lo]\n\t"                 \
  "adox " #at0 "(%[r]), %[lo]\n\t"           \
  "mov %[lo], " #at0 "(%[r])\n\t"            \
  "mulx " #at1 "(%[a]), %[lo], %[high]\n\t"  \
  "adcx %[hi], %[lo]\n\t"                   \
  "adox " #at1 "(%[r]), %[lo]\n\t"           \
  "mov %[lo], " #at1 "(%[r])\n\t"

inline Limb rowCarryChains(Limb* r, const Limb* a, std::size_t n, Limb m) {
  Limb lo, hi, high = 0;
  std::size_t count = n / 8;
  const std::size_t four = (n / 4) % 2;
  const std::size_t rest = n % 4;
  // The eight-limb body is too long for the short jumps of LOOP and JRCXZ:
  // JRCXZ only hops over the near jump back to the body.
  asm("xor %k[lo], %k[lo]\n\t"  // clears CF and OF
      "jmp 0f\n"
      "1:\n\t"
      ZUV_LIMB_PAIR(0, 8)
      ZUV_LIMB_PAIR(16, 24)
      ZUV_LIMB_PAIR(32, 40)
      ZUV_LIMB_PAIR(48, 56)
      "lea 64(%[a]), %[a]\n\t"
      "lea 64(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n"
      "0:\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov %[four], %%rcx\n\t"
      "jrcxz 3f\n\t"
      ZUV_LIMB_PAIR(0, 8)
      ZUV_LIMB_PAIR(16, 24)
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n"
      "3:\n\t"
      "mov %[rest], %%rcx\n\t"
      "jrcxz 5f\n"
      "4:\n\t"
      "mulx 0(%[a]), %[lo], %[hi]\n\t"
      "adcx %[high], %[lo]\n\t"
      "adox 0(%[r]), %[lo]\n\t"
      "mov %[lo], 0(%[r])\n\t"
      "mov %[hi], %[high]\n\t"
      "lea 8(%[a]), %[a]\n\t"
      "lea 8(%[r]), %[r]\n\t"
      "loop 4b\n"
      "5:\n\t"
      "mov $0, %[lo]\n\t"
      "adcx %[lo], %[high]\n\t"
      "adox %[lo], %[high]"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [high] "+&r"(high), [a] "+&r"(a), [r] "+&r"(r), "+&c"(count)
      : "d"(m), [four] "rm"(four), [rest] "rm"(rest)
      : "cc", "memory");
  return high;
}

#undef ZUV_LIMB_PAIR

#else

inline Limb rowCarryChains(Limb* r, const Limb* a, std::size_t n, Limb m) { return rowPortable(r, a, n, m); }

#endif

// r[0 .. n) -= a[0 .. n) * m; returns the limb borrowed out of r[n-1].
Limb subtractMultiple(Limb* r, const Limb* a, std::size_t n, Limb m) {
  Limb carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide p = static_cast<Wide>(a[j]) * m + carry;
    const Limb low = static_cast<Limb>(p);
    carry = static_cast<Limb>(p >> 64) + (r[j] < low);
    r[j] -= low;
  }
  return carry;
}

// Shifts n limbs left by s bits (0 <= s < 64) into r[0 .. n], r[n] taking the overflow.
void shiftLeftInto(Limb* r, const Limb* a, std::size_t n, unsigned s) {
  if (s == 0) {
    std::copy(a, a + n, r);
    r[n] = 0;
    return;
  }
  Limb high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = (a[i] << s) | high;
    high = a[i] >> (64 - s);
  }
  r[n] = high;
}

Limb remainderByLimb(const Limb* a, std::size_t an, Limb b) {
  Limb rem = 0;
  for (std::size_t i = an; i-- > 0;) rem = static_cast<Limb>(((static_cast<Wide>(rem) << 64) | a[i]) % b);
  return rem;
}

using RowKernel = Limb (*)(Limb*, const Limb*, std::size_t, Limb);

template <RowKernel Row>
void multiplyRows(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn) {
  std::fill(r, r + an + bn, Limb{0});
  for (std::size_t i = 0; i < bn; ++i) r[i + an] = Row(r + i, a, an, b[i]);
}

template <RowKernel Row>
void squareRows(Limb* r, const Limb* a, std::size_t n) {
  // Cross products a[i]*a[j] (i < j) once, doubled, then the squares a[i]^2.
  std::fill(r, r + 2 * n, Limb{0});
  for (std::size_t i = 0; i + 1 < n; ++i) r[i + n] = Row(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  Limb top = 0;
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb low = r[2 * i];
    const Limb high = r[2 * i + 1];
    const Wide sq = static_cast<Wide>(a[i]) * a[i];
    Wide s = static_cast<Wide>((low << 1) | top) + static_cast<Limb>(sq) + carry;
    r[2 * i] = static_cast<Limb>(s);
    s = static_cast<Wide>((high << 1) | (low >> 63)) + static_cast<Limb>(sq >> 64) + static_cast<Limb>(s >> 64);
    r[2 * i + 1] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> 64);
    top = high >> 63;
  }
}

// r = t * 2^(-64n) mod N for t[0 .. 2n) < N * 2^(64n): each row adds the
// multiple of N that clears the lowest remaining limb of t.
template <RowKernel Row>
void montgomeryRows(Limb* t, const Limb* N, std::size_t n, Limb n0, Limb* r) {
  Limb over = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb c = Row(t + i, N, n, t[i] * n0);
    const Wide s = static_cast<Wide>(t[i + n]) + c + over;
    t[i + n] = static_cast<Limb>(s);
    over = static_cast<Limb>(s >> 64);
  }
  // Now t[n .. 2n) + over * 2^(64n) < 2N: at most one subtraction, which
  // is due exactly when subtracting does not borrow beyond `over`.
  const Limb borrow = subtract(r, t + n, N, n);
  if (borrow > over) std::copy(t + n, t + 2 * n, r);
}

}  // namespace

#if defined(__x86_64__)

bool haveCarryChainKernel() {
  static const bool have = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kBmi2 = 1u << 8;
    constexpr unsigned kAdx = 1u << 19;
    return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
  }();
  return have;
}

#else

bool haveCarryChainKernel() { return false; }

#endif

Limb addMultiplePortable(Limb* r, const Limb* a, std::size_t n, Limb m) { return rowPortable(r, a, n, m); }
Limb addMultipleCarryChains(Limb* r, const Limb* a, std::size_t n, Limb m) { return rowCarryChains(r, a, n, m); }

void multiply(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn) {
  if (haveCarryChainKernel()) {
    multiplyRows<rowCarryChains>(r, a, an, b, bn);
  } else {
    multiplyRows<rowPortable>(r, a, an, b, bn);
  }
}

void square(Limb* r, const Limb* a, std::size_t n) {
  if (haveCarryChainKernel()) {
    squareRows<rowCarryChains>(r, a, n);
  } else {
    squareRows<rowPortable>(r, a, n);
  }
}

void montgomeryReduce(Limb* r, Limb* t, const Limb* N, std::size_t n, Limb n0) {
  if (haveCarryChainKernel()) {
    montgomeryRows<rowCarryChains>(t, N, n, n0, r);
  } else {
    montgomeryRows<rowPortable>(t, N, n, n0, r);
  }
}

void remainder(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn) {
  an = significant(a, an);
  if (compare(a, an, b, bn) < 0) {
    std::copy(a, a + an, r);
    std::fill(r + an, r + bn, Limb{0});
    return;
  }
  if (bn == 1) {
    r[0] = remainderByLimb(a, an, b[0]);
    return;
  }
  // Normalise so that the divisor's top bit is set: then the two-limb estimate
  // of each quotient limb is at most two too large (Knuth, vol. 2, 4.3.1).
  const unsigned shift = static_cast<unsigned>(__builtin_clzll(b[bn - 1]));
  std::vector<Limb> v(bn + 1);
  std::vector<Limb> u(an + 1);
  shiftLeftInto(v.data(), b, bn, shift);
  shiftLeftInto(u.data(), a, an, shift);
  const Limb vTop = v[bn - 1];
  const Limb vNext = v[bn - 2];
  for (std::size_t j = an - bn + 1; j-- > 0;) {
    Limb* window = u.data() + j;  // window[0 .. bn] is the running remainder's top
    const Wide top = (static_cast<Wide>(window[bn]) << 64) | window[bn - 1];
    Wide qhat = top / vTop;
    Wide rhat = top % vTop;
    while ((qhat >> 64) != 0 || qhat * vNext > ((rhat << 64) | window[bn - 2])) {
      --qhat;
      rhat += vTop;
      if ((rhat >> 64) != 0) break;
    }
    const Limb q = static_cast<Limb>(qhat);
    const Limb borrow = subtractMultiple(window, v.data(), bn, q);
    const bool negative = window[bn] < borrow;
    window[bn] -= borrow;
    if (negative) window[bn] += add(window, window, v.data(), bn);  // q was one too large
  }
  // The remainder is u[0 .. bn) shifted back down.
  for (std::size_t i = 0; i < bn; ++i) {
    r[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (64 - shift));
  }
}

}  // namespace zuv::tools::rsa::limbs
