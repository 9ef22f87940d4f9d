#include "rsa/number.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/hex_digit.h"
#include "rsa/limbs.h"

namespace zuv::tools::rsa {

using Limb = Number::Limb;

namespace {

constexpr std::size_t kHexPerLimb = 16;

// Every limb array of a number comes from here, so that running out of memory
// surfaces as the arithmetic's own error with the size that was asked for.
std::vector<Limb> newLimbs(std::size_t n, const char* place) {
  try {
    return std::vector<Limb>(std::max<std::size_t>(n, 1));
  } catch (const std::bad_alloc&) {
    throw aError{kErrorMemory, place, n * sizeof(Limb)};
  } catch (const std::length_error&) {
    throw aError{kErrorMemory, place, n};
  }
}

bool isZeroPart(const std::vector<Limb>& part) { return limbs::significant(part.data(), part.size()) == 0; }

void trimPart(std::vector<Limb>& part, int& sign) {
  part.resize(std::max<std::size_t>(limbs::significant(part.data(), part.size()), 1));
  if (isZeroPart(part)) sign = 1;
}

// Hexadecimal digits, most significant first, as limbs. The digits fall into
// groups of four from the end (one base-65536 digit each), four groups a limb.
std::vector<Limb> limbsFromHex(std::string_view hex, std::size_t offset) {
  std::vector<Limb> part = newLimbs((hex.size() + kHexPerLimb - 1) / kHexPerLimb, "fromText");
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const std::size_t fromEnd = hex.size() - 1 - i;
    const int v = hexDigitValue(hex[i]);
    if (v < 0) throw aError{kErrorBadText, "fromText", offset + i};
    part[fromEnd / kHexPerLimb] |= static_cast<Limb>(v) << (4 * (fromEnd % kHexPerLimb));
  }
  return part;
}

int signOf(char c) { return c == '-' ? -1 : 1; }
bool isSign(char c) { return c == '+' || c == '-'; }

// A signed magnitude, for the sums inside complex products.
struct Signed {
  std::vector<Limb> mag;
  int sign;
};

Signed signedProduct(const std::vector<Limb>& a, int aSign, const std::vector<Limb>& b, int bSign) {
  Signed p{newLimbs(a.size() + b.size(), "multiply"), aSign * bSign};
  limbs::multiply(p.mag.data(), a.data(), a.size(), b.data(), b.size());
  return p;
}

Signed signedSum(const Signed& a, const Signed& b) {
  const std::size_t n = std::max(a.mag.size(), b.mag.size()) + 1;
  std::vector<Limb> x = newLimbs(n, "multiply");
  std::vector<Limb> y = newLimbs(n, "multiply");
  std::copy(a.mag.begin(), a.mag.end(), x.begin());
  std::copy(b.mag.begin(), b.mag.end(), y.begin());
  Signed s{newLimbs(n, "multiply"), a.sign};
  if (a.sign == b.sign) {
    limbs::add(s.mag.data(), x.data(), y.data(), n);
  } else if (limbs::compare(x.data(), n, y.data(), n) >= 0) {
    limbs::subtract(s.mag.data(), x.data(), y.data(), n);
  } else {
    limbs::subtract(s.mag.data(), y.data(), x.data(), n);
    s.sign = b.sign;
  }
  return s;
}

}  // namespace

Number::Number() : re_(1, 0), im_(1, 0) {}

Number Number::fromSmall(std::int64_t value) {
  Number n;
  n.realSign_ = value < 0 ? -1 : 1;
  // Negating in unsigned arithmetic keeps the most negative value exact.
  n.re_[0] = value < 0 ? Limb{0} - static_cast<Limb>(value) : static_cast<Limb>(value);
  return n;
}

Number Number::fromDigits(const std::uint16_t* digits, std::size_t count) {
  Number n;
  n.re_ = newLimbs((count + kDigitsPerLimb - 1) / kDigitsPerLimb, "fromDigits");
  for (std::size_t i = 0; i < count; ++i) n.re_[i / kDigitsPerLimb] |= static_cast<Limb>(digits[i]) << (16 * (i % kDigitsPerLimb));
  return n;
}

Number Number::fromText(std::string_view text) {
  std::size_t pos = 0;
  Number n;
  if (pos < text.size() && isSign(text[pos])) n.realSign_ = signOf(text[pos++]);
  const std::size_t realStart = pos;
  while (pos < text.size() && hexDigitValue(text[pos]) >= 0) ++pos;
  const std::string_view realHex = text.substr(realStart, pos - realStart);
  if (realHex.empty()) throw aError{kErrorBadText, "fromText", pos};
  if (pos < text.size()) {
    // Only the complex form may go on: a sign, optional digits, the letter i, the end.
    if (!isSign(text[pos])) throw aError{kErrorBadText, "fromText", pos};
    n.imagSign_ = signOf(text[pos++]);
    const std::size_t imagStart = pos;
    while (pos < text.size() && hexDigitValue(text[pos]) >= 0) ++pos;
    const std::string_view imagHex = text.substr(imagStart, pos - imagStart);
    if (pos >= text.size() || text[pos] != 'i') throw aError{kErrorBadText, "fromText", pos};
    if (pos + 1 != text.size()) throw aError{kErrorBadText, "fromText", pos + 1};
    n.im_ = imagHex.empty() ? std::vector<Limb>{1} : limbsFromHex(imagHex, imagStart);
    n.real_ = false;
  }
  n.re_ = limbsFromHex(realHex, realStart);
  return n;
}

Number& Number::trim() {
  trimPart(re_, realSign_);
  if (real_) {
    im_.assign(1, 0);
    imagSign_ = 1;
  } else {
    trimPart(im_, imagSign_);
  }
  return *this;
}

bool Number::isZero() const { return isZeroPart(re_) && isZeroPart(im_); }
bool Number::hasImaginary() const { return !isZeroPart(im_); }
bool Number::isOdd() const { return (re_[0] & 1) != 0; }

Number& Number::subtractOne() {
  if (isZeroPart(re_)) {
    re_.assign(1, 1);
    realSign_ = -1;
  } else if (realSign_ > 0) {
    std::size_t i = 0;
    while (re_[i]-- == 0) ++i;  // stops at the lowest non-zero limb
  } else {
    // Below zero the magnitude grows: -m - 1 = -(m + 1).
    std::size_t i = 0;
    while (i < re_.size() && ++re_[i] == 0) ++i;
    if (i == re_.size()) {
      std::vector<Limb> grown = newLimbs(re_.size() + 1, "subtractOne");
      grown.back() = 1;
      re_ = std::move(grown);
    }
  }
  return *this;
}

Number& Number::halve() {
  for (auto* part : {&re_, &im_}) {
    for (std::size_t i = 0; i < part->size(); ++i) {
      const Limb high = i + 1 < part->size() ? (*part)[i + 1] : 0;
      (*part)[i] = ((*part)[i] >> 1) | (high << 63);
    }
  }
  if (isZeroPart(re_)) realSign_ = 1;
  if (isZeroPart(im_)) imagSign_ = 1;
  return *this;
}

std::size_t Number::byteLength() const {
  const std::size_t n = limbs::significant(re_.data(), re_.size());
  if (n == 0) return 0;
  return 8 * (n - 1) + (64 - static_cast<std::size_t>(__builtin_clzll(re_[n - 1])) + 7) / 8;
}

void Number::toLittleEndian(std::span<std::uint8_t> out) const {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t limb = i / sizeof(Limb);
    out[i] = limb < re_.size() ? static_cast<std::uint8_t>(re_[limb] >> (8 * (i % sizeof(Limb)))) : 0;
  }
}

bool operator==(const Number& a, const Number& b) {
  auto samePart = [](const std::vector<Limb>& x, int xs, const std::vector<Limb>& y, int ys) {
    if (limbs::compare(x.data(), x.size(), y.data(), y.size()) != 0) return false;
    return xs == ys || isZeroPart(x);
  };
  return samePart(a.re_, a.realSign_, b.re_, b.realSign_) && samePart(a.im_, a.imagSign_, b.im_, b.imagSign_);
}

int compare(const Number& a, const Number& b) {
  if (a.hasImaginary() || b.hasImaginary()) throw aError{kErrorUndefined, "compare", 0};
  const int as = isZeroPart(a.re_) ? 0 : a.realSign_;
  const int bs = isZeroPart(b.re_) ? 0 : b.realSign_;
  if (as != bs) return as < bs ? -1 : 1;
  const int byMagnitude = limbs::compare(a.re_.data(), a.re_.size(), b.re_.data(), b.re_.size());
  return as < 0 ? -byMagnitude : byMagnitude;
}

Number multiply(const Number& a, const Number& b) {
  Number p;
  p.real_ = a.real_ && b.real_;
  if (!a.hasImaginary() && !b.hasImaginary()) {
    Signed re = signedProduct(a.re_, a.realSign_, b.re_, b.realSign_);
    p.re_ = std::move(re.mag);
    p.realSign_ = re.sign;
  } else {
    // (w + xi)(y + zi) = (wy - xz) + (wz + xy)i
    const Signed wy = signedProduct(a.re_, a.realSign_, b.re_, b.realSign_);
    const Signed xz = signedProduct(a.im_, -a.imagSign_, b.im_, b.imagSign_);
    const Signed wz = signedProduct(a.re_, a.realSign_, b.im_, b.imagSign_);
    const Signed xy = signedProduct(a.im_, a.imagSign_, b.re_, b.realSign_);
    Signed re = signedSum(wy, xz);
    Signed im = signedSum(wz, xy);
    p.re_ = std::move(re.mag);
    p.realSign_ = re.sign;
    p.im_ = std::move(im.mag);
    p.imagSign_ = im.sign;
  }
  if (isZeroPart(p.re_)) p.realSign_ = 1;
  if (isZeroPart(p.im_)) p.imagSign_ = 1;
  return p;
}

Number remainder(const Number& a, const Number& b) {
  if (a.hasImaginary() || b.hasImaginary()) throw aError{kErrorUndefined, "remainder", 0};
  const std::size_t bn = limbs::significant(b.re_.data(), b.re_.size());
  if (bn == 0) throw aError{kErrorDivisionByZero, "remainder", 0};
  Number r;
  r.re_ = newLimbs(bn, "remainder");
  try {
    limbs::remainder(r.re_.data(), a.re_.data(), a.re_.size(), b.re_.data(), bn);
  } catch (const std::bad_alloc&) {
    throw aError{kErrorMemory, "remainder", (a.re_.size() + bn + 2) * sizeof(Limb)};
  }
  r.realSign_ = isZeroPart(r.re_) ? 1 : a.realSign_;
  return r;
}

}  // namespace zuv::tools::rsa
