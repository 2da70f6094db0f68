// The core's XML tree handle over the platform's compact tree, and parse_xml_document
// with the intake's size limit, node cap and German messages.
#include "xml/document.hpp"

#include "platform/xmltree/tree.hpp"
#include "lib/template_fill.hpp"
#include "xml/messages.hpp"

namespace quorvel::xml {

namespace {

using platform::xmltree::kNoNode;
using Tree = platform::xmltree::Document;

// Wraps the platform's compact XML tree behind two types. XmlDocument owns the tree through a
// shared pointer, and Node is a light handle of document pointer and index that forwards each
// question to the tree. parse_xml_document fills an XmlDocument after checking the text size and
// turns parser errors into German messages; document_node and root_element then hand out the first
// Nodes for navigation. Nodes do not keep the tree alive, so the document or a shared_tree pointer
// must outlive them and the views they return.
NodeKind kind_of(platform::xmltree::NodeKind kind) {
  switch (kind) {
    case platform::xmltree::NodeKind::document: return NodeKind::Document;
    case platform::xmltree::NodeKind::element: return NodeKind::Element;
    case platform::xmltree::NodeKind::text: return NodeKind::Text;
    case platform::xmltree::NodeKind::comment: return NodeKind::Comment;
    case platform::xmltree::NodeKind::processing_instruction: return NodeKind::ProcessingInstruction;
  }
  // Reached only for a value outside the listed enumerators. Leaving out a default case lets
  // compilers warn when a new kind is not mapped.
  return NodeKind::Document;
}

}  // namespace

// A null handle answers as a node without the asked property.

NodeKind Node::kind() const { return doc_ ? kind_of(doc_->tree.kind(index_)) : NodeKind::Document; }


// doc_ is used without a null test of its own, so is_element() has to be false for a null handle.
// The other element-only accessors rely on this too.
std::string_view Node::local_name() const { return is_element() ? doc_->tree.local_name(index_) : ""; }

std::string_view Node::namespace_uri() const { return is_element() ? doc_->tree.namespace_uri(index_) : ""; }


// Looks the name up without a node-specific test, so the answer holds for the whole document. No
// value means the document's name table lacks the name.
std::optional<std::uint32_t> Node::find_name_id(std::string_view name) const {
  if (doc_ == nullptr) return std::nullopt;
  return doc_->tree.names().find(name);
}

std::vector<Attribute> Node::attributes() const {
  std::vector<Attribute> out;
  if (!is_element()) return out;
  const Tree& tree = doc_->tree;
  // Names are stored as ids and resolved through the name table. The vector is built anew on each
  // call, so a single lookup is cheaper through attribute().
  for (const platform::xmltree::Attribute& a : tree.attributes(index_)) {
    out.push_back({tree.names().text(a.local), tree.names().text(a.ns), tree.value(a)});
  }
  return out;
}

// Matches by local name alone; a namespace cannot be given. An absent attribute gives no value,
// which differs from one with an empty value.
std::optional<std::string_view> Node::attribute(std::string_view local_name) const {
  if (!is_element()) return std::nullopt;
  const platform::xmltree::Attribute* found = doc_->tree.find_attribute(index_, local_name);
  if (found == nullptr) return std::nullopt;
  return doc_->tree.value(*found);
}

std::optional<std::string_view> Node::prefix_for(std::string_view uri) const {
  if (!is_element()) return std::nullopt;
  return doc_->tree.prefix_for_namespace(index_, uri);
}

std::vector<NamespaceDeclaration> Node::namespace_declarations() const {
  std::vector<NamespaceDeclaration> out;
  if (!is_element()) return out;
  const Tree& tree = doc_->tree;
  for (const platform::xmltree::NamespaceDecl& d : tree.namespace_declarations(index_)) {
    out.push_back({tree.names().text(d.prefix), tree.names().text(d.uri)});
  }
  return out;
}

// Answers without building the vector that namespace_declarations() returns.
bool Node::declares_namespaces() const {
  return is_element() && !doc_->tree.namespace_declarations(index_).empty();
}

std::string_view Node::content() const { return doc_ ? doc_->tree.text(index_) : ""; }

Node Node::parent() const { return doc_ ? Node(doc_, doc_->tree.parent(index_)) : Node(); }



std::vector<Node> Node::children() const {
  std::vector<Node> out;
  // The walk ends when next_sibling() gives a null handle, which converts to false.
  for (Node child = first_child(); child; child = child.next_sibling()) out.push_back(child);
  return out;
}

std::vector<Node> Node::child_elements() const {
  std::vector<Node> out;
  for (Node child = first_child(); child; child = child.next_sibling()) {
    if (child.is_element()) out.push_back(child);
  }
  return out;
}

std::string Node::text() const {
  if (doc_ == nullptr) return {};
  return doc_->tree.string_value(index_);
}

// No value comes only from the tree, when it has no contiguous text to view; text() still delivers
// the string then. A null handle gives an empty view instead, so callers can tell the two apart.
std::optional<std::string_view> Node::text_view() const {
  if (doc_ == nullptr) return std::string_view{};
  return doc_->tree.contiguous_string_value(index_);
}

// Looks at direct children only. Elements and comments before the text are stepped over, not
// searched.
std::optional<std::string_view> Node::first_text_child() const {
  for (Node child = first_child(); child; child = child.next_sibling()) {
    if (child.kind() == NodeKind::Text) return child.content();
  }
  return std::nullopt;
}

// Steps through a subtree in document order without a stack. Start with the subtree root as
// `current`; both handles must belong to the same document.
Node next_in_subtree(Node current, Node subtree_root) {
  if (!current || !subtree_root) return {};
  // Descendants of a node are the indices that follow it up to its subtree end.
  const auto next = current.index_ + 1;
  // The end index is exclusive: for a root at 3 with end 6, stepping on from 5 would reach 6, so
  // the walk stops.
  if (next >= subtree_root.doc_->tree.subtree_end(subtree_root.index_)) return {};
  return Node(current.doc_, next);
}

XmlDocument::XmlDocument() = default;
// Existing Nodes survive a move because they point at the heap-held data, which stays where it is.
// The source is left without data and then answers with null handles and a count of zero.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

Node XmlDocument::document_node() const {
  if (!data_) return {};
  return Node(data_.get(), data_->tree.root());
}

Node XmlDocument::root_element() const {
  if (!data_) return {};
  const auto id = data_->tree.document_element();
  // The tree's "no node" index must become a null handle, otherwise the Node would test as present
  // with an unusable index.
  return id == kNoNode ? Node() : Node(data_.get(), id);
}

std::size_t XmlDocument::node_count() const { return data_ ? data_->tree.size() : 0; }

std::shared_ptr<const Tree> XmlDocument::shared_tree() const {
  if (!data_) return nullptr;
  // The aliasing constructor points at the tree but shares ownership of the whole data block, so
  // the tree outlives the XmlDocument while this pointer exists.
  return std::shared_ptr<const Tree>(data_, &data_->tree);
}

Result<XmlDocument> parse_xml_document(std::string_view text) {
  // Checked before parsing so that oversized text never reaches the parser; text of exactly the
  // limit is accepted.
  if (text.size() > kMaxXmlTextBytes) {
    constexpr std::size_t kMiB = 1048576;
    return make_error(quorvel::fill(messages::kTooLarge, {std::to_string(text.size() / kMiB),
                                std::to_string(kMaxXmlTextBytes / kMiB)}));
  }
  platform::xmltree::ParseOptions options;
  // Caps the node count separately, since a text within the size limit can still hold very many
  // tiny elements.
  options.max_nodes = kMaxInvoiceNodes;
  Result<platform::xmltree::Document> parsed = platform::xmltree::parse(text, options);
  if (!parsed.ok()) {
    // The DTD case is recognised by the parser's wording. If that message lost the word "DTD", the
    // general not-well-formed message would appear instead.
    if (parsed.error().find("DTD") != std::string::npos) return make_error(std::string(messages::kDtd));
    return make_error(quorvel::fill(messages::kNotWellFormed, {parsed.error()}));
  }
  XmlDocument document;
  // The tree is moved to the heap before any Node exists, so its address stays fixed for all
  // handles created later.
  document.data_ = std::make_shared<detail::DocumentData>(detail::DocumentData{std::move(parsed).value()});
  return document;
}

}  // namespace quorvel::xml
