// Amounts, dates and VAT rates searched through the forms in which a PDF may print them
// ('1.234,50', '5. März 2024', '19 %'), with the printed sign of an amount read around each hit.
#include "compare/number_match.hpp"

#include <algorithm>
#include <array>

#include "lib/calendar_date.hpp"
#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::compare {

namespace text = platform::text;

namespace {

constexpr std::array<unsigned, 4> kAmountScales = {2, 0, 3, 4};

struct SeparatorStyle {
  std::string_view thousands;
  std::string_view decimal;
};
constexpr std::array<SeparatorStyle, 6> kAmountSeparatorStyles = {{
    {".", ","},
    {"", ","},
    {",", "."},
    {"", "."},
    {"'", "."},
    {" ", ","},
}};

// The pieces a date form is assembled from.
enum class DatePiece { Day, Day2, Month, Month2, Year, Year2, MonthDe, MonthEn };

struct DateForm {
  std::string_view tmpl;
  std::array<DatePiece, 3> pieces;
};
using P = DatePiece;
constexpr std::array<DateForm, 14> kDateForms = {{
    {"{}.{}.{}", {P::Day2, P::Month2, P::Year}},
    {"{}.{}.{}", {P::Day, P::Month, P::Year}},
    {"{}.{}.{}", {P::Day2, P::Month2, P::Year2}},
    {"{}.{}.{}", {P::Day, P::Month, P::Year2}},
    {"{}-{}-{}", {P::Year, P::Month2, P::Day2}},
    {"{}/{}/{}", {P::Day2, P::Month2, P::Year}},
    {"{}/{}/{}", {P::Month2, P::Day2, P::Year}},
    {"{}-{}-{}", {P::Day2, P::Month2, P::Year}},
    {"{}{}{}", {P::Year, P::Month2, P::Day2}},
    // Month names without blanks: they are found in the compact page text, where
    // '5. März 2024' reads '5.märz2024' and 'March 5, 2024' reads 'march5,2024'.
    {"{}.{}{}", {P::Day, P::MonthDe, P::Year}},
    {"{}.{}{}", {P::Day2, P::MonthDe, P::Year}},
    {"{}{}{}", {P::Day, P::MonthDe, P::Year}},
    {"{}{},{}", {P::MonthEn, P::Day, P::Year}},
    {"{}{}{}", {P::Day, P::MonthEn, P::Year}},
}};

constexpr std::array<std::string_view, 12> kMonthsDe = {"januar", "februar", "märz",     "april",   "mai",      "juni",
                                                        "juli",   "august",  "september", "oktober", "november", "dezember"};
constexpr std::array<std::string_view, 12> kMonthsEn = {"january", "february", "march",     "april",   "may",      "june",
                                                        "july",    "august",   "september", "october", "november", "december"};

constexpr std::array<std::string_view, 2> kPercentTemplates = {"{}%", "{} %"};
constexpr std::string_view kPartialRateTemplate = " {} ";

// The detail of a credit-note amount found only with the opposite sign, by the sign in the XML.
constexpr std::string_view kPrintedNegative = "in der PDF mit Minuszeichen gedruckt (Gutschrift)";
constexpr std::string_view kPrintedPositive = "in der PDF ohne Minuszeichen gedruckt (Gutschrift)";

// Occurrences recorded per candidate and page: bounds the work on pages full of one number.
constexpr std::size_t kMaxOccurrences = 51;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t ascii_digit_count(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), is_ascii_digit));
}

std::string without_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

MatchOutcome outcome(std::string_view status, std::size_t page_index, std::string_view matched) {
  return MatchOutcome{static_cast<std::uint64_t>(page_index + 1), std::string(status), std::string(matched)};
}

MatchOutcome missing() { return MatchOutcome{std::nullopt, std::string(kStatusMissing), std::nullopt}; }

// The texts searched in the compact page forms: each candidate without blanks, or the empty
// text (searched nowhere) when it has fewer than three ASCII digits, since short numbers
// there would run into their neighbours.
std::vector<std::string> compact_searches(const std::vector<std::string>& candidates) {
  std::vector<std::string> out;
  out.reserve(candidates.size());
  for (const std::string& candidate : candidates) {
    std::string squeezed = without_blanks(candidate);
    if (ascii_digit_count(squeezed) < 3) squeezed.clear();
    out.push_back(std::move(squeezed));
  }
  return out;
}

// The bounded searches of these needles in one page form, for pages_to_visit.
std::vector<PassSearch> bounded_searches(PageForm form, const std::vector<std::string>& needles) {
  std::vector<PassSearch> out;
  out.reserve(needles.size());
  for (const std::string& needle : needles) out.push_back({form, needle, true});
  return out;
}

// Pass 1 searches the candidates in the normalised page forms, pass 2 their blank-free texts
// in the compact forms.
std::optional<MatchOutcome> search_two_passes(const std::vector<PageText>& pages,
                                              const std::vector<std::string>& candidates, const NeedleHits* hits) {
  for (const std::size_t i :
       pages_to_visit(pages.size(), hits, bounded_searches(PageForm::normalized, candidates))) {
    for (const std::string& candidate : candidates) {
      if (find_bounded(pages[i].normalized, pages[i].normalized_numbers, candidate, true)) {
        return outcome(kStatusFound, i, candidate);
      }
    }
  }
  const std::vector<std::string> squeezed = compact_searches(candidates);
  for (const std::size_t i : pages_to_visit(pages.size(), hits, bounded_searches(PageForm::compact, squeezed))) {
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (!squeezed[k].empty() && find_bounded(pages[i].compact, pages[i].compact_numbers, squeezed[k], true)) {
        return outcome(kStatusFound, i, candidates[k]);
      }
    }
  }
  return std::nullopt;
}

enum class AmountHit { none, opposite_sign, found };

AmountHit scan_amount(std::string_view page, const NumberIndex& numbers, std::string_view searched, bool negative,
                      bool sign_must_agree) {
  std::size_t recorded = 0;
  AmountHit hit = AmountHit::none;
  for_each_bounded_occurrence(page, numbers, searched, [&](std::size_t at) {
    ++recorded;
    if (!sign_must_agree || has_negative_context(page, at, at + searched.size()) == negative) {
      hit = AmountHit::found;
      return false;
    }
    hit = AmountHit::opposite_sign;
    return recorded < kMaxOccurrences;
  });
  return hit;
}

std::string group_thousands(std::string_view digits, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string date_piece(P piece, const std::chrono::year_month_day& date) {
  const int year = static_cast<int>(date.year());
  const unsigned month = static_cast<unsigned>(date.month());
  const unsigned day = static_cast<unsigned>(date.day());
  auto two_digits = [](unsigned n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); };
  switch (piece) {
    case P::Day: return std::to_string(day);
    case P::Day2: return two_digits(day);
    case P::Month: return std::to_string(month);
    case P::Month2: return two_digits(month);
    case P::Year: return std::to_string(year);
    case P::Year2: return two_digits(static_cast<unsigned>(year % 100));
    case P::MonthDe: return std::string(kMonthsDe[month - 1]);
    case P::MonthEn: return std::string(kMonthsEn[month - 1]);
  }
  return {};
}

// Reads one character backwards: the start of the character that ends at `end`.
std::size_t previous_char_start(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return start;
}

bool is_sign_filler(char32_t cp) { return cp == U' ' || cp == U'$' || cp == U'\u20AC'; }

}  // namespace

std::vector<std::string> amount_candidates(const Decimal& value) {
  const Decimal magnitude = value.abs();
  std::vector<std::string> forms;
  for (unsigned scale : kAmountScales) {
    const Decimal rounded = magnitude.round_dp(scale);
    if (scale == 0 && !(rounded == magnitude)) continue;
    const std::string base = rounded.to_string_fixed(scale);
    const std::size_t point = base.find('.');
    const std::string_view integer = std::string_view(base).substr(0, point);
    const std::string_view fraction =
        point == std::string::npos ? std::string_view() : std::string_view(base).substr(point + 1);
    for (const SeparatorStyle& style : kAmountSeparatorStyles) {
      std::string form = group_thousands(integer, style.thousands);
      if (!fraction.empty()) {
        form.append(style.decimal);
        form.append(fraction);
      }
      forms.push_back(std::move(form));
    }
  }
  sort_unique(forms);
  return forms;
}

std::vector<std::string> date_candidates(std::chrono::year_month_day date) {
  std::vector<std::string> forms;
  for (const DateForm& form : kDateForms) {
    const std::string a = date_piece(form.pieces[0], date);
    const std::string b = date_piece(form.pieces[1], date);
    const std::string c = date_piece(form.pieces[2], date);
    forms.push_back(without_blanks(fill(form.tmpl, {a, b, c})));
  }
  sort_unique(forms);
  return forms;
}

std::vector<std::string> percent_candidates(const Decimal& value) {
  const Decimal n = value.normalized();
  std::vector<std::string> bases = {n.to_string(), n.to_string_fixed(1), n.to_string_fixed(2)};
  for (std::size_t i = 0; i < 3; ++i) {
    std::string comma = bases[i];
    std::replace(comma.begin(), comma.end(), '.', ',');
    bases.push_back(std::move(comma));
  }
  std::vector<std::string> forms;
  for (const std::string& base : bases) {
    for (std::string_view tmpl : kPercentTemplates) forms.push_back(fill(tmpl, {base}));
  }
  sort_unique(forms);
  return forms;
}

bool has_negative_context(std::string_view page, std::size_t start, std::size_t end) {
  // Before the hit: only the three nearest characters, blanks and currency signs passed over.
  std::size_t pos = start;
  for (int looked = 0; looked < 3 && pos > 0; ++looked) {
    const std::size_t char_start = previous_char_start(page, pos);
    const char32_t cp = text::decode_utf8_at(page, char_start).cp;
    pos = char_start;
    if (is_sign_filler(cp)) continue;
    if (cp == U'(' || cp == U'-' || cp == U'\u2013' || cp == U'\u2212') return true;
    break;
  }
  // After the hit: blanks and currency signs, a currency code of up to three letters, white
  // space; then a trailing minus (not one that starts a following number) or parenthesis.
  auto at = [&](std::size_t p) { return text::decode_utf8_at(page, p); };
  pos = end;
  while (pos < page.size() && is_sign_filler(at(pos).cp)) pos += at(pos).length;
  for (int letters = 0; letters < 3 && pos < page.size() && text::is_alphabetic(at(pos).cp); ++letters) {
    pos += at(pos).length;
  }
  while (pos < page.size() && text::is_white_space(at(pos).cp)) pos += at(pos).length;
  if (pos >= page.size()) return false;
  const char32_t next = at(pos).cp;
  if (next == U'-') {
    pos += 1;
    while (pos < page.size() && text::is_white_space(at(pos).cp)) pos += at(pos).length;
    return pos >= page.size() || !is_ascii_digit(page[pos]);
  }
  return next == U'\u2212' || next == U')';
}

// Stage A searches the candidates in the normalised forms, stage B their blank-free texts in
// the compact forms. A hit whose printed sign disagrees is remembered as a conflict, and only
// reported when no candidate is found with the right sign.
MatchOutcome match_amount(const std::vector<PageText>& pages, std::string_view value, SignRule rule,
                          const NeedleHits* hits) {
  const bool sign_must_agree = rule != SignRule::either;
  const std::optional<Decimal> number = parse_decimal(value);
  const bool negative = number && number->is_negative();
  const std::vector<std::string> candidates =
      number ? amount_candidates(*number) : std::vector<std::string>{text::to_lower(value)};
  const std::vector<std::string> squeezed = compact_searches(candidates);
  std::optional<MatchOutcome> conflict;
  for (int stage = 0; stage < 2; ++stage) {
    const std::vector<PassSearch> searches = stage == 0 ? bounded_searches(PageForm::normalized, candidates)
                                                        : bounded_searches(PageForm::compact, squeezed);
    for (const std::size_t i : pages_to_visit(pages.size(), hits, searches)) {
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        const AmountHit hit =
            stage == 0
                ? scan_amount(pages[i].normalized, pages[i].normalized_numbers, candidates[k], negative, sign_must_agree)
                : scan_amount(pages[i].compact, pages[i].compact_numbers, squeezed[k], negative, sign_must_agree);
        if (hit == AmountHit::found) return outcome(kStatusFound, i, candidates[k]);
        if (hit == AmountHit::opposite_sign && !conflict) conflict = outcome(kStatusConflict, i, candidates[k]);
      }
    }
  }
  if (!conflict) return missing();
  if (rule == SignRule::opposite_noted) {
    conflict->status = kStatusFound;
    conflict->detail = std::string(negative ? kPrintedPositive : kPrintedNegative);
  }
  return *conflict;
}

MatchOutcome match_date(const std::vector<PageText>& pages, std::string_view value, const NeedleHits* hits) {
  const std::optional<std::chrono::year_month_day> date = parse_calendar_date(value);
  const std::vector<std::string> candidates =
      date ? date_candidates(*date) : std::vector<std::string>{without_blanks(text::to_lower(value))};
  if (std::optional<MatchOutcome> hit = search_two_passes(pages, candidates, hits)) return *hit;
  return missing();
}

// A rate printed without its "%" ('MwSt 19 auf 800,00') is only a partial hit, and only as a
// number standing alone between blanks.
MatchOutcome match_percent(const std::vector<PageText>& pages, std::string_view value, const NeedleHits* hits) {
  const std::optional<Decimal> number = parse_decimal(value);
  const std::vector<std::string> candidates =
      number ? percent_candidates(*number) : std::vector<std::string>{text::to_lower(value)};
  if (std::optional<MatchOutcome> hit = search_two_passes(pages, candidates, hits)) return *hit;
  // Pass 3: each candidate without a blank, its "%" taken off, standing alone between blanks.
  std::vector<std::string> cores;
  std::vector<std::string> needles;
  for (const std::string& candidate : candidates) {
    if (candidate.find(' ') != std::string::npos) continue;
    std::string_view core = candidate;
    while (!core.empty() && core.back() == '%') core.remove_suffix(1);
    cores.emplace_back(core);
    needles.push_back(fill(kPartialRateTemplate, {core}));
  }
  for (const std::size_t i : pages_to_visit(pages.size(), hits, bounded_searches(PageForm::normalized, needles))) {
    for (std::size_t k = 0; k < needles.size(); ++k) {
      if (find_bounded(pages[i].normalized, pages[i].normalized_numbers, needles[k], true)) {
        return outcome(kStatusPartial, i, cores[k]);
      }
    }
  }
  return missing();
}

}  // namespace quorvel::compare
