// Node functions (names, root, path, lang, data, innermost/outermost, URIs) and the QName
// functions; also node_path, the engine's fn:path for callers outside queries.
#include <algorithm>
#include <cctype>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;
using xmltree::NodeId;
using xmltree::NodeKind;

// n.attr counts from 1 in the document-wide attribute list, and 0 means the reference is not an
// attribute. Call this only after is_attribute(), as 0 would wrap round to a huge index.
const xmltree::Attribute& attribute_of(const xmltree::Document& d, const NodeRef& n) {
  return d.attributes_all()[n.attr - 1];
}

// Lowers ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact and the
// locale has no influence.
std::string text_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string qualified(std::string_view prefix, std::string_view local) {
  return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// name(), local-name(), namespace-uri() of a node: the three parts of its name, as views
// into the name table.
struct NodeName {
  // The views last no longer than the name table behind them, so callers copy them into strings
  // before building an item. has separates a node kind without a name from a named node whose
  // prefix or namespace is empty.
  std::string_view prefix, local, uri;
  bool has = false;
};

NodeName name_of(const DocumentStore& store, const NodeRef& n) {
  const xmltree::Document& d = store.tree(n.doc);
  if (n.is_attribute()) {
    const auto& a = attribute_of(d, n);
    return {d.names().text(a.prefix), d.names().text(a.local), d.names().text(a.ns), true};
  }
  switch (d.kind(n.node)) {
    case NodeKind::element:
      return {d.prefix(n.node), d.local_name(n.node), d.namespace_uri(n.node), true};
    case NodeKind::processing_instruction:
      // A processing instruction has its target as the local name and neither prefix nor
      // namespace.
      return {{}, d.local_name(n.node), {}, true};
    // The remaining kinds, such as text and comments, leave has false.
    default:
      return {};
  }
}

// Without an argument the context item is used, and it must be a node. The result is therefore
// empty only when the caller passed an empty sequence, and each function then picks its own
// answer: "" for name(), () for node-name().
std::optional<NodeRef> node_arg(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.empty()) {
    const Item& i = context_item(cx);
    if (!i.is_node()) raise("XPTY0004", "the context item is not a node");
    return i.as_node();
  }
  return opt_node(cx, a[0]);
}

Sequence f_name(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return string("");
  const NodeName nn = name_of(cx.store, *n);
  return string(nn.has ? qualified(nn.prefix, nn.local) : "");
}
Sequence f_local_name(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return string("");
  return string(std::string(name_of(cx.store, *n).local));
}
Sequence f_namespace_uri(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  // The result stays an xs:anyURI even when it is empty, both here and for a node without a
  // namespace.
  if (!n) return one(Item::string("", AtomicType::any_uri));
  return one(Item::string(std::string(name_of(cx.store, *n).uri), AtomicType::any_uri));
}
Sequence f_node_name(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return {};
  const NodeName nn = name_of(cx.store, *n);
  // A node kind without a name gives the empty sequence, where name() gives an empty string.
  if (!nn.has) return {};
  return one(Item::qname({std::string(nn.uri), std::string(nn.prefix), std::string(nn.local)}));
}

Sequence f_root(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return {};
  // Node 0 is the document node of each tree, and the last 0 says that this is not an attribute.
  return one(Item::node({n->doc, 0, 0}));
}

Sequence f_has_children(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  // Attributes are answered before the tree is asked, because first_child works on tree nodes.
  if (!n || n->is_attribute()) return boolean(false);
  return boolean(cx.store.tree(n->doc).first_child(n->node) != xmltree::kNoNode);
}

Sequence f_data(EvalContext& cx, std::vector<Sequence>& a) {
  Sequence holder;
  const Sequence& s = arg_or_context(cx, a, 0, holder);
  return atomize(cx.store, s);
}

Sequence f_path(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return {};
  return string(node_path(cx.store, *n));
}

Sequence f_lang(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string want = text_lower(string_or_empty(cx, a[0]));
  // Drops the language argument, so that node_arg sees an empty list when no node was passed and
  // turns to the context item. The row's minimum of one argument makes begin() + 1 valid.
  std::vector<Sequence> rest(a.begin() + 1, a.end());
  auto n = node_arg(cx, rest);
  if (!n) raise("XPTY0004", "lang() needs a node");
  const xmltree::Document& d = cx.store.tree(n->doc);
  // Both names are looked up once and compared as name-table entries in the loop. If either is
  // absent from the table, no element can carry xml:lang and the answer is false.
  const auto xml_ns = d.names().find(xmltree::kXmlNamespace);
  const auto lang = d.names().find("lang");
  NodeId e = n->node;
  // The walk goes over elements, so an attribute starts at the element that owns it.
  if (n->is_attribute()) e = attribute_of(d, *n).owner;
  for (; e != xmltree::kNoNode; e = d.parent(e)) {
    if (!d.is_element(e) || !xml_ns || !lang) continue;
    for (const auto& at : d.attributes(e)) {
      if (at.local == *lang && at.ns == *xml_ns) {
        const std::string v = text_lower(std::string(d.value(at)));
        // The nearest xml:lang decides, match or not; outer ones are not consulted. For "en" the
        // value "en-gb" matches because a hyphen follows the prefix, while "english" has a "g"
        // there and fails. The size test keeps v[want.size()] inside the string.
        return boolean(v == want || (v.size() > want.size() && v.starts_with(want) && v[want.size()] == '-'));
      }
    }
  }
  return boolean(false);
}

// node a contains node b (b is a descendant or an attribute of a descendant-or-self)
bool contains_node(const DocumentStore& store, const NodeRef& a, const NodeRef& b) {
  // An attribute contains nothing, and a node does not contain itself.
  if (a.doc != b.doc || a.is_attribute() || a == b) return false;
  const xmltree::Document& d = store.tree(a.doc);
  // A subtree is a run of consecutive node numbers, with subtree_end one past the last. For a at 4
  // with an end of 9, nodes 5 to 8 are inside. Attributes are tested with >= because those on a
  // itself, at 4, count as contained too.
  if (b.is_attribute()) return b.node >= a.node && b.node < d.subtree_end(a.node);
  return b.node > a.node && b.node < d.subtree_end(a.node);
}

Sequence nodes_only(const Sequence& s) {
  // All items are checked before sorting, so sort_nodes is given nodes only. Both callers compare
  // neighbours alone and rely on the order it establishes.
  for (const Item& i : s) {
    if (!i.is_node()) raise("XPTY0004", "a sequence of nodes is required");
  }
  Sequence out = s;
  sort_nodes(out);
  return out;
}

Sequence f_innermost(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence s = nodes_only(a[0]);
  Sequence out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // In document order the descendants of a node follow it directly, so if any is in the list the
    // next entry is one. For a with children b and c, a is dropped and both b and c stay.
    const bool has_descendant = i + 1 < s.size() && contains_node(cx.store, s[i].as_node(), s[i + 1].as_node());
    if (!has_descendant) out.push_back(s[i]);
  }
  return out;
}

Sequence f_outermost(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence s = nodes_only(a[0]);
  Sequence out;
  for (const Item& i : s) {
    // Comparing with the last kept node is enough: once a node lies outside that subtree, later
    // ones do too. For a with children b and c, followed by its sibling d, the result is a and d.
    if (!out.empty() && contains_node(cx.store, out.back().as_node(), i.as_node())) continue;
    out.push_back(i);
  }
  return out;
}

Sequence f_base_uri(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return {};
  // The URI belongs to the document, so all its nodes give the same answer; a document stored
  // without a URI gives the empty sequence.
  const std::string& uri = cx.store.document_uri(n->doc);
  if (uri.empty()) return {};
  return one(Item::string(uri, AtomicType::any_uri));
}

Sequence f_document_uri(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  // Only the document node has a document URI; for elements, attributes and other nodes the result
  // is empty, unlike base-uri().
  if (!n || n->node != 0 || n->is_attribute()) return {};
  const std::string& uri = cx.store.document_uri(n->doc);
  if (uri.empty()) return {};
  return one(Item::string(uri, AtomicType::any_uri));
}

Sequence f_nilled(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  // An element gives false without its content or attributes being read; other nodes give the
  // empty sequence.
  if (!n || n->is_attribute() || !cx.store.tree(n->doc).is_element(n->node)) return {};
  return boolean(false);
}

Sequence f_generate_id(EvalContext& cx, std::vector<Sequence>& a) {
  auto n = node_arg(cx, a);
  if (!n) return string("");
  // Letters keep the numbers apart, so different references cannot run together: document 2, node
  // 15, attribute 3 gives "d2n15a3", and the element itself "d2n15". The leading letter also makes
  // the result usable as an XML name.
  return string("d" + std::to_string(n->doc) + "n" + std::to_string(n->node) + (n->attr ? "a" + std::to_string(n->attr) : ""));
}

Sequence f_static_base_uri(EvalContext& cx, std::vector<Sequence>&) {
  if (cx.base_uri.empty()) return {};
  return one(Item::string(cx.base_uri, AtomicType::any_uri));
}

// --- QNames ---

Sequence f_qname(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string uri = string_or_empty(cx, a[0]);
  const std::string lexical = required_string(cx, a[1]);
  // Splits at the first colon, so "a:b:c" has the local part "b:c", which the NCName test then
  // rejects.
  const std::size_t colon = lexical.find(':');
  QNameValue q{uri, colon == std::string::npos ? "" : lexical.substr(0, colon),
               colon == std::string::npos ? lexical : lexical.substr(colon + 1)};
  if (!castable_atomic(Item::string(q.local), AtomicType::ncname) ||
      (!q.prefix.empty() && !castable_atomic(Item::string(q.prefix), AtomicType::ncname))) {
    raise("FOCA0002", "'" + lexical + "' is not a lexical QName");
  }
  // An unprefixed name may have no namespace, but a prefix must stand for one.
  if (!q.prefix.empty() && uri.empty()) raise("FOCA0002", "a prefixed QName needs a namespace");
  // Catches ":x". Its local part is valid and the test above skips empty prefixes, so this is
  // where the stray colon is noticed.
  if (colon != std::string::npos && q.prefix.empty()) raise("FOCA0002", "'" + lexical + "' is not a lexical QName");
  return one(Item::qname(std::move(q)));
}

std::optional<QNameValue> qname_arg(const EvalContext& cx, const Sequence& s) {
  auto v = atomize_optional(cx, s);
  if (!v) return std::nullopt;
  // There is no conversion from text: a string that looks like a QName is rejected. An empty
  // argument is passed on as nullopt.
  if (v->type() != AtomicType::qname) raise("XPTY0004", "a QName is required");
  return v->as_qname();
}

Sequence f_local_name_from_qname(EvalContext& cx, std::vector<Sequence>& a) {
  auto q = qname_arg(cx, a[0]);
  if (!q) return {};
  return one(Item::string(q->local, AtomicType::ncname));
}
Sequence f_namespace_uri_from_qname(EvalContext& cx, std::vector<Sequence>& a) {
  auto q = qname_arg(cx, a[0]);
  if (!q) return {};
  return one(Item::string(q->uri, AtomicType::any_uri));
}
Sequence f_prefix_from_qname(EvalContext& cx, std::vector<Sequence>& a) {
  auto q = qname_arg(cx, a[0]);
  // An unprefixed name gives the empty sequence, not an empty string.
  if (!q || q->prefix.empty()) return {};
  return one(Item::string(q->prefix, AtomicType::ncname));
}

// Sets doc only on success. In every other case it raises, so callers can leave their DocId
// uninitialised without ever reading it unset.
NodeId element_arg(const EvalContext& cx, const Sequence& s, DocId& doc) {
  auto n = opt_node(cx, s);
  if (!n || n->is_attribute() || !cx.store.tree(n->doc).is_element(n->node)) {
    raise("XPTY0004", "an element is required");
  }
  doc = n->doc;
  return n->node;
}

Sequence f_namespace_uri_for_prefix(EvalContext& cx, std::vector<Sequence>& a) {
  const std::string prefix = string_or_empty(cx, a[0]);
  DocId doc;
  const NodeId e = element_arg(cx, a[1], doc);
  // An empty prefix asks for the default namespace. An empty URI counts as no binding and gives
  // the empty sequence.
  auto uri = cx.store.tree(doc).namespace_for_prefix(e, prefix);
  if (!uri || uri->empty()) return {};
  return one(Item::string(std::string(*uri), AtomicType::any_uri));
}

Sequence f_in_scope_prefixes(EvalContext& cx, std::vector<Sequence>& a) {
  DocId doc;
  const NodeId e = element_arg(cx, a[0], doc);
  const xmltree::Document& d = cx.store.tree(doc);
  std::vector<std::string> seen;
  Sequence out;
  // The xml prefix is bound in every document without a declaration, so the walk below would not
  // find it.
  out.push_back(Item::string("xml", AtomicType::ncname));
  // Goes from the element outwards, so the innermost declaration of a prefix is met first and
  // settles it.
  for (NodeId n = e; n != xmltree::kNoNode && d.is_element(n); n = d.parent(n)) {
    for (const auto& decl : d.namespace_declarations(n)) {
      const std::string p(d.names().text(decl.prefix));
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
      // A prefix is recorded even when the declaration removes its binding. With xmlns="u" outside
      // and xmlns="" inside, the inner one is recorded but not output, and the outer one is then
      // skipped, so the default namespace does not come back.
      seen.push_back(p);
      if (decl.uri != xmltree::kNoName) out.push_back(Item::string(p, AtomicType::ncname));
    }
  }
  return out;
}

Sequence f_resolve_qname(EvalContext& cx, std::vector<Sequence>& a) {
  auto lexical = opt_string(cx, a[0]);
  if (!lexical) return {};
  DocId doc;
  const NodeId e = element_arg(cx, a[1], doc);
  const std::size_t colon = lexical->find(':');
  const std::string prefix = colon == std::string::npos ? "" : lexical->substr(0, colon);
  const std::string local = colon == std::string::npos ? *lexical : lexical->substr(colon + 1);
  if (!castable_atomic(Item::string(local), AtomicType::ncname)) raise("FOCA0002", "not a lexical QName");
  auto uri = cx.store.tree(doc).namespace_for_prefix(e, prefix);
  // An unknown prefix is an error, but a name without a prefix and without a default namespace
  // simply ends up in no namespace.
  if (!uri && !prefix.empty()) raise("FONS0004", "no namespace is bound to the prefix '" + prefix + "'");
  return one(Item::qname({uri ? std::string(*uri) : "", prefix, local}));
}

// RFC 3986 reference resolution, section 5.2, for resolve-uri.
struct UriParts {
  // The optionals keep "absent" apart from "present but empty": "a?" has an empty query and "a"
  // has none, and only the first gets its "?" back when the URI is put together. A path is always
  // there, if only as an empty string.
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

std::optional<UriParts> split_uri(const std::string& u) {
  UriParts p;
  std::size_t i = 0;
  const std::size_t colon = u.find(':');
  const std::size_t first_special = u.find_first_of("/?#");
  // A colon ends a scheme only if it comes before the first "/", "?" or "#"; in "a/b:c" it is part
  // of the path.
  if (colon != std::string::npos && (first_special == std::string::npos || colon < first_special)) {
    if (colon == 0) return std::nullopt;
    for (std::size_t k = 0; k < colon; ++k) {
      const char c = u[k];
      const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      // A scheme starts with a letter and continues with letters, digits, "+", "-" or ".", so
      // "1a:b" is rejected instead of being read as a path.
      if (!(alpha || (k > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return std::nullopt;
    }
    p.scheme = u.substr(0, colon);
    i = colon + 1;
  }
  if (u.compare(i, 2, "//") == 0) {
    const std::size_t end = u.find_first_of("/?#", i + 2);
    p.authority = u.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
    i = end == std::string::npos ? u.size() : end;
  }
  const std::size_t end = u.find_first_of("?#", i);
  p.path = u.substr(i, end == std::string::npos ? std::string::npos : end - i);
  i = end == std::string::npos ? u.size() : end;
  if (i < u.size() && u[i] == '?') {
    const std::size_t h = u.find('#', i);
    p.query = u.substr(i + 1, h == std::string::npos ? std::string::npos : h - i - 1);
    i = h == std::string::npos ? u.size() : h;
  }
  if (i < u.size() && u[i] == '#') p.fragment = u.substr(i + 1);
  for (std::size_t k = 0; k < u.size(); ++k) {
    // Each "%" needs two hex digits after it: "%20" passes and "100%" fails. The length test
    // guards both reads, and the cast is needed because std::isxdigit is undefined for negative
    // char values.
    if (u[k] == '%' && (k + 2 >= u.size() || !std::isxdigit(static_cast<unsigned char>(u[k + 1])) ||
                        !std::isxdigit(static_cast<unsigned char>(u[k + 2])))) {
      return std::nullopt;
    }
  }
  return p;
}

// Eats the input from the front while out collects finished segments. For "/a/b/../c" out grows to
// "/a/b", the "/.." cuts it back to "/a", and "/c" then makes "/a/c".
std::string remove_dot_segments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      // With no leading slash there is no earlier segment to go back over, so the dots are just
      // dropped.
      in.erase(0, 3);
    } else if (in.starts_with("./")) {
      in.erase(0, 2);
    } else if (in.starts_with("/./")) {
      // Removes two characters of three, since the remaining slash begins the next segment.
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // Takes back the last segment along with its slash. If out is already empty it stays so,
      // which means "/../x" becomes "/x" and cannot climb above the root.
      const std::size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Looks past a leading slash so that the search finds the end of this segment and not its
      // start. Each pass therefore moves at least one character and the loop ends.
      const std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

Sequence f_resolve_uri(EvalContext& cx, std::vector<Sequence>& a) {
  auto rel = opt_string(cx, a[0]);
  if (!rel) return {};
  const std::string base_text = a.size() > 1 ? required_string(cx, a[1]) : cx.base_uri;
  auto r = split_uri(*rel);
  if (!r) raise("FORG0002", "'" + *rel + "' is not a valid URI reference");
  // A reference with its own scheme is returned unchanged, before the base is looked at, so it
  // resolves even where no base URI is known.
  if (r->scheme) return one(Item::string(*rel, AtomicType::any_uri));
  if (base_text.empty()) raise("FONS0005", "no base URI");
  auto b = split_uri(base_text);
  // The base must have a scheme and no fragment; t.scheme, dereferenced when the result is built,
  // depends on this check.
  if (!b || !b->scheme || b->fragment) raise("FORG0002", "'" + base_text + "' is not an absolute URI");
  UriParts t;
  t.scheme = b->scheme;
  t.fragment = r->fragment;
  if (r->authority) {
    t.authority = r->authority;
    t.path = remove_dot_segments(r->path);
    t.query = r->query;
  } else {
    t.authority = b->authority;
    if (r->path.empty()) {
      t.path = b->path;
      t.query = r->query ? r->query : b->query;
    } else {
      if (r->path[0] == '/') {
        t.path = remove_dot_segments(r->path);
      } else {
        std::string merged;
        if (b->authority && b->path.empty()) {
          merged = "/" + r->path;
        } else {
          // Replaces what follows the last slash of the base path: "../d" against "/a/b/c" is
          // merged to "/a/b/../d" and reduced to "/a/d".
          const std::size_t slash = b->path.rfind('/');
          merged = (slash == std::string::npos ? "" : b->path.substr(0, slash + 1)) + r->path;
        }
        t.path = remove_dot_segments(merged);
      }
      t.query = r->query;
    }
  }
  std::string out = *t.scheme + ":";
  if (t.authority) out += "//" + *t.authority;
  out += t.path;
  if (t.query) out += "?" + *t.query;
  if (t.fragment) out += "#" + *t.fragment;
  return one(Item::string(std::move(out), AtomicType::any_uri));
}

// The trailing true marks functions that fall back to the context item when their last argument is
// left out, so function-lookup captures the focus for them. resolve-uri also has an optional
// argument but defaults to the static base URI, which needs no focus.
constexpr FunctionDef kRows[] = {
    {kFnNs, "name", 0, 1, f_name, true},
    {kFnNs, "local-name", 0, 1, f_local_name, true},
    {kFnNs, "namespace-uri", 0, 1, f_namespace_uri, true},
    {kFnNs, "node-name", 0, 1, f_node_name, true},
    {kFnNs, "root", 0, 1, f_root, true},
    {kFnNs, "has-children", 0, 1, f_has_children, true},
    {kFnNs, "data", 0, 1, f_data, true},
    {kFnNs, "path", 0, 1, f_path, true},
    {kFnNs, "lang", 1, 2, f_lang, true},
    {kFnNs, "innermost", 1, 1, f_innermost},
    {kFnNs, "outermost", 1, 1, f_outermost},
    {kFnNs, "base-uri", 0, 1, f_base_uri, true},
    {kFnNs, "document-uri", 0, 1, f_document_uri, true},
    {kFnNs, "nilled", 0, 1, f_nilled, true},
    {kFnNs, "generate-id", 0, 1, f_generate_id, true},
    {kFnNs, "static-base-uri", 0, 0, f_static_base_uri},
    {kFnNs, "QName", 2, 2, f_qname},
    {kFnNs, "local-name-from-QName", 1, 1, f_local_name_from_qname},
    {kFnNs, "namespace-uri-from-QName", 1, 1, f_namespace_uri_from_qname},
    {kFnNs, "prefix-from-QName", 1, 1, f_prefix_from_qname},
    {kFnNs, "namespace-uri-for-prefix", 2, 2, f_namespace_uri_for_prefix},
    {kFnNs, "in-scope-prefixes", 1, 1, f_in_scope_prefixes},
    {kFnNs, "resolve-QName", 2, 2, f_resolve_qname},
    {kFnNs, "resolve-uri", 1, 2, f_resolve_uri},
};

}  // namespace

// Collects the steps from the node up to the root and reverses them at the end. An id attribute on
// the second b inside a gives "/Q{}a[1]/Q{}b[2]/@id".
std::string node_path(const DocumentStore& store, const NodeRef& node) {
  const xmltree::Document& d = store.tree(node.doc);
  std::vector<std::string> steps;
  if (node.is_attribute()) {
    const auto& at = attribute_of(d, node);
    const std::string_view uri = d.names().text(at.ns);
    // An attribute step has no position, because an element cannot have two attributes with the
    // same name.
    steps.push_back(uri.empty() ? "@" + std::string(d.names().text(at.local))
                                : "@Q{" + std::string(uri) + "}" + std::string(d.names().text(at.local)));
  }
  NodeId n = node.is_attribute() ? attribute_of(d, node).owner : node.node;
  // Stops at node 0, the document node, which has no step of its own; the leading slash stands for
  // it.
  for (; n != 0 && n != xmltree::kNoNode; n = d.parent(n)) {
    {
      const NodeKind k = d.kind(n);
      const std::uint32_t pos = store.sibling_rank(node.doc, n);
      const std::string p = "[" + std::to_string(pos) + "]";
      switch (k) {
        case NodeKind::element:
          // The braces are written even for an element in no namespace, so the step does not
          // depend on any default namespace.
          steps.push_back("Q{" + std::string(d.namespace_uri(n)) + "}" + std::string(d.local_name(n)) + p);
          break;
        case NodeKind::text:
          steps.push_back("text()" + p);
          break;
        case NodeKind::comment:
          steps.push_back("comment()" + p);
          break;
        case NodeKind::processing_instruction:
          steps.push_back("processing-instruction(" + std::string(d.local_name(n)) + ")" + p);
          break;
        default:
          break;
      }
    }
  }
  // No steps were collected, as happens for the document node itself.
  if (steps.empty()) return "/";
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += "/" + *it;
  return out;
}

std::span<const FunctionDef> node_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
