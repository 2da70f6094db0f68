// Runs libxml2's schema validator over a parsed invoice and rewrites its errors into
// the step's form: W3C code in brackets, an English text that names the element by its
// prefixed name, and the location as /Q{ns}local[position] steps.
#include "xsd/validator.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <map>
#include <utility>

#include "lib/template_fill.hpp"
#include "xsd/messages.hpp"
#include "xsd/xml_errors.hpp"

namespace quorvel::xsd {
namespace {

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

std::string_view text_of(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

std::string_view namespace_of(const xmlNode* node) { return node->ns ? text_of(node->ns->href) : std::string_view(); }

std::string qualified_name(const xmlNode* node) {
  std::string name;
  if (node->ns && node->ns->prefix) name.append(text_of(node->ns->prefix)).push_back(':');
  name.append(text_of(node->name));
  return name;
}

// The next node in document order, children first; attributes are not visited.
const xmlNode* next_in_order(const xmlNode* node, const xmlNode* root, std::size_t& depth) {
  if (node->type == XML_ELEMENT_NODE && node->children) {
    ++depth;
    return node->children;
  }
  while (node != root) {
    if (node->next) return node->next;
    node = node->parent;
    --depth;
  }
  return nullptr;
}

// Walks the tree once: checks the limits and stores each element's position among its
// same-named siblings in its _private slot, so that error locations cost no sibling scan.
std::optional<std::string> number_and_measure(xmlNode* root, const ReaderLimits& limits) {
  std::size_t nodes = 0;
  std::size_t depth = 1;
  std::map<std::pair<std::string_view, std::string_view>, std::uintptr_t> seen;
  for (const xmlNode* node = root; node != nullptr; node = next_in_order(node, root, depth)) {
    ++nodes;
    if (node->type == XML_ELEMENT_NODE) {
      if (depth > limits.max_depth) return fill(messages::kTooDeep, {std::to_string(limits.max_depth)});
      seen.clear();
      for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        child->_private = reinterpret_cast<void*>(++seen[{namespace_of(child), text_of(child->name)}]);
      }
      for (const xmlAttr* attr = node->properties; attr; attr = attr->next) ++nodes;
    }
    if (nodes > limits.max_nodes) return fill(messages::kTooManyNodes, {std::to_string(limits.max_nodes)});
  }
  return std::nullopt;
}

void append_element_step(std::string& out, const xmlNode* element) {
  out.append("Q{").append(namespace_of(element)).append("}").append(text_of(element->name));
  std::uintptr_t position = element->_private ? reinterpret_cast<std::uintptr_t>(element->_private) : 1;
  out.append("[").append(std::to_string(position)).append("]");
}

std::string location_of(const xmlNode* node, const xmlAttr* attribute) {
  std::vector<const xmlNode*> chain;
  for (; node && node->type == XML_ELEMENT_NODE; node = node->parent) chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path.push_back('/');
    append_element_step(path, *it);
  }
  if (attribute) {
    path.append("/@Q{").append(attribute->ns ? text_of(attribute->ns->href) : std::string_view()).append("}").append(text_of(attribute->name));
  }
  if (path.empty()) path = "/";
  return path;
}

// libxml2 opens its texts with "Element '{ns}local': " or, about an attribute,
// "Element '{ns}local', attribute '{ns}name': ". That head is replaced by one naming the
// element as the document writes it; an attribute leads the text, so that its name is
// the first one quoted.
struct Subject {
  const xmlAttr* attribute = nullptr;
  std::string_view body;
};

Subject split_head(std::string_view message, const xmlNode* element) {
  Subject subject{nullptr, message};
  if (!message.starts_with("Element '")) return subject;
  std::size_t head_end = message.find("': ");
  if (head_end == std::string_view::npos) return subject;
  std::string_view head = message.substr(0, head_end);
  subject.body = message.substr(head_end + 3);
  constexpr std::string_view kAttribute = "', attribute '";
  std::size_t at = head.find(kAttribute);
  if (at == std::string_view::npos || element == nullptr) return subject;
  std::string_view name = head.substr(at + kAttribute.size());
  std::string_view ns;
  if (name.starts_with("{")) {
    std::size_t close = name.find('}');
    if (close != std::string_view::npos) {
      ns = name.substr(1, close - 1);
      name = name.substr(close + 1);
    }
  }
  for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
    std::string_view attr_ns = attr->ns ? text_of(attr->ns->href) : std::string_view();
    if (text_of(attr->name) == name && attr_ns == ns) subject.attribute = attr;
  }
  return subject;
}

std::string english_text(const xmlNode* element, const Subject& subject) {
  std::string text;
  if (subject.attribute) {
    text = "Attribute '" + std::string(text_of(subject.attribute->name)) + "' of element '" + qualified_name(element) +
           "': ";
  } else if (element) {
    text = "Element '" + qualified_name(element) + "': ";
  }
  std::string_view body = subject.body;
  constexpr std::string_view kUnexpected = "This element is not expected.";
  if (body.starts_with(kUnexpected)) {
    text.append("This element is not allowed here.");
    body.remove_prefix(kUnexpected.size());
  }
  text.append(body);
  return text;
}

}  // namespace

void DocDeleter::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

std::optional<ParsedDocument> parse_for_validation(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  install_schema_resolver();
  ErrorCollector errors;
  ScopedErrorCapture capture(errors);
  // The text is already decoded: its declaration's encoding label no longer applies.
  // XML_PARSE_HUGE lifts libxml2's own depth cap of 256, so that the reader limit below
  // decides about deep documents and reports them.
  int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  ParsedDocument doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
  if (!doc) return std::nullopt;
  if (doc->intSubset || doc->extSubset || xmlDocGetRootElement(doc.get()) == nullptr) return std::nullopt;
  return doc;
}

std::optional<SchemaKind> schema_kind_of(const ParsedDocument& doc) {
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return std::nullopt;
  for (const RootRow& row : kRoots) {
    if (namespace_of(root) == row.ns && text_of(root->name) == row.local) return row.kind;
  }
  return std::nullopt;
}

std::string_view w3c_constraint_code(int libxml_code) {
  for (const CodeRow& row : kCodes) {
    if (row.libxml_code == libxml_code) return row.w3c_code;
  }
  return {};
}

ValidatorRun run_validator(const CompiledSchemaSet& schema, const ParsedDocument& doc, const ReaderLimits& limits) {
  ValidatorRun run;
  if (std::optional<std::string> beyond = number_and_measure(xmlDocGetRootElement(doc.get()), limits)) {
    run.failure = std::move(*beyond);
    return run;
  }
  ErrorCollector errors;
  int status = -1;
  {
    ScopedErrorCapture capture(errors);
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema.get());
    if (context != nullptr) {
      xmlSchemaSetValidStructuredErrors(context, ErrorCollector::handler, &errors);
      status = xmlSchemaValidateDoc(context, doc.get());
      xmlSchemaFreeValidCtxt(context);
    }
  }
  if (status < 0) {
    run.failure = std::string(messages::kValidatorInternal);
    return run;
  }
  run.finished = true;
  for (const CapturedError& error : errors.errors()) {
    if (error.level < XML_ERR_ERROR) continue;
    const xmlNode* node = static_cast<const xmlNode*>(error.node);
    if (node && node->type == XML_ATTRIBUTE_NODE) node = node->parent;
    if (node && node->type != XML_ELEMENT_NODE) node = nullptr;
    Subject subject = split_head(error.message, node);
    RawSchemaError raw;
    std::string_view code = w3c_constraint_code(error.code);
    if (!code.empty()) raw.message.append("[").append(code).append("] ");
    raw.message.append(english_text(node, subject));
    if (node) {
      raw.path = location_of(node, subject.attribute);
      raw.message.append(" (").append(*raw.path).append(")");
    }
    run.errors.push_back(std::move(raw));
  }
  return run;
}

}  // namespace quorvel::xsd
