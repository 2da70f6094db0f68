// The checks' decimal: reading amount texts, rounding, writing, and arithmetic at the range.
#include <gtest/gtest.h>

#include "lib/decimal.hpp"

namespace quorvel {
namespace {

struct ParseCase {
  const char* text;
  const char* written;  // nullptr: no value
};

// Surrounding whitespace is trimmed, including Unicode spaces such as U+00A0, and one extra
// leading plus is tolerated. Grouping and decimal commas are refused instead of guessed at. The
// limit of 10^12 is inclusive: 1000000000000 passes and 1000000000000.01 does not. The exponent is
// bounded by itself, so "0e29" fails although its value is zero, and "1.5e-28" fails because it
// needs 29 fraction digits.
TEST(ParseDecimal, ReadsPlainAndExponentNotationWithinTheBound) {
  const ParseCase cases[] = {
      {" 1.50 ", "1.50"},
      {"+1.50", "1.50"},
      {"-1.50", "-1.50"},
      {"\u00a012\u2003", "12"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"++5", "5"},
      {"+-5", "-5"},
      {"1.5e3", "1500"},
      {"25E-2", "0.25"},
      {"2E3", "2000"},
      {"1e-28", "0.0000000000000000000000000001"},
      {"1000000000000", "1000000000000"},
      {"-1000000000000.00", "-1000000000000.00"},
      {"", nullptr},
      {"   ", nullptr},
      {"1,50", nullptr},
      {"1.000,00", nullptr},
      {"EUR 12.00", nullptr},
      {"1 000", nullptr},
      {".", nullptr},
      {"+", nullptr},
      {"1.2.3", nullptr},
      {"1e", nullptr},
      {"1e+", nullptr},
      {"1e29", nullptr},
      {"0e29", nullptr},
      {"0e28", "0"},
      {"0.5e+01", "5"},
      {"1e-29", nullptr},
      {"1.5e-28", nullptr},
      {"1000000000000.01", nullptr},
      {"-1000000000001", nullptr},
      {"1e13", nullptr},
      {"79228162514264337593543950336", nullptr},  // 2^96 does not fit the mantissa
      {"0.00000000000000000000000000001", nullptr},  // 29 fraction digits
  };
  for (const ParseCase& c : cases) {
    std::optional<Decimal> value = parse_decimal(c.text);
    if (c.written == nullptr) {
      EXPECT_FALSE(value) << c.text;
    } else {
      ASSERT_TRUE(value) << c.text;
      // Comparing the written text and not the value also checks the scale: "1.50" must keep its
      // trailing zero.
      EXPECT_EQ(value->to_string(), c.written) << c.text;
    }
  }
}

// A million digits in the integer part, the fraction and the exponent in turn. No time limit is
// asserted, so a slow refusal shows only in the test's duration.
TEST(ParseDecimal, RefusesAVeryLongTextQuickly) {
  EXPECT_FALSE(parse_decimal(std::string(1'000'000, '9')));
  EXPECT_FALSE(parse_decimal("0." + std::string(1'000'000, '0')));
  EXPECT_FALSE(parse_decimal("1e" + std::string(1'000'000, '9')));
}

// A value with fewer than two decimals stays as it is, "1.5" and not "1.50". A negative value that
// rounds to zero loses its sign.
TEST(Round2, RoundsTheMidpointAwayFromZeroAndNeverRaisesTheScale) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.345", "2.35"}, {"-2.345", "-2.35"}, {"2.344", "2.34"}, {"1.5", "1.5"}, {"7", "7"}, {"-0.001", "0.00"},
  };
  for (auto [text, rounded] : cases) EXPECT_EQ(round2(*parse_decimal(text)).to_string(), rounded) << text;
}

// Unlike round2, this pads: "5" becomes "5.00". "2.675" gives "2.68", where binary floating point,
// which stores slightly less than 2.675, would give 2.67.
TEST(FormatAmount2, WritesExactlyTwoDecimals) {
  const std::pair<const char*, const char*> cases[] = {
      {"5", "5.00"},         {"12.5", "12.50"}, {"0.125", "0.13"},
      {"-7.005", "-7.01"},   {"1234567.891", "1234567.89"},
      {"-0.5", "-0.50"},     {"100", "100.00"}, {"2.675", "2.68"},
      {"-0.004", "0.00"},
  };
  for (auto [text, written] : cases) EXPECT_EQ(format_amount_2(*parse_decimal(text)), written) << text;
}

TEST(Decimal, OffersWhatTheComparisonNeeds) {
  Decimal v = *parse_decimal("-1234.5678");
  EXPECT_TRUE(v.is_negative());
  EXPECT_FALSE(v.abs().is_negative());
  EXPECT_EQ(v.round_dp(0).to_string(), "-1235");
  EXPECT_EQ(v.round_dp(3).to_string(), "-1234.568");
  // to_string_fixed cuts digits off and does not round: -1234.5678 gives "-1234" here but "-1235"
  // through round_dp(0). Round first where the last digit matters.
  EXPECT_EQ(v.to_string_fixed(0), "-1234");
  EXPECT_EQ(v.to_string_fixed(2), "-1234.56");
  EXPECT_EQ(v.to_string_fixed(6), "-1234.567800");
  EXPECT_EQ(parse_decimal("19.00")->normalized().to_string(), "19");
  EXPECT_EQ(parse_decimal("0.00")->normalized().to_string(), "0");
  EXPECT_EQ(parse_decimal("0.05")->to_string_fixed(1), "0.0");
  EXPECT_TRUE(parse_decimal("-0.00")->is_zero());
  EXPECT_FALSE(parse_decimal("-0.00")->is_negative());
  EXPECT_EQ(parse_decimal("-0.00")->to_string(), "0.00");
  // Equality goes by value and ignores the scale, although the two are written differently.
  EXPECT_EQ(*parse_decimal("1.0"), *parse_decimal("1.00"));
  EXPECT_LT(*parse_decimal("-2"), *parse_decimal("1.5"));
}

// The scale of a result depends on the operation: a product adds the scales, a sum or difference
// keeps the larger one (10.00 - 0.5 is "9.50"), and a quotient drops trailing zeros, so 10.00 / 4
// is "2.5".
TEST(Decimal, ComputesExactlyAndReportsOverflow) {
  Decimal ten = *parse_decimal("10.00");
  Decimal three = *parse_decimal("3");
  EXPECT_EQ(ten.checked_mul(three)->to_string(), "30.00");
  EXPECT_EQ(ten.checked_add(*parse_decimal("-0.5"))->to_string(), "9.50");
  EXPECT_EQ(ten.checked_sub(three)->to_string(), "7.00");
  EXPECT_EQ(ten.checked_div(*parse_decimal("4"))->to_string(), "2.5");
  EXPECT_EQ(round2(*ten.checked_div(three)).to_string(), "3.33");
  EXPECT_EQ(ten.checked_div(three)->scale(), 28u);
  // Division by zero gives no value, just like overflow, so callers have one failure to handle.
  EXPECT_FALSE(ten.checked_div(Decimal{}));

  // The ends of the readable range: 10^12 / 10^-28 would be 10^40, beyond the 96-bit mantissa.
  // Squaring 10^12 still fits at 10^24, and the next factor does not.
  Decimal big = *parse_decimal("1000000000000");
  Decimal tiny = *parse_decimal("0.0000000000000000000000000001");
  EXPECT_FALSE(big.checked_div(tiny));
  EXPECT_FALSE(big.checked_mul(big)->checked_mul(big));
  // Too many fraction digits are rounded off, not refused.
  EXPECT_EQ(tiny.checked_mul(*parse_decimal("0.5"))->to_string(), "0.0000000000000000000000000001");
}

}  // namespace
}  // namespace quorvel
