// The readers that the parts of the CII mapping share (header, settlement, lines) and the
// entries of those parts. Serves CII D16B and ZUGFeRD 1.0 alike: where the two name an
// element differently, a step lists both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ubl/address_terms.hpp"
#include "ubl/fields.hpp"
#include "ubl/model.hpp"
#include "ubl/row_reader.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {

// Selects the business terms under which a party's values are recorded.
enum class CiiPartyRole : std::uint8_t { Seller = 0, Buyer = 1, Payee = 2, TaxRepresentative = 3 };

// Texts of every element reached by `path`, empty ones left out, joined by a line feed;
// recorded once under `bt` at the first element reached. None when no text exists.
OptText joined_text(FieldList& fields, xml::Node node, std::string_view path, std::string_view bt);

// Whether a charge indicator's text says "charge" as xs:boolean reads it: "true" (any
// letter case, as written in CII files) or "1".
bool cii_indicator_is_charge(const OptText& indicator);

// The date text rewritten into ISO form by its format code ("102", also when absent:
// YYYY-MM-DD; "610": YYYY-MM; "616": YYYY-Www), only when the digits make a real date,
// month or week; otherwise the text as written.
std::string convert_cii_date(std::string_view text, const OptText& format);

// Reads the first element reached by `path`, records its written text under `bt` and
// gives it converted by its "format" attribute.
OptText date_by_path(FieldList& fields, xml::Node context, std::string_view path, std::string_view bt);

Party read_cii_party(xml::Node party, FieldList& fields, CiiPartyRole role);
Address read_cii_address(xml::Node address, FieldList& fields, const AddressTerms& terms);
AllowanceCharge read_cii_allowance_charge(xml::Node element, FieldList& fields, bool line_level);

// The header trade settlement: currencies, payee, payment means, VAT breakdown, periods,
// document allowances and charges, payment terms, totals, preceding invoices.
void read_cii_settlement(xml::Node settlement, FieldList& fields, Invoice& invoice);

// Every line item of the transaction, with its context "Position n", then the line tree.
void read_cii_lines(xml::Node transaction, FieldList& fields, Invoice& invoice);

// Builds the line tree from the lines in document order: a line with a parent line id
// goes under the line that attach_sub_line's search meets first among the lines placed
// before it (all of one level before the level below, the sub-lines of each line in
// order); a line whose parent is not found stays at the top level.
std::vector<InvoiceLine> place_cii_lines(std::vector<InvoiceLine> flat);

}  // namespace quorvel::ubl
