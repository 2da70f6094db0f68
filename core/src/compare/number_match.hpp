// The kinds searched through printed forms derived from a number or a date: amounts (with
// the printed sign), calendar dates and VAT rates. Called by match_value.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "compare/match.hpp"
#include "lib/decimal.hpp"

namespace quorvel::compare {

// How the printed sign of an amount counts: it must agree (else the hit is a conflict), either
// sign is found, or the opposite sign is found with a detail saying so.
enum class SignRule { must_agree, either, opposite_noted };

// With `hits` (of the same pages), only the pages that may hold a candidate are visited.
MatchOutcome match_amount(const std::vector<PageText>& pages, std::string_view value, SignRule rule,
                          const NeedleHits* hits = nullptr);
MatchOutcome match_date(const std::vector<PageText>& pages, std::string_view value, const NeedleHits* hits = nullptr);
MatchOutcome match_percent(const std::vector<PageText>& pages, std::string_view value,
                           const NeedleHits* hits = nullptr);

// Printed forms, sorted by their bytes and without duplicates.
std::vector<std::string> amount_candidates(const Decimal& value);
std::vector<std::string> date_candidates(std::chrono::year_month_day date);
std::vector<std::string> percent_candidates(const Decimal& value);

// The text prints the hit from byte `start` to byte `end` as negative: a minus, dash or opening
// parenthesis just before it, or a trailing minus or closing parenthesis after it.
bool has_negative_context(std::string_view text, std::size_t start, std::size_t end);

}  // namespace quorvel::compare
