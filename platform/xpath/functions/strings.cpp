// String functions: concatenation, substrings, case, normalisation, code points and
// comparison, all on code points and with the Unicode codepoint collation.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstring>

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;

// Holds the handlers behind a table of string functions, which string_functions() hands out as
// rows that tie a name and its arity bounds to a handler. A handler gets the evaluation context
// and its arguments, one Sequence each, and returns a new Sequence; nothing is kept between calls.
// Work that counts or maps single characters goes through std::u32string, while searching,
// comparing and escaping run directly on UTF-8 bytes. Where a text needs no change, some handlers
// pass the argument's own item on instead of building a new one. Bad input ends in raise() with an
// error code.
Sequence f_concat(EvalContext& cx, std::vector<Sequence>& a) {
  std::string out;
  for (const Sequence& s : a) {
    if (s.size() > 1) raise("XPTY0004", "concat() takes single values");
    if (!s.empty()) out += atomic_string(atomize_item(cx.store, s[0]));
  }
  return string(std::move(out));
}

// The separator goes between items only, so a single item comes back without it and no items give
// an empty string. An item with empty text still takes its place: "a", "" and "b" joined with "-"
// give "a--b".
Sequence f_string_join(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string sep = a.size() > 1 ? required_string(cx, a[1]) : std::string();
  std::string out;
  bool first = true;
  for (const Item& i : a[0]) {
    if (!first) out += sep;
    first = false;
    out += atomic_string(atomize_item(cx.store, i));
  }
  return string(std::move(out));
}

Sequence f_string(EvalContext& cx, std::vector<Sequence>& a) {
  Sequence holder;
  const Sequence& s = arg_or_context(cx, a, 0, holder);
  if (s.empty()) return string("");
  if (s.size() > 1) raise("XPTY0004", "string() takes one item");
  return string(item_string(cx.store, s[0]));
}

// fn:string() of the argument or of the context item, as an xs:string item that holds a
// node's or a string's own text without a copy.
Item context_string_item(EvalContext& cx, std::vector<Sequence>& a) {
  if (!a.empty()) {
    std::optional<Item> v = opt_string_item(cx, a[0]);
    // An argument that is present but empty gives an empty string item; the context item is read
    // only when the argument was left out.
    return v ? std::move(*v) : Item::string({});
  }
  const Item& c = context_item(cx);
  // An atomized node may carry another type than xs:string, so it is relabelled and callers get a
  // string item on each path.
  if (c.is_node()) return atomize_item(cx.store, c).relabel(AtomicType::string);
  return Item::string(item_string(cx.store, c));
}

std::string context_string(EvalContext& cx, std::vector<Sequence>& a) {
  // Copies the text, because the item is a temporary that ends with this statement and a view into
  // it would dangle.
  return std::string(context_string_item(cx, a).as_string());
}

Sequence f_string_length(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string s = context_string(cx, a);
  // Counts code points, not bytes: "é" takes two bytes in UTF-8 but has length 1.
  return integer(static_cast<std::int64_t>(to_code_points(s).size()));
}

// Most texts are normalized already (codes, amounts): those are handed on as they are.
Sequence f_normalize_space(EvalContext& cx, std::vector<Sequence>& a) {
  Item v = context_string_item(cx, a);
  if (is_space_normalized(v.as_string())) return one(std::move(v));
  return string(normalize_space(v.as_string()));
}

// ASCII text maps case letter by letter, and a text without a letter to change is handed on
// as it is; only other text needs the full Unicode mapping.
Sequence map_case(EvalContext& cx, std::vector<Sequence>& a, bool upper) {
  std::optional<Item> v = opt_string_item(cx, a[0]);
  if (!v) return string({});
  const std::string_view s = v->as_string();
  const char from = upper ? 'a' : 'A';
  bool ascii = true;
  bool changes = false;
  // One pass answers both questions. A single non-ASCII byte sends the whole text to the Unicode
  // mapping, so changes only matters for pure ASCII text.
  for (char c : s) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    changes = changes || (c >= from && c <= from + 25);
  }
  if (!ascii) return string(upper ? text::to_upper(s) : text::to_lower(s));
  if (!changes) return one(std::move(*v));
  std::string out(s);
  for (char& c : out) {
    // The two cases lie 32 apart: with upper set 'a' (97) becomes 'A' (65), and the sign is turned
    // round to get from 'A' to 'a'.
    if (c >= from && c <= from + 25) c = static_cast<char>(c + ('A' - 'a') * (upper ? 1 : -1));
  }
  return string(std::move(out));
}

Sequence f_upper(EvalContext& cx, std::vector<Sequence>& a) { return map_case(cx, a, true); }
Sequence f_lower(EvalContext& cx, std::vector<Sequence>& a) { return map_case(cx, a, false); }

// Keeps the characters whose position p, counted from 1, satisfies first <= p < last. For "metro"
// with 1.5 and 2.6, first is 2 and the length 3, so last is 5 and the result is "etr". A start
// below 1 uses up length: 0 and 3 give the window 0 to 3, which leaves only positions 1 and 2.
Sequence f_substring(EvalContext& cx, std::vector<Sequence>& a) {
  const std::u32string s = to_code_points(string_or_empty(cx, a[0]));
  // Halves go towards positive infinity: -2.5 gives -2, where std::round would give -3.
  auto xround = [](double d) { return std::floor(d + 0.5); };
  const double first = xround(required_double(cx, a[1]));
  double last;
  if (a.size() > 2) {
    last = first + xround(required_double(cx, a[2]));
  } else {
    last = INFINITY;
  }
  std::u32string out;
  // A NaN start or length selects nothing. The same holds for a start of -INF with a length of
  // INF, as their sum is NaN.
  if (!(std::isnan(first) || std::isnan(last))) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double p = static_cast<double>(i + 1);
      if (p >= first && p < last) out += s[i];
    }
  }
  return string(from_code_points(out));
}

// Where t first occurs in s, or npos: memmem searches a long text (a list of codes) far
// faster than comparing at every occurrence of t's first byte.
std::size_t find_text(std::string_view s, std::string_view t) {
  // An empty search text is found at 0, so contains() is true, substring-before() is empty and
  // substring-after() returns the whole text.
  if (t.empty()) return 0;
  // an empty text may have no data at all, which memmem must not be given
  if (s.size() < t.size()) return std::string_view::npos;
  const void* at = memmem(s.data(), s.size(), t.data(), t.size());
  return at == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(at) - s.data());
}

// The texts of the first two arguments, read in place, after the collation is checked.
std::pair<Item, Item> two_texts(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 2) check_collation(cx, a[2]);
  Item s = string_item_or_empty(cx, a[0]);
  return {std::move(s), string_item_or_empty(cx, a[1])};
}

Sequence f_contains(EvalContext& cx, std::vector<Sequence>& a) {
  // The pair holds the items themselves, so the views from as_string() stay valid until the
  // function returns.
  const auto [s, t] = two_texts(cx, a);
  return boolean(find_text(s.as_string(), t.as_string()) != std::string_view::npos);
}
Sequence f_starts_with(EvalContext& cx, std::vector<Sequence>& a) {
  const auto [s, t] = two_texts(cx, a);
  return boolean(s.as_string().starts_with(t.as_string()));
}
Sequence f_ends_with(EvalContext& cx, std::vector<Sequence>& a) {
  const auto [s, t] = two_texts(cx, a);
  return boolean(s.as_string().ends_with(t.as_string()));
}
// No match and a match at the very start both give an empty string.
Sequence f_substring_before(EvalContext& cx, std::vector<Sequence>& a) {
  const auto [s, t] = two_texts(cx, a);
  const std::size_t at = find_text(s.as_string(), t.as_string());
  return string(std::string(at == std::string_view::npos ? std::string_view() : s.as_string().substr(0, at)));
}
Sequence f_substring_after(EvalContext& cx, std::vector<Sequence>& a) {
  const auto [s, t] = two_texts(cx, a);
  // The result starts behind the match: for "2024-05" and "-", at is 4 and the text from 5 on is
  // "05".
  const std::size_t at = find_text(s.as_string(), t.as_string());
  return string(std::string(at == std::string_view::npos ? std::string_view()
                                                         : s.as_string().substr(at + t.as_string().size())));
}

// The first place of a character in from decides, so a later duplicate there has no effect. A
// character without a partner in to is dropped: with "abc" and "AB", "cab" becomes "AB". Surplus
// characters in to are ignored.
Sequence f_translate(EvalContext& cx, std::vector<Sequence>& a) {
  const std::u32string s = to_code_points(string_or_empty(cx, a[0]));
  const std::u32string from = to_code_points(required_string(cx, a[1]));
  const std::u32string to = to_code_points(required_string(cx, a[2]));
  std::u32string out;
  for (char32_t c : s) {
    const std::size_t at = from.find(c);
    if (at == std::u32string::npos) {
      out += c;
    } else if (at < to.size()) {
      out += to[at];
    }
  }
  return string(from_code_points(out));
}

Sequence f_string_to_codepoints(EvalContext& cx, std::vector<Sequence>& a) {
  Sequence out;
  for (char32_t c : to_code_points(string_or_empty(cx, a[0]))) out.push_back(Item::integer(static_cast<std::int64_t>(c)));
  return out;
}

Sequence f_codepoints_to_string(EvalContext& cx, std::vector<Sequence>& a) {
  std::string out;
  for (const Item& i : a[0]) {
    const Integer v = required_integer(cx, Sequence{i});
    auto c = v.to_int64();
    // The ranges leave out surrogates, 0xFFFE, 0xFFFF and the control characters below 0x20 other
    // than tab, line feed and carriage return. A number that does not fit 64 bits leaves c without
    // a value and fails the same check instead of being cut down.
    const bool ok = c && (*c == 0x9 || *c == 0xA || *c == 0xD || (*c >= 0x20 && *c <= 0xD7FF) ||
                          (*c >= 0xE000 && *c <= 0xFFFD) || (*c >= 0x10000 && *c <= 0x10FFFF));
    if (!ok) raise("FOCH0001", "code point " + v.to_string() + " is not a valid XML character");
    text::append_utf8(out, static_cast<char32_t>(*c));
  }
  return string(std::move(out));
}

Sequence f_compare(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 2) check_collation(cx, a[2]);
  auto x = opt_string(cx, a[0]);
  auto y = opt_string(cx, a[1]);
  if (!x || !y) return {};
  // code point order equals UTF-8 byte order
  const int c = x->compare(*y);
  // compare() promises no more than a sign, so the value is reduced to exactly -1, 0 or 1.
  return integer(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

Sequence f_codepoint_equal(EvalContext& cx, std::vector<Sequence>& a) {
  auto x = opt_string(cx, a[0]);
  auto y = opt_string(cx, a[1]);
  if (!x || !y) return {};
  return boolean(*x == *y);
}

// Looks for a whole token between white space: "red" is in "dark red" but not in "redder". The
// token is trimmed first and a blank one matches nothing. One with a space inside cannot match
// either, since the pieces compared with it contain none.
Sequence f_contains_token(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 2) check_collation(cx, a[2]);
  std::string token = required_string(cx, a[1]);
  auto trim = [](std::string s) {
    const auto b = s.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\n\r");
    return s.substr(b, e - b + 1);
  };
  token = trim(token);
  if (token.empty()) return boolean(false);
  for (const Item& i : a[0]) {
    const std::string s = string_or_empty(cx, Sequence{i});
    std::size_t p = 0;
    while (p < s.size()) {
      while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
      std::size_t q = p;
      while (q < s.size() && !(s[q] == ' ' || s[q] == '\t' || s[q] == '\n' || s[q] == '\r')) ++q;
      // After trailing space p and q both stand at the end; q > p keeps that empty piece out of
      // the comparison.
      if (q > p && s.compare(p, q - p, token) == 0) return boolean(true);
      p = q;
    }
  }
  return boolean(false);
}

Sequence f_normalize_unicode(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string s = string_or_empty(cx, a[0]);
  std::string form = a.size() > 1 ? required_string(cx, a[1]) : "NFC";
  const auto b = form.find_first_not_of(" \t\n\r");
  form = b == std::string::npos ? "" : form.substr(b, form.find_last_not_of(" \t\n\r") - b + 1);
  // Trimming and upper-casing let " nfc " select NFC.
  for (char& c : form) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (form.empty()) return string(s);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = nullptr;
  if (form == "NFC") n = icu::Normalizer2::getNFCInstance(status);
  else if (form == "NFD") n = icu::Normalizer2::getNFDInstance(status);
  else if (form == "NFKC") n = icu::Normalizer2::getNFKCInstance(status);
  else if (form == "NFKD") n = icu::Normalizer2::getNFKDInstance(status);
  else raise("FOCH0003", "unsupported normalization form '" + form + "'");
  if (U_FAILURE(status) || n == nullptr) raise("FOCH0003", "normalization is not available");
  // ICU strings are UTF-16, hence the way there from UTF-8 and back.
  icu::UnicodeString out = n->normalize(icu::UnicodeString::fromUTF8(s), status);
  std::string r;
  out.toUTF8String(r);
  return string(std::move(r));
}

// Works byte by byte, so a character outside ASCII gives several escapes: "é" is C3 A9 and becomes
// %C3%A9. A % in the input is escaped as well, so encoding a text twice changes it twice.
Sequence f_encode_for_uri(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string s = string_or_empty(cx, a[0]);
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  // The bytes are read as unsigned, because a negative char shifted right would index in front of
  // the hex table.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return string(std::move(out));
}

// iri-to-uri and escape-html-uri: percent-encode the bytes outside a kept set.
std::string escape_outside(const std::string& s, bool (*keep)(unsigned char)) {
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Sequence f_iri_to_uri(EvalContext& cx, std::vector<Sequence>& a) {
  return string(escape_outside(string_or_empty(cx, a[0]), [](unsigned char c) {
    // A % is kept, so escapes already in the text survive, as do separators such as / ? and #.
    return c > 32 && c < 127 && c != '<' && c != '>' && c != '"' && c != '{' && c != '}' &&
           c != '|' && c != '\\' && c != '^' && c != '`';
  }));
}

Sequence f_escape_html_uri(EvalContext& cx, std::vector<Sequence>& a) {
  // The space (32) is kept here, while iri-to-uri escapes it.
  return string(escape_outside(string_or_empty(cx, a[0]), [](unsigned char c) { return c >= 32 && c < 127; }));
}

// The trailing true stands on the three rows whose handlers fall back to the context item when
// called without an argument. The handler of concat loops over however many arguments come, and
// its row has -1 as the maximum.
constexpr FunctionDef kRows[] = {
    {kFnNs, "concat", 2, -1, f_concat},
    {kFnNs, "string-join", 1, 2, f_string_join},
    {kFnNs, "string", 0, 1, f_string, true},
    {kFnNs, "string-length", 0, 1, f_string_length, true},
    {kFnNs, "normalize-space", 0, 1, f_normalize_space, true},
    {kFnNs, "upper-case", 1, 1, f_upper},
    {kFnNs, "lower-case", 1, 1, f_lower},
    {kFnNs, "substring", 2, 3, f_substring},
    {kFnNs, "contains", 2, 3, f_contains},
    {kFnNs, "starts-with", 2, 3, f_starts_with},
    {kFnNs, "ends-with", 2, 3, f_ends_with},
    {kFnNs, "substring-before", 2, 3, f_substring_before},
    {kFnNs, "substring-after", 2, 3, f_substring_after},
    {kFnNs, "translate", 3, 3, f_translate},
    {kFnNs, "string-to-codepoints", 1, 1, f_string_to_codepoints},
    {kFnNs, "codepoints-to-string", 1, 1, f_codepoints_to_string},
    {kFnNs, "compare", 2, 3, f_compare},
    {kFnNs, "codepoint-equal", 2, 2, f_codepoint_equal},
    {kFnNs, "contains-token", 2, 3, f_contains_token},
    {kFnNs, "normalize-unicode", 1, 2, f_normalize_unicode},
    {kFnNs, "encode-for-uri", 1, 1, f_encode_for_uri},
    {kFnNs, "iri-to-uri", 1, 1, f_iri_to_uri},
    {kFnNs, "escape-html-uri", 1, 1, f_escape_html_uri},
};

}  // namespace

// The span points at constant data with static lifetime, so callers may keep it.
std::span<const FunctionDef> string_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
