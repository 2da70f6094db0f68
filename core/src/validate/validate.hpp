// The system's own plausibility checks over the invoice data model, and the helpers that the
// page-text comparison and the reports share with them.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/finding.hpp"
#include "ubl/model.hpp"

namespace quorvel::validate {

// All plausibility findings of one invoice, in the order of the steps; the single info "OK"
// when no step found anything. Reads today's local date for the future-issue-date note.
Findings validate_invoice(const ubl::Invoice& invoice);
// The same with a given "today", so that the date-dependent note can be tested.
Findings validate_invoice(const ubl::Invoice& invoice, std::chrono::year_month_day today);

// Every line of the tree, depth first, each parent directly before its own sub-lines.
std::vector<const ubl::InvoiceLine*> flatten_lines(const std::vector<ubl::InvoiceLine>& lines);

// One VAT group: the category text and the rate as a number without trailing fraction zeros
// ("0" for an absent, unreadable or zero rate); ordered as texts, category first.
struct VatGroupKey {
  std::string category;
  std::string rate;
  auto operator<=>(const VatGroupKey&) const = default;
};
VatGroupKey vat_group_key(const std::optional<std::string>& category, const std::optional<std::string>& rate);

// The shape test of an e-mail address (one "@", not first, a "." after it, no blank, ...).
bool is_plausible_email(std::string_view text);

// ISO/IEC 7064 MOD 97-10 remainder of a text read as a number, letters counting 10..35.
int mod97_10(std::string_view text);
// A well-formed IBAN (white space ignored, any letter case) with a correct check number.
bool is_valid_iban(std::string_view text);

// The quick shape test for a Leitweg-ID: 2 or 3 parts joined by "-", digits first and last.
bool looks_like_leitweg_id(std::string_view text);

}  // namespace quorvel::validate
