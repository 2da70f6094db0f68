// parse_invoice_xml: the entry of the intake for a decoded invoice XML text.
#pragma once

#include <string_view>

#include "platform/base/result.hpp"
#include "ubl/model.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {

// Parses the text, recognises syntax and document type from the root element (refusing
// orders and unknown roots with a German message), runs the CII or UBL mapping and then
// recognises standard, version and profile and builds the display label.
Result<Invoice> parse_invoice_xml(std::string_view text);
// The two steps after the parse, on a document that xml::parse_xml_document gave: the
// format from the root element and the header (with the refusals), then the mapping.
Result<FormatInfo> recognise_format(const xml::XmlDocument& document);
Invoice map_invoice(const xml::XmlDocument& document, FormatInfo format);

}  // namespace quorvel::ubl
