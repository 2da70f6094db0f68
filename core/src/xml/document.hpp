// The read-only XML tree that the core reads invoices and XMP packets from, and
// parse_xml_document, which builds it within the intake's limits. Node is a small handle
// (document and index); it stays valid as long as the XmlDocument it came from lives,
// also when that document object is moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/xmltree/tree.hpp"

namespace quorvel::xml {

namespace detail {
struct DocumentData {
  platform::xmltree::Document tree;
};
}  // namespace detail

enum class NodeKind : std::uint8_t { Document, Element, Text, Comment, ProcessingInstruction };

// A namespace declaration written on an element; an empty prefix declares the default
// namespace, an empty URI undeclares it.
struct NamespaceDeclaration {
  std::string_view prefix;
  std::string_view uri;
};

struct Attribute {
  std::string_view local_name;
  std::string_view namespace_uri;  // empty when the attribute has none
  std::string_view value;          // normalised as XML 1.0 prescribes, untrimmed
};

class Node {
 public:
  Node() = default;

  explicit operator bool() const { return doc_ != nullptr; }
  bool operator==(const Node& other) const = default;

  NodeKind kind() const;
  bool is_element() const;
  // Position in document order; unique within the document.
  std::uint32_t index() const { return index_; }

  // Elements only; empty for other nodes.
  std::string_view local_name() const;
  std::string_view namespace_uri() const;  // empty when the element has none
  // Elements of one document with equal local names have equal name ids, so a name that
  // many elements are tested against is looked up once and compared as an integer.
  std::uint32_t local_name_id() const;
  // The name id of `name` in this node's document; none when no name there equals it.
  std::optional<std::uint32_t> find_name_id(std::string_view name) const;
  std::vector<Attribute> attributes() const;
  // The first attribute with this local name (namespace not looked at), untrimmed.
  std::optional<std::string_view> attribute(std::string_view local_name) const;
  // The non-empty prefix bound to `uri` among the element's in-scope declarations (the
  // nearest declaration first), "xml" for the XML namespace, none otherwise (also for a
  // namespace that is only the default namespace).
  std::optional<std::string_view> prefix_for(std::string_view uri) const;
  // The namespace declarations written on this element itself, in document order.
  std::vector<NamespaceDeclaration> namespace_declarations() const;
  bool declares_namespaces() const;

  // Text, comment and processing-instruction nodes: their character data.
  std::string_view content() const;

  // Null handles where there is no such node.
  Node parent() const;
  Node first_child() const;
  Node next_sibling() const;
  std::vector<Node> children() const;
  std::vector<Node> child_elements() const;

  // All text nodes of the subtree joined in document order (comments and processing
  // instructions left out), untrimmed.
  std::string text() const;
  // The same text as a view into the document when its parts lie there back to back (one
  // text node, or none); none otherwise, and text() is needed.
  std::optional<std::string_view> text_view() const;
  // The character data of the element's first text child, if it has one.
  std::optional<std::string_view> first_text_child() const;

 private:
  friend class XmlDocument;
  friend Node next_in_subtree(Node current, Node subtree_root);
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // the tree's "no such node"
  Node(const detail::DocumentData* doc, std::uint32_t index)
      : doc_(index == kNone ? nullptr : doc), index_(index == kNone ? 0 : index) {}

  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

// The handle steps that tree walks and name tests take for every child, kept inline.
inline bool Node::is_element() const { return doc_ != nullptr && doc_->tree.is_element(index_); }

inline std::uint32_t Node::local_name_id() const { return is_element() ? doc_->tree.local_name_id(index_) : 0; }

inline Node Node::first_child() const { return doc_ ? Node(doc_, doc_->tree.first_child(index_)) : Node(); }

inline Node Node::next_sibling() const { return doc_ ? Node(doc_, doc_->tree.next_sibling(index_)) : Node(); }

// The node after `current` in document order inside `subtree_root`'s subtree, or a null
// handle after its last node. Walks without recursion: start with
// next_in_subtree(root, root) to visit the descendants.
Node next_in_subtree(Node current, Node subtree_root);

class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  Node document_node() const;
  Node root_element() const;  // null when the document has none
  std::size_t node_count() const;
  // The tree itself, for readers that outlive this object or run on other threads (the
  // rule sets read the invoice's tree instead of parsing the text again).
  std::shared_ptr<const platform::xmltree::Document> shared_tree() const;

 private:
  friend Result<XmlDocument> parse_xml_document(std::string_view text);
  std::shared_ptr<detail::DocumentData> data_;
};

inline constexpr std::size_t kMaxXmlTextBytes = 67108864;  // 64 MiB
inline constexpr std::size_t kMaxInvoiceNodes = 20000000;

// Parses `text` (UTF-8, as decode_xml_bytes gives it) with DTDs refused, no external
// entity fetched and at most kMaxInvoiceNodes nodes; on failure a German message.
Result<XmlDocument> parse_xml_document(std::string_view text);

}  // namespace quorvel::xml
