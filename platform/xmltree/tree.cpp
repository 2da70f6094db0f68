// Read access to the compact tree and its name table. Building the tree from a text is
// in parse.cpp; nothing here changes a document.
#include "platform/xmltree/tree.hpp"

#include <algorithm>
#include <unordered_set>

namespace quorvel::platform::xmltree {

// The empty text has to be the first one interned, so that it gets id 0 and equals kNoName. A
// table built on a base does not repeat this, because it takes the empty text over from its base.
NameTable::NameTable() { intern(""); }

// base_size_ reads the member base_, not the moved-from parameter. This relies on base_ being
// declared before base_size_ in the class, and on base not being null.
NameTable::NameTable(std::shared_ptr<const NameTable> base)
    : base_(std::move(base)), base_size_(static_cast<NameId>(base_->size())) {}

NameId NameTable::intern(std::string_view text) {
  if (std::optional<NameId> known = find(text)) return *known;
  const auto id = static_cast<NameId>(size());
  // The map key must view the stored copy, since the caller's text may be gone after the call. The
  // id is taken before the append, while size() is still the index of the new entry.
  const std::string& stored = texts_.emplace_back(text);
  ids_.emplace(std::string_view(stored), id);
  return id;
}

std::optional<NameId> NameTable::find(std::string_view text) const {
  // The base is asked first, so ids_ holds only names the base lacks. With a base of 100 names,
  // the first new name gets id 100 and sits in texts_[0].
  if (base_) {
    if (std::optional<NameId> known = base_->find(text)) return known;
  }
  if (auto it = ids_.find(text); it != ids_.end()) return it->second;
  return std::nullopt;
}

NodeId Document::document_element() const {
  for (NodeId n = first_child(0); n != kNoNode; n = next_sibling(n)) {
    if (is_element(n)) return n;
  }
  return kNoNode;
}

std::string_view Document::text(NodeId n) const {
  switch (kind(n)) {
    case NodeKind::text:
    case NodeKind::comment:
    case NodeKind::processing_instruction:
      return std::string_view(text_).substr(nodes_[n].a, nodes_[n].b);
    default:
      return {};
  }
}

std::string Document::string_value(NodeId n) const {
  const NodeKind k = kind(n);
  if (k != NodeKind::element && k != NodeKind::document) return std::string(text(n));
  std::string out;
  // The descendants are one index range in document order, so a flat loop visits nested texts
  // without recursion.
  for (NodeId d = n + 1, end = nodes_[n].end; d < end; ++d) {
    if (kind(d) == NodeKind::text) out += text(d);
  }
  return out;
}

std::optional<std::string_view> Document::contiguous_string_value(NodeId n) const {
  const NodeKind k = kind(n);
  if (k != NodeKind::element && k != NodeKind::document) return text(n);
  std::string_view out;
  for (NodeId d = n + 1, end = nodes_[n].end; d < end; ++d) {
    if (kind(d) != NodeKind::text) continue;
    const std::string_view part = text(d);
    if (part.empty()) continue;
    // An element without any text ends with an empty view, not with nullopt; nullopt means only
    // that the caller has to build a copy with string_value().
    if (out.empty()) {
      out = part;
    } else if (out.data() + out.size() == part.data()) {
      // Both parts view text_, so when one ends where the next begins, a longer view over the same
      // buffer covers them both.
      out = std::string_view(out.data(), out.size() + part.size());
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::span<const Attribute> Document::attributes(NodeId element) const {
  if (!is_element(element)) return {};
  const Node& node = nodes_[element];
  // The attribute count is in the upper 16 bits: b = 0x00030002 means three attributes and two
  // namespace declarations.
  return std::span<const Attribute>(attributes_).subspan(node.a, node.b >> 16);
}

std::span<const NamespaceDecl> Document::namespace_declarations(NodeId element) const {
  if (!is_element(element)) return {};
  const std::uint32_t count = nodes_[element].b & 0xFFFFu;
  if (count == 0) return {};
  // decl_ranges_ is sorted by element and lists only elements with declarations. The zero count
  // was handled above, so the search must hit an entry and the iterator is used without a check
  // against end().
  auto it = std::lower_bound(decl_ranges_.begin(), decl_ranges_.end(), element,
                             [](const DeclRange& r, NodeId e) { return r.element < e; });
  return std::span<const NamespaceDecl>(namespaces_).subspan(it->begin, count);
}

const Attribute* Document::find_attribute(NodeId element, std::string_view local) const {
  // A name that was never interned cannot occur in the document, so the attributes need not be
  // walked at all.
  const std::optional<NameId> id = names_->find(local);
  if (!id) return nullptr;
  for (const Attribute& a : attributes(element)) {
    if (a.local == *id) return &a;
  }
  return nullptr;
}

std::optional<std::string_view> Document::prefix_for_namespace(NodeId element,
                                                               std::string_view uri) const {
  if (uri == kXmlNamespace) return std::string_view("xml");
  const std::optional<NameId> uri_id = names_->find(uri);
  if (!uri_id || *uri_id == kNoName) return std::nullopt;
  // A nearer declaration of the same prefix hides a farther one.
  std::unordered_set<NameId> seen;
  for (NodeId e = element; e != kNoNode && is_element(e); e = parent(e)) {
    for (const NamespaceDecl& d : namespace_declarations(e)) {
      // The prefix is recorded before its URI is looked at. If the inner element binds p to
      // another URI, an outer p bound to the wanted one is then skipped, as p no longer means that
      // URI here.
      if (!seen.insert(d.prefix).second) continue;
      if (d.prefix != kNoName && d.uri == *uri_id) return names_->text(d.prefix);
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> Document::namespace_for_prefix(NodeId element,
                                                               std::string_view prefix) const {
  if (prefix == "xml") return kXmlNamespace;
  const std::optional<NameId> prefix_id = names_->find(prefix);
  if (!prefix_id) return std::nullopt;
  // The walk goes outwards and the first declaration of the prefix decides, even when it
  // undeclares the default namespace.
  for (NodeId e = element; e != kNoNode && is_element(e); e = parent(e)) {
    for (const NamespaceDecl& d : namespace_declarations(e)) {
      if (d.prefix != *prefix_id) continue;
      // xmlns="" undeclares the default namespace
      if (d.uri == kNoName) return std::nullopt;
      return names_->text(d.uri);
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::xmltree
