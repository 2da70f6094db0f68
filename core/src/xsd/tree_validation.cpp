// The schema step's run on a libxml2 tree, kept for the texts whose xs:ID values the
// stream cannot judge: libxml2 checks ID uniqueness only against a tree's attributes.
// The stream has already shown such a text readable and within the reader limits.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "xsd/error_head.hpp"
#include "xsd/messages.hpp"
#include "xsd/stream_validation.hpp"
#include "xsd/xml_errors.hpp"

namespace quorvel::xsd {
namespace {

// Parses the text into a libxml2 tree, numbers its elements, then lets the schema validator walk
// that tree and report through a callback. The callback climbs from the node in error to the root
// and hands the sink a root-first chain of steps. Numbering has to come before validation, because
// the callback reads the positions back from the nodes. Names and namespaces are views into the
// tree's own strings, so the document must outlive the validation run.
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using ParsedDocument = std::unique_ptr<xmlDoc, DocDeleter>;

std::string_view text_of(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

std::string_view namespace_of(const xmlNode* node) { return node->ns ? text_of(node->ns->href) : std::string_view(); }

// Stores each element's position among its same-named siblings in its _private slot, so
// that error locations cost no sibling scan.
void number_elements(xmlNode* root) {
  // An explicit stack keeps deep nesting off the call stack; the order of visits doesn't matter,
  // since each parent numbers its own children.
  std::vector<xmlNode*> pending{root};
  std::map<std::pair<std::string_view, std::string_view>, std::uintptr_t> seen;
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    // Counts start afresh for each parent: children a, b, a get positions 1, 1, 2.
    seen.clear();
    for (xmlNode* child = node->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      // A new map entry starts at 0 and is incremented before it is stored, so a numbered element
      // never holds null.
      child->_private = reinterpret_cast<void*>(++seen[{namespace_of(child), text_of(child->name)}]);
      pending.push_back(child);
    }
  }
}

ElementStep step_of(const xmlNode* element) {
  // The root is nobody's child in the numbering pass, so its slot stays null and it counts as
  // position 1.
  std::uintptr_t position = element->_private ? reinterpret_cast<std::uintptr_t>(element->_private) : 1;
  return ElementStep{namespace_of(element), text_of(element->name),
                     element->ns ? text_of(element->ns->prefix) : std::string_view(), position};
}

struct TreeErrors {
  ValidatorErrorSink& sink;
  bool internal_failure = false;

  static void handler(void* self, xmlErrorPtr error) {
    if (error != nullptr) static_cast<TreeErrors*>(self)->add(*error);
  }

  void add(const xmlError& error) {
    if (error.level < XML_ERR_ERROR) return;
    std::string_view message = text_of(reinterpret_cast<const xmlChar*>(error.message));
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    const xmlNode* node = static_cast<const xmlNode*>(error.node);
    // An attribute has no step of its own in the chain; its owning element becomes the subject.
    if (node && node->type == XML_ATTRIBUTE_NODE) node = node->parent;
    // For any other kind of node the chain stays empty, but the error is still reported.
    if (node && node->type != XML_ELEMENT_NODE) node = nullptr;
    ErrorHead head = split_error_head(message);
    std::vector<ElementStep> chain;
    for (const xmlNode* up = node; up && up->type == XML_ELEMENT_NODE; up = up->parent) chain.push_back(step_of(up));
    std::reverse(chain.begin(), chain.end());
    std::optional<AttributeName> attribute;
    if (node && head.attribute) {
      for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        std::string_view attr_ns = attr->ns ? text_of(attr->ns->href) : std::string_view();
        if (text_of(attr->name) == head.attribute->local && attr_ns == head.attribute->ns) {
          attribute = AttributeName{attr_ns, text_of(attr->name)};
        }
      }
    }
    // The chain is local to this call, so it is gone once the callback returns.
    sink.add(ValidatorError(w3c_constraint_code(error.code), head.text, chain, attribute));
  }
};

}  // namespace

ValidatorRun validate_tree(xmlSchemaPtr schema, std::string_view text, ValidatorErrorSink& sink) {
  ValidatorRun run{ValidatorEnd::unreadable, {}};
  // The parser takes the length as an int, which a larger size would not fit.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return run;
  ErrorSeen parser_errors;
  ScopedErrorCapture capture(parser_errors);
  int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  ParsedDocument doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) return run;
  number_elements(xmlDocGetRootElement(doc.get()));

  TreeErrors errors{sink};
  // Stays negative when no validation context can be created, so that case also ends as failed.
  int status = -1;
  xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
  if (context != nullptr) {
    xmlSchemaSetValidStructuredErrors(context, &TreeErrors::handler, &errors);
    status = xmlSchemaValidateDoc(context, doc.get());
    xmlSchemaFreeValidCtxt(context);
  }
  // A positive status means the document broke the schema; its errors have already gone to the
  // sink, so the run counts as finished.
  if (status < 0) return ValidatorRun{ValidatorEnd::failed, std::string(messages::kValidatorInternal)};
  return ValidatorRun{ValidatorEnd::finished, {}};
}

}  // namespace quorvel::xsd
