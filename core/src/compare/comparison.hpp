// The comparison of an invoice's values with the texts of its PDF pages: a fixed catalogue of
// values, each searched by its kind, summed up into a verdict. It adds no finding.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "compare/compare.hpp"
#include "compare/match.hpp"
#include "compare/needle_hits.hpp"
#include "compare/page_text.hpp"
#include "ubl/model.hpp"

namespace quorvel::compare {

inline constexpr std::string_view kVerdictMatch = "match";
inline constexpr std::string_view kVerdictPartial = "partial";
inline constexpr std::string_view kVerdictMismatch = "mismatch";

// Invoice lines compared at most (the flattened list, parents before their sub-lines).
inline constexpr std::size_t kMaxComparedLines = 500;

// `page_texts` in page order; the first is page 1.
CompareSummary compare_with_pages(const ubl::Invoice& invoice, const std::vector<std::string>& page_texts);

// Outcomes already searched within one comparison, by kind and trimmed value: the outcome
// depends on nothing else while the pages stay the same, and invoices repeat values (the same
// unit price on hundreds of lines) that would otherwise be searched again each time.
using MatchCache = std::map<std::pair<ValueKind, std::string>, MatchOutcome, std::less<>>;

// Appends one result for a present, non-blank value; an absent or blank one leaves no trace.
// With a cache or needle hits, they must belong to the same `pages`.
void compare_field(const std::vector<PageText>& pages, std::vector<CompareResult>& results, std::string_view bt,
                   std::string_view label, const std::optional<std::string>& value, ValueKind kind, bool important,
                   std::string_view group, MatchCache* cache = nullptr, const NeedleHits* hits = nullptr);

// The totals and the verdict over the compared items, which the summary takes over.
CompareSummary summarize_comparison(std::vector<CompareResult> items);

}  // namespace quorvel::compare
