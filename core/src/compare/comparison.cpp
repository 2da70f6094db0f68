// compare_with_pages: prepares the page texts once, walks the catalogue and sums the results
// up into the verdict. The catalogue itself is in catalogue.cpp.
#include "compare/comparison.hpp"

#include "compare/catalogue.hpp"
#include "platform/text/unicode.hpp"

namespace quorvel::compare {

// Page forms are built once here and shared by the whole catalogue walk; pages keeps the order of
// page_texts, so index 0 is reported as page 1.
CompareSummary compare_with_pages(const ubl::Invoice& invoice, const std::vector<std::string>& page_texts) {
  std::vector<PageText> pages;
  pages.reserve(page_texts.size());
  for (const std::string& page : page_texts) pages.push_back(make_page_text(page));
  return summarize_comparison(walk_catalogue(invoice, pages));
}

void compare_field(const std::vector<PageText>& pages, std::vector<CompareResult>& results, std::string_view bt,
                   std::string_view label, const std::optional<std::string>& value, ValueKind kind, bool important,
                   std::string_view group, MatchCache* cache, const NeedleHits* hits) {
  if (!value) return;
  const std::string_view trimmed = platform::text::trim_white_space(*value);
  // A value of only white space stops here, which also keeps match_value's precondition of a
  // non-empty, trimmed value.
  if (trimmed.empty()) return;
  MatchOutcome outcome;
  if (cache == nullptr) {
    outcome = match_value(pages, trimmed, kind, hits);
  } else {
    // The kind belongs in the key because the same text is searched differently as, say, a Code
    // and an Amount.
    auto key = std::make_pair(kind, std::string(trimmed));
    auto it = cache->find(key);
    if (it == cache->end()) it = cache->emplace(std::move(key), match_value(pages, trimmed, kind, hits)).first;
    // This must stay a copy: the push_back below moves strings out of outcome, and a reference
    // would empty the cached entry for the next equal value.
    outcome = it->second;
  }
  results.push_back(CompareResult{outcome.page, std::string(bt), std::string(label), std::string(trimmed),
                                  std::move(outcome.status), std::string(group), std::move(outcome.matched),
                                  important, std::move(outcome.detail)});
}

CompareSummary summarize_comparison(std::vector<CompareResult> items) {
  std::uint64_t found = 0;
  std::uint64_t partial = 0;
  std::uint64_t conflicts = 0;
  std::uint64_t important_conflicts = 0;
  std::uint64_t important_missing = 0;
  for (const CompareResult& item : items) {
    if (item.status == kStatusFound) ++found;
    if (item.status == kStatusPartial) ++partial;
    if (item.status == kStatusConflict) {
      ++conflicts;
      if (item.important) ++important_conflicts;
    }
    if (item.status == kStatusMissing && item.important) ++important_missing;
  }
  // Counted before items is moved into the summary. With no items the ratio test below reads 0 >=
  // 0, so an empty comparison is a match.
  const std::uint64_t total = items.size();
  std::string_view verdict;
  if (important_conflicts > 0) {
    verdict = kVerdictMismatch;
  } else if (conflicts > 0 || important_missing > 0) {
    // One unimportant conflict gives partial however many values were found; three important
    // missing values give mismatch even without a conflict.
    verdict = important_missing < 3 ? kVerdictPartial : kVerdictMismatch;
  } else if (20 * found + 10 * partial >= 18 * total) {
    // Found plus half the partial ones make at least 90 % of all items.
    verdict = kVerdictMatch;
  } else {
    // Of 10 items, 8 found, 1 partial and 1 unimportant missing score 170 against 180 and end
    // here; 8 found and 2 partial reach 180 and match.
    verdict = kVerdictPartial;
  }
  return CompareSummary{std::move(items), std::string(verdict), found, total, important_missing};
}

}  // namespace quorvel::compare
