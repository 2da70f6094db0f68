// The table of built-in atomic types: names, derivation and storage.
#include "platform/xpath/types.hpp"

#include <array>

namespace quorvel::platform::xpath {

namespace {

using A = AtomicType;
using S = Storage;

// Describes the built-in atomic types in one table and answers subtype, primitive-type and name
// questions from it. A row's index is the value of its AtomicType, so the rows must keep the exact
// order of that enum; a row left out still compiles and shifts the ones after it. Queries climb
// the base column row by row until they reach any_atomic, which is its own base. The numeric row
// is a union that no other row names as base, so it needs separate handling.
constexpr std::array<TypeInfo, static_cast<std::size_t>(A::count_)> kTypes = {{
    {"anyAtomicType", A::any_atomic, S::none},
    {"untypedAtomic", A::any_atomic, S::string},
    {"string", A::any_atomic, S::string},
    {"normalizedString", A::string, S::string},
    {"token", A::normalized_string, S::string},
    {"language", A::token, S::string},
    {"NMTOKEN", A::token, S::string},
    {"Name", A::token, S::string},
    {"NCName", A::name, S::string},
    {"ID", A::ncname, S::string},
    {"IDREF", A::ncname, S::string},
    {"ENTITY", A::ncname, S::string},
    {"anyURI", A::any_atomic, S::string},
    {"boolean", A::any_atomic, S::boolean},
    {"decimal", A::any_atomic, S::decimal},
    {"integer", A::decimal, S::integer},
    {"nonPositiveInteger", A::integer, S::integer},
    {"negativeInteger", A::non_positive_integer, S::integer},
    {"long", A::integer, S::integer},
    {"int", A::long_, S::integer},
    {"short", A::int_, S::integer},
    {"byte", A::short_, S::integer},
    {"nonNegativeInteger", A::integer, S::integer},
    {"unsignedLong", A::non_negative_integer, S::integer},
    {"unsignedInt", A::unsigned_long, S::integer},
    {"unsignedShort", A::unsigned_int, S::integer},
    {"unsignedByte", A::unsigned_short, S::integer},
    {"positiveInteger", A::non_negative_integer, S::integer},
    {"double", A::any_atomic, S::dbl},
    {"float", A::any_atomic, S::dbl},
    {"date", A::any_atomic, S::date_time},
    {"dateTime", A::any_atomic, S::date_time},
    {"dateTimeStamp", A::date_time, S::date_time},
    {"time", A::any_atomic, S::date_time},
    {"duration", A::any_atomic, S::duration},
    {"dayTimeDuration", A::duration, S::duration},
    {"yearMonthDuration", A::duration, S::duration},
    {"gYear", A::any_atomic, S::date_time},
    {"gYearMonth", A::any_atomic, S::date_time},
    {"gMonth", A::any_atomic, S::date_time},
    {"gMonthDay", A::any_atomic, S::date_time},
    {"gDay", A::any_atomic, S::date_time},
    {"QName", A::any_atomic, S::qname},
    {"NOTATION", A::any_atomic, S::qname},
    {"hexBinary", A::any_atomic, S::binary},
    {"base64Binary", A::any_atomic, S::binary},
    {"numeric", A::any_atomic, S::none},
}};

}  // namespace

const TypeInfo& type_info(AtomicType t) { return kTypes[static_cast<std::size_t>(t)]; }

// A type counts as derived from itself. For byte_ and integer the climb goes byte_, short_, int_,
// long_, integer and returns true.
bool derives_from(AtomicType t, AtomicType base) {
  if (base == A::any_atomic) return t != A::numeric;
  // The climb below cannot find this union, so its members are tested: decimal brings in integer
  // and its subtypes, while double_ and float_ sit directly under any_atomic and are named one by
  // one.
  if (base == A::numeric) {
    return t == A::numeric || derives_from(t, A::decimal) || t == A::double_ || t == A::float_;
  }
  for (;;) {
    if (t == base) return true;
    // Ends the climb: any_atomic names itself as base, so the loop would otherwise never finish.
    if (t == A::any_atomic) return false;
    t = type_info(t).base;
  }
}

AtomicType primitive(AtomicType t) {
  while (t != A::any_atomic && type_info(t).base != A::any_atomic) {
    // The base of integer is decimal, so without this stop unsigned_byte would give decimal, which
    // has a different storage.
    if (t == A::integer) return t;
    t = type_info(t).base;
  }
  return t;
}

// Compares the bare local name exactly, case included, and turns the row index back into the enum:
// "integer" is found at row 15, the value of A::integer.
std::optional<AtomicType> atomic_type_by_name(std::string_view local) {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i].name == local) return static_cast<AtomicType>(i);
  }
  return std::nullopt;
}

// A default SequenceType already tests for item(), so only the occurrence has to change.
SequenceType any_sequence_type() {
  SequenceType t;
  t.occurrence = Occurrence::zero_or_more;
  return t;
}

}  // namespace quorvel::platform::xpath
