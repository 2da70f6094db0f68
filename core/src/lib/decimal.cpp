// Arithmetic, rounding, reading and writing of the checks' decimal numbers. The mantissa is
// stored in 96 bits; every computation runs on an unbounded integer and is fitted back, so an
// operation that leaves the range reports it instead of wrapping.
#include "lib/decimal.hpp"

#include <boost/multiprecision/cpp_int.hpp>

#include "platform/text/unicode.hpp"

namespace quorvel {

using boost::multiprecision::cpp_int;

namespace {

const cpp_int& max_mantissa() {
  static const cpp_int value = (cpp_int(1) << 96) - 1;
  return value;
}

cpp_int pow10(unsigned n) {
  cpp_int value = 1;
  for (unsigned i = 0; i < n; ++i) value *= 10;
  return value;
}

// Integer quotient with the midpoint rounded away from zero (both operands non-negative).
cpp_int div_round_half_up(const cpp_int& numerator, const cpp_int& divisor) {
  cpp_int quotient = 0;
  cpp_int remainder = 0;
  boost::multiprecision::divide_qr(numerator, divisor, quotient, remainder);
  remainder <<= 1;
  if (remainder >= divisor) quotient += 1;
  return quotient;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The one place that converts between the stored form and the unbounded integer.
struct DecimalAccess {
  static cpp_int mantissa(const Decimal& d) { return (cpp_int(d.hi_) << 64) | cpp_int(d.lo_); }

  // Exact: none when the mantissa or the scale does not fit.
  static std::optional<Decimal> exact(bool negative, const cpp_int& mantissa, unsigned scale) {
    if (scale > Decimal::kMaxScale || mantissa > max_mantissa()) return std::nullopt;
    Decimal d;
    d.lo_ = static_cast<std::uint64_t>(mantissa & cpp_int(UINT64_MAX));
    d.hi_ = static_cast<std::uint32_t>(mantissa >> 64);
    d.scale_ = static_cast<std::uint8_t>(scale);
    d.negative_ = negative && mantissa != 0;
    return d;
  }

  // Rounds fraction digits off (midpoint away from zero) until mantissa and scale fit; none
  // when even the integer part does not fit.
  static std::optional<Decimal> fitted(bool negative, cpp_int mantissa, unsigned scale) {
    if (scale > Decimal::kMaxScale) {
      mantissa = div_round_half_up(mantissa, pow10(scale - Decimal::kMaxScale));
      scale = Decimal::kMaxScale;
    }
    while (mantissa > max_mantissa() && scale > 0) {
      mantissa = div_round_half_up(mantissa, 10);
      --scale;
    }
    return exact(negative, mantissa, scale);
  }

  // Signed value at the given scale (scale >= d.scale_).
  static cpp_int signed_at(const Decimal& d, unsigned scale) {
    cpp_int value = mantissa(d) * pow10(scale - d.scale_);
    return d.negative_ ? cpp_int(-value) : value;
  }

  static std::optional<Decimal> from_signed(const cpp_int& value, unsigned scale) {
    return fitted(value < 0, value < 0 ? cpp_int(-value) : value, scale);
  }

  static std::optional<Decimal> add(const Decimal& a, const Decimal& b, bool subtract) {
    unsigned scale = std::max(a.scale_, b.scale_);
    cpp_int rhs = signed_at(b, scale);
    return from_signed(signed_at(a, scale) + (subtract ? cpp_int(-rhs) : rhs), scale);
  }

  static std::string digits(const Decimal& d) { return mantissa(d).str(); }
};

std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::size_t exponent_at = text.find_first_of("eE");
  std::string_view plain = text.substr(0, exponent_at);

  std::size_t pos = 0;
  bool negative = false;
  if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-')) negative = plain[pos++] == '-';
  cpp_int mantissa = 0;
  unsigned fraction_digits = 0;
  bool seen_point = false;
  bool seen_digit = false;
  for (; pos < plain.size(); ++pos) {
    char c = plain[pos];
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (is_digit(c)) {
      seen_digit = true;
      mantissa = mantissa * 10 + (c - '0');
      if (seen_point) ++fraction_digits;
      // A mantissa or scale out of range never fits, whatever exponent follows; stopping here
      // also keeps the integer small on a long hostile text.
      if (fraction_digits > kMaxScale || mantissa > max_mantissa()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!seen_digit) return std::nullopt;
  if (exponent_at == std::string_view::npos) return DecimalAccess::exact(negative, mantissa, fraction_digits);

  std::string_view exponent_text = text.substr(exponent_at + 1);
  std::size_t epos = 0;
  bool exponent_negative = false;
  if (epos < exponent_text.size() && (exponent_text[epos] == '+' || exponent_text[epos] == '-')) {
    exponent_negative = exponent_text[epos++] == '-';
  }
  if (epos == exponent_text.size()) return std::nullopt;
  unsigned exponent = 0;
  for (; epos < exponent_text.size(); ++epos) {
    if (!is_digit(exponent_text[epos])) return std::nullopt;
    exponent = exponent * 10 + static_cast<unsigned>(exponent_text[epos] - '0');
    if (exponent > 2 * kMaxScale) return std::nullopt;  // out of range whatever follows
  }
  if (exponent_negative) return DecimalAccess::exact(negative, mantissa, fraction_digits + exponent);
  if (exponent > kMaxScale) return std::nullopt;
  if (exponent <= fraction_digits) return DecimalAccess::exact(negative, mantissa, fraction_digits - exponent);
  return DecimalAccess::exact(negative, mantissa * pow10(exponent - fraction_digits), 0);
}

Decimal Decimal::abs() const {
  Decimal d = *this;
  d.negative_ = false;
  return d;
}

Decimal Decimal::negated() const {
  Decimal d = *this;
  d.negative_ = !negative_ && !is_zero();
  return d;
}

std::optional<Decimal> Decimal::checked_add(const Decimal& other) const {
  return DecimalAccess::add(*this, other, false);
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& other) const {
  return DecimalAccess::add(*this, other, true);
}

std::optional<Decimal> Decimal::checked_mul(const Decimal& other) const {
  return DecimalAccess::fitted(is_negative() != other.is_negative(),
                               DecimalAccess::mantissa(*this) * DecimalAccess::mantissa(other),
                               scale_ + other.scale_);
}

std::optional<Decimal> Decimal::checked_div(const Decimal& other) const {
  if (other.is_zero()) return std::nullopt;
  bool negative = is_negative() != other.is_negative();
  // value = (m_a / 10^s_a) / (m_b / 10^s_b); at result scale s the mantissa is
  // m_a * 10^(s_b + s) / (m_b * 10^s_a). Take the finest scale whose mantissa fits.
  cpp_int numerator = DecimalAccess::mantissa(*this) * pow10(other.scale_);
  cpp_int denominator = DecimalAccess::mantissa(other) * pow10(scale_);
  for (int s = kMaxScale; s >= 0; --s) {
    cpp_int q = div_round_half_up(numerator * pow10(static_cast<unsigned>(s)), denominator);
    if (q <= max_mantissa()) {
      auto result = DecimalAccess::exact(negative, q, static_cast<unsigned>(s));
      return result ? std::optional<Decimal>(result->normalized()) : std::nullopt;
    }
  }
  return std::nullopt;
}

Decimal Decimal::round_dp(unsigned places) const {
  if (scale_ <= places) return *this;
  cpp_int mantissa = div_round_half_up(DecimalAccess::mantissa(*this), pow10(scale_ - places));
  // Rounding never enlarges the magnitude beyond the next power of ten, which still fits.
  return *DecimalAccess::fitted(negative_, mantissa, places);
}

Decimal Decimal::normalized() const {
  cpp_int mantissa = DecimalAccess::mantissa(*this);
  unsigned scale = scale_;
  while (scale > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --scale;
  }
  return *DecimalAccess::exact(negative_, mantissa, scale);
}

std::string Decimal::to_string() const {
  std::string digits = DecimalAccess::digits(*this);
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - scale_, ".");
  if (is_negative()) digits.insert(0, "-");
  return digits;
}

std::string Decimal::to_string_fixed(unsigned places) const {
  std::string digits = DecimalAccess::digits(*this);
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - scale_);
  std::string fraction = digits.substr(digits.size() - scale_);
  fraction.resize(places, '0');
  std::string text = (is_negative() ? "-" : "") + integer;
  if (places > 0) text += "." + fraction;
  return text;
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
  unsigned scale = std::max(a.scale_, b.scale_);
  cpp_int lhs = DecimalAccess::signed_at(a, scale);
  cpp_int rhs = DecimalAccess::signed_at(b, scale);
  return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

std::optional<Decimal> parse_decimal(std::string_view text) {
  std::string_view trimmed = platform::text::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.front() == '+') trimmed.remove_prefix(1);
  std::optional<Decimal> value = Decimal::parse(trimmed);
  static const Decimal kBound = *Decimal::parse("1000000000000");
  if (!value || value->abs() > kBound) return std::nullopt;
  return value;
}

Decimal round2(const Decimal& value) { return value.round_dp(2); }

std::string format_amount_2(const Decimal& value) { return round2(value).to_string_fixed(2); }

}  // namespace quorvel
