// Decimal: an exact decimal number, coefficient / 10^scale, with an Integer coefficient
// and a scale of 0..kMaxDigits. A value keeps the scale it was written or computed with
// ("1.50" stays 1.50); comparisons are by value (1.50 == 1.5).
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "platform/decimal/integer.hpp"

namespace quorvel::platform::decimal {

enum class RoundingMode {
  half_away_from_zero,   // 2.345 -> 2.35, -2.345 -> -2.35
  half_to_even,          // 2.345 -> 2.34, 2.355 -> 2.36
  half_toward_positive,  // 2.5 -> 3, -2.5 -> -2 (XPath round)
  floor,                 // toward negative infinity
  ceiling,               // toward positive infinity
  truncate,              // toward zero
};

enum class Notation {
  plain,               // [+-]? digits with at most one ".": 12, -0.5, 1234.50, .5, 5.
  plain_or_exponent,   // also plain "e"/"E" [+-]? digits: 1.5e3, 25E-2
};

class Decimal {
 public:
  Decimal() = default;  // zero, scale 0
  Decimal(Integer value) : coefficient_(std::move(value)) {}
  Decimal(std::int64_t value) : coefficient_(value) {}

  // coefficient / 10^scale; a scale outside 0..kMaxDigits is a defect (panics).
  static Decimal with_scale(Integer coefficient, int scale);

  // Strict reading: no white space, no "," and no digit grouping. The scale is the number of
  // fraction digits written, less the exponent (never below 0: 1.5e3 is 1500, scale 0).
  // A zero written with a scale beyond kMaxDigits keeps kMaxDigits; otherwise trailing
  // fraction zeros beyond the bound are dropped before the bound is judged.
  static NumResult<Decimal> parse(std::string_view text, Notation notation = Notation::plain);

  // The exact value of a finite double (0.1 gives 0.1000000000000000055511151231257827...).
  static NumResult<Decimal> from_double(double value);
  // The shortest decimal that reads back as the same double (0.1 gives 0.1).
  static NumResult<Decimal> from_double_shortest(double value);

  const Integer& coefficient() const { return coefficient_; }
  int scale() const { return scale_; }
  int sign() const { return coefficient_.sign(); }
  bool is_zero() const { return coefficient_.is_zero(); }
  Decimal negated() const { return with_scale(coefficient_.negated(), scale_); }
  Decimal abs() const { return with_scale(coefficient_.abs(), scale_); }
  // The same value without trailing fraction zeros: 1.500 -> 1.5, 2.00 -> 2, 0.0 -> 0.
  Decimal normalized() const;
  // The integer part, truncated toward zero: -2.7 -> -2.
  Integer to_integer() const;
  // The nearest double (infinite beyond the double range).
  double to_double() const;

  // Rounded to `places` fraction digits (negative: to tens, hundreds, ...: 1250 at -2 is
  // 1300 half away from zero). A value with at most `places` fraction digits is returned
  // unchanged, its scale not raised. too_large only when rounding up crosses the bound.
  NumResult<Decimal> round(int places, RoundingMode mode) const;

  // Plain notation with all digits of the scale: "1.50", "-0.5", "0.00", "1500".
  std::string to_string() const;
  // XPath's canonical form: no trailing fraction zeros, no "." for integral values,
  // no exponent, "0" for zero: 1.50 -> "1.5", 2.00 -> "2", -0.0 -> "0".
  std::string to_canonical() const;
  // Rounded to `places` (>= 0) fraction digits by `mode`, then written with exactly that
  // many: to_fixed(2, half_away_from_zero) gives 5 -> "5.00", 0.125 -> "0.13".
  std::string to_fixed(int places, RoundingMode mode) const;

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  Integer coefficient_;
  int scale_ = 0;
};

// Exact arithmetic. The scale of a sum or difference is the larger scale, of a product the
// sum of the scales (trailing zeros dropped only when that would exceed the bound).
NumResult<Decimal> add(const Decimal& a, const Decimal& b);
NumResult<Decimal> sub(const Decimal& a, const Decimal& b);
NumResult<Decimal> mul(const Decimal& a, const Decimal& b);

// a / b rounded by `mode` to exactly `scale` fraction digits (0..kMaxDigits).
NumResult<Decimal> divide(const Decimal& a, const Decimal& b, int scale, RoundingMode mode);

// XPath's decimal division: the quotient to max(precision, scale of a, scale of b) fraction
// digits, half to even, trailing zeros removed; exact whenever the exact quotient fits.
// divide_xpath(1, 3, 18) == 0.333333333333333333; divide_xpath(5, 2, 18) == 2.5.
NumResult<Decimal> divide_xpath(const Decimal& a, const Decimal& b, int precision);

// Quotient truncated toward zero (XPath idiv): idiv(-7.5, 2) == -3.
NumResult<Integer> idiv(const Decimal& a, const Decimal& b);
// a - b * idiv(a, b), the sign of the dividend (XPath mod): mod(-7.5, 2) == -1.5.
NumResult<Decimal> mod(const Decimal& a, const Decimal& b);

}  // namespace quorvel::platform::decimal
