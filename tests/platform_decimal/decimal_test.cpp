// Decimal reading, arithmetic, division, rounding at midpoints and negative values,
// the text forms, double conversion and the size bound against hostile input.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/decimal/decimal.hpp"

namespace dec = quorvel::platform::decimal;
using dec::Decimal;
using dec::NumError;
using dec::RoundingMode;

namespace {

Decimal d(std::string_view text) {
  auto r = Decimal::parse(text, dec::Notation::plain_or_exponent);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.value() : Decimal();
}

// Digits may be missing on one side of the point but not on both. The written scale is kept, while
// leading zeros and the sign of a zero are lost. An exponent shifts that scale: 1.50e1 has two
// places less one and gives 15.0, and 1.5e3 is filled up to 1500.
TEST(Decimal, ReadsPlainAndExponentNotationStrictly) {
  const struct {
    std::string_view text;
    // Selects the notation: 1e3 is a syntax error when this is false. A zero takes even a huge
    // exponent, since its value stays 0.
    bool exponent;
    const char* value;  // to_string(), or nullptr for a syntax error
  } cases[] = {
      {"12", false, "12"},          {"-0.5", false, "-0.5"},     {"1234.50", false, "1234.50"},
      {".5", false, "0.5"},         {"-.5", false, "-0.5"},      {"5.", false, "5"},
      {"+7", false, "7"},           {"007.10", false, "7.10"},   {"-0.00", false, "0.00"},
      {"", false, nullptr},         {".", false, nullptr},       {"-", false, nullptr},
      {"1,50", false, nullptr},     {"1 000", false, nullptr},   {" 1", false, nullptr},
      {"1.2.3", false, nullptr},    {"++1", false, nullptr},     {"1e3", false, nullptr},
      {"1.5e3", true, "1500"},      {"25E-2", true, "0.25"},     {"1.50e1", true, "15.0"},
      {"-2e+2", true, "-200"},      {"0e999999999999", true, "0"},
      {"1e", true, nullptr},        {"e5", true, nullptr},       {"1e+", true, nullptr},
      {"1e2.5", true, nullptr},     {"1e5e5", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto r = Decimal::parse(c.text, c.exponent ? dec::Notation::plain_or_exponent : dec::Notation::plain);
    if (c.value == nullptr) {
      // ASSERT guards the access that follows, as error() or the value is read only in the
      // matching state. A failing row therefore ends the whole test and later rows do not run.
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error(), NumError::syntax) << c.text;
    } else {
      ASSERT_TRUE(r.ok()) << c.text;
      EXPECT_EQ(r->to_string(), c.value) << c.text;
    }
  }
}

// The bound applies to the finished value and not to the length of the text, and it limits places
// after the point as well as digits before it.
TEST(Decimal, RefusesNumbersBeyondTheBound) {
  const std::string max_digits(dec::kMaxDigits, '9');
  EXPECT_TRUE(Decimal::parse(max_digits).ok());
  EXPECT_EQ(Decimal::parse(max_digits + "9").error(), NumError::too_large);
  // One significant digit, but kMaxDigits + 1 places after the point, so the scale alone exceeds
  // the bound.
  EXPECT_EQ(Decimal::parse("0." + std::string(dec::kMaxDigits, '0') + "1").error(), NumError::too_large);
  // Trailing zeros beyond the bound carry no value and are dropped.
  EXPECT_EQ(Decimal::parse("1." + std::string(5 * dec::kMaxDigits, '0')).value(), Decimal(1));
  // This exponent does not fit a signed 64-bit integer, so reading it must end in too_large and
  // not in a wrapped number.
  EXPECT_EQ(Decimal::parse("1e999999999999999999999", dec::Notation::plain_or_exponent).error(), NumError::too_large);
  EXPECT_EQ(Decimal::parse("1e-2001", dec::Notation::plain_or_exponent).error(), NumError::too_large);
  // The 3000 written zeros and the exponent of -3000 cancel out, which leaves 1.
  EXPECT_EQ(Decimal::parse("1" + std::string(3000, '0') + "e-3000", dec::Notation::plain_or_exponent).value(), Decimal(1));
  const Decimal big = d(max_digits);
  // Adding 1 to a row of nines carries into one digit more than the bound allows; subtracting 1
  // below stays inside it.
  EXPECT_EQ(add(big, Decimal(1)).error(), NumError::too_large);
  EXPECT_EQ(mul(big, big).error(), NumError::too_large);
  EXPECT_TRUE(sub(big, Decimal(1)).ok());
  // Rounding can lengthen a number too: going up to the next ten turns the row of nines into a 1
  // followed by kMaxDigits zeros.
  EXPECT_EQ(big.round(-1, RoundingMode::ceiling).error(), NumError::too_large);
}

TEST(Decimal, AddsSubtractsAndMultipliesExactly) {
  const struct {
    const char *a, *b, *sum, *difference, *product;
  } cases[] = {
      {"1.50", "2.5", "4.00", "-1.00", "3.750"},
      {"0.1", "0.2", "0.3", "-0.1", "0.02"},
      {"-7", "0.001", "-6.999", "-7.001", "-0.007"},
      {"9223372036854775807", "1", "9223372036854775808", "9223372036854775806", "9223372036854775807"},
      {"-9223372036854775808", "-1", "-9223372036854775809", "-9223372036854775807", "9223372036854775808"},
      {"123456789012345678901234567890", "0.000000000000000000000000000001",
       "123456789012345678901234567890.000000000000000000000000000001",
       "123456789012345678901234567889.999999999999999999999999999999",
       "0.123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    const Decimal a = d(c.a), b = d(c.b);
    EXPECT_EQ(add(a, b)->to_string(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(sub(a, b)->to_string(), c.difference) << c.a << " - " << c.b;
    EXPECT_EQ(mul(a, b)->to_string(), c.product) << c.a << " * " << c.b;
  }
}

// Ties show where the modes differ. 2.345 has an even 4 before the tie, so half_to_even stays at
// 2.34, while 2.355 goes to 2.36. For -2.345, half_toward_positive gives -2.34 where
// half_away_from_zero gives -2.35. A result of zero carries no minus sign.
TEST(Decimal, RoundsMidpointsAndNegativeValuesByMode) {
  using M = RoundingMode;
  // The inner loop runs over std::size(modes), so a mode added here needs a wider `expected` with
  // a value in every row, or the index runs past its end.
  const M modes[] = {M::half_away_from_zero, M::half_to_even, M::half_toward_positive,
                     M::floor, M::ceiling, M::truncate};
  const struct {
    const char* value;
    // Places kept after the point. A negative count rounds to the left of it: 1250 at -2 is 12.5
    // hundreds, a tie between 1200 and 1300.
    int places;
    const char* expected[6];  // in the order of `modes`
  } cases[] = {
      {"2.345", 2, {"2.35", "2.34", "2.35", "2.34", "2.35", "2.34"}},
      {"-2.345", 2, {"-2.35", "-2.34", "-2.34", "-2.35", "-2.34", "-2.34"}},
      {"2.355", 2, {"2.36", "2.36", "2.36", "2.35", "2.36", "2.35"}},
      {"2.344", 2, {"2.34", "2.34", "2.34", "2.34", "2.35", "2.34"}},
      {"-2.346", 2, {"-2.35", "-2.35", "-2.35", "-2.35", "-2.34", "-2.34"}},
      {"0.5", 0, {"1", "0", "1", "0", "1", "0"}},
      {"-0.5", 0, {"-1", "0", "0", "-1", "0", "0"}},
      {"-0.001", 2, {"0.00", "0.00", "0.00", "-0.01", "0.00", "0.00"}},
      {"1250", -2, {"1300", "1200", "1300", "1200", "1300", "1200"}},
      {"-1250", -2, {"-1300", "-1200", "-1200", "-1300", "-1200", "-1200"}},
      {"49.9", -2, {"0", "0", "0", "0", "100", "0"}},
      {"1.5", 2, {"1.5", "1.5", "1.5", "1.5", "1.5", "1.5"}},  // scale never raised
      {"0.125000000000000000000000000005", 2, {"0.13", "0.13", "0.13", "0.12", "0.13", "0.12"}},
      {"-123456789012345678901234567890.5", 0,
       {"-123456789012345678901234567891", "-123456789012345678901234567890", "-123456789012345678901234567890",
        "-123456789012345678901234567891", "-123456789012345678901234567890", "-123456789012345678901234567890"}},
  };
  for (const auto& c : cases) {
    for (std::size_t m = 0; m < std::size(modes); ++m) {
      EXPECT_EQ(d(c.value).round(c.places, modes[m])->to_string(), c.expected[m])
          << c.value << " at " << c.places << " mode " << m;
    }
  }
}

// The scale is that of the quotient, whatever scales the operands have. 1 / 8 is 0.125, a tie at
// two places, which half_to_even settles as 0.12. 0.0001 / 1000 is far below 0.001, yet ceiling
// goes up to it because something is left over.
TEST(Decimal, DividesToAStatedScale) {
  const struct {
    const char *a, *b;
    int scale;
    RoundingMode mode;
    const char* quotient;
  } cases[] = {
      {"1", "3", 5, RoundingMode::half_away_from_zero, "0.33333"},
      {"2", "3", 5, RoundingMode::half_away_from_zero, "0.66667"},
      {"-2", "3", 5, RoundingMode::truncate, "-0.66666"},
      {"1", "8", 2, RoundingMode::half_to_even, "0.12"},
      {"-1", "8", 2, RoundingMode::half_away_from_zero, "-0.13"},
      {"10", "0.25", 0, RoundingMode::half_away_from_zero, "40"},
      {"0.0001", "1000", 3, RoundingMode::ceiling, "0.001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(divide(d(c.a), d(c.b), c.scale, c.mode)->to_string(), c.quotient) << c.a << " / " << c.b;
  }
  // A zero divisor is recognised by value, so 0.00 counts as well as 0.
  EXPECT_EQ(divide(d("1"), d("0.00"), 2, RoundingMode::truncate).error(), NumError::division_by_zero);
  // Here the scale is an upper limit: 1 / 3 uses all 18 places, but 5 / 2 gives 2.5 and 6 / 2.0
  // gives 3 without filling zeros.
  EXPECT_EQ(divide_xpath(d("1"), d("3"), 18)->to_string(), "0.333333333333333333");
  EXPECT_EQ(divide_xpath(d("5"), d("2"), 18)->to_string(), "2.5");
  EXPECT_EQ(divide_xpath(d("6"), d("2.0"), 18)->to_string(), "3");
  EXPECT_EQ(divide_xpath(d("1"), d("0.000000000000000000001"), 18)->to_string(), "1000000000000000000000");
}

// The quotient is cut toward zero and the remainder takes the sign of the dividend, so that a = b
// * quotient + remainder holds: -7.5 = 2 * -3 - 1.5, and 10 = 0.3 * 33 + 0.1.
TEST(Decimal, DividesIntegrallyAndTakesModuloAsXPath) {
  const struct {
    const char *a, *b, *quotient, *remainder;
  } cases[] = {
      {"7", "2", "3", "1"},       {"-7", "2", "-3", "-1"},       {"7", "-2", "-3", "1"},
      {"-7.5", "2", "-3", "-1.5"}, {"10", "0.3", "33", "0.1"},   {"0.5", "7", "0", "0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idiv(d(c.a), d(c.b))->to_string(), c.quotient) << c.a << " idiv " << c.b;
    EXPECT_EQ(mod(d(c.a), d(c.b))->to_string(), c.remainder) << c.a << " mod " << c.b;
  }
  EXPECT_EQ(idiv(d("1"), d("0")).error(), NumError::division_by_zero);
  EXPECT_EQ(mod(d("1"), d("0.0")).error(), NumError::division_by_zero);
}

// Operands of different scale must be compared exactly. The last pair would be equal as doubles,
// and comparing the texts would separate 1.50 from 1.5.
TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_EQ(d("0.00"), d("-0"));
  EXPECT_LT(d("-1"), d("0.001"));
  EXPECT_LT(d("99999999999999999999.9"), d("100000000000000000000"));
  EXPECT_GT(d("1e30"), d("999999999999999999999999999999.99"));
  EXPECT_LT(d("0.1"), d("0.10000000000000000000000001"));
}

// The plain form keeps the scale, the canonical form drops trailing zeros after the point only
// (100 stays 100), and the fixed form pads or rounds. 2.675 becomes 2.68 because the decimal is an
// exact tie; the nearest double lies just below it.
TEST(Decimal, WritesPlainCanonicalAndFixedForms) {
  const struct {
    const char* value;
    const char *plain, *canonical, *fixed2;
  } cases[] = {
      {"1.50", "1.50", "1.5", "1.50"},      {"2.00", "2.00", "2", "2.00"},   {"0.000", "0.000", "0", "0.00"},
      {"-0.5", "-0.5", "-0.5", "-0.50"},   {"100", "100", "100", "100.00"}, {"2.675", "2.675", "2.675", "2.68"},
      {"-7.005", "-7.005", "-7.005", "-7.01"}, {"0.125", "0.125", "0.125", "0.13"},
      {"-0.001", "-0.001", "-0.001", "0.00"}, {"1500e-2", "15.00", "15", "15.00"},
      {"0.0000001", "0.0000001", "0.0000001", "0.00"},
  };
  for (const auto& c : cases) {
    const Decimal v = d(c.value);
    EXPECT_EQ(v.to_string(), c.plain) << c.value;
    EXPECT_EQ(v.to_canonical(), c.canonical) << c.value;
    EXPECT_EQ(v.to_fixed(2, RoundingMode::half_away_from_zero), c.fixed2) << c.value;
  }
}

// from_double gives the exact binary value, which for 0.1 takes 55 places. from_double_shortest
// gives the shortest decimal that reads back as the same double.
TEST(Decimal, ConvertsDoublesExactlyOrShortest) {
  EXPECT_EQ(Decimal::from_double(0.5)->to_string(), "0.5");
  EXPECT_EQ(Decimal::from_double(-1024.0)->to_string(), "-1024");
  EXPECT_EQ(Decimal::from_double(0.1)->to_string(), "0.1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(Decimal::from_double(1e300)->to_integer().to_string().size(), 301u);
  // The smallest positive double is 2 to the power -1074 and needs 1074 decimal places, which have
  // to fit within the bound.
  EXPECT_TRUE(Decimal::from_double(5e-324).ok());
  EXPECT_EQ(Decimal::from_double(NAN).error(), NumError::not_finite);
  EXPECT_EQ(Decimal::from_double(-INFINITY).error(), NumError::not_finite);
  EXPECT_EQ(Decimal::from_double_shortest(0.1)->to_string(), "0.1");
  EXPECT_EQ(Decimal::from_double_shortest(1e21)->to_string(), "1000000000000000000000");
  EXPECT_EQ(Decimal::from_double_shortest(-1.5e-7)->to_string(), "-0.00000015");
  EXPECT_EQ(d("0.1").to_double(), 0.1);
  EXPECT_EQ(d("-2.5").to_double(), -2.5);
  EXPECT_EQ(d("1e400").to_double(), INFINITY);
  EXPECT_EQ(d("-1e-400").to_double(), 0.0);
  // -0.0 == 0.0 holds, so the comparison above cannot see the sign and signbit has to.
  EXPECT_TRUE(std::signbit(d("-1e-400").to_double()));
}

}  // namespace
