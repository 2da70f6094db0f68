// Decimal from and to text and double: the strict plain and exponent notations, the
// plain, canonical and fixed-digit forms, and exact or shortest conversion of doubles.
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/decimal/big.hpp"

namespace quorvel::platform::decimal {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Plain {
  bool negative = false;
  std::string digits;        // integer and fraction digits together
  std::int64_t fraction = 0;  // how many of them follow the "."
};

// [+-]? digits with at most one ".", at least one digit.
std::optional<Plain> read_plain(std::string_view text) {
  Plain p;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) p.negative = text[i++] == '-';
  bool point = false;
  p.digits.reserve(text.size());
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      p.digits += text[i];
      if (point) ++p.fraction;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (p.digits.empty()) return std::nullopt;
  return p;
}

// [+-]? digits, capped at `cap` in magnitude (a larger exponent gives the same verdict).
std::optional<std::int64_t> read_exponent(std::string_view text, std::int64_t cap) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    v = std::min(cap, v * 10 + (text[i] - '0'));
  }
  return negative ? -v : v;
}

// Digits of |coefficient| laid out at `scale`: "150", 2 -> "1.50"; "5", 3 -> "0.005".
std::string lay_out(bool negative, std::string digits, int scale) {
  if (scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(scale)) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, 1, '.');
  }
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

}  // namespace

NumResult<Decimal> Decimal::parse(std::string_view text, Notation notation) {
  std::string_view mantissa = text;
  std::int64_t exponent = 0;
  if (notation == Notation::plain_or_exponent) {
    if (const auto e = text.find_first_of("eE"); e != std::string_view::npos) {
      mantissa = text.substr(0, e);
      // Beyond this an exponent cannot be balanced by the digits of the text itself.
      const auto cap = static_cast<std::int64_t>(text.size()) + kMaxDigits + 1;
      const auto read = read_exponent(text.substr(e + 1), cap);
      if (!read) return NumError::syntax;
      exponent = *read;
    }
  }
  auto plain = read_plain(mantissa);
  if (!plain) return NumError::syntax;

  std::string& digits = plain->digits;
  std::int64_t scale = plain->fraction - exponent;
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return Decimal::with_scale(Integer(), static_cast<int>(std::clamp<std::int64_t>(scale, 0, kMaxDigits)));
  }
  digits.erase(0, first);
  // Drop trailing zeros on the text while the bound is exceeded; linear in the text.
  auto over = [&] { return scale > kMaxDigits || static_cast<std::int64_t>(digits.size()) - std::min<std::int64_t>(scale, 0) > kMaxDigits; };
  while (scale > 0 && over() && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  if (over()) return NumError::too_large;
  if (scale < 0) {
    digits.append(static_cast<std::size_t>(-scale), '0');
    scale = 0;
  }
  if (plain->negative) digits.insert(0, 1, '-');
  auto coefficient = Integer::parse(digits);
  if (!coefficient) return coefficient.error();
  return Decimal::with_scale(std::move(coefficient).value(), static_cast<int>(scale));
}

NumResult<Decimal> Decimal::from_double(double value) {
  if (!std::isfinite(value)) return NumError::not_finite;
  if (value == 0) return Decimal();
  // value = mantissa * 2^exponent with an integral 53-bit mantissa.
  int binary_exponent = 0;
  const double fraction = std::frexp(value, &binary_exponent);
  auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  std::int64_t exponent = binary_exponent - 53;
  while (exponent < 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  BigInt coefficient(mantissa);
  if (exponent >= 0) return fit_decimal(coefficient << static_cast<unsigned>(exponent), 0);
  // m / 2^k == m * 5^k / 10^k
  coefficient *= boost::multiprecision::pow(BigInt(5), static_cast<unsigned>(-exponent));
  return fit_decimal(std::move(coefficient), -exponent);
}

NumResult<Decimal> Decimal::from_double_shortest(double value) {
  if (!std::isfinite(value)) return NumError::not_finite;
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return parse(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)), Notation::plain_or_exponent);
}

double Decimal::to_double() const {
  const std::string text = to_string();
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero with the sign.
    const bool large = abs() >= Decimal(1);
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
    return sign() < 0 ? -value : value;
  }
  return value;
}

std::string Decimal::to_string() const {
  return lay_out(sign() < 0, coefficient_.abs().to_string(), scale_);
}

std::string Decimal::to_canonical() const { return normalized().to_string(); }

std::string Decimal::to_fixed(int places, RoundingMode mode) const {
  places = std::clamp(places, 0, kMaxDigits);
  BigInt c = IntegerAccess::to_big(coefficient_);
  if (scale_ > places) c = round_quotient(c, pow10(static_cast<unsigned>(scale_ - places)), mode);
  else c *= pow10(static_cast<unsigned>(places - scale_));
  const bool negative = c < 0;
  if (negative) c = -c;
  return lay_out(negative, c.str(), places);
}

}  // namespace quorvel::platform::decimal
