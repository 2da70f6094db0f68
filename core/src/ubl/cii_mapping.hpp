// The CII mapping: UN/CEFACT Cross Industry Invoice D16B and ZUGFeRD 1.0 Cross Industry
// Document into the invoice model.
#pragma once

#include "ubl/fields.hpp"
#include "ubl/model.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {

// Called by parse_invoice_xml with the root element, a fresh FieldList and the invoice
// whose format.syntax, format.document and format.rootNamespace are already set (and an
// unexpected-namespace warning already added).
void extract_cii(xml::Node root, FieldList& fields, Invoice& invoice);
// The document context's identifiers (BT-24, BT-23), as extract_cii reads them first.
void read_cii_format(xml::Node root, FieldList& fields, FormatInfo& format);

}  // namespace quorvel::ubl
