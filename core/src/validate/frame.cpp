// validate_invoice: the flags of one run and the sixteen steps in their fixed order, each
// appending to the same findings list.
#include "platform/text/unicode.hpp"
#include "lib/calendar_date.hpp"
#include "lib/template_fill.hpp"
#include "platform/base/panic.hpp"
#include "validate/steps.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

// Runs the complete check of an invoice and supplies the helpers for amounts, missing texts and
// findings. The flags are derived once from the format data and decide whether the line and
// XRechnung steps run. Results also pass between steps: the lines returned by check_totals go to
// the VAT breakdown, the tax identifiers to the XRechnung rules. The closing steps depend on what
// the list already holds, so their order matters.
Flags flags_of(const ubl::FormatInfo& format) {
  Flags flags;
  flags.is_minimal_profile = format.profile && (*format.profile == "MINIMUM" || *format.profile == "BASIC WL");
  flags.is_xrechnung = format.standard == "XRechnung";
  if (format.profile) flags.profile = *format.profile;
  return flags;
}

}  // namespace

// A text of nothing but white space counts as missing, like an absent one.
bool is_missing(const std::optional<std::string>& value) {
  return !value || platform::text::trim_white_space(*value).empty();
}

// An absent text and one that parse_decimal yields no value for look the same to the caller.
std::optional<Decimal> parsed(const std::optional<std::string>& text) {
  return text ? parse_decimal(*text) : std::nullopt;
}

// The dereference relies on check not returning when the sum is out of range.
Decimal plus(const Decimal& a, const Decimal& b) {
  std::optional<Decimal> sum = a.checked_add(b);
  check(sum.has_value(), "sum of amounts out of range");
  return *sum;
}

Decimal minus(const Decimal& a, const Decimal& b) { return plus(a, b.negated()); }

// Rounds each side before comparing, so it does not measure the difference between the two.
bool same_amount(const Decimal& a, const Decimal& b) { return round2(a) == round2(b); }

void emit(Findings& findings, const Rule& rule) {
  push_finding_text(findings, rule.severity, rule.rule, rule.layer, rule.bt, rule.message, rule.hint);
}

void emit(Findings& findings, const Rule& rule, std::initializer_list<std::string_view> values) {
  push_finding(findings, rule.severity, rule.rule, rule.layer, rule.bt, fill(rule.message, values), rule.hint);
}

// `from` is the index of the first finding to soften; earlier ones stay as they are. Since just
// errors are touched, a second pass does not add the suffix again.
void soften_sub_line_findings(Findings& findings, std::size_t from) {
  for (std::size_t i = from; i < findings.size(); ++i) {
    if (findings[i].severity != "error") continue;
    findings[i].severity = "warning";
    findings[i].message += " (Unterposition)";
  }
}

Findings validate_invoice(const ubl::Invoice& invoice) { return validate_invoice(invoice, local_today()); }

// Takes the day as a parameter, so a run can be repeated with the same result on a later date.
Findings validate_invoice(const ubl::Invoice& invoice, std::chrono::year_month_day today) {
  const Flags flags = flags_of(invoice.format);
  Findings findings;
  check_profile_notes(invoice, flags, findings);
  check_mandatory_fields(invoice, flags, findings);
  check_dates(invoice, findings);
  check_code_lists(invoice, findings);
  check_electronic_addresses(invoice, findings);
  if (!flags.is_minimal_profile) check_lines(invoice, findings);
  check_document_allowances_charges(invoice, flags, findings);
  const std::vector<const ubl::InvoiceLine*> top_lines = check_totals(invoice, flags, findings);
  check_vat_breakdown(invoice, top_lines, flags, findings);
  const TaxIdentifiers tax = check_tax_identifiers(invoice, flags, findings);
  check_payment_means(invoice, flags, findings);
  if (flags.is_xrechnung) check_xrechnung_rules(invoice, tax, findings);
  check_issue_date_future(invoice, today, findings);
  // Rewrites errors already in the list, so it has to follow the steps that add them. The
  // Leitweg-ID step after it emits warnings and notes, which need no softening.
  downgrade_zugferd1_findings(invoice.format, findings);
  check_leitweg_ids(invoice, flags.is_xrechnung, findings);
  add_ok_finding(findings);
  return findings;
}

}  // namespace quorvel::validate
