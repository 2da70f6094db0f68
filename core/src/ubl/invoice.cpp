// parse_invoice_xml: parse, decide syntax and document type by the root element, run
// the matching mapping, then recognise the profile and build the label.
#include "ubl/invoice.hpp"

#include <array>

#include "ubl/cii_mapping.hpp"
#include "ubl/fields.hpp"
#include "ubl/format.hpp"
#include "ubl/messages.hpp"
#include "ubl/ubl_mapping.hpp"
#include "xml/document.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::ubl {
namespace {

constexpr std::string_view kUblInvoiceNamespace = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view kUblCreditNoteNamespace = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr std::string_view kCiiNamespace = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";

enum class Mapping { Refuse, Ubl, Cii };

// One accepted or refused root element. `syntax` and `document` are copied into FormatInfo, where
// the profile recognition and the label compare them as text, so changing a wording here affects
// format.cpp too.
struct RootRow {
  std::string_view local_name;
  std::string_view required_namespace;  // empty: any namespace
  Mapping mapping;
  std::string_view syntax;
  std::string_view document;
};

// The UBL roots count only in their own namespace; an "Invoice" in another one finds no row and is
// reported as an unknown root. The CII roots are accepted in any namespace, and map_invoice merely
// warns about an unexpected one.
constexpr std::array<RootRow, 6> kRoots{{
    {"Order", "", Mapping::Refuse, "", ""},
    {"SCRDMCCBDACIOMessageStructure", "", Mapping::Refuse, "", ""},
    {"Invoice", kUblInvoiceNamespace, Mapping::Ubl, "UBL", "Invoice"},
    {"CreditNote", kUblCreditNoteNamespace, Mapping::Ubl, "UBL", "CreditNote"},
    {"CrossIndustryInvoice", "", Mapping::Cii, "CII", "Invoice"},
    {"CrossIndustryDocument", "", Mapping::Cii, "ZUGFeRD 1.0 (CII-Vorgänger)", "Invoice"},
}};

// The result points into the constant table and stays valid; null means that the root is unknown.
const RootRow* root_row(std::string_view local_name, std::string_view uri) {
  for (const RootRow& row : kRoots) {
    if (row.local_name == local_name && (row.required_namespace.empty() || row.required_namespace == uri)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

Result<Invoice> parse_invoice_xml(std::string_view text) {
  Result<xml::XmlDocument> document = xml::parse_xml_document(text);
  if (!document.ok()) return make_error(document.error());
  Result<FormatInfo> format = recognise_format(*document);
  if (!format.ok()) return make_error(format.error());
  return map_invoice(*document, std::move(format).value());
}

Result<FormatInfo> recognise_format(const xml::XmlDocument& document) {
  const xml::Node root = document.root_element();
  const std::string_view local_name = root.local_name();
  const std::string_view uri = root.namespace_uri();

  const RootRow* row = root_row(local_name, uri);
  if (row == nullptr) return make_error(quorvel::fill(messages::kUnknownRoot, {local_name, uri}));
  if (row->mapping == Mapping::Refuse) return make_error(std::string(messages::kOrderRefused));

  FormatInfo format;
  format.rootNamespace = std::string(uri);
  format.syntax = std::string(row->syntax);
  format.document = std::string(row->document);
  // The header readers need a list to record into. These records are dropped with it, since
  // map_invoice builds the list that the invoice keeps.
  FieldList unrecorded;
  if (row->mapping == Mapping::Ubl) {
    read_ubl_format(root, unrecorded, format);
  } else {
    read_cii_format(root, unrecorded, format);
  }
  // Has to run after the header was read and before the label is built: it works from the
  // identifier and syntax, and format_label uses the standard, version and profile it sets.
  recognise_profile(format);
  format_label(format);
  return format;
}

// `document` must be one that recognise_format accepted, and `format` its result: the row found
// below is used without a null check, and any mapping other than UBL is treated as CII.
Invoice map_invoice(const xml::XmlDocument& document, FormatInfo format) {
  const xml::Node root = document.root_element();
  const std::string_view local_name = root.local_name();
  const std::string_view uri = root.namespace_uri();

  Invoice invoice;
  // Only what the root element decides is filled in before the mapping runs; the complete `format`
  // replaces the whole member at the end.
  invoice.format.rootNamespace = format.rootNamespace;
  invoice.format.syntax = format.syntax;
  invoice.format.document = format.document;
  FieldList fields;
  if (root_row(local_name, uri)->mapping == Mapping::Ubl) {
    extract_ubl(root, fields, invoice);
  } else {
    if (local_name == "CrossIndustryInvoice" && uri != kCiiNamespace) {
      // The mapping still runs after this warning, as paths are matched by local name and never by
      // namespace.
      invoice.parseWarnings.push_back(quorvel::fill(messages::kUnexpectedCiiNamespace, {uri}));
    }
    extract_cii(root, fields, invoice);
  }
  // The records only view their texts, so the store must move into the invoice along with them;
  // otherwise they would dangle once `fields` is destroyed.
  invoice.fields = std::move(fields.records);
  invoice.fieldTexts = std::move(fields.texts);
  // The mapping read the same identifiers again, for their field records.
  invoice.format = std::move(format);
  return invoice;
}

}  // namespace quorvel::ubl
