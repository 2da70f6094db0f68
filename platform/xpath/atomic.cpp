// Atomic values: canonical text, the casting table, value comparison and arithmetic with
// numeric type promotion (integer < decimal < float < double).
#include "platform/xpath/atomic.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/text/utf8.hpp"
#include "platform/xpath/datetime.hpp"
#include "platform/xpath/error.hpp"
#include "platform/xpath/types.hpp"

namespace quorvel::platform::xpath {

namespace {

using A = AtomicType;
using decimal::NumError;
using decimal::RoundingMode;

// Turns an error of the decimal library into an XPath error. Whatever is not a division by zero is
// reported as an overflow.
[[noreturn]] void num_error(NumError e) {
  if (e == NumError::division_by_zero) raise("FOAR0001", "division by zero");
  raise("FOAR0002", "numeric overflow: the value is too large");
}

// Unwraps the result of a decimal operation or raises, so the arithmetic below can nest calls
// without testing each step.
template <class T>
T check(decimal::NumResult<T> r) {
  if (!r) num_error(r.error());
  return std::move(r).value();
}

// Just the four XML white space characters. std::isspace would also accept form feed and vertical
// tab, and depends on the locale.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the argument, so it lives no longer than the argument's buffer. A text
// of white space alone becomes empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// A run of white space is only remembered, and written as one space once another character
// follows. Since the text is trimmed first, no space is pending at the start or left over at the
// end: "  a \n b " becomes "a b".
std::string collapse(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : trim(s)) {
    if (is_xml_space(c)) {
      space = true;
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The text is tested byte by byte. Each byte of a multi-byte UTF-8 character is 0x80 or more, so
// non-ASCII characters pass here without being looked up in the name character tables. The
// parameter is unsigned because a plain char may be negative, and then this comparison would fail.
bool is_ncname_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_ncname_char(unsigned char c) {
  return is_ncname_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool is_ncname(std::string_view s) {
  if (s.empty() || !is_ncname_start(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!is_ncname_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
// Differs from is_ncname in that a colon is accepted at any position, also as the first character.
bool is_name(std::string_view s) {
  if (s.empty()) return false;
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (!is_ncname_start(c0) && c0 != ':') return false;
  for (char c : s) {
    if (!is_ncname_char(static_cast<unsigned char>(c)) && c != ':') return false;
  }
  return true;
}

// Never returns, which is why the callers have no return after it. The quoted text is cut so that
// a huge input does not end up whole in the message.
[[noreturn]] void bad_lexical(std::string_view text, A target) {
  raise("FORG0001", "'" + std::string(text::cut_code_points(text, 100)) + "' is not a valid xs:" +
                        std::string(type_name(target)));
}

// Range limits of the integer subtypes.
bool integer_in_range(const Integer& v, A t) {
  // A value that does not fit in 64 bits yields no x and so lies outside every range tested this
  // way. The limits themselves must fit in std::int64_t.
  auto fits = [&](std::int64_t lo, std::int64_t hi) {
    auto x = v.to_int64();
    return x && *x >= lo && *x <= hi;
  };
  switch (t) {
    case A::non_positive_integer:
      return v.sign() <= 0;
    case A::negative_integer:
      return v.sign() < 0;
    case A::long_:
      return v.to_int64().has_value();
    case A::int_:
      return fits(INT32_MIN, INT32_MAX);
    case A::short_:
      return fits(-32768, 32767);
    case A::byte_:
      return fits(-128, 127);
    case A::non_negative_integer:
      return v.sign() >= 0;
    case A::unsigned_long: {
      if (v.sign() < 0) return false;
      // The upper limit is above the largest std::int64_t, so fits() cannot express it and the
      // comparison is made on Integer. The limit is parsed once, at the first use.
      static const Integer kMax = *Integer::parse("18446744073709551615");
      return v <= kMax;
    }
    case A::unsigned_int:
      return fits(0, 4294967295LL);
    case A::unsigned_short:
      return fits(0, 65535);
    case A::unsigned_byte:
      return fits(0, 255);
    case A::positive_integer:
      return v.sign() > 0;
    // xs:integer itself, like any type not listed, has no limits.
    default:
      return true;
  }
}

// The casts to integer types end here, so a value outside the subtype is refused in one place: 300
// cast to xs:byte raises FORG0001.
Item make_integer(Integer v, A target) {
  if (!integer_in_range(v, target)) {
    raise("FORG0001", v.to_string() + " is out of the range of xs:" + std::string(type_name(target)));
  }
  return Item::integer(std::move(v), target);
}

// Checks the whole text against the XML Schema grammar before strtod sees it, because strtod alone
// would also take "inf", "nan" or "0x10" and would stop silently at trailing text.
std::optional<double> parse_double(std::string_view s) {
  if (s == "INF" || s == "+INF") return std::numeric_limits<double>::infinity();
  if (s == "-INF") return -std::numeric_limits<double>::infinity();
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  // [+-]? (digits (. digits?)? | . digits) ([eE] [+-]? digits)?
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." and "+"
  // do not.
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // s is not empty here, as at least one digit was seen. The copy gives strtod the terminating
  // zero that a view lacks.
  std::string copy(s[0] == '+' ? s.substr(1) : s);
  return std::strtod(copy.c_str(), nullptr);
}

std::string hex_encode(const std::string& bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned so that the shift of a byte above 127 gives an index from 0 to
  // 15, not a negative one.
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view s) {
  // Two digits make one byte, so an odd length cannot be valid. This check also keeps s[i + 1]
  // inside the text. An empty text decodes to no bytes.
  if (s.size() % 2) return std::nullopt;
  std::string out;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int h = val(s[i]), l = val(s[i + 1]);
    if (h < 0 || l < 0) return std::nullopt;
    // Digits of either case are read, while hex_encode writes upper case: "4d" becomes the byte 77
    // and is written back as "4D".
    out += static_cast<char>(h * 16 + l);
  }
  return out;
}

constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  // The bound is written as i + 2 < size because size - 2 would wrap around for fewer than two
  // bytes. Each round turns three bytes into four groups of six bits.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One byte is left over. It fills the first group and two bits of the second: byte 77 is
  // 0x4D0000 in v, giving the indices 19 and 16, hence "TQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes are left over: 16 bits fill two groups and four bits of the third, so one padding
    // sign completes the four characters.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != ' ') s += c;
  }
  // Spaces are already dropped, so what remains must be whole groups of four. The loop can then
  // read s[i + k] without a further bound check.
  if (s.size() % 4) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    int last_value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i + k];
      if (c == '=') {
        // Padding may stand only in the last group, and there only at its third or fourth place,
        // since one byte already needs two characters.
        if (i + 4 != s.size() || k < 2) return std::nullopt;
        ++pad;
        // Padding shifts in six zero bits, so v holds 24 bits in every case and the bytes below
        // are always at the same positions.
        v <<= 6;
        continue;
      }
      // A character after a padding sign, as in "TQ=A", is not valid.
      if (pad) return std::nullopt;
      const char* at = std::strchr(kB64, c);
      // strchr also finds the terminating zero of the alphabet, so a NUL in the text would
      // otherwise be taken for index 64.
      if (at == nullptr || c == '\0') return std::nullopt;
      last_value = static_cast<int>(at - kB64);
      v = v << 6 | static_cast<unsigned>(last_value);
    }
    // the bits after the last encoded byte must be zero
    if ((pad == 2 && (last_value & 15) != 0) || (pad == 1 && (last_value & 3) != 0)) return std::nullopt;
    // The first byte is complete in every group; each padding sign drops one of the other two.
    // Take "TQ==": the last value is 16, whose low four bits are zero, so it gives one byte.
    // "TR==" has 17 and was refused above.
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 255);
    if (pad < 1) out += static_cast<char>(v & 255);
  }
  return out;
}

// Checks v after the white space handling of cast_from_string_impl. For token nothing is left to
// test, as collapsing has already given it the required form.
bool valid_string_subtype(const std::string& v, A t) {
  switch (t) {
    case A::normalized_string:
      return v.find_first_of("\t\n\r") == std::string::npos;
    case A::token:
      return true;
    case A::language: {
      // [a-zA-Z]{1,8}(-[a-zA-Z0-9]{1,8})*
      std::size_t i = 0, part = 0;
      bool first = true;
      if (v.empty()) return false;
      // The loop runs one step past the last character, so that the end closes a part just as a
      // hyphen does. "en-US" closes two parts of length 2; "en-" closes an empty part at the end
      // and fails.
      while (i <= v.size()) {
        if (i == v.size() || v[i] == '-') {
          if (part == 0 || part > 8) return false;
          part = 0;
          // From the second part on, digits are allowed as well.
          first = false;
          ++i;
          continue;
        }
        const char c = v[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (!first && c >= '0' && c <= '9'))) return false;
        ++part;
        ++i;
      }
      return true;
    }
    case A::nmtoken:
      // Unlike a name, an nmtoken may begin with any name character, so "1.2" passes here but not
      // in is_name.
      if (v.empty()) return false;
      for (char c : v) {
        if (!is_ncname_char(static_cast<unsigned char>(c)) && c != ':') return false;
      }
      return true;
    case A::name:
      return is_name(v);
    case A::ncname:
    case A::id:
    case A::idref:
    case A::entity:
      return is_ncname(v);
    default:
      return true;
  }
}

// Reads a text as a value of the target type, first choosing the rule by the storage of that type.
// Strings are handled before the trim, because each string type has its own white space rule; the
// other types ignore white space around the value.
Item cast_from_string_impl(std::string_view raw, A target) {
  const Storage st = type_info(target).storage;
  switch (st) {
    case Storage::string: {
      // These two types keep the text exactly, including white space at the ends.
      if (target == A::string || target == A::untyped_atomic) return Item::string(std::string(raw), target);
      // Only the white space is collapsed; the form of the URI is not checked.
      if (target == A::any_uri) return Item::string(collapse(raw), target);
      std::string v = target == A::normalized_string ? std::string(raw) : collapse(raw);
      if (target == A::normalized_string) {
        // normalized_string replaces each of these characters by one space and keeps the length,
        // so "a\t\tb" has two spaces afterwards; the other subtypes get collapsed text.
        for (char& c : v) {
          if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        }
      }
      if (!valid_string_subtype(v, target)) bad_lexical(raw, target);
      return Item::string(std::move(v), target);
    }
    default:
      break;
  }
  const std::string_view s = trim(raw);
  switch (st) {
    case Storage::boolean:
      if (s == "true" || s == "1") return Item::boolean(true);
      if (s == "false" || s == "0") return Item::boolean(false);
      bad_lexical(raw, target);
    case Storage::integer: {
      auto v = Integer::parse(s);
      if (!v) {
        // A well-formed number that is too large is an overflow error, FOAR0002, and not the
        // FORG0001 of a text that is no number.
        if (v.error() == NumError::too_large) raise("FOAR0002", "integer too large");
        bad_lexical(raw, target);
      }
      return make_integer(*v, target);
    }
    case Storage::decimal: {
      auto v = Decimal::parse(s);
      if (!v) {
        if (v.error() == NumError::too_large) raise("FOAR0002", "decimal too large");
        bad_lexical(raw, target);
      }
      return Item::decimal(*v);
    }
    case Storage::dbl: {
      auto v = parse_double(s);
      if (!v) bad_lexical(raw, target);
      // float and double share the storage; a float is narrowed here so that its value carries no
      // more precision than its type.
      return target == A::float_ ? Item::flt(static_cast<float>(*v)) : Item::dbl(*v);
    }
    case Storage::date_time: {
      auto v = parse_date_time(s, target);
      if (!v) bad_lexical(raw, target);
      return Item::date_time(*v, target);
    }
    case Storage::duration: {
      auto v = parse_duration(s, target);
      if (!v) bad_lexical(raw, target);
      return Item::duration(*v, target);
    }
    case Storage::binary: {
      // The item holds the decoded bytes, not the text. This lets a cast between the two binary
      // types keep the data unchanged.
      auto v = target == A::hex_binary ? hex_decode(s) : base64_decode(s);
      if (!v) bad_lexical(raw, target);
      return Item::string(std::move(*v), target);
    }
    case Storage::qname: {
      // without a namespace context only an unprefixed name can be read
      if (!is_ncname(s)) {
        // A text with a colon gets its own error code, since the missing piece is the namespace
        // and not the spelling.
        if (s.find(':') != std::string_view::npos) raise("FONS0004", "no namespace for the prefix in '" + std::string(s) + "'");
        bad_lexical(raw, target);
      }
      return Item::qname({"", "", std::string(s)}, target);
    }
    default:
      break;
  }
  raise("XPTY0004", "cannot cast to xs:" + std::string(type_name(target)));
}

// Rounds to the nearest float but stays a double, so that comparison can go on in double.
double to_float_precision(double d) { return static_cast<double>(static_cast<float>(d)); }

Decimal decimal_from_double(double d) {
  // A decimal has neither NaN nor infinity, so both must be refused before the conversion.
  if (std::isnan(d) || std::isinf(d)) raise("FOCA0002", "NaN or infinity cannot become a decimal");
  return check(Decimal::from_double_shortest(d));
}

Integer integer_from_double(double d) {
  if (std::isnan(d) || std::isinf(d)) raise("FOCA0002", "NaN or infinity cannot become an integer");
  // The fraction is cut off towards zero before the conversion: 3.7 gives 3 and -3.7 gives -3.
  return decimal_from_double(std::trunc(d)).to_integer();
}

}  // namespace

// Writes the XPath text of a double or float: plain notation from 0.000001 up to but not including
// 1000000, scientific notation with a capital E elsewhere. to_chars supplies the digits and the
// exponent, and the rest only places the point.
std::string double_string(double d, bool is_float) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  // Zero keeps its sign and is handled apart, as its magnitude would otherwise fall into the
  // scientific branch.
  if (d == 0) return std::signbit(d) ? "-0" : "0";
  char buf[64];
  std::to_chars_result r;
  if (is_float) {
    // The value must be passed as a float to get the shortest digits that identify a float. Given
    // as a double, the float nearest 0.1 would come out as 0.10000000149011612.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d), std::chars_format::scientific);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  }
  std::string sci(buf, r.ptr);
  // mantissa digits and exponent
  const std::size_t e = sci.find('e');
  std::string mant = sci.substr(0, e);
  // atoi accepts the sign and leading zero that to_chars writes, as in "e+02" or "e-04".
  const int exp = std::atoi(sci.c_str() + e + 1);
  const bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const double a = std::fabs(d);
  std::string out;
  if (a >= 1e-6 && a < 1e6) {
    // plain notation
    const int point = exp + 1;  // digits before the point
    if (point <= 0) {
      // For 0.00012 the exponent is -4 and point is -3, so three zeros go between the point and
      // the digits 12.
      out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      // For 100000 the only digit is 1 and point is 6, so five zeros are appended and no point is
      // written.
      out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
      out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
  } else {
    // The mantissa keeps at least one digit after the point, so a million is written "1.0E6".
    out = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + "E" + std::to_string(exp);
  }
  return neg ? "-" + out : out;
}

// Gives the text used by casts to string types. For a QName it is the prefix as stored, without
// the namespace URI, so two equal names may have different texts.
std::string atomic_string(const Item& v) {
  const A t = v.type();
  switch (type_info(t).storage) {
    case Storage::string:
      return std::string(v.as_string());
    case Storage::boolean:
      return v.as_bool() ? "true" : "false";
    case Storage::integer:
      return v.as_integer().to_string();
    case Storage::decimal:
      return v.as_decimal().to_canonical();
    case Storage::dbl:
      return double_string(v.as_double(), t == A::float_);
    case Storage::date_time:
      return format_date_time(v.as_date_time(), t);
    case Storage::duration:
      return format_duration(v.as_duration(), t);
    case Storage::qname: {
      const QNameValue& q = v.as_qname();
      return q.prefix.empty() ? q.local : q.prefix + ":" + q.local;
    }
    case Storage::binary:
      return t == A::hex_binary ? hex_encode(std::string(v.as_string())) : base64_encode(std::string(v.as_string()));
    case Storage::none:
      break;
  }
  return {};
}

Item cast_string(std::string_view text, AtomicType target) { return cast_from_string_impl(text, target); }

double numeric_to_double(const Item& v) {
  switch (type_info(v.type()).storage) {
    case Storage::integer:
      return v.as_integer().to_double();
    case Storage::decimal:
      return v.as_decimal().to_double();
    case Storage::dbl:
      return v.as_double();
    default:
      raise("XPTY0004", "a number is required");
  }
}

// A double goes through decimal_from_double, so NaN and infinity raise FOCA0002 here, whereas
// numeric_to_double passes them on.
Decimal numeric_to_decimal(const Item& v) {
  switch (type_info(v.type()).storage) {
    case Storage::integer:
      return Decimal(v.as_integer());
    case Storage::decimal:
      return v.as_decimal();
    case Storage::dbl:
      return decimal_from_double(v.as_double());
    default:
      raise("XPTY0004", "a number is required");
  }
}

// Casts by pairs of storage kinds. Sources of the string family are parsed and string targets are
// written as text first; the switch below is left with the typed pairs, where a pair not listed
// raises XPTY0004.
Item cast_atomic(const Item& v, AtomicType target) {
  const A from = v.type();
  // Returning early also means that the cases below need not treat a boolean cast to boolean or a
  // QName to the same type.
  if (from == target) return v;
  const Storage fs = type_info(from).storage;
  const Storage ts = type_info(target).storage;
  // to and from the string family
  if (fs == Storage::string && from != A::any_uri) {
    return cast_from_string_impl(v.as_string(), target);
  }
  if (ts == Storage::string) {
    if (target == A::any_uri && fs != Storage::string) {
      raise("XPTY0004", "cannot cast xs:" + std::string(type_name(from)) + " to xs:anyURI");
    }
    std::string s = atomic_string(v);
    if (target == A::string || target == A::untyped_atomic || target == A::any_uri) {
      return Item::string(std::move(s), target);
    }
    // The string subtypes check the written text: true can become an xs:NCName, while 5 cannot, as
    // a name does not begin with a digit.
    return cast_from_string_impl(s, target);
  }
  if (from == A::any_uri) raise("XPTY0004", "cannot cast xs:anyURI to xs:" + std::string(type_name(target)));
  auto forbid = [&]() -> Item {
    raise("XPTY0004", "cannot cast xs:" + std::string(type_name(from)) + " to xs:" +
                          std::string(type_name(target)));
  };
  switch (ts) {
    case Storage::boolean:
      switch (fs) {
        case Storage::integer:
          return Item::boolean(v.as_integer().sign() != 0);
        case Storage::decimal:
          return Item::boolean(!v.as_decimal().is_zero());
        case Storage::dbl:
          // NaN compares unequal to zero, so without the second test it would become true.
          return Item::boolean(v.as_double() != 0 && !std::isnan(v.as_double()));
        default:
          return forbid();
      }
    case Storage::integer: {
      switch (fs) {
        case Storage::integer:
          // Also a cast between integer types needs the range check: -1 as xs:integer cannot
          // become xs:unsignedInt.
          return make_integer(v.as_integer(), target);
        case Storage::decimal:
          return make_integer(v.as_decimal().to_integer(), target);
        case Storage::dbl:
          return make_integer(integer_from_double(v.as_double()), target);
        case Storage::boolean:
          return make_integer(Integer(v.as_bool() ? 1 : 0), target);
        default:
          return forbid();
      }
    }
    case Storage::decimal:
      switch (fs) {
        case Storage::integer:
          return Item::decimal(Decimal(v.as_integer()));
        case Storage::decimal:
          return Item::decimal(v.as_decimal());
        case Storage::dbl:
          return Item::decimal(decimal_from_double(v.as_double()));
        case Storage::boolean:
          return Item::decimal(Decimal(v.as_bool() ? 1 : 0));
        default:
          return forbid();
      }
    case Storage::dbl: {
      double d;
      switch (fs) {
        case Storage::integer:
          d = v.as_integer().to_double();
          break;
        case Storage::decimal:
          d = v.as_decimal().to_double();
          break;
        case Storage::dbl:
          d = v.as_double();
          break;
        case Storage::boolean:
          d = v.as_bool() ? 1 : 0;
          break;
        default:
          return forbid();
      }
      return target == A::float_ ? Item::flt(static_cast<float>(d)) : Item::dbl(d);
    }
    case Storage::duration: {
      if (fs != Storage::duration) return forbid();
      Duration d = v.as_duration();
      // The part the target cannot hold is dropped without an error. A duration of 14 months cast
      // to xs:dayTimeDuration becomes zero, while a cast to xs:duration keeps both parts.
      if (target == A::year_month_duration) d.seconds = Decimal();
      if (target == A::day_time_duration) d.months = 0;
      return Item::duration(d, target);
    }
    case Storage::date_time: {
      if (fs != Storage::date_time) return forbid();
      const DateTime& d = v.as_date_time();
      const bool from_dt = from == A::date_time || from == A::date_time_stamp;
      const bool from_date = from == A::date;
      DateTime r;
      // The timezone survives each of these casts, including the marker for having none.
      r.tz = d.tz;
      switch (target) {
        case A::date_time:
        case A::date_time_stamp:
          // A date or a dateTime can become a dateTime; a time or one of the partial dates lacks
          // the needed fields.
          if (!from_dt && !from_date) return forbid();
          r = d;
          if (from_date) {
            // A date counts as its midnight, so the time fields are cleared after copying the
            // whole value.
            r.hour = r.minute = 0;
            r.second = Decimal();
          }
          // The timezone is required by the target type. It is not filled in from the implicit
          // one, which this function does not receive.
          if (target == A::date_time_stamp && r.tz == kNoTimezone) {
            raise("FORG0001", "xs:dateTimeStamp needs a timezone");
          }
          return Item::date_time(r, target);
        case A::time:
          if (!from_dt) return forbid();
          r.hour = d.hour;
          r.minute = d.minute;
          r.second = d.second;
          return Item::date_time(r, target);
        case A::date:
        case A::g_year_month:
        case A::g_year:
        case A::g_month_day:
        case A::g_day:
        case A::g_month:
          if (!from_dt && !from_date) return forbid();
          r.year = d.year;
          r.month = d.month;
          r.day = d.day;
          // Fields the target type does not have are set to fixed values, so equal values agree in
          // them whatever they were cast from. 2024-05-17 cast to xs:gYear keeps 2024 with month 1
          // and day 1.
          if (target == A::g_year_month || target == A::g_year) r.day = 1;
          if (target == A::g_year) r.month = 1;
          // 1972 is a leap year, so a month and day of February 29 remain a valid date.
          if (target == A::g_month_day || target == A::g_day || target == A::g_month) r.year = 1972;
          if (target == A::g_day) r.month = 12;
          if (target == A::g_month) r.day = 1;
          if (target == A::g_day) {
            // gDay keeps the day; the reference month must hold it
            r.month = 12;
          }
          return Item::date_time(r, target);
        default:
          return forbid();
      }
    }
    case Storage::binary:
      if (fs != Storage::binary) return forbid();
      // Both binary types hold the same raw bytes, so only the type changes and the new text form
      // appears when the value is written.
      return v.relabel(target);
    case Storage::qname:
      if (fs != Storage::qname) return forbid();
      if (target == A::notation) raise("XPST0080", "cannot cast to xs:NOTATION");
      return Item::qname(v.as_qname(), target);
    default:
      return forbid();
  }
}

// Performs the cast and throws the result away, so it cannot disagree with cast_atomic. Only XPath
// errors count as not castable; any other exception passes through.
bool castable_atomic(const Item& v, AtomicType target) {
  try {
    cast_atomic(v, target);
    return true;
  } catch (const XPathError&) {
    return false;
  }
}

namespace {

enum class Family { numeric, string, boolean, date_time, duration, qname, binary, other };

// Groups the types by what they may be compared with. Values of different families never compare,
// but within the date_time, duration and binary families the exact types still matter.
Family family(A t) {
  switch (type_info(t).storage) {
    case Storage::integer:
    case Storage::decimal:
    case Storage::dbl:
      return Family::numeric;
    case Storage::string:
      return Family::string;
    case Storage::boolean:
      return Family::boolean;
    case Storage::date_time:
      return Family::date_time;
    case Storage::duration:
      return Family::duration;
    case Storage::qname:
      return Family::qname;
    case Storage::binary:
      return Family::binary;
    default:
      return Family::other;
  }
}

// <0, 0, >0, or 2 for unordered (NaN)
int compare_numeric(const Item& a, const Item& b) {
  const Storage sa = type_info(a.type()).storage;
  const Storage sb = type_info(b.type()).storage;
  if (sa == Storage::dbl || sb == Storage::dbl) {
    double x = numeric_to_double(a), y = numeric_to_double(b);
    // A float against an integer or decimal is compared in float precision. The decimal 0.1 would
    // otherwise differ from the float 0.1, which is 0.10000000149011612 as a double. Against a
    // double nothing is narrowed.
    if (a.type() == A::float_ && b.type() != A::double_) y = to_float_precision(y);
    if (b.type() == A::float_ && a.type() != A::double_) x = to_float_precision(x);
    // The result 2 is distinct from the -1, 0 and 1 of ordered values, and both callers that order
    // values must test for it before they look at the sign.
    if (std::isnan(x) || std::isnan(y)) return 2;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (sa == Storage::integer && sb == Storage::integer) {
    const auto o = a.as_integer() <=> b.as_integer();
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
  }
  // What is left is a mix of integer and decimal or two decimals, compared exactly without going
  // through double.
  const auto o = numeric_to_decimal(a) <=> numeric_to_decimal(b);
  return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

// The three-way comparison of two values of one family; ordered says whether < and > are
// defined for it (throws XPTY0004 when the types are not comparable at all).
int compare_same_family(const Item& a, const Item& b, bool ordering, int implicit_tz) {
  const Family fa = family(a.type());
  const Family fb = family(b.type());
  if (fa != fb) {
    raise("XPTY0004", "cannot compare xs:" + std::string(type_name(a.type())) + " with xs:" +
                          std::string(type_name(b.type())));
  }
  switch (fa) {
    case Family::numeric:
      return compare_numeric(a, b);
    case Family::string: {
      // char_traits compares bytes as unsigned values, and for UTF-8 this is the same as the order
      // of the code points.
      const int c = a.as_string().compare(b.as_string());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Family::boolean:
      return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
    case Family::date_time: {
      // A dateTimeStamp is a dateTime with a required timezone, so the two are comparable; all
      // other pairs must have the same type.
      const A pa = a.type() == A::date_time_stamp ? A::date_time : a.type();
      const A pb = b.type() == A::date_time_stamp ? A::date_time : b.type();
      if (pa != pb) raise("XPTY0004", "cannot compare xs:" + std::string(type_name(a.type())) + " with xs:" + std::string(type_name(b.type())));
      const bool g = pa == A::g_year || pa == A::g_year_month || pa == A::g_month ||
                     pa == A::g_month_day || pa == A::g_day;
      if (g && ordering) raise("XPTY0004", "xs:" + std::string(type_name(pa)) + " values have no order");
      // Both sides become a count of seconds, so values with different fields can still be equal.
      // implicit_tz has to be the same for both, or the difference would have no meaning.
      const auto o = date_time_seconds(a.as_date_time(), implicit_tz) <=>
                     date_time_seconds(b.as_date_time(), implicit_tz);
      return o < 0 ? -1 : (o > 0 ? 1 : 0);
    }
    case Family::duration: {
      const A ta = a.type(), tb = b.type();
      const Duration& x = a.as_duration();
      const Duration& y = b.as_duration();
      if (ordering) {
        // Order exists only inside one of the two duration subtypes, because a month has no fixed
        // number of seconds.
        if (ta == A::year_month_duration && tb == A::year_month_duration) {
          return x.months < y.months ? -1 : (x.months > y.months ? 1 : 0);
        }
        if (ta == A::day_time_duration && tb == A::day_time_duration) {
          const auto o = x.seconds <=> y.seconds;
          return o < 0 ? -1 : (o > 0 ? 1 : 0);
        }
        raise("XPTY0004", "xs:duration values have no order");
      }
      // For equality the subtypes may be mixed, so a zero yearMonthDuration equals a zero
      // dayTimeDuration. The 1 means only unequal, not greater; the same holds for QNames below.
      return (x.months == y.months && x.seconds == y.seconds) ? 0 : 1;
    }
    case Family::qname: {
      if (ordering) raise("XPTY0004", "xs:QName values have no order");
      const QNameValue& x = a.as_qname();
      const QNameValue& y = b.as_qname();
      // The prefix takes no part in the comparison, only the namespace URI and the local name.
      return (x.uri == y.uri && x.local == y.local) ? 0 : 1;
    }
    case Family::binary: {
      if (a.type() != b.type()) raise("XPTY0004", "cannot compare xs:hexBinary with xs:base64Binary");
      const int c = a.as_string().compare(b.as_string());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
      raise("XPTY0004", "values of this type cannot be compared");
  }
}

}  // namespace

bool compare_values(const Item& a, const Item& b, CmpOp op, int implicit_tz) {
  const bool ordering = op != CmpOp::eq && op != CmpOp::ne;
  if (ordering && (family(a.type()) == Family::boolean && family(b.type()) == Family::boolean)) {
    // booleans are ordered: false < true
  }
  const int c = compare_same_family(a, b, ordering, implicit_tz);
  // NaN is unequal to everything, itself included, so ne is true and the other five operators are
  // false. This must come before the switch, where 2 would pass for greater.
  if (c == 2) return op == CmpOp::ne;
  switch (op) {
    case CmpOp::eq:
      return c == 0;
    case CmpOp::ne:
      return c != 0;
    case CmpOp::lt:
      return c < 0;
    case CmpOp::le:
      return c <= 0;
    case CmpOp::gt:
      return c > 0;
    case CmpOp::ge:
      return c >= 0;
    default:
      return false;
  }
}

// Equality that answers false where compare_values would raise, so values of unlike types can be
// put side by side. With nan_equal two NaN values count as equal, even if one is a float and the
// other a double.
bool atomic_equal(const Item& a, const Item& b, int implicit_tz, bool nan_equal) {
  const Family fa = family(a.type() == A::untyped_atomic ? A::string : a.type());
  const Family fb = family(b.type() == A::untyped_atomic ? A::string : b.type());
  if (fa != fb) return false;
  if (fa == Family::date_time) {
    const A pa = a.type() == A::date_time_stamp ? A::date_time : a.type();
    const A pb = b.type() == A::date_time_stamp ? A::date_time : b.type();
    if (pa != pb) return false;
  }
  if (fa == Family::numeric && nan_equal) {
    // The storage is tested first, so that as_double() is read only from an item that holds a
    // double.
    const bool na = type_info(a.type()).storage == Storage::dbl && std::isnan(a.as_double());
    const bool nb = type_info(b.type()).storage == Storage::dbl && std::isnan(b.as_double());
    if (na || nb) return na && nb;
  }
  try {
    // The remaining type error, such as hexBinary against base64Binary, also means not equal.
    return compare_same_family(a, b, false, implicit_tz) == 0;
  } catch (const XPathError&) {
    return false;
  }
}

// NaN yields 0 here, so it appears equal to every number. A caller that needs a consistent sort
// order must deal with NaN before calling this.
int atomic_order(const Item& a, const Item& b, int implicit_tz) {
  const int c = compare_same_family(a, b, true, implicit_tz);
  return c == 2 ? 0 : c;
}

// ---------------------------------------------------------------- arithmetic

namespace {

// The operand of the higher rank decides the type: integer with float gives float, and decimal
// with double gives double. Integer subtypes all have rank 0, so the sum of two xs:byte values is
// an xs:integer and needs no range check.
A numeric_result_type(A a, A b) {
  auto rank = [](A t) {
    const Storage s = type_info(t).storage;
    if (s == Storage::integer) return 0;
    if (s == Storage::decimal) return 1;
    return t == A::float_ ? 2 : 3;
  };
  const int r = std::max(rank(a), rank(b));
  return r == 0 ? A::integer : r == 1 ? A::decimal : r == 2 ? A::float_ : A::double_;
}

Item numeric_arith(ArithOp op, const Item& a, const Item& b) {
  const A rt = numeric_result_type(a.type(), b.type());
  if (rt == A::double_ || rt == A::float_) {
    // Float arithmetic is done in double as well and narrowed once at the end.
    const double x = numeric_to_double(a), y = numeric_to_double(b);
    double r = 0;
    switch (op) {
      case ArithOp::add:
        r = x + y;
        break;
      case ArithOp::sub:
        r = x - y;
        break;
      case ArithOp::mul:
        r = x * y;
        break;
      case ArithOp::div:
        // Division by zero is no error for these types: it gives infinity, or NaN for zero by
        // zero. fmod likewise gives NaN for a zero divisor.
        r = x / y;
        break;
      case ArithOp::mod:
        r = std::fmod(x, y);
        break;
      case ArithOp::idiv: {
        if (y == 0) raise("FOAR0001", "integer division by zero");
        // An infinite divisor is allowed, as a finite x divided by it gives 0. A quotient too
        // large for a double becomes infinity and is then refused in integer_from_double.
        if (std::isnan(x) || std::isnan(y) || std::isinf(x)) raise("FOAR0002", "idiv of NaN or infinity");
        const double q = std::trunc(x / y);
        return Item::integer(integer_from_double(q));
      }
    }
    return rt == A::float_ ? Item::flt(static_cast<float>(r)) : Item::dbl(r);
  }
  if (rt == A::integer) {
    const Integer& x = a.as_integer();
    const Integer& y = b.as_integer();
    switch (op) {
      case ArithOp::add:
        return Item::integer(check(decimal::add(x, y)));
      case ArithOp::sub:
        return Item::integer(check(decimal::sub(x, y)));
      case ArithOp::mul:
        return Item::integer(check(decimal::mul(x, y)));
      case ArithOp::div:
        if (y.is_zero()) raise("FOAR0001", "division by zero");
        // Dividing integers gives a decimal, so 7 div 2 is 3.5. The result type computed above
        // does not apply to this operator.
        return Item::decimal(check(decimal::divide_xpath(Decimal(x), Decimal(y), kDivisionPrecision)));
      case ArithOp::idiv:
        if (y.is_zero()) raise("FOAR0001", "integer division by zero");
        return Item::integer(check(decimal::idiv(x, y)));
      case ArithOp::mod:
        if (y.is_zero()) raise("FOAR0001", "modulo by zero");
        return Item::integer(check(decimal::mod(x, y)));
    }
  }
  // Only integers mixed with decimals, or two decimals, get here, because each operator returned
  // or raised in the integer branch.
  const Decimal x = numeric_to_decimal(a), y = numeric_to_decimal(b);
  switch (op) {
    case ArithOp::add:
      return Item::decimal(check(decimal::add(x, y)));
    case ArithOp::sub:
      return Item::decimal(check(decimal::sub(x, y)));
    case ArithOp::mul:
      return Item::decimal(check(decimal::mul(x, y)));
    case ArithOp::div:
      if (y.is_zero()) raise("FOAR0001", "division by zero");
      return Item::decimal(check(decimal::divide_xpath(x, y, kDivisionPrecision)));
    case ArithOp::idiv:
      if (y.is_zero()) raise("FOAR0001", "integer division by zero");
      return Item::integer(check(decimal::idiv(x, y)));
    case ArithOp::mod:
      if (y.is_zero()) raise("FOAR0001", "modulo by zero");
      return Item::decimal(check(decimal::mod(x, y)));
  }
  return Item();
}

Decimal dec_of(const Item& n) { return numeric_to_decimal(n); }

// Multiplies or divides one of the two duration subtypes by a number and keeps its type. The
// caller must make sure that d is not a plain xs:duration, since only one of the parts is
// computed.
Item duration_times(const Item& d, const Item& n, bool divide) {
  const Duration& v = d.as_duration();
  const A t = d.type();
  // NaN and infinity have no decimal form, so each must be settled before dec_of is called.
  // Dividing by infinity gives a zero duration, while multiplying by it is an overflow.
  if (type_info(n.type()).storage == Storage::dbl) {
    const double f = n.as_double();
    if (std::isnan(f)) raise("FOCA0005", "NaN in duration arithmetic");
    if (divide && f == 0) raise("FODT0002", "duration divided by zero");
    if (!divide && std::isinf(f)) raise("FODT0002", "duration overflow");
    if (divide && std::isinf(f)) return Item::duration(Duration{}, t);
  }
  const Decimal factor = dec_of(n);
  // Repeats the zero test for integer and decimal factors, which skipped the block above.
  if (divide && factor.is_zero()) raise("FODT0002", "duration divided by zero");
  Duration r;
  if (t == A::year_month_duration) {
    const Decimal m(v.months);
    // Months stay whole, and a half goes towards positive infinity: 5 months divided by 2 is 2.5
    // and becomes 3, while -5 months gives -2.
    const Decimal x = divide ? check(decimal::divide(m, factor, 0, RoundingMode::half_toward_positive))
                             : check(check(decimal::mul(m, factor)).round(0, RoundingMode::half_toward_positive));
    auto months = x.to_integer().to_int64();
    constexpr std::int64_t kMaxMonths = std::int64_t{1} << 61;
    // The limit is well below the range of 64 bits, so two results of this function can be added
    // without overflow.
    if (!months || *months > kMaxMonths || *months < -kMaxMonths) raise("FODT0002", "duration overflow");
    r.months = *months;
  } else {
    r.seconds = divide ? check(decimal::divide_xpath(v.seconds, factor, kDivisionPrecision))
                       : check(decimal::mul(v.seconds, factor));
  }
  return Item::duration(r, t);
}

}  // namespace

// Picks the rule by the families and exact types of the operands. Numbers go first; then come
// duration with duration, duration with number, and dates. Pairs that no rule accepts raise
// XPTY0004.
Item arithmetic(ArithOp op, const Item& a, const Item& b, int implicit_tz) {
  const Family fa = family(a.type());
  const Family fb = family(b.type());
  if (fa == Family::numeric && fb == Family::numeric) return numeric_arith(op, a, b);
  const A ta = a.type(), tb = b.type();
  auto bad = [&]() -> Item {
    raise("XPTY0004", "arithmetic is not defined for xs:" + std::string(type_name(ta)) + " and xs:" +
                          std::string(type_name(tb)));
  };
  const bool ymd_a = ta == A::year_month_duration, ymd_b = tb == A::year_month_duration;
  const bool dtd_a = ta == A::day_time_duration, dtd_b = tb == A::day_time_duration;
  if (fa == Family::duration && fb == Family::duration) {
    // A plain xs:duration, or a mix of the two subtypes, has no arithmetic.
    if (!((ymd_a && ymd_b) || (dtd_a && dtd_b))) return bad();
    const Duration& x = a.as_duration();
    const Duration& y = b.as_duration();
    switch (op) {
      case ArithOp::add:
      case ArithOp::sub: {
        Duration r;
        if (ymd_a) {
          // The builtin reports the overflow instead of causing one, which would be undefined
          // behaviour for signed integers.
          const bool overflow = op == ArithOp::add ? __builtin_add_overflow(x.months, y.months, &r.months)
                                                   : __builtin_sub_overflow(x.months, y.months, &r.months);
          if (overflow) raise("FODT0002", "duration overflow");
        } else {
          r.seconds = check(op == ArithOp::add ? decimal::add(x.seconds, y.seconds) : decimal::sub(x.seconds, y.seconds));
        }
        return Item::duration(r, ta);
      }
      case ArithOp::div: {
        // The quotient of two durations is a plain decimal, counted in months or in seconds: one
        // year divided by four months is 12 / 4 = 3.
        const Decimal dx = ymd_a ? Decimal(x.months) : x.seconds;
        const Decimal dy = ymd_a ? Decimal(y.months) : y.seconds;
        if (dy.is_zero()) raise("FOAR0001", "division by a zero duration");
        return Item::decimal(check(decimal::divide_xpath(dx, dy, kDivisionPrecision)));
      }
      default:
        return bad();
    }
  }
  if ((ymd_a || dtd_a) && fb == Family::numeric && (op == ArithOp::mul || op == ArithOp::div)) {
    return duration_times(a, b, op == ArithOp::div);
  }
  // A number may stand on the left only for a product; dividing a number by a duration has no
  // meaning.
  if ((ymd_b || dtd_b) && fa == Family::numeric && op == ArithOp::mul) return duration_times(b, a, false);
  if (fa == Family::date_time) {
    const bool datey = ta == A::date || ta == A::date_time || ta == A::date_time_stamp;
    const bool timey = ta == A::time;
    if (!datey && !timey) return bad();
    if (fb == Family::duration && (ymd_b || dtd_b) && (op == ArithOp::add || op == ArithOp::sub)) {
      // A time has no month or year that such a duration could change.
      if (timey && ymd_b) return bad();
      Duration d = b.as_duration();
      // Subtraction is the addition of the negated duration, so both operators share add_duration.
      // d is a copy, and the operand stays as it was.
      if (op == ArithOp::sub) {
        d.months = -d.months;
        d.seconds = d.seconds.negated();
      }
      DateTime r = add_duration(a.as_date_time(), d, ta);
      // The seconds of the duration may have moved the value into the middle of a day; a date
      // keeps only the day reached.
      if (ta == A::date) {
        r.hour = r.minute = 0;
        r.second = Decimal();
      }
      // The result for a dateTimeStamp is a plain dateTime.
      return Item::date_time(r, ta == A::date_time_stamp ? A::date_time : ta);
    }
    if (fb == Family::date_time && op == ArithOp::sub) {
      const A pa = ta == A::date_time_stamp ? A::date_time : ta;
      const A pb = tb == A::date_time_stamp ? A::date_time : tb;
      if (pa != pb) return bad();
      Duration r;
      // The difference is always in seconds, also between two dates: one day apart in the same
      // timezone gives 86400.
      r.seconds = check(decimal::sub(date_time_seconds(a.as_date_time(), implicit_tz),
                                     date_time_seconds(b.as_date_time(), implicit_tz)));
      return Item::duration(r, A::day_time_duration);
    }
    return bad();
  }
  if ((ymd_a || dtd_a) && fb == Family::date_time && op == ArithOp::add) {
    // Addition is symmetric, so the operands are swapped. The date is then on the left and the
    // call cannot come back here a second time.
    return arithmetic(op, b, a, implicit_tz);
  }
  return bad();
}

// An integer subtype is not kept: minus an xs:byte is an xs:integer, so -128 can be negated
// without leaving its range.
Item negate_value(const Item& a) {
  switch (type_info(a.type()).storage) {
    case Storage::integer:
      return Item::integer(a.as_integer().negated());
    case Storage::decimal:
      return Item::decimal(a.as_decimal().negated());
    case Storage::dbl:
      // Negating the value flips the sign of zero too, whereas 0 - x would turn 0 into 0 and not
      // into -0.
      return a.type() == A::float_ ? Item::flt(static_cast<float>(-a.as_double())) : Item::dbl(-a.as_double());
    default:
      raise("XPTY0004", "unary minus needs a number");
  }
}

}  // namespace quorvel::platform::xpath
