// Numeric and boolean functions: abs, ceiling, floor, the two roundings, number(), the
// math: namespace, true/false/not/boolean. Results keep the argument's numeric type.
#include <cmath>

#include <algorithm>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;
using decimal::RoundingMode;

// The argument's value rounded by `mode` to `places` decimal places, in its own type.
Item round_numeric(const Item& v, RoundingMode mode, std::int64_t places) {
  // The clamp comes before the narrowing to int, because a 64-bit count such as 4294967297 could
  // otherwise wrap to 1. Negative places are kept and round to the left of the decimal point.
  const int p = static_cast<int>(std::clamp<std::int64_t>(places, -4000, 4000));
  switch (type_info(v.type()).storage) {
    case Storage::integer: {
      // An integer has no fraction digits, so zero or more places leave its value alone.
      if (p >= 0) return Item::integer(v.as_integer());
      // With places -2 the value 1250 becomes 1300 when halves go toward positive and 1200 when
      // they go to even. A result that Decimal cannot hold is raised as FOAR0002.
      auto r = Decimal(v.as_integer()).round(p, mode);
      if (!r) raise("FOAR0002", "rounding overflow");
      return Item::integer(r->to_integer());
    }
    case Storage::decimal: {
      auto r = v.as_decimal().round(p, mode);
      if (!r) raise("FOAR0002", "rounding overflow");
      return Item::decimal(*r);
    }
    default: {
      const double d = v.as_double();
      // NaN, the infinities and both zeros come back untouched, so a negative zero keeps its sign.
      if (std::isnan(d) || std::isinf(d) || d == 0) return v;
      double r;
      if (p > 15 || std::fabs(d) >= 1e300) return v;
      // decimal rounding of the double's shortest form keeps 2.5 and 0.285 exact
      auto dec = Decimal::from_double_shortest(d);
      // If the conversion or the rounding fails, the argument itself is the result; the integer
      // and decimal cases raise an error instead.
      if (!dec) return v;
      auto rounded = dec->round(p, mode);
      if (!rounded) return v;
      r = rounded->to_double();
      // Decimal has given a plain zero here, so the sign is put back from the argument: -0.4 at 0
      // places gives -0.
      if (r == 0) r = std::copysign(0.0, d);
      return v.type() == AtomicType::float_ ? Item::flt(static_cast<float>(r)) : Item::dbl(r);
    }
  }
}

// An empty argument gives an empty result. Otherwise the storage class picks the arithmetic, and
// the default case covers float and double, which are both read through as_double() and told apart
// again when the result is built.
Sequence f_abs(EvalContext& cx, std::vector<Sequence>& a) {
  auto v = opt_numeric(cx, a[0]);
  if (!v) return {};
  switch (type_info(v->type()).storage) {
    case Storage::integer:
      return one(Item::integer(v->as_integer().abs()));
    case Storage::decimal:
      return one(Item::decimal(v->as_decimal().abs()));
    default:
      return one(v->type() == AtomicType::float_ ? Item::flt(static_cast<float>(std::fabs(v->as_double())))
                                                 : Item::dbl(std::fabs(v->as_double())));
  }
}

// Rebuilds a value of an integer subtype as a plain integer, since a rounded value need not fit
// the subtype: 127 at -1 places is 130. Other numeric values pass through.
Item primitive_numeric(const Item& v) {
  if (type_info(v.type()).storage == Storage::integer && v.type() != AtomicType::integer) {
    return Item::integer(v.as_integer());
  }
  return v;
}

// Shared body of the four rounding functions, which differ just in the mode. An empty first
// argument returns before the precision is read, so a bad precision is not reported then. A
// missing precision counts as 0.
Sequence rounding(EvalContext& cx, std::vector<Sequence>& a, RoundingMode mode) {
  auto v = opt_numeric(cx, a[0]);
  if (!v) return {};
  const std::int64_t places = a.size() > 1 ? required_int64(cx, a[1]) : 0;
  return one(round_numeric(primitive_numeric(*v), mode, places));
}

Sequence f_ceiling(EvalContext& cx, std::vector<Sequence>& a) { return rounding(cx, a, RoundingMode::ceiling); }
Sequence f_floor(EvalContext& cx, std::vector<Sequence>& a) { return rounding(cx, a, RoundingMode::floor); }
// Halves go toward positive infinity, so 2.5 gives 3 and -2.5 gives -2; f_round_half_even gives 2
// and -2.
Sequence f_round(EvalContext& cx, std::vector<Sequence>& a) { return rounding(cx, a, RoundingMode::half_toward_positive); }
Sequence f_round_half_even(EvalContext& cx, std::vector<Sequence>& a) { return rounding(cx, a, RoundingMode::half_to_even); }

Sequence f_number(EvalContext& cx, std::vector<Sequence>& a) {
  // Storage for the case where the sequence is built from the context; s may refer to it, so it
  // has to live as long as s.
  Sequence holder;
  const Sequence& s = arg_or_context(cx, a, 0, holder);
  // An empty argument gives NaN here, not an empty sequence as in the other numeric functions.
  if (s.empty()) return one(Item::dbl(NAN));
  if (s.size() > 1) raise("XPTY0004", "number() takes one item");
  const Item v = atomize_item(cx.store, s[0]);
  try {
    return one(cast_atomic(v, AtomicType::double_));
  } catch (const XPathError& e) {
    // A value that cannot be cast, such as the string "abc", becomes NaN. Other error codes pass
    // on, as do errors from atomize_item, which runs before the try block.
    if (e.error.code == "FORG0001" || e.error.code == "XPTY0004") return one(Item::dbl(NAN));
    throw;
  }
}

Sequence f_true(EvalContext&, std::vector<Sequence>&) { return boolean(true); }
Sequence f_false(EvalContext&, std::vector<Sequence>&) { return boolean(false); }
Sequence f_not(EvalContext& cx, std::vector<Sequence>& a) { return boolean(!ebv(cx.store, a[0])); }
Sequence f_boolean(EvalContext& cx, std::vector<Sequence>& a) { return boolean(ebv(cx.store, a[0])); }

// math: functions over xs:double?
template <double (*F)(double)>
Sequence math1(EvalContext& cx, std::vector<Sequence>& a) {
  auto v = opt_numeric(cx, a[0]);
  if (!v) return {};
  // Results outside a function's domain are not raised as errors: the square root of -1 is NaN and
  // the logarithm of 0 is negative infinity.
  return one(Item::dbl(F(numeric_to_double(*v))));
}
// These wrappers give each operation one plain double(double) function that can serve as the
// template argument of math1.
double exp10_(double x) { return std::pow(10.0, x); }
double sqrt_(double x) { return std::sqrt(x); }
double exp_(double x) { return std::exp(x); }
double log_(double x) { return std::log(x); }
double log10_(double x) { return std::log10(x); }
double sin_(double x) { return std::sin(x); }
double cos_(double x) { return std::cos(x); }
double tan_(double x) { return std::tan(x); }
double asin_(double x) { return std::asin(x); }
double acos_(double x) { return std::acos(x); }
double atan_(double x) { return std::atan(x); }

Sequence f_pi(EvalContext&, std::vector<Sequence>&) { return one(Item::dbl(M_PI)); }
Sequence f_pow(EvalContext& cx, std::vector<Sequence>& a) {
  auto x = opt_numeric(cx, a[0]);
  if (!x) return {};
  const double y = required_double(cx, a[1]);
  const double b = numeric_to_double(*x);
  // These cases are settled before std::pow: base 1 gives 1 even for a NaN exponent, and exponent
  // 0 gives 1 even for a NaN base.
  if (b == 1 || (std::isnan(y) == false && y == 0)) return one(Item::dbl(1));
  if (b == -1 && std::isinf(y)) return one(Item::dbl(1));
  return one(Item::dbl(std::pow(b, y)));
}
Sequence f_atan2(EvalContext& cx, std::vector<Sequence>& a) {
  // The first argument is the y coordinate and the second is x, as in std::atan2.
  return one(Item::dbl(std::atan2(required_double(cx, a[0]), required_double(cx, a[1]))));
}

// The two numbers are the least and greatest argument counts. The function bodies index their
// arguments on the strength of them, so a change here must be matched there.
constexpr FunctionDef kRows[] = {
    {kFnNs, "abs", 1, 1, f_abs},
    {kFnNs, "ceiling", 1, 1, f_ceiling},
    {kFnNs, "floor", 1, 1, f_floor},
    {kFnNs, "round", 1, 2, f_round},
    {kFnNs, "round-half-to-even", 1, 2, f_round_half_even},
    {kFnNs, "number", 0, 1, f_number, true},
    {kFnNs, "true", 0, 0, f_true},
    {kFnNs, "false", 0, 0, f_false},
    {kFnNs, "not", 1, 1, f_not},
    {kFnNs, "boolean", 1, 1, f_boolean},
    {kMathNs, "pi", 0, 0, f_pi},
    {kMathNs, "sqrt", 1, 1, math1<sqrt_>},
    {kMathNs, "exp", 1, 1, math1<exp_>},
    {kMathNs, "exp10", 1, 1, math1<exp10_>},
    {kMathNs, "log", 1, 1, math1<log_>},
    {kMathNs, "log10", 1, 1, math1<log10_>},
    {kMathNs, "sin", 1, 1, math1<sin_>},
    {kMathNs, "cos", 1, 1, math1<cos_>},
    {kMathNs, "tan", 1, 1, math1<tan_>},
    {kMathNs, "asin", 1, 1, math1<asin_>},
    {kMathNs, "acos", 1, 1, math1<acos_>},
    {kMathNs, "atan", 1, 1, math1<atan_>},
    {kMathNs, "pow", 2, 2, f_pow},
    {kMathNs, "atan2", 2, 2, f_atan2},
};

}  // namespace

std::span<const FunctionDef> numeric_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
