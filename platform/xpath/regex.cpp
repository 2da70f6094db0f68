// Translation of XPath/XSD regular expressions into ICU syntax and the per-store cache of
// compiled patterns. The translation rejects what XPath does not allow (FORX0002) and maps
// what the two dialects read differently (., \s, \w, \i, \c, class subtraction, $).
#include "platform/xpath/regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "platform/xpath/error.hpp"

namespace quorvel::platform::xpath {

namespace {

constexpr const char* kNameStart =
    ":A-Z_a-z\\u00C0-\\u00D6\\u00D8-\\u00F6\\u00F8-\\u02FF\\u0370-\\u037D\\u037F-\\u1FFF"
    "\\u200C-\\u200D\\u2070-\\u218F\\u2C00-\\u2FEF\\u3001-\\uD7FF\\uF900-\\uFDCF\\uFDF0-\\uFFFD"
    "\\U00010000-\\U000EFFFF";
// Starts with an escaped dash: it is appended straight after the last range of kNameStart, where a
// bare dash would be read as a range sign.
constexpr const char* kNameExtra = "\\-.0-9\\u00B7\\u0300-\\u036F\\u203F-\\u2040";

// Callers depend on this not returning: the cases for a stray } or ] have no return after it and
// would otherwise run on into the next case.
[[noreturn]] void bad(const std::string& why) { raise("FORX0002", "invalid regular expression: " + why); }

// One pass over the pattern, from p_ at i_ into out_. top_level() dispatches on the next character
// and hands over to escape(), quantifier() or char_class(), which advance i_ past what they read
// and append the ICU form to out_. Syntax errors leave through bad(), so a partial result is not
// returned.
class Translator {
 public:
  Translator(std::string_view p, bool dot_all, bool multiline)
      : p_(p), dot_all_(dot_all), multiline_(multiline) {}

  std::string run() {
    while (i_ < p_.size()) top_level();
    // Surplus closing parentheses were already refused when met, so a nonzero depth here means
    // that some group was left open.
    if (depth_ != 0) bad("unbalanced parentheses");
    return out_;
  }

 private:
  // Yields a NUL past the end, so lookahead needs no bounds test of its own. A pattern ending in a
  // lone backslash thus reaches escape() as an unknown escape.
  char peek(std::size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }

  void top_level() {
    const char c = p_[i_];
    switch (c) {
      case '\\':
        escape(false);
        return;
      case '[':
        out_ += '[';
        ++i_;
        char_class();
        return;
      case '.':
        // Spelled out as a class because ICU's own dot also excludes other line ends, such as
        // U+2028. The s flag is used up here, which is why get() passes no dot-all flag to ICU.
        out_ += dot_all_ ? "[\\s\\S]" : "[^\\n\\r]";
        ++i_;
        return;
      case '$':
        // ICU's plain $ would also match before a final line terminator. Without the m flag \z
        // pins it to the very end of the input.
        out_ += multiline_ ? "(?:(?=\\n|\\z))" : "(?:\\z)";
        ++i_;
        return;
      case '(':
        ++depth_;
        ++i_;
        // Lookaheads, named groups and inline flags all begin with (? in ICU and are refused here.
        // A (?: ) group adds no entry to closed_, so the capture numbers agree with ICU's.
        if (peek() == '?') {
          if (peek(1) != ':') bad("only (?: ) groups are allowed");
          out_ += "(?:";
          i_ += 2;
          return;
        }
        out_ += '(';
        closed_.push_back(false);
        return;
      case ')':
        if (depth_ == 0) bad("unbalanced ')'");
        --depth_;
        out_ += ')';
        ++i_;
        for (auto it = closed_.rbegin(); it != closed_.rend(); ++it) {
          if (!*it) {
            *it = true;
            break;
          }
        }
        return;
      case '{':
        quantifier();
        return;
      case '}':
        bad("unescaped '}'");
      case ']':
        bad("unescaped ']'");
      case '*':
      case '+':
      case '?':
        out_ += c;
        ++i_;
        // One ? after a quantifier makes it reluctant, as in a*?.
        if (peek() == '?') {
          out_ += '?';
          ++i_;
        }
        // Must be refused here, since ICU accepts a*+ and reads it as a possessive quantifier.
        if (peek() == '*' || peek() == '+' || (peek() == '?' )) bad("doubled quantifier");
        if (peek() == '{') bad("doubled quantifier");
        return;
      // Bytes of multi-byte UTF-8 characters match none of the cases and are copied one by one;
      // get() decodes the whole result later.
      default:
        out_ += c;
        ++i_;
        return;
    }
  }

  void quantifier() {
    // {n}, {n,}, {n,m}
    std::size_t k = i_ + 1;
    std::string n, m;
    while (k < p_.size() && p_[k] >= '0' && p_[k] <= '9') n += p_[k++];
    // A lower bound is required, so {,3} is refused.
    if (n.empty()) bad("malformed quantifier");
    bool comma = false;
    if (k < p_.size() && p_[k] == ',') {
      comma = true;
      ++k;
      while (k < p_.size() && p_[k] >= '0' && p_[k] <= '9') m += p_[k++];
    }
    if (k >= p_.size() || p_[k] != '}') bad("malformed quantifier");
    // Refuses {5,3}, as 3 < 5; an open {2,} has no upper bound to compare. Counts longer than 18
    // digits are compared as 999999999999999999, which keeps stoull from throwing on overflow.
    if (!m.empty() && std::stoull(m.size() > 18 ? "999999999999999999" : m) <
                          std::stoull(n.size() > 18 ? "999999999999999999" : n)) {
      bad("quantifier range out of order");
    }
    out_ += "{" + n + (comma ? "," + m : "") + "}";
    i_ = k + 1;
    if (peek() == '?') {
      out_ += '?';
      ++i_;
    }
  }

  // An escape at i_ (a backslash); in_class: inside [...].
  void escape(bool in_class) {
    const char c = peek(1);
    i_ += 2;
    switch (c) {
      case 'n':
        out_ += "\\n";
        return;
      case 'r':
        out_ += "\\r";
        return;
      case 't':
        out_ += "\\t";
        return;
      case '\\': case '|': case '.': case '?': case '*': case '+': case '(': case ')':
      case '{': case '}': case '-': case '[': case ']': case '^': case '$':
        out_ += '\\';
        out_ += c;
        return;
      case 's':
        // Inside a class the bare characters join the surrounding brackets. The negated \S cannot
        // be flattened that way and stays a nested set, which ICU unites with the rest: [a\S]
        // becomes [a[^ \t\n\r]].
        out_ += in_class ? " \\t\\n\\r" : "[ \\t\\n\\r]";
        return;
      case 'S':
        out_ += in_class ? "[^ \\t\\n\\r]" : "[^ \\t\\n\\r]";
        return;
      case 'd':
        out_ += "\\p{Nd}";
        return;
      case 'D':
        out_ += "\\P{Nd}";
        return;
      case 'w':
        out_ += "[^\\p{P}\\p{Z}\\p{C}]";
        return;
      case 'W':
        out_ += "[\\p{P}\\p{Z}\\p{C}]";
        return;
      case 'i':
        out_ += std::string("[") + kNameStart + "]";
        return;
      case 'I':
        out_ += std::string("[^") + kNameStart + "]";
        return;
      case 'c':
        out_ += std::string("[") + kNameStart + kNameExtra + "]";
        return;
      case 'C':
        out_ += std::string("[^") + kNameStart + kNameExtra + "]";
        return;
      case 'p':
      case 'P': {
        if (peek() != '{') bad("\\p needs {name}");
        // i_ already stands on the opening brace, so the name lies between i_ + 1 and close.
        const std::size_t close = p_.find('}', i_);
        if (close == std::string_view::npos) bad("unterminated \\p{");
        std::string name(p_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        if (name.starts_with("Is")) {
          const std::string block = name.substr(2);
          if (block.empty()) bad("empty block name");
          for (char ch : block) {
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-')) {
              bad("bad block name");
            }
          }
          // ICU names blocks with an In prefix, so \p{IsBasicLatin} becomes \p{InBasicLatin}.
          name = "In" + block;
        } else {
          // ICU knows many more property names, such as scripts; this list keeps them from being
          // accepted as categories.
          static constexpr const char* kCategories[] = {
              "L", "Lu", "Ll", "Lt", "Lm", "Lo", "M", "Mn", "Mc", "Me", "N", "Nd", "Nl", "No",
              "P", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Z", "Zs", "Zl", "Zp", "S", "Sm",
              "Sc", "Sk", "So", "C", "Cc", "Cf", "Co", "Cn"};
          bool known = false;
          for (const char* k : kCategories) known = known || name == k;
          if (!known) bad("unknown category \\p{" + name + "}");
          if (name == "Cn") {
            out_ += c == 'p' ? "\\p{Cn}" : "\\P{Cn}";
            return;
          }
        }
        out_ += std::string("\\") + c + "{" + name + "}";
        return;
      }
      default:
        if (c >= '1' && c <= '9' && !in_class) {
          // a back-reference: as many digits as name an existing, closed group
          std::string num(1, c);
          // Takes another digit only while the number still names a group opened so far. With one
          // group, (a)\10 stops at 1, because 10 > 1, and the 0 stays a literal. The same test
          // keeps the number small enough for stoi.
          while (peek() >= '0' && peek() <= '9' &&
                 std::stoi(num + peek()) <= static_cast<int>(closed_.size())) {
            num += peek();
            ++i_;
          }
          const int n = std::stoi(num);
          if (n > static_cast<int>(closed_.size()) || !closed_[static_cast<std::size_t>(n - 1)]) {
            bad("back-reference to a group that is not closed");
          }
          // The wrapper separates the reference from a literal digit that follows: (a)\10 gives
          // (a)(?:\1)0.
          out_ += "(?:\\" + num + ")";
          return;
        }
        bad(std::string("unknown escape \\") + c);
    }
  }

  // After "[": the rest of a class up to and including its "]", with subtraction
  // [a-[b]] written as ICU's [[a]--[b]].
  void char_class() {
    std::string body;
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++i_;
    }
    bool first = true;
    // The text so far is set aside so that out_ holds just this class: the range check looks at
    // its last character, and a subtraction takes it whole as the left operand.
    std::string saved = std::move(out_);
    out_.clear();
    for (;;) {
      if (i_ >= p_.size()) bad("unterminated character class");
      const char c = p_[i_];
      if (c == ']' && !first) {
        ++i_;
        break;
      }
      // Has to come before the '[' and range-dash tests below, which would otherwise take these
      // two characters.
      if (c == '-' && peek(1) == '[') {
        // subtraction
        i_ += 2;
        std::string left = std::move(out_);
        out_.clear();
        out_ += '[';
        char_class();
        std::string right = std::move(out_);
        // The recursive call consumed the inner bracket; the outer one must follow at once, so
        // [a-[b]c] is refused.
        if (peek() != ']') bad("subtraction must end the class");
        ++i_;
        // a negation belongs to the set that is subtracted from
        out_ = std::move(saved);
        out_ += std::string(negated ? "[^" : "[") + left + "]--" + right + "]";
        return;
      }
      if (c == '[') bad("'[' inside a class");
      if (c == ']' && first) bad("empty character class");
      if (c == '\\') {
        escape(true);
      } else if (c == '-' && !first && peek(1) != ']') {
        // a range dash: must follow a single character
        if (out_.empty() || out_.back() == '-') bad("bad range in class");
        out_ += '-';
        ++i_;
        if (peek() == '-') bad("'--' in a class");
        // [a-\d] is refused because \d is a set, while [a-\n] passes because \n is one character.
        if (peek() == '\\' && std::string_view("dDsSwWiIcCpP").find(peek(1)) != std::string_view::npos) {
          bad("a range cannot end in a class escape");
        }
      } else {
        // Escaped because ICU gives some of these a meaning in sets that XPath does not: [a&&b]
        // would be an intersection there, so it becomes [a\&\&b].
        if (c == '^' || c == '&' || c == '$' || c == '{' || c == '}' || c == '|' || c == '~') out_ += '\\';
        out_ += c;
        ++i_;
      }
      first = false;
    }
    body = std::move(out_);
    out_ = std::move(saved);
    if (negated) out_ += '^';
    out_ += body;
    out_ += ']';
  }

  std::string_view p_;
  bool dot_all_;
  bool multiline_;
  std::size_t i_ = 0;
  int depth_ = 0;
  // One entry for each capturing group opened so far, in order of its opening parenthesis: group n
  // is entry n - 1.
  std::vector<bool> closed_;
  std::string out_;
};

}  // namespace

// With extended set, white space is stripped before translation, so "a b[ c]" is translated as
// "ab[ c]". The Translator keeps a view of p, which must therefore outlive run().
std::string translate_regex(std::string_view pattern, bool dot_all, bool multiline, bool extended) {
  std::string p;
  if (extended) {
    // x: white space outside classes is removed
    int in_class = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '\\' && i + 1 < pattern.size()) {
        // the escaped character is the next one that is not white space
        p += c;
        std::size_t k = i + 1;
        // Stops at the last character at the latest, so pattern[k] below stays in range.
        while (in_class == 0 && k + 1 < pattern.size() &&
               (pattern[k] == ' ' || pattern[k] == '\t' || pattern[k] == '\n' || pattern[k] == '\r')) {
          ++k;
        }
        p += pattern[k];
        i = k;
        continue;
      }
      // A counter rather than a flag, since subtraction nests classes: [a-[b]] reaches 2. Escaped
      // brackets were copied above and do not count.
      if (c == '[') ++in_class;
      if (c == ']' && in_class > 0) --in_class;
      if (in_class == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
      p += c;
    }
  } else {
    p = pattern;
  }
  return Translator(p, dot_all, multiline).run();
}

RegexCache::RegexCache() = default;
RegexCache::~RegexCache() = default;

// Compiles and runs a trivial pattern for its loading effect and drops the result. Failures are
// ignored; a later compile in get() reports its own.
void prepare_regex_engine() {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  // a digit class, as \d becomes: it also loads the Unicode properties that classes read
  const icu::UnicodeString digit(u"\\p{Nd}");
  std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(digit, 0, where, status));
  if (U_FAILURE(status) || !pattern) return;
  // Declared before the matcher, which refers to this string rather than copying it, so that it is
  // destroyed after it.
  const icu::UnicodeString input(u"1");
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_SUCCESS(status) && matcher) matcher->find(0, status);
}

// The reference points into an object owned by the cache and must not be used after the cache is
// gone. Flags are keyed as written, so "im" and "mi" compile separately.
const icu::RegexPattern& RegexCache::get(std::string_view pattern, std::string_view flags) {
  auto key = std::make_pair(std::string(pattern), std::string(flags));
  // Held through the compile as well, so two threads asking for the same new pattern do not both
  // build it; other callers wait meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = cache_.find(key); it != cache_.end()) return *it->second;
  bool s = false, m = false, i = false, x = false, q = false;
  for (char f : flags) {
    switch (f) {
      case 's': s = true; break;
      case 'm': m = true; break;
      case 'i': i = true; break;
      case 'x': x = true; break;
      case 'q': q = true; break;
      default:
        raise("FORX0001", "invalid regular expression flags '" + std::string(flags) + "'");
    }
  }
  std::string icu_pattern;
  uint32_t icu_flags = 0;
  // A literal pattern skips translation, so s, m and x have no effect with q, while i still
  // applies.
  if (q) {
    icu_pattern = std::string(pattern);
    icu_flags |= UREGEX_LITERAL;
  } else {
    icu_pattern = translate_regex(pattern, s, m, x);
    // $ has already been rewritten, so this flag is for ^, which the translator copies unchanged.
    if (m) icu_flags |= UREGEX_MULTILINE;
  }
  if (i) icu_flags |= UREGEX_CASE_INSENSITIVE;
  UErrorCode status = U_ZERO_ERROR;
  UParseError perr;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu_pattern), icu_flags, perr, status));
  // Also catches what the translator lets through but ICU refuses. Raising before the emplace
  // keeps failed patterns out of the cache, so they are tried anew on the next call.
  if (U_FAILURE(status) || !compiled) {
    raise("FORX0002", "invalid regular expression '" + std::string(pattern) + "'");
  }
  // Taken before the move, which empties compiled; the pattern object itself stays where it is.
  const icu::RegexPattern& ref = *compiled;
  cache_.emplace(std::move(key), std::move(compiled));
  return ref;
}

}  // namespace quorvel::platform::xpath
