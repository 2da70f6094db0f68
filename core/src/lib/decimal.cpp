// The checks' decimal over the platform's exact decimal: reading with the limits of a 96-bit
// mantissa and a scale of 28, arithmetic that reports leaving that range instead of failing,
// rounding with the midpoint away from zero, and plain text output.
#include "lib/decimal.hpp"

#include "platform/text/unicode.hpp"

namespace quorvel {

namespace pd = platform::decimal;

namespace {

constexpr auto kAway = pd::RoundingMode::half_away_from_zero;

const pd::Integer& max_mantissa() {
  static const pd::Integer value = pd::Integer::parse("79228162514264337593543950335").value();  // 2^96 - 1
  return value;
}

bool fits(const pd::Decimal& value) {
  return value.scale() <= static_cast<int>(Decimal::kMaxScale) && value.coefficient().abs() <= max_mantissa();
}

// The exponent of an exponent-notation text above the largest the type can take: such a
// text is refused even when its digits are zero.
bool exponent_too_large(std::string_view text) {
  std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return false;
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    if (exponent.front() == '-') return false;  // the scale bound judges a negative one
    exponent.remove_prefix(1);
  }
  std::size_t first = exponent.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  exponent.remove_prefix(first);
  return exponent.size() > 2 || (exponent.size() == 2 && exponent > "28");
}

}  // namespace

std::optional<Decimal> Decimal::exact(pd::Decimal value) {
  if (!fits(value)) return std::nullopt;
  return Decimal(std::move(value));
}

std::optional<Decimal> Decimal::fitted(pd::NumResult<pd::Decimal> value) {
  if (!value) return std::nullopt;
  const pd::Decimal& exact_value = value.value();
  // Each candidate is rounded once from the exact value, never from an earlier rounding.
  pd::Decimal d = exact_value;
  for (int places = std::min<int>(d.scale(), kMaxScale); !fits(d) && places >= 0; --places) {
    pd::NumResult<pd::Decimal> rounded = exact_value.round(places, kAway);
    if (!rounded) return std::nullopt;
    d = std::move(rounded).value();
  }
  return exact(std::move(d));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (exponent_too_large(text)) return std::nullopt;
  pd::NumResult<pd::Decimal> value = pd::Decimal::parse(text, pd::Notation::plain_or_exponent);
  if (!value) return std::nullopt;
  return exact(std::move(value).value());
}

Decimal Decimal::abs() const { return Decimal(value_.abs()); }

Decimal Decimal::negated() const { return Decimal(value_.negated()); }

std::optional<Decimal> Decimal::checked_add(const Decimal& other) const { return fitted(pd::add(value_, other.value_)); }

std::optional<Decimal> Decimal::checked_sub(const Decimal& other) const { return fitted(pd::sub(value_, other.value_)); }

std::optional<Decimal> Decimal::checked_mul(const Decimal& other) const { return fitted(pd::mul(value_, other.value_)); }

std::optional<Decimal> Decimal::checked_div(const Decimal& other) const {
  if (other.is_zero()) return std::nullopt;
  // The finest scale whose quotient fits, each rounded once from the exact quotient.
  for (int scale = kMaxScale; scale >= 0; --scale) {
    pd::NumResult<pd::Decimal> quotient = pd::divide(value_, other.value_, scale, kAway);
    if (!quotient) return std::nullopt;
    if (fits(quotient.value())) return Decimal(quotient.value().normalized());
  }
  return std::nullopt;
}

Decimal Decimal::round_dp(unsigned places) const {
  if (scale() <= places) return *this;
  // Rounding a value that fits can only reach the next power of ten, which still fits.
  return Decimal(value_.round(static_cast<int>(places), kAway).value());
}

Decimal Decimal::normalized() const { return Decimal(value_.normalized()); }

std::string Decimal::to_string() const { return value_.to_string(); }

std::string Decimal::to_string_fixed(unsigned places) const {
  return value_.to_fixed(static_cast<int>(places), pd::RoundingMode::truncate);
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
