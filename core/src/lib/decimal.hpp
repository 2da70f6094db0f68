// The exact decimal number of the checks: a 96-bit unsigned mantissa, a scale of 0..28 and a
// sign, read from the amount, quantity and rate texts of an invoice and written back as text.
// A thin layer over the platform's decimal that keeps every value inside those limits.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "platform/decimal/decimal.hpp"

namespace quorvel {

class Decimal {
 public:
  static constexpr unsigned kMaxScale = 28;

  Decimal() = default;  // zero, scale 0

  // The decimal type's own reading: an optional sign, digits with at most one "." (12, -0.5,
  // .5), optionally followed by "e"/"E" and a signed integer exponent. No trimming. None when
  // the text is no such number or the value does not fit mantissa and scale.
  static std::optional<Decimal> parse(std::string_view text);

  bool is_zero() const { return value_.is_zero(); }
  // Below zero; a zero is never negative, whatever sign it was written with.
  bool is_negative() const { return value_.sign() < 0; }
  unsigned scale() const { return static_cast<unsigned>(value_.scale()); }

  Decimal abs() const;
  Decimal negated() const;

  // Exact where the result fits; digits beyond the range are rounded off the fraction as far
  // as the scale allows. None when the integer part itself does not fit (overflow) or, for
  // division, when the divisor is zero.
  std::optional<Decimal> checked_add(const Decimal& other) const;
  std::optional<Decimal> checked_sub(const Decimal& other) const;
  std::optional<Decimal> checked_mul(const Decimal& other) const;
  std::optional<Decimal> checked_div(const Decimal& other) const;

  // Rounded to `places` fraction digits, midpoint away from zero; a value with at most that
  // many digits is returned unchanged (its scale is not raised).
  Decimal round_dp(unsigned places) const;
  // Trailing fraction zeros removed: 19.00 gives 19, 7.50 gives 7.5, 0.00 gives 0.
  Decimal normalized() const;

  // Plain notation with all digits of the scale: "-" for negative values, "." as point.
  std::string to_string() const;
  // Plain notation with exactly `places` fraction digits: missing ones filled with "0",
  // further ones dropped without rounding.
  std::string to_string_fixed(unsigned places) const;

  // Numeric comparison: 1.5 == 1.50, -0 == 0.
  friend bool operator==(const Decimal& a, const Decimal& b) { return a.value_ == b.value_; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return a.value_ <=> b.value_; }

 private:
  explicit Decimal(platform::decimal::Decimal value) : value_(std::move(value)) {}
  // The value itself when it fits mantissa and scale, else none.
  static std::optional<Decimal> exact(platform::decimal::Decimal value);
  // The value with fraction digits rounded off as far as needed to fit; none when even its
  // integer part does not fit.
  static std::optional<Decimal> fitted(platform::decimal::NumResult<platform::decimal::Decimal> value);

  platform::decimal::Decimal value_;
};

// An amount, quantity or rate text as a number: trimmed (Unicode white space), one leading "+"
// dropped, read by Decimal::parse; none when empty, unreadable or beyond 10^12 in magnitude.
std::optional<Decimal> parse_decimal(std::string_view text);

// Two decimal places, midpoint away from zero.
Decimal round2(const Decimal& value);

// Exactly two decimals after round2, for messages: 5 gives "5.00", 0.125 gives "0.13".
std::string format_amount_2(const Decimal& value);

}  // namespace quorvel
