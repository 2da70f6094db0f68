// Decimal arithmetic, rounding and comparison. Coefficients that fit 64 bits at a common
// scale take the fast path; everything else is computed with cpp_int and bounded at the end.
#include <algorithm>
#include <limits>

#include "platform/base/panic.hpp"
#include "platform/decimal/big.hpp"

namespace quorvel::platform::decimal {
namespace {

// Treats decimals as integer coefficients: operands are brought to a common scale by powers of
// ten, then added, compared or divided as whole numbers. add, mul, mod and compare try 64-bit
// operands first and turn to cpp_int when something does not fit, while divide and idiv use
// cpp_int directly. Decimal results computed in cpp_int by the arithmetic and by round pass
// through fit_decimal, which enforces the digit and scale bounds. This 128-bit type holds products
// and quotients on the short paths of compare and round.
__extension__ typedef __int128 Wide;

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};
// 10^18 is the largest power of ten that fits 64 signed bits, and also the last index of kPow10,
// so an exponent must be compared with this before it is used as an index.
constexpr int kMaxSmallPower = 18;

// The coefficient of `d` raised to `scale` (>= d.scale()) when it fits 64 bits.
std::optional<std::int64_t> small_at(const Decimal& d, int scale) {
  const auto v = d.coefficient().to_int64();
  const int k = scale - d.scale();
  std::int64_t r;
  // The test of k stands before the multiplication because kPow10[k] would otherwise be read past
  // its end. A negative k is excluded only by the caller passing a scale of at least d.scale().
  // 1.5 at scale 3 has k = 2 and gives 15 * 100 = 1500.
  if (!v || k > kMaxSmallPower || __builtin_mul_overflow(*v, kPow10[k], &r)) return std::nullopt;
  return r;
}

BigInt big_at(const Decimal& d, int scale) {
  return IntegerAccess::to_big(d.coefficient()) * pow10(static_cast<unsigned>(scale - d.scale()));
}

template <class T>
T magnitude(const T& v) {
  // Negating a cpp_int may yield an expression object rather than a number; T(...) gives both
  // branches the same type.
  return v < 0 ? T(-v) : v;
}

// Shared by the 128-bit and the cpp_int path, so both round identically.
template <class T>
T round_quotient_of(const T& num, const T& den, RoundingMode mode) {
  // Division truncates toward zero, so the modes only decide whether to move q one step away from
  // zero. For -25 / 10, q is -2 and r is -5; twice the remainder equals the divisor, a tie, so
  // half_to_even keeps -2 and half_away_from_zero gives -3.
  T q = num / den;
  const T r = num % den;
  if (r == 0) return q;
  // The sign comes from the operands because q may be 0 and carry none: -3 / 10 has q = 0, yet
  // floor must give -1.
  const bool negative = (num < 0) != (den < 0);
  const T twice = magnitude(r) * 2, whole = magnitude(den);
  const int half = twice < whole ? -1 : twice > whole ? 1 : 0;
  bool away = false;
  switch (mode) {
    case RoundingMode::half_away_from_zero: away = half >= 0; break;
    // The parity test compares with 0, not 1, because an odd negative q leaves -1.
    case RoundingMode::half_to_even: away = half > 0 || (half == 0 && q % 2 != 0); break;
    case RoundingMode::half_toward_positive: away = half > 0 || (half == 0 && !negative); break;
    case RoundingMode::floor: away = negative; break;
    case RoundingMode::ceiling: away = !negative; break;
    case RoundingMode::truncate: away = false; break;
  }
  if (away) q += negative ? -1 : 1;
  return q;
}

std::strong_ordering compare(const Decimal& a, const Decimal& b) {
  const int s = std::max(a.scale(), b.scale());
  const auto x = a.coefficient().to_int64(), y = b.coefficient().to_int64();
  // Bounding the gap between the scales keeps both table indexes within 18. Each product is then
  // at most 2^63 * 10^18, about 9.2 * 10^36, which is well inside 128 bits.
  if (x && y && s - std::min(a.scale(), b.scale()) <= kMaxSmallPower) {
    return Wide(*x) * kPow10[s - a.scale()] <=> Wide(*y) * kPow10[s - b.scale()];
  }
  const int c = big_at(a, s).compare(big_at(b, s));
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// num and den of a / b * 10^scale, for division to `scale` fraction digits.
std::pair<BigInt, BigInt> quotient_terms(const Decimal& a, const Decimal& b, int scale) {
  // With coefficients p and q, the wanted value is p / q * 10^k. 1 / 0.3 to two digits has k = 2 +
  // 1 - 0 = 3, so the terms are 1000 and 3, which round to 333, that is 3.33. A negative k
  // enlarges the denominator instead, so no digit is lost before rounding.
  const std::int64_t k = std::int64_t{scale} + b.scale() - a.scale();
  BigInt num = IntegerAccess::to_big(a.coefficient()), den = IntegerAccess::to_big(b.coefficient());
  if (k >= 0) num *= pow10(static_cast<unsigned>(k));
  else den *= pow10(static_cast<unsigned>(-k));
  return {std::move(num), std::move(den)};
}

}  // namespace

BigInt round_quotient(const BigInt& num, const BigInt& den, RoundingMode mode) {
  return round_quotient_of<BigInt>(num, den, mode);
}

NumResult<Decimal> fit_decimal(BigInt coefficient, std::int64_t scale) {
  if (scale < 0) {
    // A non-zero coefficient with this many zeros appended must exceed the bound, so it is refused
    // before the huge power is built. Zero passes, and the clamp in the next step limits its
    // power.
    if (coefficient != 0 && -scale > kMaxDigits) return NumError::too_large;
    coefficient *= pow10(static_cast<unsigned>(-std::max<std::int64_t>(scale, -kMaxDigits)));
    scale = 0;
  }
  if (coefficient == 0) return Decimal::with_scale(Integer(), static_cast<int>(std::min<std::int64_t>(scale, kMaxDigits)));
  // Zeros go only while a bound is exceeded, so an ordinary 1.50 keeps its scale. Coefficient 150
  // at scale 2001 becomes 15 at 2000; 15 at scale 2001 has no zero to give up and ends as
  // too_large.
  while (scale > 0 && (scale > kMaxDigits || !fits_bound(coefficient)) && coefficient % 10 == 0) {
    coefficient /= 10;
    --scale;
  }
  if (scale > kMaxDigits || !fits_bound(coefficient)) return NumError::too_large;
  return Decimal::with_scale(IntegerAccess::from_big(std::move(coefficient)), static_cast<int>(scale));
}

Decimal Decimal::with_scale(Integer coefficient, int scale) {
  check(scale >= 0 && scale <= kMaxDigits, "decimal scale out of range");
  Decimal d;
  d.coefficient_ = std::move(coefficient);
  d.scale_ = scale;
  return d;
}

Decimal Decimal::normalized() const {
  if (is_zero()) return Decimal();
  if (scale_ == 0) return *this;
  if (const auto v = coefficient_.to_int64()) {
    std::int64_t c = *v;
    int s = scale_;
    // Stopping at scale 0 protects the zeros of the integer part: 1500 at scale 1 becomes 150 and
    // not 15.
    while (s > 0 && c % 10 == 0) {
      c /= 10;
      --s;
    }
    return with_scale(Integer(c), s);
  }
  BigInt c = IntegerAccess::to_big(coefficient_);
  int s = scale_;
  while (s > 0 && c % 10 == 0) {
    c /= 10;
    --s;
  }
  // Dropping zeros can bring the coefficient back into 64 bits; from_big then stores it in the
  // small form that Integer equality expects.
  return with_scale(IntegerAccess::from_big(std::move(c)), s);
}

Integer Decimal::to_integer() const {
  if (scale_ == 0) return coefficient_;
  if (const auto v = coefficient_.to_int64(); v && scale_ <= kMaxSmallPower) return Integer(*v / kPow10[scale_]);
  return IntegerAccess::from_big(IntegerAccess::to_big(coefficient_) / pow10(static_cast<unsigned>(scale_)));
}

NumResult<Decimal> Decimal::round(int places, RoundingMode mode) const {
  if (places >= scale_) return *this;
  // Rounding to more than the bound's digits before the point gives 0 or too_large either way.
  places = std::max(places, -kMaxDigits - 1);
  // The limit on places keeps this subtraction from overflowing and drop at 4001 or less.
  const int drop = scale_ - places;
  // Negative places take the cpp_int path because with_scale accepts no negative scale. 1250 at -2
  // divides by 100 to 12 remainder 50, rounds half away to 13, and fit_decimal multiplies it out
  // to 1300 at scale 0.
  if (const auto v = coefficient_.to_int64(); v && drop <= kMaxSmallPower && places >= 0) {
    const Wide q = round_quotient_of<Wide>(*v, kPow10[drop], mode);
    return with_scale(Integer(static_cast<std::int64_t>(q)), places);  // |q| <= |v|/10 + 1 fits
  }
  BigInt q = round_quotient(IntegerAccess::to_big(coefficient_), pow10(static_cast<unsigned>(drop)), mode);
  return fit_decimal(std::move(q), places);
}

bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b); }

NumResult<Decimal> add(const Decimal& a, const Decimal& b) {
  const int s = std::max(a.scale(), b.scale());
  const auto x = small_at(a, s), y = small_at(b, s);
  std::int64_t r;
  if (x && y && !__builtin_add_overflow(*x, *y, &r)) return Decimal::with_scale(Integer(r), s);
  return fit_decimal(big_at(a, s) + big_at(b, s), s);
}

// Negation cannot overflow here, since Integer moves to cpp_int for the lowest 64-bit value.
NumResult<Decimal> sub(const Decimal& a, const Decimal& b) { return add(a, b.negated()); }

NumResult<Decimal> mul(const Decimal& a, const Decimal& b) {
  const int s = a.scale() + b.scale();
  const auto x = a.coefficient().to_int64(), y = b.coefficient().to_int64();
  std::int64_t r;
  // The summed scale can reach 4000, which with_scale would reject by panicking, so larger scales
  // go to fit_decimal even when the product fits.
  if (x && y && s <= kMaxDigits && !__builtin_mul_overflow(*x, *y, &r)) return Decimal::with_scale(Integer(r), s);
  return fit_decimal(IntegerAccess::to_big(a.coefficient()) * IntegerAccess::to_big(b.coefficient()), s);
}

NumResult<Decimal> divide(const Decimal& a, const Decimal& b, int scale, RoundingMode mode) {
  if (b.is_zero()) return NumError::division_by_zero;
  if (scale < 0 || scale > kMaxDigits) return NumError::too_large;
  const auto [num, den] = quotient_terms(a, b, scale);
  return fit_decimal(round_quotient(num, den, mode), scale);
}

NumResult<Decimal> divide_xpath(const Decimal& a, const Decimal& b, int precision) {
  // A precision above kMaxDigits is cut down to it, since divide would answer too_large.
  const int scale = std::clamp(std::max({precision, a.scale(), b.scale()}), 0, kMaxDigits);
  auto q = divide(a, b, scale, RoundingMode::half_to_even);
  if (!q) return q;
  return q->normalized();
}

NumResult<Integer> idiv(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return NumError::division_by_zero;
  const auto [num, den] = quotient_terms(a, b, 0);
  BigInt q = num / den;  // truncates toward zero
  // The quotient can have more digits than either operand when b is a small fraction, so the bound
  // is tested here.
  if (!fits_bound(q)) return NumError::too_large;
  return IntegerAccess::from_big(std::move(q));
}

NumResult<Decimal> mod(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return NumError::division_by_zero;
  const int s = std::max(a.scale(), b.scale());
  const auto x = small_at(a, s), y = small_at(b, s);
  // The lowest 64-bit value % -1 overflows in C++, and a remainder by -1 is 0 anyway. For -7.5 and
  // 2 the coefficients are -75 and 20, leaving -15 at scale 1, which is -1.5.
  if (x && y) return Decimal::with_scale(Integer(*y == -1 ? 0 : *x % *y), s);
  return fit_decimal(big_at(a, s) % big_at(b, s), s);
}

}  // namespace quorvel::platform::decimal
