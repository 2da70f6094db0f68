// Integer: an exact integer of bounded arbitrary precision. Values that fit 64 bits
// are held and computed without allocation; larger ones live in a Boost cpp_int.
// Every operation that can grow a value checks the digit bound and says so as a value.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvel::platform::decimal {

// No Integer and no Decimal coefficient has more than this many decimal digits, and no
// Decimal a larger scale: hostile input cannot build numbers of megabytes.
inline constexpr int kMaxDigits = 2000;

enum class NumError {
  syntax,            // the text is not a number of the expected notation
  too_large,         // the value (or its scale) would exceed kMaxDigits digits
  division_by_zero,  // divisor zero in division, integer division or modulo
  not_finite,        // NaN or an infinity given where a finite value is needed
};

// A value or a NumError. `if (auto r = add(a, b); r.ok()) use(r.value());`
template <class T>
class NumResult {
 public:
  NumResult(T value) : state_(std::move(value)) {}
  NumResult(NumError error) : state_(error) {}
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  NumError error() const { return std::get<1>(state_); }

 private:
  std::variant<T, NumError> state_;
};

class Integer {
 public:
  Integer() = default;  // zero
  Integer(std::int64_t value) : small_(value) {}

  // Strict decimal integer text: an optional "+" or "-", then one or more digits 0-9.
  // No white space, no underscore. Leading zeros are allowed.
  static NumResult<Integer> parse(std::string_view text);

  int sign() const;  // -1, 0 or 1
  bool is_zero() const { return !big_ && small_ == 0; }
  Integer negated() const;
  Integer abs() const { return sign() < 0 ? negated() : *this; }
  bool is_odd() const;

  // The value when it fits 64 bits.
  std::optional<std::int64_t> to_int64() const;
  // Decimal digits with "-" for negative values: "-123", "0".
  std::string to_string() const;
  // The nearest double (infinite when beyond the double range).
  double to_double() const;

  friend bool operator==(const Integer& a, const Integer& b);
  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b);

  struct Big;  // the cpp_int; defined in big.hpp for the decimal implementation only

 private:
  friend struct IntegerAccess;
  std::int64_t small_ = 0;
  // Set exactly when the value does not fit 64 bits; shared because values are immutable.
  std::shared_ptr<const Big> big_;
};

// Exact arithmetic; too_large when the result would exceed kMaxDigits digits.
NumResult<Integer> add(const Integer& a, const Integer& b);
NumResult<Integer> sub(const Integer& a, const Integer& b);
NumResult<Integer> mul(const Integer& a, const Integer& b);
// Quotient truncated toward zero (XPath idiv): idiv(-7, 2) == -3.
NumResult<Integer> idiv(const Integer& a, const Integer& b);
// Remainder with the sign of the dividend (XPath mod): mod(-7, 2) == -1, mod(7, -2) == 1.
NumResult<Integer> mod(const Integer& a, const Integer& b);

}  // namespace quorvel::platform::decimal
