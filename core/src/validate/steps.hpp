// The steps of validate_invoice and what they share: the flags of one run, the test for a
// missing value and the rows through which every step appends its findings.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/decimal.hpp"
#include "lib/finding.hpp"
#include "ubl/model.hpp"

namespace quorvel::validate {

struct Flags {
  bool is_minimal_profile = false;
  bool is_xrechnung = false;
  std::string_view profile;  // the format's profile, empty when absent
};

// Absent, or nothing left after removing Unicode white space at both ends.
bool is_missing(const std::optional<std::string>& value);

// The number of an amount text, or none when absent, unreadable or beyond 10^12.
std::optional<Decimal> parsed(const std::optional<std::string>& text);
// Sums and differences of parsed amounts: every operand is at most 10^12 in magnitude, so
// these stay far inside the range and leaving it is a defect.
Decimal plus(const Decimal& a, const Decimal& b);
Decimal minus(const Decimal& a, const Decimal& b);
// Equal after rounding both to two decimals (1.5 and 1.50, -0 and 0 are equal).
bool same_amount(const Decimal& a, const Decimal& b);

// One finding as its rule table writes it; `message` is a fixed text or a "{}" template.
struct Rule {
  std::string_view severity;
  std::string_view rule;
  std::string_view layer;
  std::optional<std::string_view> bt;
  std::string_view message;
  std::optional<std::string_view> hint = std::nullopt;
};

// The message of a missing mandatory value: its label and its business term.
inline constexpr std::string_view kMissingTemplate = "{} ({}) fehlt.";

// Appends the rule with its fixed message.
void emit(Findings& findings, const Rule& rule);
// Appends the rule with its template filled by `values`.
void emit(Findings& findings, const Rule& rule, std::initializer_list<std::string_view> values);

void check_profile_notes(const ubl::Invoice& invoice, const Flags& flags, Findings& findings);
void check_mandatory_fields(const ubl::Invoice& invoice, const Flags& flags, Findings& findings);
void check_dates(const ubl::Invoice& invoice, Findings& findings);
void check_code_lists(const ubl::Invoice& invoice, Findings& findings);
void check_electronic_addresses(const ubl::Invoice& invoice, Findings& findings);
void check_lines(const ubl::Invoice& invoice, Findings& findings);
void check_document_allowances_charges(const ubl::Invoice& invoice, const Flags& flags, Findings& findings);
// Gives back the top-level lines that carry amounts, for the VAT breakdown.
std::vector<const ubl::InvoiceLine*> check_totals(const ubl::Invoice& invoice, const Flags& flags,
                                                  Findings& findings);
void check_vat_breakdown(const ubl::Invoice& invoice, const std::vector<const ubl::InvoiceLine*>& top_lines,
                         const Flags& flags, Findings& findings);

struct TaxIdentifiers {
  std::vector<std::string_view> breakdown_categories;
  bool has_tax_id = false;
};
TaxIdentifiers check_tax_identifiers(const ubl::Invoice& invoice, const Flags& flags, Findings& findings);
void check_payment_means(const ubl::Invoice& invoice, const Flags& flags, Findings& findings);
void check_xrechnung_rules(const ubl::Invoice& invoice, const TaxIdentifiers& tax, Findings& findings);
void check_issue_date_future(const ubl::Invoice& invoice, std::chrono::year_month_day today, Findings& findings);
void downgrade_zugferd1_findings(const ubl::FormatInfo& format, Findings& findings);
void check_leitweg_ids(const ubl::Invoice& invoice, bool is_xrechnung, Findings& findings);
void add_ok_finding(Findings& findings);

// Turns the errors appended from `from` on into warnings marked as findings of a sub-line.
void soften_sub_line_findings(Findings& findings, std::size_t from);

}  // namespace quorvel::validate
