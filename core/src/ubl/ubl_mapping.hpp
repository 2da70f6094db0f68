// The UBL mapping: UBL 2.1 Invoice and CreditNote into the invoice model, with its lines,
// sub-lines and allowances and charges.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ubl/address_terms.hpp"
#include "ubl/fields.hpp"
#include "ubl/model.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {

void extract_ubl(xml::Node root, FieldList& fields, Invoice& invoice);
// The customization and business process identifiers (BT-24, BT-23), as extract_ubl reads them first.
void read_ubl_format(xml::Node root, FieldList& fields, FormatInfo& format);
Party read_ubl_party(xml::Node party, FieldList& fields, bool is_seller);
Address read_ubl_address(xml::Node address, FieldList& fields, const AddressTerms& terms);
AllowanceCharge read_ubl_allowance_charge(xml::Node element, FieldList& fields, bool is_line);
// Sub-lines nested deeper than this below a line are not read. Every level lengthens the
// location and context of each record below it, so without a bound a deeply nested file
// would make the field records grow with the square of its size; real invoices nest a
// few levels.
inline constexpr std::size_t kMaxSubLineDepth = 16;

// Reads the line and its sub-lines (without recursion) with `context`, a text kept in the
// list's store, as its context.
// When sub-lines lie below the depth bound, one warning naming the first line whose
// sub-lines were left unread is appended to `warnings`.
InvoiceLine read_ubl_line(xml::Node line, FieldList& fields, bool is_credit_note, std::string_view context,
                          std::vector<std::string>& warnings);

}  // namespace quorvel::ubl
