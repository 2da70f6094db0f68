// Operations on atomic values: canonical text, casting, comparison and arithmetic, as the
// XPath 3.1 casting table and operator mapping define them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xpath/expr.hpp"
#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

inline constexpr int kDivisionPrecision = 18;

// The canonical lexical form (what casting to xs:string gives).
std::string atomic_string(const Item& v);
std::string double_string(double d, bool is_float);

// Casts an atomic value; FORG0001 for a bad lexical form or value out of range, XPTY0004
// for a cast the table forbids, FOCA0002/FODT0001 where the standard says so.
Item cast_atomic(const Item& v, AtomicType target);
bool castable_atomic(const Item& v, AtomicType target);
Item cast_string(std::string_view text, AtomicType target);

double numeric_to_double(const Item& v);
// integer/decimal as Decimal (for mixed decimal arithmetic)
Decimal numeric_to_decimal(const Item& v);

// Value comparison of two atomic values (untypedAtomic already converted by the caller);
// XPTY0004 when the types are not comparable with this operator.
bool compare_values(const Item& a, const Item& b, CmpOp op, int implicit_tz);
// Equality as distinct-values / index-of / deep-equal see it: incomparable values are
// unequal, NaN equals NaN when nan_equal.
bool atomic_equal(const Item& a, const Item& b, int implicit_tz, bool nan_equal);
// <0, 0, >0 ordering for min/max/sort of comparable values; XPTY0004 otherwise.
int atomic_order(const Item& a, const Item& b, int implicit_tz);

Item arithmetic(ArithOp op, const Item& a, const Item& b, int implicit_tz);
Item negate_value(const Item& a);

}  // namespace quorvel::platform::xpath
