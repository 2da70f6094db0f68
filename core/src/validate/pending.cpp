// Steps of validate_invoice that do not check anything yet; each appends nothing.
#include "validate/steps.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

// Empty bodies for steps declared in steps.hpp: they read none of their arguments and leave the
// findings as they were.
void check_lines(const ubl::Invoice&, Findings&) {}
void check_document_allowances_charges(const ubl::Invoice&, const Flags&, Findings&) {}
// The empty list means that no top-level line is handed on to check_vat_breakdown.
std::vector<const ubl::InvoiceLine*> check_totals(const ubl::Invoice&, const Flags&, Findings&) { return {}; }
void check_vat_breakdown(const ubl::Invoice&, const std::vector<const ubl::InvoiceLine*>&, const Flags&, Findings&) {}
// The default result has no breakdown categories and has_tax_id false.
TaxIdentifiers check_tax_identifiers(const ubl::Invoice&, const Flags&, Findings&) { return {}; }
void check_xrechnung_rules(const ubl::Invoice&, const TaxIdentifiers&, Findings&) {}
void check_issue_date_future(const ubl::Invoice&, std::chrono::year_month_day, Findings&) {}

}  // namespace quorvel::validate
