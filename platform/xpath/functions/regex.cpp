// matches, replace and tokenize over ICU, with the patterns compiled once per store.
#include "platform/xpath/regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;

// Takes the compiled pattern from the store and binds a new matcher to the input. ICU keeps a
// reference to that string and does not copy it, so callers must pass a named string that outlives
// the matcher and stays unchanged.
std::unique_ptr<icu::RegexMatcher> matcher(const EvalContext& cx, const std::string& pattern,
                                           const std::string& flags, const icu::UnicodeString& input) {
  const icu::RegexPattern& p = cx.store.regexes().get(pattern, flags);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(p.matcher(input, status));
  if (U_FAILURE(status)) raise("FORX0002", "the regular expression cannot be used");
  return m;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Missing flags become the empty string, so both call forms reach matcher() in the same way.
std::string flags_arg(const EvalContext& cx, std::vector<Sequence>& a, std::size_t i) {
  return a.size() > i ? required_string(cx, a[i]) : std::string();
}

// Tests whether the pattern can match a text of no characters: "a*" does, "a+" does not. f_replace
// and f_tokenize refuse such patterns, since their loops rely on matches that consume something.
bool matches_empty(const EvalContext& cx, const std::string& pattern, const std::string& flags) {
  const icu::UnicodeString empty;
  auto m = matcher(cx, pattern, flags, empty);
  UErrorCode status = U_ZERO_ERROR;
  return m->matches(status) && U_SUCCESS(status);
}

Sequence f_matches(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string input = string_or_empty(cx, a[0]);
  const std::string pattern = required_string(cx, a[1]);
  const std::string flags = flags_arg(cx, a, 2);
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(input);
  auto m = matcher(cx, pattern, flags, u);
  UErrorCode status = U_ZERO_ERROR;
  // The search is not anchored, so "b" is found in "abc"; a pattern needs its own anchors to cover
  // the whole input.
  const bool found = m->find(0, status);
  if (U_FAILURE(status)) raise("FORX0002", "regular expression failed");
  return boolean(found);
}

Sequence f_replace(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string input = string_or_empty(cx, a[0]);
  const std::string pattern = required_string(cx, a[1]);
  const std::string replacement = required_string(cx, a[2]);
  const std::string flags = flags_arg(cx, a, 3);
  // With the flag q the replacement is inserted as it stands, and '$' and '\' have no special
  // meaning in it.
  const bool literal = flags.find('q') != std::string::npos;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(input);
  auto m = matcher(cx, pattern, flags, u);
  if (matches_empty(cx, pattern, flags)) raise("FORX0003", "the pattern matches the empty string");
  const int groups = m->groupCount();
  // check the replacement text once
  if (!literal) {
    // The check runs even when nothing matches, so a malformed replacement is an error for any
    // input. It also lets the expansion loop below read the character after '\' or '$' without
    // testing the length again.
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      if (c == '\\') {
        if (i + 1 >= replacement.size() || (replacement[i + 1] != '\\' && replacement[i + 1] != '$')) {
          raise("FORX0004", "invalid '\\' in the replacement");
        }
        // Steps over the escaped character, so that the '$' in "\$1" is not taken for a group
        // reference.
        ++i;
      } else if (c == '$') {
        if (i + 1 >= replacement.size() || replacement[i + 1] < '0' || replacement[i + 1] > '9') {
          raise("FORX0004", "invalid '$' in the replacement");
        }
      }
    }
  }
  std::string out;
  UErrorCode status = U_ZERO_ERROR;
  // Offset in u just past the previous match. It counts UTF-16 units, as ICU does, so it must
  // index u and not the UTF-8 input.
  int32_t last = 0;
  while (m->find(status) && U_SUCCESS(status)) {
    const int32_t start = m->start(status);
    const int32_t end = m->end(status);
    out += utf8(u.tempSubString(last, start - last));
    if (literal) {
      out += replacement;
    } else {
      for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '\\') {
          out += replacement[++i];
        } else if (c == '$') {
          // Further digits are taken while the number still names an existing group. With one
          // group "$12" is group 1 followed by the character 2; with twelve groups it is group 12.
          int n = replacement[++i] - '0';
          while (i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9' &&
                 n * 10 + (replacement[i + 1] - '0') <= groups) {
            n = n * 10 + (replacement[++i] - '0');
          }
          // A reference above the group count inserts nothing, and "$0" inserts the whole match.
          if (n <= groups) {
            const icu::UnicodeString g = m->group(n, status);
            if (U_SUCCESS(status)) out += utf8(g);
            // The status is shared with the outer loop, so it is cleared here to keep a failed
            // group lookup from ending the search.
            status = U_ZERO_ERROR;
          }
        } else {
          out += c;
        }
      }
    }
    last = end;
  }
  // Adds the text after the last match; with no match this is the whole input.
  out += utf8(u.tempSubString(last));
  return string(std::move(out));
}

Sequence f_tokenize(EvalContext& cx, std::vector<Sequence>& a) {
  std::string input = string_or_empty(cx, a[0]);
  const bool at_blanks = a.size() == 1;
  // The one-argument form needs just a single blank as its separator, because normalize_space
  // below reduces runs of whitespace and trims the ends: "  a  b " becomes "a b" and gives two
  // tokens.
  const std::string pattern = at_blanks ? std::string(1, ' ') : required_string(cx, a[1]);
  const std::string flags = flags_arg(cx, a, 2);
  // tokenize($s) splits the normalised text at blanks
  if (at_blanks) input = normalize_space(input);
  Sequence out;
  // An empty input gives no tokens, not one empty token. This return comes before the pattern is
  // compiled.
  if (input.empty()) return out;
  if (matches_empty(cx, pattern, flags)) raise("FORX0003", "the pattern matches the empty string");
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(input);
  auto m = matcher(cx, pattern, flags, u);
  UErrorCode status = U_ZERO_ERROR;
  int32_t last = 0;
  while (m->find(status) && U_SUCCESS(status)) {
    const int32_t start = m->start(status);
    // Separators at the start or side by side give empty tokens: "a,,b" split at "," gives "a", ""
    // and "b".
    out.push_back(Item::string(utf8(u.tempSubString(last, start - last))));
    last = m->end(status);
  }
  // The rest is added even when it is empty, so "a," ends with an empty token, and an input
  // without separators comes back as one token.
  out.push_back(Item::string(utf8(u.tempSubString(last))));
  return out;
}

constexpr FunctionDef kRows[] = {
    {kFnNs, "matches", 2, 3, f_matches},
    {kFnNs, "replace", 3, 4, f_replace},
    {kFnNs, "tokenize", 1, 3, f_tokenize},
};

}  // namespace

std::span<const FunctionDef> regex_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
