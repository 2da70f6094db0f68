// The XPath 3.1 engine: a document store, a static context, compiled queries and their
// evaluation. Typical use:
//
//   xpath::DocumentStore store;
//   auto doc = store.add_document(xml_text);            // Result<DocId>: handle or parse error
//   xpath::StaticContext sc;
//   sc.declare_namespace("cbc", "urn:...");             // "" declares the default element namespace
//   auto q = xpath::compile(store, sc, "count(//cbc:ID) > 0");   // Outcome<Query>
//   auto r = xpath::run(store, *q, store.document_node(*doc));   // Outcome<Sequence>
//   auto b = xpath::effective_boolean_value(store, *r);          // Outcome<bool>
//
// Errors carry the W3C code (XPST0003, XPTY0004, FORG0001, ...), the 0-based position in
// the query text (in bytes) and a message; diagnostic() renders all three. Adding documents
// and compiling change the store and need it to themselves; once they are done, several
// threads may run queries on the store at once, also one query on several threads as long as
// they all have the same document in focus (a query keeps the values of its document
// constants for one document). Queries must be run against the store they were compiled for.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/xmltree/tree.hpp"
#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

struct Error {
  std::string code;          // W3C error code, e.g. "XPTY0004"
  std::size_t position = 0;  // byte offset in the query text
  std::string message;
  // "XPTY0004 at position 12: <message>"
  std::string diagnostic() const;
};

// A value or an engine Error.
template <class T>
using Outcome = Expected<T, Error>;

using DocId = std::uint32_t;
class RegexCache;

// Documents parsed into the engine's trees, sharing one name table so that a compiled name
// test compares interned ids. Also holds the compiled-regex cache of its queries.
class DocumentStore {
 public:
  DocumentStore();
  // A store whose first document (DocId 0) is a tree parsed elsewhere, which other threads
  // may go on reading: its name table is extended for the queries, never changed.
  explicit DocumentStore(std::shared_ptr<const xmltree::Document> document);
  ~DocumentStore();
  DocumentStore(const DocumentStore&) = delete;
  DocumentStore& operator=(const DocumentStore&) = delete;

  // Parses the text (DTDs refused, node cap from the options) and adds it. The error is
  // the tree parser's description.
  Result<DocId> add_document(std::string_view text, const xmltree::ParseOptions& options = {});
  // The document node of a handle, or none for an unknown handle.
  std::optional<Item> document_node(DocId doc) const;
  // An optional base/document URI for fn:base-uri and fn:document-uri.
  void set_document_uri(DocId doc, std::string uri);

  std::size_t size() const { return docs_.size(); }
  const xmltree::Document& tree(DocId doc) const { return *docs_[doc].tree; }
  const std::string& document_uri(DocId doc) const { return docs_[doc].uri; }
  xmltree::NameTable& names() { return *names_; }
  const xmltree::NameTable& names() const { return *names_; }
  RegexCache& regexes() const { return *regexes_; }
  // The elements of a document with that local name, in document order: built for all names
  // in one pass on first use, so that a descendant step by name costs a binary search.
  const std::vector<xmltree::NodeId>& elements_by_local_name(DocId doc, xmltree::NameId local) const;
  // One plus the number of preceding siblings of the node's kind (and, for elements, name
  // and namespace; for processing instructions, target): built for the whole document in
  // one pass on first use, so that the path of a node costs its depth.
  std::uint32_t sibling_rank(DocId doc, xmltree::NodeId node) const;

 private:
  struct Entry {
    std::shared_ptr<const xmltree::Document> tree;
    std::string uri;
    // Built on first use, once, also when several threads ask at the same time.
    std::unique_ptr<std::once_flag> by_name_once = std::make_unique<std::once_flag>();
    mutable std::vector<std::vector<xmltree::NodeId>> by_name;  // by local-name id
    std::unique_ptr<std::once_flag> ranks_once = std::make_unique<std::once_flag>();
    mutable std::vector<std::uint32_t> sibling_ranks;
  };
  std::shared_ptr<xmltree::NameTable> names_;
  std::vector<Entry> docs_;
  std::unique_ptr<RegexCache> regexes_;
};

// Prefixes and defaults that a query is compiled against. The prefixes xml, xs, xsi, fn,
// math, map, array and err are predeclared with their W3C URIs; a declaration replaces an
// earlier one of the same prefix.
class StaticContext {
 public:
  StaticContext();
  // An empty prefix sets the default element namespace.
  void declare_namespace(std::string_view prefix, std::string_view uri);
  void set_default_element_namespace(std::string_view uri) { default_element_ns_ = uri; }
  // An external variable, as a lexical QName ("v" or "p:v"); run() takes its value by the
  // order of declaration.
  void declare_variable(std::string_view name) { variables_.emplace_back(name); }
  // The base URI for fn:static-base-uri and fn:resolve-uri.
  void set_base_uri(std::string_view uri) { base_uri_ = uri; }

  const std::unordered_map<std::string, std::string>& namespaces() const { return namespaces_; }
  const std::string& default_element_namespace() const { return default_element_ns_; }
  const std::vector<std::string>& variables() const { return variables_; }
  const std::string& base_uri() const { return base_uri_; }

 private:
  std::unordered_map<std::string, std::string> namespaces_;
  std::string default_element_ns_;
  std::vector<std::string> variables_;
  std::string base_uri_;
};

struct CompiledQuery;

// A compiled expression: cheap to copy, runnable any number of times. Its copies share the
// values of its document-constant parts, kept for the last document it ran on.
class Query {
 public:
  explicit Query(std::shared_ptr<const CompiledQuery> q) : q_(std::move(q)) {}
  const CompiledQuery& compiled() const { return *q_; }
  const std::shared_ptr<const CompiledQuery>& shared() const { return q_; }

 private:
  std::shared_ptr<const CompiledQuery> q_;
};

struct Expr;
class DetachedQuery;

// A query text parsed but not compiled. Parsing reads nothing shared, so several threads may
// parse at once; compiling the result then needs the store to itself.
class ParsedQuery {
 public:
  explicit ParsedQuery(std::unique_ptr<Expr> root);
  ParsedQuery(ParsedQuery&&) noexcept;
  ParsedQuery& operator=(ParsedQuery&&) noexcept;
  ~ParsedQuery();

 private:
  friend Outcome<Query> compile(DocumentStore&, const StaticContext&, ParsedQuery);
  friend Outcome<DetachedQuery> compile_detached(xmltree::NameTable&, const StaticContext&, ParsedQuery);
  std::unique_ptr<Expr> root_;
};

// A query compiled before the store it runs on exists, its names interned in a table of the
// caller's; a NameTranslation moves it onto a store.
class DetachedQuery {
 public:
  DetachedQuery(DetachedQuery&&) noexcept;
  DetachedQuery& operator=(DetachedQuery&&) noexcept;
  ~DetachedQuery();

 private:
  friend class NameTranslation;
  friend Outcome<DetachedQuery> compile_detached(xmltree::NameTable&, const StaticContext&, ParsedQuery);
  DetachedQuery(std::shared_ptr<CompiledQuery> q, std::vector<xmltree::NameId*> names);
  std::shared_ptr<CompiledQuery> q_;
  std::vector<xmltree::NameId*> names_;  // where the tree holds a name id
};

// Moves detached queries whose names are in `from` onto `store`: every name of `from` is
// interned in the store's table once, here. When the store's table began with the names of
// `from`, in their order, the ids agree and attaching leaves the trees as they are.
// Changes the store: it needs the store to itself, as compiling does.
class NameTranslation {
 public:
  NameTranslation(const xmltree::NameTable& from, DocumentStore& store);
  Query attach(DetachedQuery query) const;

 private:
  std::vector<xmltree::NameId> ids_;  // by id in `from`
  bool same_ids_ = true;
};

Outcome<ParsedQuery> parse(std::string_view text);
// Compiles a parsed text; names are interned in the store's name table.
Outcome<Query> compile(DocumentStore& store, const StaticContext& context, ParsedQuery parsed);
// Compiles a parsed text with its names interned in `names`: attached to a store, it runs as
// if compiled against that store, and it fails with the same error.
Outcome<DetachedQuery> compile_detached(xmltree::NameTable& names, const StaticContext& context, ParsedQuery parsed);
// Parses and compiles: the same result and error as the two steps.
Outcome<Query> compile(DocumentStore& store, const StaticContext& context, std::string_view text);

// Runs a query with an optional context item (position and size 1) and the values of the
// external variables in their order of declaration. current-dateTime() is fixed per run.
Outcome<Sequence> run(const DocumentStore& store, const Query& query,
                      const std::optional<Item>& context_item,
                      std::span<const Sequence> variables = {});

// fn:boolean: FORG0006 for a sequence without an effective boolean value.
Outcome<bool> effective_boolean_value(const DocumentStore& store, const Sequence& value);
// fn:string of one item: FOTY0014 for a function item.
Outcome<std::string> string_value(const DocumentStore& store, const Item& item);
// fn:path of a node: "/Q{uri}local[1]/@attr", "/" for a document node.
std::string node_path(const DocumentStore& store, const NodeRef& node);
// The kind of node (document, element, text, comment, processing instruction; attributes are
// NodeRefs with attr != 0).
xmltree::NodeKind node_kind(const DocumentStore& store, const NodeRef& node);

}  // namespace quorvel::platform::xpath
