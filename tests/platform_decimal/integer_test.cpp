// Integer: the 64-bit edges where the fast path hands over to cpp_int, large values
// as the check-digit rules build them, and truncating division as XPath's idiv and mod.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/decimal/integer.hpp"

namespace dec = quorvel::platform::decimal;
using dec::Integer;
using dec::NumError;

namespace {

// Reads a literal and takes value() without a check, so it is for texts known to parse; refused
// texts call Integer::parse directly. The tests move values across the signed 64-bit limits in
// both directions and compare them as text, or with == where a value must equal one that was built
// another way.
Integer i(std::string_view text) { return Integer::parse(text).value(); }

// A sign needs at least one digit after it, and -0 reads as 0. Points, spaces, separators and
// prefixes are refused, and leading zeros do not count toward the value.
TEST(Integer, ReadsStrictDecimalIntegers) {
  const struct {
    std::string_view text;
    const char* value;
  } cases[] = {
      {"0", "0"}, {"-0", "0"}, {"+42", "42"}, {"000123", "123"},
      {"9223372036854775807", "9223372036854775807"}, {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"}, {"-000000000000000000000000000001", "-1"},
      {"", nullptr}, {"-", nullptr}, {"1.0", nullptr}, {" 1", nullptr}, {"1_000", nullptr}, {"0x10", nullptr},
  };
  for (const auto& c : cases) {
    const auto r = Integer::parse(c.text);
    if (c.value == nullptr) {
      EXPECT_EQ(r.error(), NumError::syntax) << c.text;
    } else {
      EXPECT_EQ(r->to_string(), c.value) << c.text;
    }
  }
  EXPECT_EQ(Integer::parse(std::string(dec::kMaxDigits + 1, '9')).error(), NumError::too_large);
  EXPECT_EQ(i("-000000000000000000000000000001"), Integer(-1));  // big text, small value
}

// The lowest 64-bit value has no positive counterpart in 64 bits. Negating it, or dividing it by
// -1, would overflow in machine arithmetic, and so would the remainder by -1, although its result
// is just 0.
TEST(Integer, CrossesTheMachineWordExactly) {
  const Integer max = i("9223372036854775807"), min = i("-9223372036854775808");
  EXPECT_EQ(add(max, 1)->to_string(), "9223372036854775808");
  EXPECT_EQ(sub(min, 1)->to_string(), "-9223372036854775809");
  EXPECT_EQ(mul(max, max)->to_string(), "85070591730234615847396907784232501249");
  EXPECT_EQ(min.negated().to_string(), "9223372036854775808");
  EXPECT_EQ(idiv(min, -1)->to_string(), "9223372036854775808");
  EXPECT_EQ(mod(min, -1)->to_string(), "0");
  // The value goes one past the limit and comes back, and must then equal one that never left.
  EXPECT_EQ(*sub(add(max, 1).value(), 1), max);  // back to the small form: equal
  // Beyond 64 bits there is no value to return, so the conversion gives nullopt and does not cut
  // the number off.
  EXPECT_EQ(add(max, 1)->to_int64(), std::nullopt);
  EXPECT_EQ(max.to_int64(), 9223372036854775807);
  EXPECT_LT(min, max);
  EXPECT_LT(max, add(max, 1).value());
  EXPECT_GT(min, sub(min, 1).value());
}

// The four sign pairs of 7 and 2 fix the rule: -7 = 2 * -3 - 1 and 7 = -2 * -3 + 1, so the
// remainder follows the dividend and not the divisor.
TEST(Integer, DividesTruncatingAsXPath) {
  const struct {
    std::int64_t a, b, quotient, remainder;
  } cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {0, 5, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(*idiv(Integer(c.a), Integer(c.b)), Integer(c.quotient)) << c.a << " idiv " << c.b;
    EXPECT_EQ(*mod(Integer(c.a), Integer(c.b)), Integer(c.remainder)) << c.a << " mod " << c.b;
  }
  EXPECT_EQ(idiv(Integer(1), Integer(0)).error(), NumError::division_by_zero);
  EXPECT_EQ(mod(Integer(1), Integer(0)).error(), NumError::division_by_zero);
}

TEST(Integer, ComputesCheckDigitsOfLongNumbers) {
  // An IBAN rearranged into digits: the remainder modulo 97 of a valid one is 1.
  const Integer iban = i("370400440532013000131489");
  EXPECT_EQ(*mod(iban, 97), Integer(1));
  const Integer sixty = i("123456789012345678901234567890123456789012345678901234567890");
  EXPECT_EQ(mod(sixty, 97)->to_string(), "10");
  // Dividing by 10 to the power 30 cuts off the last thirty of sixty digits and leaves the first
  // thirty.
  EXPECT_EQ(idiv(sixty, i("1000000000000000000000000000000"))->to_string(), "123456789012345678901234567890");
  EXPECT_EQ(mod(sixty.negated(), 97)->to_string(), "-10");
  EXPECT_DOUBLE_EQ(sixty.to_double(), 1.2345678901234568e59);
  // The longest accepted number lies far outside the range of double, so its conversion gives an
  // infinity of the same sign.
  const Integer huge = Integer::parse(std::string(dec::kMaxDigits, '9')).value();
  EXPECT_EQ(huge.to_double(), INFINITY);
  EXPECT_EQ(huge.negated().to_double(), -INFINITY);
  EXPECT_EQ(add(huge, 1).error(), NumError::too_large);
  EXPECT_EQ(mul(huge, 10).error(), NumError::too_large);
  // The bound is on the result: one operand is at the limit, but the product is 0.
  EXPECT_TRUE(mul(huge, 0).ok());
}

}  // namespace
