// The arbitrary-precision number of the RSA tools.
//
// A number is a real part and an imaginary part, each a magnitude with its own
// sign, plus a flag saying the number is known to be real. Magnitudes are seen
// from outside as base-65536 digits, least significant first, in arrays whose
// length is a multiple of four; inside, four such digits make one 64-bit limb,
// so a digit array of 4n digits is n limbs and every operation is exact integer
// arithmetic on limbs (no floating point anywhere).
//
// Invariants:
//  - every part holds at least one limb (four digits); new numbers have one;
//  - trim() leaves the real part with the fewest limbs above its top non-zero
//    digit, and for a number known to be real resets the imaginary part;
//  - a zero part always carries the sign +1 after an operation or trim();
//  - failures are thrown as aError and never leave a number half-written.
//
// The tools only ever hold real, non-negative values; the imaginary part exists
// because number texts may name complex values ("a+bi"). Products of complex
// values are computed; remainders and orderings are defined for real values only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zuv::tools::rsa {

// An arithmetic failure: what went wrong, in which operation, and how large a
// request was involved (bytes for memory, a text offset for a bad text).
struct aError {
  int code;
  const char* place;
  std::size_t size;
};

enum aErrorCode : int {
  kErrorMemory = 1,
  kErrorAccess = 2,
  kErrorDivisionByZero = 3,
  kErrorUndefined = 4,  // an operation without meaning for its operands (order of complex values, negative exponent)
  kErrorBadText = 5,
};

class Number {
 public:
  using Limb = std::uint64_t;
  static constexpr std::size_t kDigitsPerLimb = 4;

  // Zero: real, four zero digits in each part.
  Number();

  static Number fromSmall(std::int64_t value);
  // count base-65536 digits, least significant first.
  static Number fromDigits(const std::uint16_t* digits, std::size_t count);
  // Optional sign, hexadecimal digits (either case), most significant first;
  // or a complex value "a+bi" / "a-bi", where a missing b counts as 1.
  // Throws kErrorBadText for anything else, an empty digit string included.
  static Number fromText(std::string_view text);

  Number& trim();

  bool isZero() const;       // both parts zero
  bool hasImaginary() const;  // imaginary part not zero
  bool isOdd() const;        // of the real part
  bool knownReal() const { return real_; }
  int realSign() const { return realSign_; }
  int imagSign() const { return imagSign_; }
  std::size_t digitCount() const { return re_.size() * kDigitsPerLimb; }
  std::size_t imagDigitCount() const { return im_.size() * kDigitsPerLimb; }
  std::uint16_t realDigit(std::size_t i) const { return digitOf(re_, i); }
  std::uint16_t imagDigit(std::size_t i) const { return digitOf(im_, i); }

  // Value minus one (real part); halving divides both parts by two, rounding toward zero.
  Number& subtractOne();
  Number& halve();

  // Bytes needed for the real magnitude, and its low out.size() bytes,
  // least significant first, zero-filled above the value.
  std::size_t byteLength() const;
  void toLittleEndian(std::span<std::uint8_t> out) const;

  friend bool operator==(const Number& a, const Number& b);
  // -1, 0, 1 by value; kErrorUndefined if either has an imaginary part.
  friend int compare(const Number& a, const Number& b);
  friend Number multiply(const Number& a, const Number& b);
  // Remainder of truncated division: the sign of the dividend, magnitude below
  // the divisor's. kErrorDivisionByZero for a zero divisor.
  friend Number remainder(const Number& a, const Number& b);

 private:
  friend class ModularPower;  // works on the limbs of the real parts directly

  static std::uint16_t digitOf(const std::vector<Limb>& part, std::size_t i) {
    const std::size_t limb = i / kDigitsPerLimb;
    return limb < part.size() ? static_cast<std::uint16_t>(part[limb] >> (16 * (i % kDigitsPerLimb))) : 0;
  }

  std::vector<Limb> re_;
  std::vector<Limb> im_;
  int realSign_ = 1;
  int imagSign_ = 1;
  bool real_ = true;
};

// base^exponent mod modulus by sliding windows over the exponent. An exponent of
// zero gives 1 whatever the modulus; otherwise a zero modulus throws
// kErrorDivisionByZero. The result carries the base's sign when the exponent is
// odd (truncated remainders throughout).
//
// Odd moduli use the fastest Montgomery products the processor has (52-bit
// lanes of AVX-512 IFMA where present, else 64-bit limbs); kLimbs asks for
// the 64-bit limbs everywhere, so that the two can be checked against each other.
enum class PowerKernel { kFastest, kLimbs };
Number modPow(const Number& base, const Number& exponent, const Number& modulus,
              PowerKernel kernel = PowerKernel::kFastest);

// The exponent and modulus of modPow prepared once for many bases (the tools'
// chunks): an odd modulus gets its Montgomery constants here.
class ModularPower {
 public:
  ModularPower(const Number& exponent, const Number& modulus, PowerKernel kernel = PowerKernel::kFastest);
  ~ModularPower();
  ModularPower(const ModularPower&) = delete;
  ModularPower& operator=(const ModularPower&) = delete;

  Number apply(const Number& base) const;

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace zuv::tools::rsa
