// The schema step's streaming run: libxml2's validator plugged into a SAX parse, our own
// stack of open elements for the error locations, and the reader limits counted as the
// events arrive, so that a text beyond them stops at its first element beyond them.
#include "xsd/stream_validation.hpp"

#include <libxml/dict.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/xmltree/tree.hpp"
#include "xsd/error_head.hpp"
#include "xsd/messages.hpp"
#include "xsd/xml_errors.hpp"

namespace quorvel::xsd {
namespace {

using platform::xmltree::NameId;
using platform::xmltree::NameTable;

std::string_view view(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

std::string_view trimmed_message(const xmlError& error) {
  std::string_view message = view(reinterpret_cast<const xmlChar*>(error.message));
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
  return message;
}

bool is_internal_failure(int code) {
  return code == XML_SCHEMAV_INTERNAL || code == XML_ERR_NO_MEMORY || code == XML_ERR_INTERNAL_ERROR;
}

// What a node of libxml2's tree would be: consecutive character data of one kind is one
// text node there, so the node count follows the kind of the last child.
enum class LastChild : std::uint8_t { none, element, text, cdata, other };

struct Frame {
  std::vector<std::pair<NameId, NameId>> attributes;          // (namespace, local name)
  std::unordered_map<std::uint64_t, std::size_t> same_named;  // children seen per name
  LastChild last = LastChild::none;

  void reset() {
    attributes.clear();
    // A large table is dropped rather than cleared: clearing costs its bucket count,
    // and the frame of one depth is reused by every element at that depth.
    if (same_named.bucket_count() > 64) {
      same_named = {};
    } else {
      same_named.clear();
    }
    last = LastChild::none;
  }
};

// Ids of the names libxml2 hands over. They are strings of the parser's dictionary, one
// pointer for one name throughout a parse, so a name seen before is found by its pointer
// instead of by hashing its text at every element. Only pointers the dictionary owns are
// remembered: they stay valid and unchanged for as long as the parse lasts.
class DictionaryNames {
 public:
  void attach(xmlDictPtr dictionary) { dictionary_ = dictionary; }

  NameId id(const xmlChar* name) {
    if (name == nullptr) return platform::xmltree::kNoName;
    if (auto known = ids_.find(name); known != ids_.end()) return known->second;
    const NameId id = names_.intern(view(name));
    if (dictionary_ != nullptr && xmlDictOwns(dictionary_, name) == 1) ids_.emplace(name, id);
    return id;
  }
  std::string_view text(NameId id) const { return names_.text(id); }

 private:
  NameTable names_;
  xmlDictPtr dictionary_ = nullptr;
  std::unordered_map<const xmlChar*, NameId> ids_;
};

class StreamReader {
 public:
  StreamReader(const ReaderLimits& limits, ValidatorErrorSink& sink) : limits_(limits), sink_(sink) {}

  void attach(xmlParserCtxtPtr ctxt) {
    ctxt_ = ctxt;
    names_.attach(ctxt->dict);
  }
  bool stopped() const { return stopped_; }
  bool saw_document_type() const { return document_type_; }
  const std::string& failure() const { return failure_; }
  bool repeats_id_value() const { return repeats_id_value_; }

  static void on_start(void* self, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                       int /*nb_namespaces*/, const xmlChar** /*namespaces*/, int nb_attributes, int /*nb_defaulted*/,
                       const xmlChar** attributes) {
    static_cast<StreamReader*>(self)->start(localname, prefix, uri, nb_attributes, attributes);
  }
  static void on_end(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* reader = static_cast<StreamReader*>(self);
    reader->settle();
    // The element stays on the stack until the next event: the validator reports what
    // it finds at an element's end after this handler has returned.
    reader->pending_pop_ = true;
  }
  static void on_text(void* self, const xmlChar*, int length) {
    if (length > 0) static_cast<StreamReader*>(self)->child(LastChild::text);
  }
  static void on_cdata(void* self, const xmlChar*, int length) {
    if (length > 0) static_cast<StreamReader*>(self)->child(LastChild::cdata);
  }
  static void on_comment(void* self, const xmlChar*) { static_cast<StreamReader*>(self)->child(LastChild::other); }
  static void on_processing_instruction(void* self, const xmlChar*, const xmlChar*) {
    static_cast<StreamReader*>(self)->child(LastChild::other);
  }
  static void on_internal_subset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* reader = static_cast<StreamReader*>(self);
    reader->document_type_ = true;
    reader->stop();
  }
  static void on_validator_error(void* self, xmlErrorPtr error) {
    if (error != nullptr) static_cast<StreamReader*>(self)->validator_error(*error);
  }

 private:
  void settle() {
    if (pending_pop_) {
      pending_pop_ = false;
      --depth_;
    }
  }

  void stop() {
    stopped_ = true;
    if (ctxt_ != nullptr) xmlStopParser(ctxt_);
  }

  void fail(std::string failure) {
    failure_ = std::move(failure);
    stop();
  }

  // Counts one node; false (and the run stopped) when it is one too many.
  bool count(std::size_t nodes) {
    nodes_ += nodes;
    if (nodes_ <= limits_.max_nodes) return true;
    fail(fill(messages::kTooManyNodes, {std::to_string(limits_.max_nodes)}));
    return false;
  }

  void start(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_attributes,
             const xmlChar** attributes) {
    if (stopped_) return;
    settle();
    const NameId ns = names_.id(uri);
    const NameId local = names_.id(localname);
    std::size_t position = 1;
    if (depth_ > 0) {
      Frame& parent = frames_[depth_ - 1];
      parent.last = LastChild::element;
      position = ++parent.same_named[static_cast<std::uint64_t>(ns) << 32 | local];
    }
    if (depth_ == frames_.size()) {
      frames_.emplace_back();
      steps_.emplace_back();
    }
    Frame& frame = frames_[depth_];
    frame.reset();
    steps_[depth_] = ElementStep{names_.text(ns), names_.text(local), names_.text(names_.id(prefix)), position};
    ++depth_;
    if (!count(1)) return;
    if (depth_ > limits_.max_depth) {
      fail(fill(messages::kTooDeep, {std::to_string(limits_.max_depth)}));
      return;
    }
    for (int i = 0; i < nb_attributes; ++i) {
      const xmlChar* const* at = attributes + 5 * i;
      frame.attributes.emplace_back(names_.id(at[2]), names_.id(at[0]));
      if (at[2] == nullptr && view(at[0]) == "Id") note_id_value(at[3], at[4]);
    }
    count(static_cast<std::size_t>(nb_attributes));
  }

  void child(LastChild kind) {
    if (stopped_) return;
    settle();
    if (depth_ == 0) return;  // outside the root: no node of the root's tree
    Frame& frame = frames_[depth_ - 1];
    if (kind != LastChild::other && frame.last == kind) return;
    frame.last = kind;
    count(1);
  }

  void note_id_value(const xmlChar* begin, const xmlChar* end) {
    if (repeats_id_value_) return;
    std::string_view value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    repeats_id_value_ = !id_values_.emplace(std::string(platform::text::trim_white_space(value))).second;
  }

  // The element the validator speaks of: the innermost open one, unless the error names
  // another open element. At a child's start libxml2 reports the parent's content ("Element
  // content is not allowed") about the parent, which may bear the child's own name.
  std::size_t subject_index(const ErrorHead& head) const {
    const std::size_t top = depth_ - 1;
    if (!head.element) return top;
    auto names = [&](std::size_t i) { return is_written_name(*head.element, steps_[i].ns, steps_[i].local); };
    if (names(top)) {
      if (top > 0 && names(top - 1) && head.text.starts_with("Element content is not allowed")) return top - 1;
      return top;
    }
    for (std::size_t i = top; i-- > 0;) {
      if (names(i)) return i;
    }
    return top;
  }

  // The element's attribute of the name the error gives. The validator goes through an
  // element's attributes in order, so the search starts where the last one was found.
  std::optional<AttributeName> named_attribute(const Frame& frame, const AttributeName& named) {
    const auto& attributes = frame.attributes;
    for (std::size_t n = 0; n < attributes.size(); ++n) {
      const std::size_t i = (attribute_cursor_ + n) % attributes.size();
      const AttributeName candidate{names_.text(attributes[i].first), names_.text(attributes[i].second)};
      if (candidate.local == named.local && candidate.ns == named.ns) {
        attribute_cursor_ = i;
        return candidate;
      }
    }
    return std::nullopt;
  }

  void validator_error(const xmlError& error) {
    if (stopped_ || error.level < XML_ERR_ERROR) return;
    if (is_internal_failure(error.code)) {
      fail(std::string(messages::kValidatorInternal));
      return;
    }
    const std::string_view message = trimmed_message(error);
    const ErrorHead head = split_error_head(message);
    std::span<const ElementStep> chain;
    std::optional<AttributeName> attribute;
    if (depth_ > 0) {
      const std::size_t subject = subject_index(head);
      chain = std::span<const ElementStep>(steps_.data(), subject + 1);
      if (head.attribute) attribute = named_attribute(frames_[subject], *head.attribute);
    }
    sink_.add(ValidatorError(w3c_constraint_code(error.code), head.text, chain, attribute));
  }

  const ReaderLimits& limits_;
  ValidatorErrorSink& sink_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  DictionaryNames names_;
  std::vector<Frame> frames_;
  std::vector<ElementStep> steps_;  // the open elements' steps, root first
  std::size_t depth_ = 0;
  bool pending_pop_ = false;
  std::size_t nodes_ = 0;
  std::size_t attribute_cursor_ = 0;
  bool stopped_ = false;
  bool document_type_ = false;
  std::string failure_;
  std::unordered_set<std::string> id_values_;
  bool repeats_id_value_ = false;
};

class SchemaPlug {
 public:
  SchemaPlug(xmlSchemaPtr schema, xmlParserCtxtPtr ctxt, StreamReader& reader) {
    if (schema == nullptr) return;
    context_ = xmlSchemaNewValidCtxt(schema);
    if (context_ == nullptr) return;
    xmlSchemaSetValidStructuredErrors(context_, &StreamReader::on_validator_error, &reader);
    plug_ = xmlSchemaSAXPlug(context_, &ctxt->sax, &ctxt->userData);
  }
  ~SchemaPlug() {
    if (plug_ != nullptr) xmlSchemaSAXUnplug(plug_);
    if (context_ != nullptr) xmlSchemaFreeValidCtxt(context_);
  }
  SchemaPlug(const SchemaPlug&) = delete;
  SchemaPlug& operator=(const SchemaPlug&) = delete;

  bool ready() const { return plug_ != nullptr; }

 private:
  xmlSchemaValidCtxtPtr context_ = nullptr;
  xmlSchemaSAXPlugPtr plug_ = nullptr;
};

}  // namespace

void ParserDeleter::operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }

StreamParser make_stream_parser(std::string_view text, const xmlSAXHandler& handler, void* user_data) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  install_schema_resolver();
  StreamParser ctxt(xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
  if (!ctxt) return nullptr;
  std::memcpy(ctxt->sax, &handler, sizeof handler);
  ctxt->userData = user_data;
  xmlCtxtUseOptions(ctxt.get(),
                    XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  return ctxt;
}

StreamOutcome validate_stream(xmlSchemaPtr schema, std::string_view text, const ReaderLimits& limits,
                              ValidatorErrorSink& sink) {
  StreamOutcome outcome;
  StreamReader reader(limits, sink);
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = &StreamReader::on_start;
  handler.endElementNs = &StreamReader::on_end;
  handler.characters = &StreamReader::on_text;
  handler.ignorableWhitespace = &StreamReader::on_text;
  handler.cdataBlock = &StreamReader::on_cdata;
  handler.comment = &StreamReader::on_comment;
  handler.processingInstruction = &StreamReader::on_processing_instruction;
  handler.internalSubset = &StreamReader::on_internal_subset;

  outcome.run.end = ValidatorEnd::unreadable;
  ErrorSeen parser_errors;
  ScopedErrorCapture capture(parser_errors);
  StreamParser ctxt = make_stream_parser(text, handler, &reader);
  if (!ctxt) return outcome;
  reader.attach(ctxt.get());
  bool well_formed = false;
  {
    SchemaPlug plug(schema, ctxt.get(), reader);
    if (schema != nullptr && !plug.ready()) {
      outcome.run = ValidatorRun{ValidatorEnd::failed, std::string(messages::kValidatorInternal)};
      return outcome;
    }
    xmlParseDocument(ctxt.get());
    well_formed = ctxt->wellFormed != 0 && !parser_errors.seen();
  }
  if (!reader.failure().empty()) {
    outcome.run = ValidatorRun{ValidatorEnd::failed, reader.failure()};
  } else if (!reader.stopped() && well_formed) {
    outcome.run.end = ValidatorEnd::finished;
    outcome.repeats_id_value = reader.repeats_id_value();
  }
  return outcome;
}

}  // namespace quorvel::xsd
