// The bridge between Integer and Boost's cpp_int, for the decimal implementation files
// only; users of the decimal types never include it.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "platform/decimal/decimal.hpp"
#include "platform/decimal/integer.hpp"

namespace quorvel::platform::decimal {

using BigInt = boost::multiprecision::cpp_int;

struct Integer::Big {
  BigInt value;
};

struct IntegerAccess {
  static BigInt to_big(const Integer& i) { return i.big_ ? i.big_->value : BigInt(i.small_); }
  static const std::int64_t* small(const Integer& i) { return i.big_ ? nullptr : &i.small_; }
  // Without the digit bound; the caller checks it with fits_bound() where it matters.
  static Integer from_big(BigInt value);
};

// True when |value| < 10^kMaxDigits.
bool fits_bound(const BigInt& value);
// 10^n.
BigInt pow10(unsigned n);

// coefficient / 10^scale as a Decimal: a negative scale multiplies the coefficient out,
// trailing zeros are dropped only while the scale or the digits exceed the bound, and
// too_large when they still do.
NumResult<Decimal> fit_decimal(BigInt coefficient, std::int64_t scale);

// num / den (den != 0) rounded to an integer by `mode`.
BigInt round_quotient(const BigInt& num, const BigInt& den, RoundingMode mode);

}  // namespace quorvel::platform::decimal
