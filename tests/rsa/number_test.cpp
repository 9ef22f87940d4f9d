// The RSA tools' number type: its texts, its operations on small values with
// known answers, and its products, remainders and powers against OpenSSL's
// BIGNUM on operands of every size a key file can name.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "bn_oracle.h"
#include "rsa/lanes_ring.h"
#include "rsa/limbs.h"
#include "rsa/number.h"
#include "support/vectors.h"

namespace zuv::test {
// Known-answer cases print as their names.
static void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }
}  // namespace zuv::test

namespace zuv::test::rsa {
namespace {

using tools::rsa::aError;
using tools::rsa::Number;
using tools::rsa::PowerKernel;

std::vector<VectorCase> section(const std::string& file, const std::string& name) {
  std::vector<VectorCase> out;
  for (auto& c : readVectors(dataPath("rsa/" + file))) {
    if (c.section == name) out.push_back(c);
  }
  return out;
}

std::string field(const VectorCase& c, const std::string& key, const std::string& fallback) {
  auto it = c.fields.find(key);
  return it == c.fields.end() ? fallback : it->second;
}

std::vector<std::uint16_t> digitList(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::uint16_t> digits;
  std::string word;
  while (in >> word) digits.push_back(static_cast<std::uint16_t>(std::stoul(word, nullptr, 16)));
  return digits;
}

// The aError code thrown by f, or 0 if it throws nothing.
int errorCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const aError& e) {
    return e.code;
  }
  return 0;
}

std::string caseName(const testing::TestParamInfo<VectorCase>& info) { return info.param.name; }

// ---- texts ----------------------------------------------------------------

class NumberText : public testing::TestWithParam<VectorCase> {};

void expectDigits(const char* part, std::vector<std::uint16_t> want, std::size_t count,
                  const std::function<std::uint16_t(std::size_t)>& digit) {
  want.resize(std::max(want.size(), count), 0);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(digit(i), want[i]) << part << " digit " << i;
}

TEST_P(NumberText, GivesTheDigitsSignsAndFlag) {
  const VectorCase& c = GetParam();
  Number n = Number::fromText(c.at("Text"));
  if (c.fields.count("Digits")) {
    EXPECT_EQ(n.digitCount(), std::stoul(c.at("Digits")));
  }
  expectDigits("real", digitList(c.at("Real")), n.digitCount(), [&](std::size_t i) { return n.realDigit(i); });
  expectDigits("imaginary", digitList(field(c, "Imag", "0000")), n.imagDigitCount(),
               [&](std::size_t i) { return n.imagDigit(i); });
  EXPECT_EQ(n.realSign(), field(c, "RealSign", "+") == "-" ? -1 : 1);
  EXPECT_EQ(n.imagSign(), field(c, "ImagSign", "+") == "-" ? -1 : 1);
  EXPECT_EQ(n.knownReal(), field(c, "KnownReal", "yes") == "yes");

  // Trimming keeps the value and leaves the fewest groups of four digits.
  const Number before = n;
  n.trim();
  EXPECT_EQ(n, before);
  std::size_t used = digitList(c.at("Real")).size();
  while (used > 1 && digitList(c.at("Real"))[used - 1] == 0) --used;
  EXPECT_EQ(n.digitCount(), (used + 3) / 4 * 4);
}

INSTANTIATE_TEST_SUITE_P(Vectors, NumberText, testing::ValuesIn(section("number_text.vec", "Text")), caseName);

class NumberBadText : public testing::TestWithParam<VectorCase> {};

TEST_P(NumberBadText, FailsWithCodeFiveAtTheOffendingCharacter) {
  const VectorCase& c = GetParam();
  try {
    Number::fromText(c.at("Text"));
    FAIL() << "accepted '" << c.at("Text") << "'";
  } catch (const aError& e) {
    EXPECT_EQ(e.code, tools::rsa::kErrorBadText);
    EXPECT_EQ(e.size, std::stoul(c.at("Place")));
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, NumberBadText, testing::ValuesIn(section("number_text.vec", "BadText")), caseName);

// ---- operations with known answers ------------------------------------------

class NumberOperation : public testing::TestWithParam<VectorCase> {};

TEST_P(NumberOperation, GivesTheKnownAnswer) {
  const VectorCase& c = GetParam();
  auto num = [&](const char* key) { return Number::fromText(c.at(key)); };
  Number result;
  std::function<void()> run;
  if (c.section == "Multiply") {
    run = [&] { result = multiply(num("A"), num("B")); };
  } else if (c.section == "Remainder") {
    run = [&] { result = remainder(num("A"), num("B")); };
  } else if (c.section == "ModPow") {
    run = [&] { result = modPow(num("Base"), num("Exp"), num("Mod")); };
  } else if (c.section == "SubtractOne") {
    run = [&] { result = num("A").subtractOne(); };
  } else if (c.section == "Halve") {
    run = [&] { result = num("A").halve(); };
  } else if (c.section == "Compare") {
    run = [&] { result = Number::fromSmall(compare(num("A"), num("B"))); };
  } else {
    FAIL() << "unknown section " << c.section;
  }
  const int code = errorCodeOf(run);
  if (c.fields.count("Error")) {
    EXPECT_EQ(code, std::stoi(c.at("Error")));
    return;
  }
  ASSERT_EQ(code, 0);
  EXPECT_EQ(result, Number::fromText(c.at("Out")));
  if (!result.isZero() || result.hasImaginary()) return;
  EXPECT_EQ(result.realSign(), 1) << "a zero carries the sign +";
}

INSTANTIATE_TEST_SUITE_P(Vectors, NumberOperation, testing::ValuesIn(readVectors(dataPath("rsa/number_ops.vec"))),
                         caseName);

TEST(NumberDigits, ComeFromSixteenBitDigitsAndGoOutAsBytes) {
  const std::uint16_t digits[] = {0x0201, 0x0403, 0, 0, 0, 0};
  Number n = Number::fromDigits(digits, 6);
  EXPECT_EQ(n.digitCount(), 8u);
  EXPECT_EQ(n.byteLength(), 4u);
  n.trim();
  EXPECT_EQ(n.digitCount(), 4u);
  Bytes low(2), wide(6);
  n.toLittleEndian(low);
  n.toLittleEndian(wide);
  EXPECT_EQ(low, (Bytes{1, 2}));
  EXPECT_EQ(wide, (Bytes{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(Number::fromSmall(-5), Number::fromText("-5"));
  EXPECT_EQ(Number::fromSmall(INT64_MIN), Number::fromText("-8000000000000000"));
}

TEST(NumberTrim, ResetsTheImaginaryPartOnlyOfAKnownRealNumber) {
  Number complex = Number::fromText("1+2i");
  complex.trim();
  EXPECT_TRUE(complex.hasImaginary());
  // A product of real numbers is known to be real.
  Number product = multiply(Number::fromText("3"), Number::fromText("ffffffffffffffffffff"));
  EXPECT_TRUE(product.knownReal());
  EXPECT_EQ(product.trim().digitCount(), 8u);
}

// ---- exact arithmetic against OpenSSL ---------------------------------------

// Operand shapes that stress different paths: random digits, all digits ffff
// (every carry and every quotient-digit correction), a lone top bit, and long
// runs of zero and ffff limbs.
enum class Shape { kRandom, kAllOnes, kTopBit, kRuns };

std::string hexOperand(std::size_t bits, Shape shape, std::mt19937_64& gen) {
  if (bits == 0) return "0";
  std::string hex((bits + 3) / 4, '0');
  const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < hex.size(); ++i) {
    switch (shape) {
      case Shape::kRandom:
        hex[i] = digits[gen() % 16];
        break;
      case Shape::kAllOnes:
        hex[i] = 'f';
        break;
      case Shape::kTopBit:
        break;
      case Shape::kRuns:
        hex[i] = ((i / 16) % 3 == 0) ? 'f' : ((i / 16) % 3 == 1 ? '0' : digits[gen() % 16]);
        break;
    }
  }
  // The leading digit carries the top bit, so the operand has exactly `bits` bits.
  const unsigned topBits = static_cast<unsigned>((bits - 1) % 4);
  const unsigned topMask = (2u << topBits) - 1;
  const unsigned top = shape == Shape::kTopBit ? 0 : shape == Shape::kAllOnes ? topMask : static_cast<unsigned>(gen()) & topMask;
  hex[0] = digits[top | (1u << topBits)];
  return hex;
}

std::string signedOperand(std::size_t bits, Shape shape, std::mt19937_64& gen) {
  std::string text = gen() % 2 ? "-" : "+";
  text.append(hexOperand(bits, shape, gen));
  return text;
}

// Sizes in bits up to the widest number text (649 hexadecimal digits), with
// both sides of where the 52-bit-lane products need one lane more (50/51 bits)
// and one 512-bit register more (414/415, 830/831, 2494/2495 bits).
constexpr std::size_t kSizes[] = {1,   15,  16,  17,   50,   51,   63,   64,   65,   127,  128,  129,  255,  414,
                                  415, 512, 830, 831, 1020, 1024, 1536, 2047, 2048, 2494, 2495, 2592, 2596};
constexpr Shape kShapes[] = {Shape::kRandom, Shape::kAllOnes, Shape::kTopBit, Shape::kRuns};

Bn toBn(const Number& n) {
  Bytes bytes(n.byteLength());
  n.toLittleEndian(bytes);
  Bn b = bnFromLittleEndian(bytes);
  BN_set_negative(b.get(), n.realSign() < 0);
  return b;
}

void expectSame(const Number& ours, const BIGNUM* theirs, const std::string& what) {
  Bn o = toBn(ours);
  EXPECT_EQ(BN_cmp(o.get(), theirs), 0) << what << "\n ours:   " << bnToHex(o.get()) << "\n theirs: " << bnToHex(theirs);
}

class NumberOracle : public testing::TestWithParam<std::size_t> {};

TEST_P(NumberOracle, MultiplyAndRemainderAreExact) {
  const std::size_t bits = GetParam();
  std::mt19937_64 gen(bits);
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  for (Shape sa : kShapes) {
    for (Shape sb : kShapes) {
      // Divisors as wide as the dividend, a little narrower, half as wide and one limb.
      for (std::size_t divisorBits : {bits, bits > 17 ? bits - 17 : 1, (bits + 1) / 2, std::min<std::size_t>(bits, 64)}) {
        const std::string a = signedOperand(bits, sa, gen);
        const std::string b = signedOperand(divisorBits, sb, gen);
        const std::string what = a + " , " + b;
        const Bn A = bnFromHex(a), B = bnFromHex(b);
        Bn product(BN_new()), rem(BN_new());
        BN_mul(product.get(), A.get(), B.get(), ctx.get());
        BN_div(nullptr, rem.get(), A.get(), B.get(), ctx.get());
        expectSame(multiply(Number::fromText(a), Number::fromText(b)), product.get(), "product " + what);
        expectSame(remainder(Number::fromText(a), Number::fromText(b)), rem.get(), "remainder " + what);
        // The square of a product reduced by the product's factor: a remainder
        // of a dividend twice the divisor's width.
        Bn square(BN_new()), rem2(BN_new());
        BN_sqr(square.get(), A.get(), ctx.get());
        BN_div(nullptr, rem2.get(), square.get(), B.get(), ctx.get());
        expectSame(remainder(multiply(Number::fromText(a), Number::fromText(a)), Number::fromText(b)), rem2.get(),
                   "square remainder " + what);
      }
    }
  }
}

TEST_P(NumberOracle, ModularPowerIsExact) {
  const std::size_t bits = GetParam();
  std::mt19937_64 gen(bits + 1000);
  for (Shape shape : kShapes) {
    for (bool odd : {true, false}) {
      std::string mod = hexOperand(bits, shape, gen);
      // Force the parity: odd moduli take the Montgomery path, even ones long division.
      const char last = mod.back();
      const int lastValue = last <= '9' ? last - '0' : last - 'a' + 10;
      mod.back() = "0123456789abcdef"[odd ? (lastValue | 1) : (lastValue & 14)];
      if (mod == "0") continue;
      // Bases below and above the modulus, the modulus itself (a power of 0,
      // whose Montgomery form may be N rather than 0) and N - 1 (alternately
      // 1 and N - 1); exponents of one bit, 17 bits and the modulus's width.
      const Bn modulus = bnFromHex(mod);
      Bn modulusLess(BN_dup(modulus.get()));
      BN_sub_word(modulusLess.get(), 1);
      std::vector<std::string> bases{hexOperand(bits > 3 ? bits - 3 : 1, Shape::kRandom, gen),
                                     hexOperand(bits + 40, Shape::kRandom, gen), mod};
      if (!BN_is_zero(modulusLess.get())) bases.push_back(bnToHex(modulusLess.get()));
      for (const std::string& base : bases) {
        for (std::size_t expBits : {std::size_t{1}, std::size_t{17}, bits}) {
          const std::string exp = hexOperand(expBits, shape, gen);
          const Bn want = bnModExp(bnFromHex(base).get(), bnFromHex(exp).get(), modulus.get());
          // Every odd modulus through both Montgomery products.
          for (PowerKernel kernel : {PowerKernel::kFastest, PowerKernel::kLimbs}) {
            if (!odd && kernel == PowerKernel::kLimbs) continue;  // one path for even moduli
            expectSame(modPow(Number::fromText(base), Number::fromText(exp), Number::fromText(mod), kernel), want.get(),
                       base + " ^ " + exp + " mod " + mod + (kernel == PowerKernel::kLimbs ? " (64-bit limbs)" : ""));
          }
        }
      }
    }
  }
}

std::string sizeName(const testing::TestParamInfo<std::size_t>& info) { return "Bits" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Sizes, NumberOracle, testing::ValuesIn(kSizes), sizeName);

// The 52-bit-lane ring on its own, whatever the exponentiation picks: a long
// chain of products and squares whose values stay unreduced (below 2N) from
// one to the next, checked against BN_mod_mul at every size. Moduli: random,
// all ones, and q^2 with both factors q, whose products are all 0 and come out
// of the ring as N until it leaves.
TEST(LaneRing, ChainsOfProductsMatchTheOracle) {
  namespace lanes = tools::rsa::lanes;
  namespace limbs = tools::rsa::limbs;
  if (!lanes::available()) GTEST_SKIP() << "processor without AVX-512 IFMA";
  std::mt19937_64 gen(11);
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  auto toLimbs = [](const BIGNUM* b, std::size_t n) {
    std::vector<limbs::Limb> out(n);
    BN_bn2lebinpad(b, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(8 * n));
    return out;
  };
  auto odd = [](std::string hex) {
    hex.back() = "0123456789abcdef"[(hex.back() <= '9' ? hex.back() - '0' : hex.back() - 'a' + 10) | 1];
    return bnFromHex(hex);
  };
  auto check = [&](const BIGNUM* N, const BIGNUM* a, const BIGNUM* b) {
    const std::size_t bits = static_cast<std::size_t>(BN_num_bits(N));
    const std::size_t n = (bits + 63) / 64;
    const std::vector<limbs::Limb> modulus = toLimbs(N, n);
    // -N^(-1) mod 2^64 and R^2 mod N from OpenSSL.
    Bn word(BN_new()), inverse(BN_new()), R(BN_new()), rr(BN_new());
    BN_set_bit(word.get(), 64);
    BN_mod_inverse(inverse.get(), N, word.get(), ctx.get());
    BN_sub(inverse.get(), word.get(), inverse.get());
    BN_set_bit(R.get(), static_cast<int>(2 * lanes::kLaneBits * lanes::laneCount(bits)));
    BN_mod(rr.get(), R.get(), N, ctx.get());
    const lanes::Ring ring(modulus.data(), n, toLimbs(inverse.get(), 2)[0], toLimbs(rr.get(), n).data());

    std::vector<limbs::Limb> x(ring.width()), y(ring.width()), out(ring.width());
    ring.enter(x.data(), toLimbs(a, n).data());
    ring.enter(y.data(), toLimbs(b, n).data());
    Bn want(BN_dup(a));
    for (int step = 0; step < 40; ++step) {
      if (step % 3 == 0) {
        ring.multiply(x.data(), x.data(), y.data());
        BN_mod_mul(want.get(), want.get(), b, N, ctx.get());
      } else {
        ring.square(x.data(), x.data());
        BN_mod_mul(want.get(), want.get(), want.get(), N, ctx.get());
      }
      ring.leave(out.data(), x.data());
      EXPECT_EQ(std::vector<limbs::Limb>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)),
                toLimbs(want.get(), n))
          << bits << " bits, step " << step << ", modulus " << bnToHex(N);
    }
  };
  for (std::size_t bits : kSizes) {
    for (Shape shape : {Shape::kRandom, Shape::kAllOnes}) {
      const Bn N = odd(hexOperand(bits, shape, gen));
      Bn a = bnFromHex(hexOperand(bits + 8, Shape::kRandom, gen)), b = bnFromHex(hexOperand(bits, shape, gen));
      BN_mod(a.get(), a.get(), N.get(), ctx.get());
      BN_mod(b.get(), b.get(), N.get(), ctx.get());
      check(N.get(), a.get(), b.get());
    }
    if (bits >= 8) {
      const Bn q = odd(hexOperand(bits / 2, Shape::kRandom, gen));
      Bn square(BN_new());
      BN_sqr(square.get(), q.get(), ctx.get());
      check(square.get(), q.get(), q.get());
    }
  }
}

// The row kernel with two carry chains against the portable one, on rows of
// every length up to the widest modulus and with all-ones limbs for the carries.
TEST(LimbKernels, CarryChainRowsMatchPortableRows) {
  namespace limbs = tools::rsa::limbs;
  if (!limbs::haveCarryChainKernel()) GTEST_SKIP() << "processor without BMI2 and ADX";
  std::mt19937_64 gen(7);
  for (std::size_t n = 0; n <= 48; ++n) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<limbs::Limb> a(n), r1(n), r2(n);
      for (std::size_t i = 0; i < n; ++i) {
        a[i] = trial % 3 == 0 ? ~limbs::Limb{0} : gen();
        r1[i] = r2[i] = trial % 2 == 0 ? ~limbs::Limb{0} : gen();
      }
      const limbs::Limb m = trial % 5 == 0 ? ~limbs::Limb{0} : gen();
      EXPECT_EQ(limbs::addMultiplePortable(r1.data(), a.data(), n, m),
                limbs::addMultipleCarryChains(r2.data(), a.data(), n, m))
          << "n=" << n;
      EXPECT_EQ(r1, r2) << "n=" << n;
    }
  }
}

}  // namespace
}  // namespace zuv::test::rsa
