// Builds the compact tree from libxml2's SAX2 events: no libxml2 tree is ever made, the
// nesting lives on our own stack (XML_PARSE_HUGE lifts libxml2's depth limit), and every
// error goes through the structured handler so that libxml2 never prints.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/xmltree/tree.hpp"

namespace quorvel::platform::xmltree {

namespace {

std::string_view view(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

// One linear look at the markup before libxml2 sees the text. It finds the first start
// tag that carries more attributes than kMaxAttributesPerElement or more namespace
// declarations than kMaxNamespacesInScope: libxml2 compares each attribute and each
// declaration with every earlier one of its tag, so such a tag is refused first. Only
// start tags are counted: an '=' outside quotes between the name and '>' ends one
// attribute's name, and a name "xmlns" or "xmlns:..." makes it a declaration.
// It also bounds the sizes of the tree's arrays from above, so that they are allocated
// once: grown by doubling, a large array would for a moment be held one and a half times.
struct PreScan {
  std::size_t crowded_line = 0;  // 0: none
  bool declarations = false;
  std::size_t attributes = 0;
  std::size_t nodes = 1;       // the document node, elements, texts, comments, instructions
  std::size_t text_bytes = 0;  // character data, attribute values, comments, instruction data
};

bool is_markup_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool names_declaration(std::string_view tag, std::size_t equals) {
  std::size_t end = equals;
  while (end > 0 && is_markup_space(tag[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && !is_markup_space(tag[begin - 1]) && tag[begin - 1] != '"' && tag[begin - 1] != '\'') --begin;
  const std::string_view name = tag.substr(begin, end - begin);
  return name == "xmlns" || name.starts_with("xmlns:");
}

PreScan scan_markup(std::string_view text) {
  PreScan scan;
  // Lines are counted only for the tag that is refused, so that the look at the markup
  // costs a jump from '<' to '<' between the tags.
  const auto line_at = [&](std::size_t at) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  const auto skip_to = [&](std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    ++scan.nodes;
    scan.text_bytes += (at == std::string_view::npos ? text.size() : at) - from;
    return at == std::string_view::npos ? text.size() : at + end.size();
  };
  std::size_t markup_end = 0;  // where the character data since the last markup starts
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (i > markup_end) {
      ++scan.nodes;
      scan.text_bytes += i - markup_end;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = skip_to(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = skip_to(i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = skip_to(i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      return {};  // a document type declaration: refused by the parser anyway
    } else {
      std::size_t attributes = 0;
      std::size_t declarations = 0;
      char quote = 0;
      const std::size_t tag_start = i;
      if (!rest.starts_with("</")) ++scan.nodes;
      ++i;
      for (; i < text.size(); ++i) {
        const char t = text[i];
        if (quote != 0) {
          if (t == quote) quote = 0;
          else ++scan.text_bytes;
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (t == '=') {
          if (names_declaration(text, i)) {
            if (++declarations > kMaxNamespacesInScope) {
              return {.crowded_line = line_at(tag_start), .declarations = true};
            }
          } else if (++attributes > kMaxAttributesPerElement) {
            return {.crowded_line = line_at(tag_start)};
          }
        } else if (t == '>') {
          break;
        }
      }
      scan.attributes += attributes;
      ++i;
    }
    markup_end = i;
  }
  return scan;
}

std::string too_many_declarations() {
  return "more than " + std::to_string(kMaxNamespacesInScope) + " namespace declarations are in scope";
}

void ignore_generic_error(void*, const char*, ...) {}

// libxml2 reports a few errors without a parser context through its thread's generic
// handler, which prints; silence it while we parse and put the old one back afterwards.
class SilentGenericErrors {
 public:
  SilentGenericErrors() : old_(xmlGenericError), old_context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &ignore_generic_error);
  }
  ~SilentGenericErrors() { xmlSetGenericErrorFunc(old_context_, old_); }
  SilentGenericErrors(const SilentGenericErrors&) = delete;
  SilentGenericErrors& operator=(const SilentGenericErrors&) = delete;

 private:
  xmlGenericErrorFunc old_;
  void* old_context_;
};

}  // namespace

class Builder {
 public:
  Builder(Document& doc, const ParseOptions& options, std::shared_ptr<NameTable> names)
      : doc_(doc), options_(options) {
    doc_.names_ = names ? std::move(names) : std::make_shared<NameTable>();
  }

  static void on_start_element(void* self, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces,
                               int nb_attributes, int /*nb_defaulted*/, const xmlChar** attributes) {
    static_cast<Builder*>(self)->start_element(localname, prefix, uri, nb_namespaces, namespaces,
                                               nb_attributes, attributes);
  }
  static void on_end_element(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<Builder*>(self)->end_element();
  }
  static void on_characters(void* self, const xmlChar* ch, int len) {
    static_cast<Builder*>(self)->characters(std::string_view(reinterpret_cast<const char*>(ch),
                                                             static_cast<std::size_t>(len)));
  }
  static void on_comment(void* self, const xmlChar* value) {
    auto* b = static_cast<Builder*>(self);
    b->leaf(NodeKind::comment, kNoName, view(value));
  }
  static void on_processing_instruction(void* self, const xmlChar* target, const xmlChar* data) {
    auto* b = static_cast<Builder*>(self);
    b->leaf(NodeKind::processing_instruction, b->doc_.names_->intern(view(target)), view(data));
  }
  static void on_internal_subset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* b = static_cast<Builder*>(self);
    // libxml2 leaves wellFormed at 1 after xmlStopParser, so we keep our own flag.
    b->fail("DTD refused: the document has a document type declaration");
  }
  static void on_error(void* self, xmlErrorPtr error) {
    auto* b = static_cast<Builder*>(self);
    if (error == nullptr || error->level < XML_ERR_ERROR || !b->failure_.empty()) return;
    std::string message = error->message != nullptr ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    b->failure_ = "line " + std::to_string(error->line) + ": " + message;
  }

  void attach(xmlParserCtxtPtr ctxt) { ctxt_ = ctxt; }
  const std::string& failure() const { return failure_; }

  void start_document() {
    ++counted_;
    add_node(NodeKind::document, kNoName, kNoName, kNoName, 0, 0);
    open_.push_back({0});
  }

  // Beyond the node cap the parse fails anyway.
  void reserve(const PreScan& scan, std::size_t max_nodes) {
    doc_.nodes_.reserve(std::min(scan.nodes, max_nodes + 1));
    doc_.attributes_.reserve(std::min(scan.attributes, max_nodes));
    doc_.text_.reserve(scan.text_bytes);
  }

  void finish() {
    if (!open_.empty()) doc_.nodes_[0].end = static_cast<NodeId>(doc_.nodes_.size());
  }

 private:
  struct Open {
    NodeId node;
    std::size_t namespaces_in_scope = 0;
  };

  std::uint32_t current_line() const {
    const int line = ctxt_ != nullptr && ctxt_->input != nullptr ? ctxt_->input->line : 0;
    return static_cast<std::uint32_t>(line < 0 ? 0 : line) & 0x0FFFFFFFu;
  }

  void fail(std::string message) {
    if (failure_.empty()) failure_ = "line " + std::to_string(current_line()) + ": " + message;
    xmlStopParser(ctxt_);
  }

  bool count_node() {
    if (++counted_ <= options_.max_nodes) return true;
    fail("the document has more than " + std::to_string(options_.max_nodes) + " nodes");
    return false;
  }

  std::uint32_t append_text(std::string_view s) {
    const std::size_t offset = doc_.text_.size();
    if (offset + s.size() > std::numeric_limits<std::uint32_t>::max()) {
      fail("the document's text is too large");
      return 0;
    }
    doc_.text_.append(s);
    return static_cast<std::uint32_t>(offset);
  }

  // Without entity substitution libxml2 hands an '&' of an attribute value over as
  // "&#38;"; every '&' in the value came that way, so this is an exact inverse. Written
  // straight into the document's text, piece by piece between the '&'s.
  std::uint32_t append_attribute_value(std::string_view raw) {
    constexpr std::string_view kAmpersand = "&#38;";
    const std::uint32_t offset = append_text({});
    for (std::size_t k = 0; failure_.empty() && k <= raw.size();) {
      std::size_t next = raw.find(kAmpersand, k);
      if (next == std::string_view::npos) next = raw.size();
      append_text(raw.substr(k, next - k));
      if (next == raw.size()) break;
      append_text("&");
      k = next + kAmpersand.size();
    }
    return offset;
  }

  NodeId add_node(NodeKind kind, NameId local, NameId ns, NameId prefix, std::uint32_t a,
                  std::uint32_t b) {
    const auto id = static_cast<NodeId>(doc_.nodes_.size());
    const NodeId parent = open_.empty() ? kNoNode : open_.back().node;
    doc_.nodes_.push_back({parent, id + 1, local, ns, prefix, a, b,
                           static_cast<std::uint32_t>(kind) << 28 | current_line()});
    return id;
  }

  void leaf(NodeKind kind, NameId name, std::string_view data) {
    if (!failure_.empty() || !count_node()) return;
    const std::uint32_t offset = append_text(data);
    if (!failure_.empty()) return;
    add_node(kind, name, kNoName, kNoName, offset, static_cast<std::uint32_t>(data.size()));
  }

  void characters(std::string_view s) {
    if (!failure_.empty()) return;
    // libxml2 delivers character data in chunks; the text node before is still the last
    // node and its text the end of the buffer, so the chunk simply extends it.
    if (!doc_.nodes_.empty()) {
      Document::Node& last = doc_.nodes_.back();
      if (static_cast<NodeKind>(last.kind_line >> 28) == NodeKind::text &&
          last.parent == open_.back().node) {
        append_text(s);
        if (failure_.empty()) last.b += static_cast<std::uint32_t>(s.size());
        return;
      }
    }
    leaf(NodeKind::text, kNoName, s);
  }

  void start_element(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                     int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
                     const xmlChar** attributes) {
    if (!failure_.empty() || !count_node()) return;
    const std::size_t in_scope = open_.back().namespaces_in_scope + static_cast<std::size_t>(nb_namespaces);
    if (in_scope > kMaxNamespacesInScope) {
      fail(too_many_declarations());
      return;
    }
    NameTable& names = *doc_.names_;
    const auto id = static_cast<NodeId>(doc_.nodes_.size());
    const auto first_attr = static_cast<std::uint32_t>(doc_.attributes_.size());
    for (int i = 0; i < nb_attributes; ++i) {
      if (!count_node()) return;
      const xmlChar** at = attributes + 5 * i;
      const std::string_view raw(reinterpret_cast<const char*>(at[3]),
                                 static_cast<std::size_t>(at[4] - at[3]));
      const std::uint32_t offset = append_attribute_value(raw);
      if (!failure_.empty()) return;
      doc_.attributes_.push_back({id, names_.intern(names, at[0]), names_.intern(names, at[2]),
                                  names_.intern(names, at[1]), offset,
                                  static_cast<std::uint32_t>(doc_.text_.size() - offset)});
    }
    if (nb_namespaces > 0) {
      doc_.decl_ranges_.push_back({id, static_cast<std::uint32_t>(doc_.namespaces_.size())});
      for (int i = 0; i < nb_namespaces; ++i) {
        doc_.namespaces_.push_back({names_.intern(names, namespaces[2 * i]), names_.intern(names, namespaces[2 * i + 1])});
      }
    }
    const auto counts = static_cast<std::uint32_t>(nb_attributes) << 16 |
                        static_cast<std::uint32_t>(nb_namespaces);
    add_node(NodeKind::element, names_.intern(names, localname), names_.intern(names, uri),
             names_.intern(names, prefix), first_attr, counts);
    open_.push_back({id, in_scope});
  }

  void end_element() {
    if (!failure_.empty() || open_.size() < 2) return;
    doc_.nodes_[open_.back().node].end = static_cast<NodeId>(doc_.nodes_.size());
    open_.pop_back();
  }

  // Names as libxml2 hands them over: out of its dictionary, so that one name mostly
  // comes at one address throughout a parse. A small table by address, checked against
  // the text, spares most lookups in the name table, which hash and compare the text.
  class NameCache {
   public:
    NameId intern(NameTable& names, const xmlChar* raw) {
      const std::string_view name = view(raw);
      if (name.empty()) return kNoName;
      // Dictionary texts lie close together: the address is mixed, or neighbours would
      // share slots and push each other out.
      const std::uint64_t mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(raw)) * 0x9E3779B97F4A7C15u;
      Entry& entry = entries_[mixed >> (64 - kSlotBits)];
      if (entry.raw != raw || entry.text != name) {
        const NameId id = names.intern(name);
        entry = {raw, id, names.text(id)};
      }
      return entry.id;
    }

   private:
    struct Entry {
      const xmlChar* raw = nullptr;
      NameId id = kNoName;
      std::string_view text;
    };
    static constexpr unsigned kSlotBits = 10;
    std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << kSlotBits);  // not on the stack: 32 KiB
  };
  NameCache names_;

  Document& doc_;
  const ParseOptions& options_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  std::vector<Open> open_;
  std::size_t counted_ = 0;
  std::string failure_;
};

Result<Document> parse(std::string_view text, const ParseOptions& options,
                       std::shared_ptr<NameTable> names) {
  if (text.size() >= std::numeric_limits<int>::max()) {
    return make_error("line 0: the text is too large to parse");
  }
  if (text.empty()) return make_error("line 1: Document is empty");
  // XML allows no NUL character anywhere. Refused here, libxml2 would not see one: from
  // NULs among the first bytes ("<\0?\0") it guesses UTF-16 or UCS-4 whatever the
  // options say and reads another text than the one it was given.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    return make_error("line " + std::to_string(line) + ": the text contains a NUL character");
  }
  const PreScan scan = scan_markup(text);
  if (scan.crowded_line != 0) {
    return make_error("line " + std::to_string(scan.crowded_line) + ": " +
                      (scan.declarations ? too_many_declarations()
                                         : "an element has more than " + std::to_string(kMaxAttributesPerElement) +
                                               " attributes"));
  }
  Document doc;
  Builder builder(doc, options, std::move(names));
  builder.reserve(scan, options.max_nodes);
  builder.start_document();

  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &Builder::on_start_element;
  sax.endElementNs = &Builder::on_end_element;
  sax.characters = &Builder::on_characters;
  sax.ignorableWhitespace = &Builder::on_characters;
  sax.cdataBlock = &Builder::on_characters;
  sax.comment = &Builder::on_comment;
  sax.processingInstruction = &Builder::on_processing_instruction;
  sax.internalSubset = &Builder::on_internal_subset;
  sax.serror = &Builder::on_error;

  const SilentGenericErrors silent;
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (ctxt == nullptr) return make_error("line 0: the parser could not be set up");
  std::memcpy(ctxt->sax, &sax, sizeof sax);
  ctxt->userData = &builder;
  builder.attach(ctxt);
  // No entity substitution, no DTD loading, no network; the text is already UTF-8.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlParseDocument(ctxt);
  const bool well_formed = ctxt->wellFormed != 0;
  xmlFreeParserCtxt(ctxt);

  // libxml2 may quote bytes of the text in its message; the description stays valid UTF-8
  if (!builder.failure().empty()) return make_error(text::utf8_lossy(builder.failure()));
  if (!well_formed) return make_error("line 0: the document is not well-formed");
  builder.finish();
  return doc;
}

}  // namespace quorvel::platform::xmltree
