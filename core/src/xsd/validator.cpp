// The validator's side of the schema step: which kind a text's root asks for, the W3C
// codes of libxml2's errors, the English text and location of each error, and the choice
// between the streaming run and the tree run.
#include "xsd/validator.hpp"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <cstring>

#include "xsd/stream_validation.hpp"
#include "xsd/xml_errors.hpp"

namespace quorvel::xsd {
namespace {

// Works out which schema set a text needs and how each validation error reads. schema_kind_of runs
// a SAX parse whose callbacks write into a RootSniffer and stop the parser at the first decisive
// event, so a large invoice costs no more than its prolog and root tag. run_validator then streams
// the text and hands errors to the sink, repeating the work on a tree in one case. A
// ValidatorError only views data owned by the running validation, and path() and message() build
// their strings when asked. Both lookup tables are scanned from the top.
struct CodeRow {
  int libxml_code;
  std::string_view w3c_code;
};

// libxml2 reports unexpected and missing children with its older content code; both
// are cvc-complex-type.2.4 in the recommendation.
constexpr CodeRow kCodes[] = {
    {XML_SCHEMAV_ELEMENT_CONTENT, "cvc-complex-type.2.4"},
    {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1, "cvc-datatype-valid.1.2.1"},
    {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2, "cvc-datatype-valid.1.2.2"},
    {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3, "cvc-datatype-valid.1.2.3"},
    {XML_SCHEMAV_CVC_TYPE_3_1_1, "cvc-type.3.1.1"},
    {XML_SCHEMAV_CVC_TYPE_3_1_2, "cvc-type.3.1.2"},
    {XML_SCHEMAV_CVC_FACET_VALID, "cvc-facet-valid"},
    {XML_SCHEMAV_CVC_LENGTH_VALID, "cvc-length-valid"},
    {XML_SCHEMAV_CVC_MINLENGTH_VALID, "cvc-minLength-valid"},
    {XML_SCHEMAV_CVC_MAXLENGTH_VALID, "cvc-maxLength-valid"},
    {XML_SCHEMAV_CVC_MININCLUSIVE_VALID, "cvc-minInclusive-valid"},
    {XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID, "cvc-maxInclusive-valid"},
    {XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID, "cvc-minExclusive-valid"},
    {XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID, "cvc-maxExclusive-valid"},
    {XML_SCHEMAV_CVC_TOTALDIGITS_VALID, "cvc-totalDigits-valid"},
    {XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID, "cvc-fractionDigits-valid"},
    {XML_SCHEMAV_CVC_PATTERN_VALID, "cvc-pattern-valid"},
    {XML_SCHEMAV_CVC_ENUMERATION_VALID, "cvc-enumeration-valid"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1, "cvc-complex-type.2.1"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2, "cvc-complex-type.2.2"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3, "cvc-complex-type.2.3"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4, "cvc-complex-type.2.4"},
    {XML_SCHEMAV_CVC_ELT_1, "cvc-elt.1"},
    {XML_SCHEMAV_CVC_ELT_2, "cvc-elt.2"},
    {XML_SCHEMAV_CVC_ELT_3_1, "cvc-elt.3.1"},
    {XML_SCHEMAV_CVC_ELT_3_2_1, "cvc-elt.3.2.1"},
    {XML_SCHEMAV_CVC_ELT_3_2_2, "cvc-elt.3.2.2"},
    {XML_SCHEMAV_CVC_ELT_4_1, "cvc-elt.4.1"},
    {XML_SCHEMAV_CVC_ELT_4_2, "cvc-elt.4.2"},
    {XML_SCHEMAV_CVC_ELT_4_3, "cvc-elt.4.3"},
    {XML_SCHEMAV_CVC_ELT_5_1_1, "cvc-elt.5.1.1"},
    {XML_SCHEMAV_CVC_ELT_5_1_2, "cvc-elt.5.1.2"},
    {XML_SCHEMAV_CVC_ELT_5_2_1, "cvc-elt.5.2.1"},
    {XML_SCHEMAV_CVC_ELT_5_2_2_1, "cvc-elt.5.2.2.1"},
    {XML_SCHEMAV_CVC_ELT_5_2_2_2_1, "cvc-elt.5.2.2.2.1"},
    {XML_SCHEMAV_CVC_ELT_5_2_2_2_2, "cvc-elt.5.2.2.2.2"},
    {XML_SCHEMAV_CVC_ELT_6, "cvc-elt.6"},
    {XML_SCHEMAV_CVC_ELT_7, "cvc-elt.7"},
    {XML_SCHEMAV_CVC_ATTRIBUTE_1, "cvc-attribute.1"},
    {XML_SCHEMAV_CVC_ATTRIBUTE_2, "cvc-attribute.2"},
    {XML_SCHEMAV_CVC_ATTRIBUTE_3, "cvc-attribute.3"},
    {XML_SCHEMAV_CVC_ATTRIBUTE_4, "cvc-attribute.4"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_1, "cvc-complex-type.3.1"},
    // An undeclared attribute without a wildcard: libxml2 says 3.2.1, the usual W3C
    // code for "attribute not allowed" (and the one the translation reads) is 3.2.2.
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1, "cvc-complex-type.3.2.2"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2, "cvc-complex-type.3.2.2"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_4, "cvc-complex-type.4"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_5_1, "cvc-complex-type.5.1"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_5_2, "cvc-complex-type.5.2"},
    {XML_SCHEMAV_CVC_COMPLEX_TYPE_1, "cvc-complex-type.1"},
    {XML_SCHEMAV_CVC_AU, "cvc-au"},
    {XML_SCHEMAV_CVC_TYPE_1, "cvc-type.1"},
    {XML_SCHEMAV_CVC_TYPE_2, "cvc-type.2"},
    {XML_SCHEMAV_CVC_IDC, "cvc-idc"},
    {XML_SCHEMAV_CVC_WILDCARD, "cvc-wildcard"},
};

// Namespace and local name must both match: an "Invoice" root in another namespace selects no
// kind.
struct RootRow {
  std::string_view ns;
  std::string_view local;
  SchemaKind kind;
};

constexpr RootRow kRoots[] = {
    {"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2", "Invoice", SchemaKind::ubl_invoice},
    {"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2", "CreditNote", SchemaKind::ubl_credit_note},
    {"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100", "CrossIndustryInvoice", SchemaKind::cii_d16b},
};

// Reads up to the root's start tag and stops there.
struct RootSniffer {
  // Stays null until the parser exists; both callbacks pass it to xmlStopParser, so it has to be
  // set before parsing begins.
  xmlParserCtxtPtr ctxt = nullptr;
  bool document_type = false;
  std::optional<SchemaKind> kind;
  bool seen_root = false;

  // Runs for the root only, because it stops the parser itself. A root without a namespace arrives
  // with a null uri, which is read as an empty namespace and matches no row, leaving the kind
  // unset.
  static void on_start(void* self, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                       int, int, const xmlChar**) {
    auto* sniffer = static_cast<RootSniffer*>(self);
    sniffer->seen_root = true;
    std::string_view ns = uri ? reinterpret_cast<const char*>(uri) : "";
    std::string_view local = reinterpret_cast<const char*>(localname);
    for (const RootRow& row : kRoots) {
      if (ns == row.ns && local == row.local) sniffer->kind = row.kind;
    }
    xmlStopParser(sniffer->ctxt);
  }
  // libxml2 calls this at the document type declaration, which precedes the root, so on_start is
  // not reached for such a text and nothing in the declaration is processed further.
  static void on_internal_subset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* sniffer = static_cast<RootSniffer*>(self);
    sniffer->document_type = true;
    xmlStopParser(sniffer->ctxt);
  }
};

// Writes "cbc:ID" for prefix "cbc" and local name "ID", and plain "ID" when the prefix is empty.
void append_qualified_name(std::string& out, const ElementStep& step) {
  if (!step.prefix.empty()) out.append(step.prefix).push_back(':');
  out.append(step.local);
}

}  // namespace

std::optional<SchemaKind> schema_kind_of(std::string_view text) {
  RootSniffer sniffer;
  xmlSAXHandler handler;
  // Callbacks left null are skipped, so no tree is built for the part that is read.
  std::memset(&handler, 0, sizeof handler);
  // Without this mark libxml2 treats the handler as SAX1 and does not call startElementNs.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = &RootSniffer::on_start;
  handler.internalSubset = &RootSniffer::on_internal_subset;
  ErrorSeen errors;
  // Declared before the parser, so it is destroyed after it and also covers messages raised during
  // parser cleanup. The flag in errors is not read; the sniffer alone decides the answer.
  ScopedErrorCapture capture(errors);
  StreamParser ctxt = make_stream_parser(text, handler, &sniffer);
  if (!ctxt) return std::nullopt;
  // The parser needs the sniffer's address when it is made and the sniffer needs the parser, so
  // this half of the link is closed afterwards.
  sniffer.ctxt = ctxt.get();
  // The result is ignored because a deliberate stop also ends the parse early; only the sniffer's
  // fields tell what was found.
  xmlParseDocument(ctxt.get());
  if (sniffer.document_type || !sniffer.seen_root) return std::nullopt;
  return sniffer.kind;
}

std::string_view w3c_constraint_code(int libxml_code) {
  for (const CodeRow& row : kCodes) {
    if (row.libxml_code == libxml_code) return row.w3c_code;
  }
  return {};
}

// Gives for example "/Q{urn:a}Invoice[1]/Q{urn:b}ID[2]" for the second ID below the root.
// Positions count from 1, and an empty namespace still leaves its "Q{}".
std::optional<std::string> ValidatorError::path() const {
  if (chain_.empty()) return std::nullopt;
  std::string path;
  for (const ElementStep& step : chain_) {
    path.append("/Q{").append(step.ns).append("}").append(step.local);
    path.append("[").append(std::to_string(step.position)).append("]");
  }
  // An attribute step carries no position, since a name occurs at most once on an element.
  if (attribute_) path.append("/@Q{").append(attribute_->ns).append("}").append(attribute_->local);
  return path;
}

// The head is replaced by one naming the element as the document writes it; an
// attribute leads the text, so that its name is the first one quoted.
std::string ValidatorError::message() const {
  std::string message;
  if (!code_.empty()) message.append("[").append(code_).append("] ");
  // An error that names an attribute must also have a non-empty chain, because its last step
  // supplies the owning element.
  if (attribute_) {
    message.append("Attribute '").append(attribute_->local).append("' of element '");
    append_qualified_name(message, chain_.back());
    message.append("': ");
  } else if (!chain_.empty()) {
    message.append("Element '");
    append_qualified_name(message, chain_.back());
    message.append("': ");
  }
  std::string_view text = text_;
  constexpr std::string_view kUnexpected = "This element is not expected.";
  // Only the opening sentence is swapped; what follows stays, so "This element is not expected.
  // Expected is ( X )." becomes "This element is not allowed here. Expected is ( X )."
  if (text.starts_with(kUnexpected)) {
    message.append("This element is not allowed here.");
    text.remove_prefix(kUnexpected.size());
  }
  message.append(text);
  if (std::optional<std::string> location = path()) message.append(" (").append(*location).append(")");
  return message;
}

ValidatorRun run_validator(const CompiledSchemaSet* schema, std::string_view text, const ReaderLimits& limits,
                           ValidatorErrorSink& sink) {
  xmlSchemaPtr set = schema != nullptr ? schema->get() : nullptr;
  StreamOutcome streamed = validate_stream(set, text, limits, sink);
  // The stream's result is final if it ended early, if no Id value was repeated, or if there is no
  // schema to check against.
  if (streamed.run.end != ValidatorEnd::finished || !streamed.repeats_id_value || set == nullptr) return streamed.run;
  // The tree run reports every error again, so without this reset the sink would hold the stream's
  // errors twice.
  sink.start_over();
  return validate_tree(set, text, sink);
}

}  // namespace quorvel::xsd
