// Integer arithmetic: 64-bit fast paths with overflow detection, cpp_int beyond them,
// and the digit bound on every result that can grow.
#include <charconv>
#include <limits>

#include "platform/decimal/big.hpp"

namespace quorvel::platform::decimal {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Holds a value in one of two forms, small_ when it fits 64 bits and big_ otherwise, with from_big
// choosing the form for cpp_int results. Arithmetic on two small operands uses the machine
// operation when its result fits; other cases are computed in cpp_int and go through bounded,
// which refuses results beyond the digit limit. Equality, is_zero and to_int64 rely on each value
// having just one form, so a new path that builds a big value must go through from_big.
NumResult<Integer> bounded(BigInt value) {
  if (!fits_bound(value)) return NumError::too_large;
  return IntegerAccess::from_big(std::move(value));
}

}  // namespace

Integer IntegerAccess::from_big(BigInt value) {
  Integer out;
  // Both ends are included, so the lowest and highest 64-bit values stay small and only values
  // outside them allocate.
  if (value >= Limits::min() && value <= Limits::max()) {
    out.small_ = value.convert_to<std::int64_t>();
  } else {
    out.big_ = std::make_shared<const Integer::Big>(Integer::Big{std::move(value)});
  }
  return out;
}

bool fits_bound(const BigInt& value) {
  // The limit is computed once, on the first call. The comparison is strict because 10^kMaxDigits
  // itself already has one digit too many.
  static const BigInt limit = pow10(kMaxDigits);
  return boost::multiprecision::abs(value) < limit;
}

BigInt pow10(unsigned n) { return boost::multiprecision::pow(BigInt(10), n); }

NumResult<Integer> Integer::parse(std::string_view text) {
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  // Catches empty text as well as a lone sign, which also makes reading text[0] below valid.
  if (i == text.size()) return NumError::syntax;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return NumError::syntax;
  const bool negative = text[0] == '-';
  while (i + 1 < text.size() && text[i] == '0') ++i;  // leading zeros carry no digits
  const std::string_view digits = text.substr(i);
  // Counted after the leading zeros are skipped, so they do not use up the bound. The skipping
  // leaves the last digit in place, and "000" is read as "0".
  if (digits.size() > static_cast<std::size_t>(kMaxDigits)) return NumError::too_large;
  // Eighteen digits stay below 10^18 and cannot overflow v. Nineteen may or may not fit, so they
  // are read as cpp_int, and from_big returns them to the small form where possible.
  if (digits.size() <= 18) {
    std::int64_t v = 0;
    for (const char c : digits) v = v * 10 + (c - '0');
    return Integer(negative ? -v : v);
  }
  BigInt v{std::string(digits)};
  if (negative) v = -v;
  return IntegerAccess::from_big(std::move(v));
}

int Integer::sign() const {
  if (big_) return big_->value.sign();
  return (small_ > 0) - (small_ < 0);
}

Integer Integer::negated() const {
  // The lowest 64-bit value has no positive counterpart in 64 bits, so it becomes big. In reverse,
  // negating a big 2^63 comes back small through from_big.
  if (!big_ && small_ != Limits::min()) return Integer(-small_);
  return IntegerAccess::from_big(-IntegerAccess::to_big(*this));
}

bool Integer::is_odd() const { return big_ ? bit_test(big_->value, 0) : (small_ & 1) != 0; }

std::optional<std::int64_t> Integer::to_int64() const {
  if (big_) return std::nullopt;
  return small_;
}

std::string Integer::to_string() const { return big_ ? big_->value.str() : std::to_string(small_); }

double Integer::to_double() const {
  if (!big_) return static_cast<double>(small_);
  // from_chars rounds correctly to nearest; beyond the double range it reports instead.
  const std::string text = big_->value.str();
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A big value is at least 2^63 in magnitude, so out of range can only mean too large, never too
  // close to zero. The sign has to be added by hand because from_chars leaves value unchanged on
  // this error.
  if (result.ec == std::errc::result_out_of_range) {
    return sign() < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return value;
}

bool operator==(const Integer& a, const Integer& b) {
  // Values that fit 64 bits are never held as big, so mixed forms always differ.
  if (!a.big_ && !b.big_) return a.small_ == b.small_;
  if (a.big_ && b.big_) return a.big_->value == b.big_->value;
  return false;
}

std::strong_ordering operator<=>(const Integer& a, const Integer& b) {
  if (!a.big_ && !b.big_) return a.small_ <=> b.small_;
  // Reached when at least one side is big; a small side is widened first so that both compare as
  // cpp_int.
  const int c = IntegerAccess::to_big(a).compare(IntegerAccess::to_big(b));
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

NumResult<Integer> add(const Integer& a, const Integer& b) {
  const auto *x = IntegerAccess::small(a), *y = IntegerAccess::small(b);
  std::int64_t r;
  if (x && y && !__builtin_add_overflow(*x, *y, &r)) return Integer(r);
  // 9223372036854775807 + 1 overflows the machine addition and is redone here as a big value. Two
  // big operands of opposite sign may cancel to a small one.
  return bounded(IntegerAccess::to_big(a) + IntegerAccess::to_big(b));
}

NumResult<Integer> sub(const Integer& a, const Integer& b) {
  const auto *x = IntegerAccess::small(a), *y = IntegerAccess::small(b);
  std::int64_t r;
  if (x && y && !__builtin_sub_overflow(*x, *y, &r)) return Integer(r);
  return bounded(IntegerAccess::to_big(a) - IntegerAccess::to_big(b));
}

NumResult<Integer> mul(const Integer& a, const Integer& b) {
  const auto *x = IntegerAccess::small(a), *y = IntegerAccess::small(b);
  std::int64_t r;
  if (x && y && !__builtin_mul_overflow(*x, *y, &r)) return Integer(r);
  // Reached with a zero only when the other operand is big, and spares the long multiplication.
  if (a.is_zero() || b.is_zero()) return Integer();
  return bounded(IntegerAccess::to_big(a) * IntegerAccess::to_big(b));
}

NumResult<Integer> idiv(const Integer& a, const Integer& b) {
  if (b.is_zero()) return NumError::division_by_zero;
  const auto *x = IntegerAccess::small(a), *y = IntegerAccess::small(b);
  // The lowest value divided by -1 is 2^63, which does not fit and is undefined in C++, so that
  // one pair goes to cpp_int.
  if (x && y && !(*x == Limits::min() && *y == -1)) return Integer(*x / *y);
  return bounded(IntegerAccess::to_big(a) / IntegerAccess::to_big(b));  // cpp_int truncates too
}

NumResult<Integer> mod(const Integer& a, const Integer& b) {
  if (b.is_zero()) return NumError::division_by_zero;
  const auto *x = IntegerAccess::small(a), *y = IntegerAccess::small(b);
  // The same pair would overflow in %, but the remainder by -1 is 0 for every dividend, so no
  // cpp_int is needed.
  if (x && y) return Integer(*y == -1 ? 0 : *x % *y);
  return bounded(IntegerAccess::to_big(a) % IntegerAccess::to_big(b));
}

}  // namespace quorvel::platform::decimal
