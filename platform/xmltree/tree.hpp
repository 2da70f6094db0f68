// A compact read-only XML tree built from a UTF-8 text by libxml2's SAX interface.
// Nodes sit in one array in document order: a node's index is its identity and its
// document-order position, and the descendants of node i are the indices i+1 .. end-1.
// Names are interned, so a name test compares two integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/result.hpp"

namespace quorvel::platform::xmltree {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

// Interned text id; 0 is the empty text (no namespace, no prefix).
using NameId = std::uint32_t;
inline constexpr NameId kNoName = 0;

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Interns local names, namespace URIs and prefixes. Several documents (and the
// compiled queries of an XPath engine) may share one table so that equal names
// get equal ids across them.
class NameTable {
 public:
  NameTable();
  // A table that extends `base`, whose names keep their ids; new names get the ids after
  // them. `base` must not change any more: it is only read, so other threads may go on
  // reading it (and the documents parsed with it) at the same time.
  explicit NameTable(std::shared_ptr<const NameTable> base);
  NameId intern(std::string_view text);
  // The id of a text already interned, or none (such a name occurs nowhere).
  std::optional<NameId> find(std::string_view text) const;
  std::string_view text(NameId id) const { return id < base_size_ ? base_->text(id) : texts_[id - base_size_]; }
  std::size_t size() const { return base_size_ + texts_.size(); }

 private:
  std::shared_ptr<const NameTable> base_;
  NameId base_size_ = 0;
  std::deque<std::string> texts_;  // a deque never moves its elements: the views stay valid
  std::unordered_map<std::string_view, NameId> ids_;
};

enum class NodeKind : std::uint8_t { document, element, text, comment, processing_instruction };

struct Attribute {
  NodeId owner;
  NameId local;
  NameId ns;
  NameId prefix;
  std::uint32_t value_offset;
  std::uint32_t value_length;
};

// A namespace declaration written on an element; prefix kNoName declares the default namespace.
struct NamespaceDecl {
  NameId prefix;
  NameId uri;
};

struct ParseOptions {
  // Nodes (document, elements, texts, comments, processing instructions) plus attributes.
  std::size_t max_nodes = 20'000'000;
};

// More attributes than this on one element (namespace declarations not counted) are
// refused before libxml2 sees the text: its duplicate-attribute check compares every pair
// of one element's attributes.
inline constexpr std::size_t kMaxAttributesPerElement = 256;

// More namespace declarations than this in scope of one element are refused as the
// element starts (more than this on one element already before libxml2 sees the text):
// libxml2 looks up every element's and attribute's prefix by walking all declarations in
// scope, so a deep stack of declarations above many elements would take hours.
inline constexpr std::size_t kMaxNamespacesInScope = 1024;

class Document {
 public:
  NodeId root() const { return 0; }
  std::size_t size() const { return nodes_.size(); }
  // The first element child of the document node (every parsed document has one).
  NodeId document_element() const;

  NodeKind kind(NodeId n) const { return static_cast<NodeKind>(nodes_[n].kind_line >> 28); }
  bool is_element(NodeId n) const { return kind(n) == NodeKind::element; }
  NodeId parent(NodeId n) const { return nodes_[n].parent; }
  // The node right after n's subtree, if it is still inside the parent's.
  NodeId next_sibling(NodeId n) const {
    const NodeId after = nodes_[n].end;
    const NodeId p = nodes_[n].parent;
    return p != kNoNode && after < nodes_[p].end ? after : kNoNode;
  }
  NodeId first_child(NodeId n) const { return nodes_[n].end > n + 1 ? n + 1 : kNoNode; }
  // One past the last descendant: the subtree of n is [n, subtree_end(n)).
  NodeId subtree_end(NodeId n) const { return nodes_[n].end; }
  // Line of an element's start tag (of the node's end for other kinds), 1-based.
  std::uint32_t line(NodeId n) const { return nodes_[n].kind_line & 0x0FFFFFFFu; }

  // Element: local name; processing instruction: target; others: kNoName.
  NameId local_name_id(NodeId n) const { return nodes_[n].local; }
  NameId namespace_id(NodeId n) const { return nodes_[n].ns; }
  NameId prefix_id(NodeId n) const { return nodes_[n].prefix; }
  std::string_view local_name(NodeId n) const { return names_->text(nodes_[n].local); }
  std::string_view namespace_uri(NodeId n) const { return names_->text(nodes_[n].ns); }
  std::string_view prefix(NodeId n) const { return names_->text(nodes_[n].prefix); }

  // Text, comment and processing-instruction data; empty for elements and the document.
  std::string_view text(NodeId n) const;
  // The concatenated texts of the subtree, in document order (XPath's string value of an
  // element or document); the node's own text for the other kinds.
  std::string string_value(NodeId n) const;
  // The same as a view into the document's text when its parts lie there back to back (a
  // single text, or none), else nothing.
  std::optional<std::string_view> contiguous_string_value(NodeId n) const;

  std::span<const Attribute> attributes(NodeId element) const;
  std::span<const NamespaceDecl> namespace_declarations(NodeId element) const;
  // Attributes as one array, for identities: attribute(i) is attributes_all()[i].
  std::span<const Attribute> attributes_all() const { return attributes_; }
  std::uint32_t attribute_index(const Attribute& a) const {
    return static_cast<std::uint32_t>(&a - attributes_.data());
  }
  std::string_view value(const Attribute& a) const {
    return std::string_view(text_).substr(a.value_offset, a.value_length);
  }
  // The first attribute with this local name (any namespace), or nullptr.
  const Attribute* find_attribute(NodeId element, std::string_view local) const;

  // The non-empty prefix bound to a namespace URI among the element's in-scope
  // declarations (nearest first, in written order), "xml" for the XML namespace, or none.
  std::optional<std::string_view> prefix_for_namespace(NodeId element, std::string_view uri) const;
  // The namespace URI bound to a prefix in scope of the element (empty prefix: default namespace).
  std::optional<std::string_view> namespace_for_prefix(NodeId element, std::string_view prefix) const;

  const NameTable& names() const { return *names_; }
  const std::shared_ptr<NameTable>& shared_names() const { return names_; }

 private:
  friend class Builder;
  struct Node {
    NodeId parent;
    NodeId end;
    NameId local;
    NameId ns;
    NameId prefix;
    std::uint32_t a;  // element: first attribute; text/comment/PI: text offset
    std::uint32_t b;  // element: attribute count << 16 | namespace count; others: text length
    std::uint32_t kind_line;  // kind in the top four bits, line below
  };
  static_assert(sizeof(Node) == 32);

  std::vector<Node> nodes_;
  std::vector<Attribute> attributes_;
  std::vector<NamespaceDecl> namespaces_;
  // Elements with declarations, in document order: their range in namespaces_.
  struct DeclRange {
    NodeId element;
    std::uint32_t begin;
  };
  std::vector<DeclRange> decl_ranges_;
  std::string text_;
  std::shared_ptr<NameTable> names_;
};

// Parses a UTF-8 text, exactly as given (a NUL character anywhere is refused, so that no
// other encoding is guessed from the first bytes). A document type declaration, more
// nodes than the cap, more than kMaxAttributesPerElement attributes on an element or more
// than kMaxNamespacesInScope namespace declarations in scope fail like any other error; no
// external content is ever fetched. The failure text is libxml2's description with its
// line (for a refused declaration it contains "DTD").
Result<Document> parse(std::string_view text, const ParseOptions& options = {},
                       std::shared_ptr<NameTable> names = nullptr);

}  // namespace quorvel::platform::xmltree
