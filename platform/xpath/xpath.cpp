// The public entry points: the document store, the static context, compile and run. This is
// the one place where an XPathError becomes an Error value.
#include "platform/xpath/xpath.hpp"

#include <pthread.h>

#include <ctime>

#include "platform/xpath/compiler.hpp"
#include "platform/xpath/datetime.hpp"
#include "platform/xpath/eval.hpp"
#include "platform/xpath/name_predicates.hpp"
#include "platform/xpath/parser.hpp"
#include "platform/xpath/regex.hpp"

namespace quorvel::platform::xpath {

// Takes query text through parsing, compilation and evaluation, and keeps the documents the
// queries run on. The parser builds an expression tree, compilation resolves it against a
// StaticContext and interns its names, and run evaluates it with a fresh variable frame. Documents
// and queries of a store share one name table, which is why name tests can compare ids.
// Per-document indexes are built lazily behind once flags. A query can also be compiled against a
// separate name table and later moved onto a store by rewriting the name ids in its tree.
std::string Error::diagnostic() const {
  return code + " at position " + std::to_string(position) + ": " + message;
}

DocumentStore::DocumentStore()
    : names_(std::make_shared<xmltree::NameTable>()), regexes_(std::make_unique<RegexCache>()) {}
// The initialiser list reads the document's names before the body moves the pointer away; the
// pointer must not be null.
DocumentStore::DocumentStore(std::shared_ptr<const xmltree::Document> document)
    : names_(std::make_shared<xmltree::NameTable>(document->shared_names())),
      regexes_(std::make_unique<RegexCache>()) {
  Entry entry;
  entry.tree = std::move(document);
  docs_.push_back(std::move(entry));
}

// Defined here because destroying regexes_ needs the complete RegexCache, which the header only
// forward-declares.
DocumentStore::~DocumentStore() = default;

Result<DocId> DocumentStore::add_document(std::string_view text, const xmltree::ParseOptions& options) {
  auto tree = xmltree::parse(text, options, names_);
  // A failed parse returns before docs_ is touched, so existing handles and the next DocId stay as
  // they were.
  if (!tree) return make_error(tree.error());
  Entry entry;
  entry.tree = std::make_shared<const xmltree::Document>(std::move(tree).value());
  docs_.push_back(std::move(entry));
  return static_cast<DocId>(docs_.size() - 1);
}

std::optional<Item> DocumentStore::document_node(DocId doc) const {
  if (doc >= docs_.size()) return std::nullopt;
  // Node 0 of a tree is its document node, and attr 0 marks the reference as not an attribute.
  return Item::node({doc, 0, 0});
}

const std::vector<xmltree::NodeId>& DocumentStore::elements_by_local_name(DocId doc,
                                                                         xmltree::NameId local) const {
  const Entry& e = docs_[doc];
  // The entry is const here, so the index is a mutable field; call_once makes threads that arrive
  // during the build wait until it is complete.
  std::call_once(*e.by_name_once, [&e] {
    const xmltree::Document& t = *e.tree;
    auto each_element = [&t](auto f) {
      for (xmltree::NodeId n = 0; n < t.size(); ++n) {
        if (t.is_element(n)) f(n, t.local_name_id(n));
      }
    };
    // Counted first, so that each list is allocated once at its size: the list of a name
    // that nearly every element has would otherwise pass through copies growing to twice it.
    std::vector<std::uint32_t> counts;
    // The counts are indexed by name id and grow only to the highest id an element uses: a first
    // element with id 7 gives eight slots, seven of them zero.
    each_element([&counts](xmltree::NodeId, xmltree::NameId local) {
      if (local >= counts.size()) counts.resize(local + 1);
      ++counts[local];
    });
    e.by_name.resize(counts.size());
    for (std::size_t local = 0; local < counts.size(); ++local) e.by_name[local].reserve(counts[local]);
    // The second pass visits nodes in ascending id, which leaves each list sorted.
    each_element([&e](xmltree::NodeId n, xmltree::NameId local) { e.by_name[local].push_back(n); });
  });
  // Static, so that the returned reference to an empty list outlives the call.
  static const std::vector<xmltree::NodeId> kNone;
  // a name interned after the document (by a query) names no element of it
  return local < e.by_name.size() ? e.by_name[local] : kNone;
}

namespace {

// Ranks every node among its siblings: the children of each parent are walked once, counting
// per (kind, name, namespace); the counters touched for one parent are dropped after it.
std::vector<std::uint32_t> rank_siblings(const xmltree::Document& t) {
  // Nodes that are no parent's child, such as the document node, keep this 1.
  std::vector<std::uint32_t> ranks(t.size(), 1);
  std::unordered_map<std::uint64_t, std::uint32_t> counts;
  std::vector<std::uint64_t> touched;
  for (xmltree::NodeId parent = 0; parent < t.size(); ++parent) {
    for (xmltree::NodeId c = t.first_child(parent); c != xmltree::kNoNode; c = t.next_sibling(c)) {
      const xmltree::NodeKind k = t.kind(c);
      // The key packs the kind from bit 60, the local name from bit 30 and the namespace below
      // that, so name ids must stay under 2^30 for the parts not to overlap. Text and comment
      // nodes are counted by kind alone.
      std::uint64_t key = static_cast<std::uint64_t>(k) << 60;
      if (k == xmltree::NodeKind::element || k == xmltree::NodeKind::processing_instruction) {
        key |= static_cast<std::uint64_t>(t.local_name_id(c)) << 30;
      }
      if (k == xmltree::NodeKind::element) key |= t.namespace_id(c);
      // A new key starts at 0 and is incremented before use, so the children a, b, a get the ranks
      // 1, 1, 2.
      auto [it, fresh] = counts.try_emplace(key, 0);
      if (fresh) touched.push_back(key);
      ranks[c] = ++it->second;
    }
    // Without this, the next parent's children would continue the counts of this one.
    for (std::uint64_t key : touched) counts.erase(key);
    touched.clear();
  }
  return ranks;
}

}  // namespace

std::uint32_t DocumentStore::sibling_rank(DocId doc, xmltree::NodeId node) const {
  const Entry& e = docs_[doc];
  std::call_once(*e.ranks_once, [&e] { e.sibling_ranks = rank_siblings(*e.tree); });
  return e.sibling_ranks[node];
}

void DocumentStore::set_document_uri(DocId doc, std::string uri) {
  // An unknown handle is ignored without an error.
  if (doc < docs_.size()) docs_[doc].uri = std::move(uri);
}

StaticContext::StaticContext() {
  namespaces_ = {
      {"xml", std::string(xmltree::kXmlNamespace)},
      {"xs", std::string(kXsNs)},
      {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
      {"fn", std::string(kFnNs)},
      {"math", std::string(kMathNs)},
      {"map", "http://www.w3.org/2005/xpath-functions/map"},
      {"array", "http://www.w3.org/2005/xpath-functions/array"},
      {"err", std::string(kErrNs)},
  };
}

void StaticContext::declare_namespace(std::string_view prefix, std::string_view uri) {
  if (prefix.empty()) {
    default_element_ns_ = uri;
    return;
  }
  namespaces_[std::string(prefix)] = std::string(uri);
}

namespace {

Error as_error(const XPathError& e) {
  Error err = e.error;
  // An error without a place in the query is reported at position 0, the same as one at the first
  // byte.
  if (err.position == kNoPosition) err.position = 0;
  return err;
}

}  // namespace

// The special members are defined here because destroying root_ needs the complete Expr, which the
// header only declares.
ParsedQuery::ParsedQuery(std::unique_ptr<Expr> root) : root_(std::move(root)) {}
ParsedQuery::ParsedQuery(ParsedQuery&&) noexcept = default;
ParsedQuery& ParsedQuery::operator=(ParsedQuery&&) noexcept = default;
ParsedQuery::~ParsedQuery() = default;

Outcome<ParsedQuery> parse(std::string_view text) {
  try {
    return ParsedQuery(parse_expression(text));
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

namespace {

// Common to both ways of compiling. With name_fields set, resolve collects the addresses of the
// name ids it puts in the tree; null means the ids are final. The marking passes work on the
// resolved tree.
std::shared_ptr<CompiledQuery> compiled(std::unique_ptr<Expr> root, xmltree::NameTable& names,
                                        const StaticContext& context, std::vector<xmltree::NameId*>* name_fields) {
  auto q = std::make_shared<CompiledQuery>();
  q->root = std::move(root);
  resolve(*q, names, context, name_fields);
  mark_document_constants(*q);
  mark_name_predicates(*q);
  return q;
}

}  // namespace

Outcome<Query> compile(DocumentStore& store, const StaticContext& context, ParsedQuery parsed) {
  try {
    return Query(compiled(std::move(parsed.root_), store.names(), context, nullptr));
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

// The collected addresses point into the tree that q_ owns, so they stay valid when this object is
// moved.
DetachedQuery::DetachedQuery(std::shared_ptr<CompiledQuery> q, std::vector<xmltree::NameId*> names)
    : q_(std::move(q)), names_(std::move(names)) {}
DetachedQuery::DetachedQuery(DetachedQuery&&) noexcept = default;
DetachedQuery& DetachedQuery::operator=(DetachedQuery&&) noexcept = default;
DetachedQuery::~DetachedQuery() = default;

Outcome<DetachedQuery> compile_detached(xmltree::NameTable& names, const StaticContext& context, ParsedQuery parsed) {
  try {
    std::vector<xmltree::NameId*> fields;
    std::shared_ptr<CompiledQuery> q = compiled(std::move(parsed.root_), names, context, &fields);
    return DetachedQuery(std::move(q), std::move(fields));
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

NameTranslation::NameTranslation(const xmltree::NameTable& from, DocumentStore& store) {
  ids_.reserve(from.size());
  for (xmltree::NameId id = 0; id < from.size(); ++id) {
    // Interning runs in id order, so a store table that starts with the same names returns the
    // same ids. If the store holds only x and `from` holds a, b, then ids_ becomes 1, 2 and
    // same_ids_ turns false for good.
    ids_.push_back(store.names().intern(from.text(id)));
    same_ids_ = same_ids_ && ids_.back() == id;
  }
}

Query NameTranslation::attach(DetachedQuery query) const {
  if (!same_ids_) {
    // Rewrites the tree in place, which must happen only once per query; taking the query by value
    // uses it up. The lookup is unchecked, so the translation must be built after the last query
    // was compiled into `from`, or newer ids would lie beyond ids_.
    for (xmltree::NameId* field : query.names_) *field = ids_[*field];
  }
  return Query(std::move(query.q_));
}

Outcome<Query> compile(DocumentStore& store, const StaticContext& context, std::string_view text) {
  Outcome<ParsedQuery> parsed = parse(text);
  // A syntax error returns before the store is used, so its name table gains nothing from such a
  // text.
  if (!parsed) return parsed.error();
  return compile(store, context, std::move(*parsed));
}

namespace {

// The lowest address this thread's stack may reach before evaluation stops, with a margin
// for the frames of the library code that runs below the last check. Asking for the stack
// of the main thread reads /proc, so each thread asks once.
const char* stack_limit() {
  thread_local const char* limit = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return static_cast<const char*>(nullptr);
    void* base = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    constexpr std::size_t kMargin = 256 * 1024;
    // A stack of 512 KiB or less would lose at least half to the margin, so it gets null, as when
    // the stack cannot be determined.
    if (base == nullptr || size <= 2 * kMargin) return static_cast<const char*>(nullptr);
    // The base is the lowest address and the stack grows down towards it: with 8 MiB, evaluation
    // may use the upper 7.75 MiB.
    return static_cast<const char*>(base) + kMargin;
  }();
  return limit;
}

// The local timezone offset in minutes, taken once per thread.
int local_timezone() {
  thread_local const int tz = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC: 3600 gives 60, -12600 gives -210.
    return static_cast<int>(local.tm_gmtoff / 60);
  }();
  return tz;
}

}  // namespace

Outcome<Sequence> run(const DocumentStore& store, const Query& query,
                      const std::optional<Item>& context_item, std::span<const Sequence> variables) {
  const CompiledQuery& q = query.compiled();
  EvalContext cx(store, query.shared());
  // The frame belongs to this call, so simultaneous runs of one query do not share variable slots.
  // It has at least one slot.
  std::vector<Sequence> frame(static_cast<std::size_t>(std::max(q.frame_size, 1)));
  // External variables take the first slots. Surplus values are dropped, and a variable without a
  // value stays an empty sequence.
  for (std::size_t i = 0; i < variables.size() && i < static_cast<std::size_t>(q.external_count); ++i) {
    frame[i] = variables[i];
  }
  cx.frame = &frame;
  if (context_item) {
    // Points into the caller's optional, which outlives the evaluation.
    cx.item = &*context_item;
    cx.position = cx.size = 1;
  }
  cx.stack_limit = stack_limit();
  cx.implicit_tz = local_timezone();
  cx.base_uri = q.base_uri;
  try {
    return eval(*q.root, cx);
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

// Works on a finished value with no query text at hand, so an error without a position comes back
// with 0.
Outcome<bool> effective_boolean_value(const DocumentStore& store, const Sequence& value) {
  try {
    return ebv(store, value);
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

Outcome<std::string> string_value(const DocumentStore& store, const Item& item) {
  try {
    return item_string(store, item);
  } catch (const XPathError& e) {
    return as_error(e);
  }
}

xmltree::NodeKind node_kind(const DocumentStore& store, const NodeRef& node) {
  return kind_of(store, node);
}

}  // namespace quorvel::platform::xpath
