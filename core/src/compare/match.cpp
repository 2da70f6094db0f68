// Value matching: the entry point that dispatches on the value's kind, the substring test
// with number boundaries, and the two kinds that search the value's own text (Text, Code).
#include "compare/match.hpp"

#include <algorithm>

#include "compare/needle_hits.hpp"
#include "compare/number_match.hpp"
#include "platform/text/search.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::compare {

namespace text = platform::text;

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_ascii_digit);
}

bool is_alphanumeric(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  return text::is_alphabetic(cp) || text::is_numeric(cp);
}

// The lengths of the needle's longest proper prefixes that are also suffixes, by prefix length.
std::vector<std::size_t> border_table(std::string_view needle) {
  std::vector<std::size_t> border(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  return border;
}

// Two occurrences of the word can overlap ('aba' in 'ababa').
bool has_border(std::string_view word) { return !word.empty() && border_table(word).back() > 0; }

// Calls at(start) for every occurrence of `needle` in `haystack`, overlapping ones included,
// left to right, until it returns false; one pass over the text with the needle's prefix table.
template <typename At>
void for_each_occurrence(std::string_view haystack, std::string_view needle, At&& at) {
  const std::vector<std::size_t> border = border_table(needle);
  std::size_t matched = 0;
  for (std::size_t i = text::find_substring(haystack, needle); i != std::string_view::npos && i < haystack.size();
       ++i) {
    while (matched > 0 && haystack[i] != needle[matched]) matched = border[matched - 1];
    if (haystack[i] == needle[matched]) ++matched;
    if (matched == needle.size()) {
      if (!at(i + 1 - needle.size())) return;
      matched = border[matched - 1];
    }
  }
}

MatchOutcome found_on(std::size_t page_index, std::string_view matched) {
  return MatchOutcome{static_cast<std::uint64_t>(page_index + 1), std::string(kStatusFound), std::string(matched)};
}

MatchOutcome missing() { return MatchOutcome{std::nullopt, std::string(kStatusMissing), std::nullopt}; }

// The searches of the value's own text on one list of pages: a text searched as it stands is
// looked up among the needle hits when they know it, else read in the page form.
class PageSearch {
 public:
  PageSearch(const std::vector<PageText>& pages, const NeedleHits* hits) : pages_(pages), hits_(hits) {}

  const PageText& page(std::size_t i) const { return pages_[i]; }
  std::vector<std::size_t> to_visit(const std::vector<PassSearch>& searches) const {
    return pages_to_visit(pages_.size(), hits_, searches);
  }

  bool contains(std::size_t i, PageForm form, std::string_view needle) const {
    if (needle.empty()) return false;
    if (hits_ != nullptr) {
      if (const std::optional<bool> known = hits_->occurs(i, form, needle)) return *known;
    }
    const std::string& text = form == PageForm::normalized ? pages_[i].normalized : pages_[i].compact;
    return text::find_substring(text, needle) != std::string::npos;
  }

  bool find(std::size_t i, PageForm form, std::string_view needle, bool bounded) const {
    if (!bounded) return contains(i, form, needle);
    return form == PageForm::normalized ? find_bounded(pages_[i].normalized, pages_[i].normalized_numbers, needle, true)
                                        : find_bounded(pages_[i].compact, pages_[i].compact_numbers, needle, true);
  }

 private:
  const std::vector<PageText>& pages_;
  const NeedleHits* hits_;
};

// What a Text value searches: its normalised and compact forms, then its words.
struct TextNeedles {
  std::string needle;
  std::string compact;
  std::vector<std::string> words;
};

TextNeedles text_needles(std::string_view value) {
  TextNeedles out{normalize_page_text(value), compact_text(value), {}};
  out.words = split_words(out.needle);
  return out;
}

// Names, streets and towns: the whole value in either form of a page, else enough of its
// words; a page that holds at least half of the words decides.
MatchOutcome match_text(const PageSearch& pages, std::string_view value) {
  const TextNeedles n = text_needles(value);
  for (const std::size_t i :
       pages.to_visit({{PageForm::normalized, n.needle, false}, {PageForm::compact, n.compact, false}})) {
    if (pages.contains(i, PageForm::normalized, n.needle) || pages.contains(i, PageForm::compact, n.compact)) {
      return found_on(i, value);
    }
  }
  if (n.words.empty()) return missing();
  std::vector<PassSearch> word_searches;
  for (const std::string& word : n.words) word_searches.push_back({PageForm::normalized, word, false});
  for (const std::size_t i : pages.to_visit(word_searches)) {
    std::size_t count = 0;
    for (const std::string& word : n.words) {
      if (pages.contains(i, PageForm::normalized, word)) ++count;
    }
    if (count == n.words.size()) {
      const std::size_t window = 3 * n.needle.size() + 20;
      if (words_within_window(pages.page(i).normalized, n.words, window)) return found_on(i, value);
      return MatchOutcome{static_cast<std::uint64_t>(i + 1), std::string(kStatusPartial), std::nullopt};
    }
    if (2 * count >= n.words.size()) {
      return MatchOutcome{static_cast<std::uint64_t>(i + 1), std::string(kStatusPartial), std::nullopt};
    }
  }
  return missing();
}

// Numbers, references and identifiers: whole or not at all. Every normalised form is tried
// before any compact form, so a page printing the value as written wins over an earlier page
// where it appears only with its blanks squeezed out.
MatchOutcome match_code(const PageSearch& pages, std::string_view value) {
  const std::string needle = normalize_page_text(value);
  const bool bounded = all_ascii_digits(needle);
  for (const std::size_t i : pages.to_visit({{PageForm::normalized, needle, bounded}})) {
    if (pages.find(i, PageForm::normalized, needle, bounded)) return found_on(i, value);
  }
  const std::string compact = compact_text(value);
  const bool bounded_compact = all_ascii_digits(compact);
  for (const std::size_t i : pages.to_visit({{PageForm::compact, compact, bounded_compact}})) {
    if (pages.find(i, PageForm::compact, compact, bounded_compact)) return found_on(i, value);
  }
  return missing();
}

}  // namespace

MatchOutcome match_value(const std::vector<PageText>& pages, std::string_view value, ValueKind kind,
                         const NeedleHits* hits) {
  switch (kind) {
    case ValueKind::Text: return match_text(PageSearch(pages, hits), value);
    case ValueKind::Code: return match_code(PageSearch(pages, hits), value);
    case ValueKind::Amount: return match_amount(pages, value, SignRule::must_agree, hits);
    case ValueKind::AmountAnySign: return match_amount(pages, value, SignRule::either, hits);
    case ValueKind::CreditNoteAmount: return match_amount(pages, value, SignRule::opposite_noted, hits);
    case ValueKind::Date: return match_date(pages, value, hits);
    case ValueKind::Percent: return match_percent(pages, value, hits);
  }
  return missing();
}

std::vector<std::size_t> pages_to_visit(std::size_t page_count, const NeedleHits* hits,
                                        const std::vector<PassSearch>& searches) {
  std::vector<std::size_t> all(page_count);
  for (std::size_t i = 0; i < page_count; ++i) all[i] = i;
  if (hits == nullptr) return all;
  std::vector<std::size_t> pages;
  for (const PassSearch& search : searches) {
    if (search.needle.empty()) continue;  // found nowhere
    const std::optional<std::vector<std::uint32_t>> holding = hits->pages_with(search.form, search.needle, search.bounded);
    if (!holding) return all;
    pages.insert(pages.end(), holding->begin(), holding->end());
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

std::vector<std::string> plain_needles(std::string_view value, ValueKind kind) {
  if (kind == ValueKind::Text) {
    TextNeedles n = text_needles(value);
    std::vector<std::string> out = std::move(n.words);
    out.push_back(std::move(n.needle));
    out.push_back(std::move(n.compact));
    return out;
  }
  if (kind != ValueKind::Code) return {};
  // An all-digit code is searched bounded, through the number index.
  std::vector<std::string> out;
  for (std::string needle : {normalize_page_text(value), compact_text(value)}) {
    if (!all_ascii_digits(needle)) out.push_back(std::move(needle));
  }
  return out;
}

bool find_bounded(std::string_view haystack, std::string_view needle, bool bounded) {
  static const NumberIndex unbuilt;
  return find_bounded(haystack, unbuilt, needle, bounded);
}

bool find_bounded(std::string_view haystack, const NumberIndex& numbers, std::string_view needle, bool bounded) {
  if (needle.empty()) return false;
  if (!bounded) return text::find_substring(haystack, needle) != std::string_view::npos;
  bool accepted = false;
  for_each_bounded_occurrence(haystack, numbers, needle, [&](std::size_t) {
    accepted = true;
    return false;
  });
  return accepted;
}

void for_each_bounded_occurrence(std::string_view haystack, const NumberIndex& numbers, std::string_view needle,
                                 const std::function<bool(std::size_t)>& visit) {
  if (needle.empty()) return;
  if (numbers.built() && NumberIndex::serves(needle)) {
    numbers.for_each_bounded(haystack, needle, visit);
    return;
  }
  // Overlapping occurrences count too: in "14711 4711" the second one is the bounded one.
  // All of them are found in one pass, so a long needle that overlaps itself ('a1a1…') over a
  // text of such repeats costs linear time instead of one comparison per occurrence.
  for_each_occurrence(haystack, needle, [&](std::size_t at) {
    return !occurrence_is_bounded(haystack, at, at + needle.size()) || visit(at);
  });
}

std::vector<std::string> split_words(std::string_view needle) {
  std::vector<std::string> words;
  std::size_t begin = 0;
  while (begin <= needle.size()) {
    std::size_t end = needle.find(' ', begin);
    if (end == std::string_view::npos) end = needle.size();
    const std::string_view piece = needle.substr(begin, end - begin);
    begin = end + 1;
    if (text::count_code_points(piece) < 3) continue;
    // Strip from both ends: the first and the last alphanumeric character bound the word.
    std::size_t word_begin = std::string_view::npos;
    std::size_t word_end = 0;
    for (std::size_t i = 0; i < piece.size();) {
      const text::Utf8Step step = text::decode_utf8_at(piece, i);
      if (is_alphanumeric(step.cp)) {
        if (word_begin == std::string_view::npos) word_begin = i;
        word_end = i + step.length;
      }
      i += step.length;
    }
    if (word_begin != std::string_view::npos) words.emplace_back(piece.substr(word_begin, word_end - word_begin));
  }
  return words;
}

// For each occurrence of the first word, each later word is searched only in the stretch
// where it could still lie within the window; searching the rest of the text for it, as a
// plain "next occurrence" would, made this quadratic in the occurrences of the first word.
// A word that misses its stretch also rules out every later try that starts more than the
// window before its next occurrence: a later try places each word no earlier. Those tries are
// skipped when the first word cannot overlap itself, since then each of its occurrences is a
// try of its own; otherwise the tries are walked one by one as they chain.
bool words_within_window(std::string_view text, const std::vector<std::string>& words, std::size_t window) {
  if (words.empty() || words.front().empty()) return false;
  const std::string& first = words.front();
  const bool overlaps_itself = has_border(first);
  std::size_t start = text::find_substring(text, first);
  while (start != std::string_view::npos) {
    std::size_t pos = start;
    std::size_t resume = start + first.size();
    bool placed_all = true;
    for (const std::string& word : words) {
      // An occurrence at q counts while q - start <= window, so it must end by this limit.
      const std::size_t limit = std::min(text.size(), start + std::min(window, text.size()) + word.size());
      const std::size_t at = pos <= limit ? text::find_substring(text.substr(0, limit), word, pos) : std::string_view::npos;
      if (at == std::string_view::npos) {
        placed_all = false;
        if (!overlaps_itself) {
          // The text up to the word's next occurrence is read once: the tries skipped lie before it.
          const std::size_t next = text::find_substring(text, word, pos);
          if (next == std::string_view::npos) return false;
          if (next > window) resume = std::max(resume, next - window);
        }
        break;
      }
      pos = at + word.size();
    }
    if (placed_all) return true;
    start = text::find_substring(text, first, resume);
  }
  return false;
}

}  // namespace quorvel::compare
