// The marking pass for predicates decided by the name alone: a whitelist of operators and
// of functions that give the same result for the same arguments, over literals and the
// name functions of the focus.
#include "platform/xpath/name_predicates.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/xpath/compiler.hpp"
#include "platform/xpath/functions.hpp"
#include "platform/xpath/xpath.hpp"

namespace quorvel::platform::xpath {
namespace {

constexpr std::array<std::string_view, 3> kNameFunctions = {"name", "local-name", "namespace-uri"};
constexpr std::array<std::string_view, 19> kPureFunctions = {
    "not",       "boolean",          "true",           "false",       "ends-with",    "starts-with", "contains",
    "substring", "substring-before", "substring-after", "string-length", "normalize-space", "upper-case",
    "lower-case", "concat",          "translate",      "exists",      "empty",        "string-join"};

bool listed(std::string_view name, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool decided_by_name(const Expr& e) {
  auto all_kids = [&] {
    return std::all_of(e.kids.begin(), e.kids.end(), [](const ExprPtr& k) { return decided_by_name(*k); });
  };
  switch (e.op) {
    case Op::literal:
    case Op::empty:
      return true;
    case Op::and_:
    case Op::or_:
    case Op::if_:
    case Op::concat:
    case Op::general_cmp:
    case Op::value_cmp:
      return e.preds.empty() && all_kids();
    case Op::call:
      if (e.fn == nullptr || e.fn->ns != kFnNs) return false;
      if (listed(e.fn->local, kNameFunctions)) return e.kids.empty();
      // with every argument given, none of these reads the focus
      return listed(e.fn->local, kPureFunctions) &&
             (!e.fn->focus || static_cast<int>(e.kids.size()) == e.fn->max_arity) && all_kids();
    default:
      return false;
  }
}

// A predicate decided by the name is marked; of one that is not, the operands of its
// connectives that are (the name test of //*[ends-with(name(), 'Amount') and ...]).
void mark_predicate(Expr& p) {
  p.by_name_only = decided_by_name(p);
  if (!p.by_name_only && (p.op == Op::and_ || p.op == Op::or_)) {
    for (ExprPtr& k : p.kids) mark_predicate(*k);
  }
}

void mark(Expr& e) {
  if (e.op == Op::step || e.op == Op::filter) {
    for (ExprPtr& p : e.preds) mark_predicate(*p);
  }
  for (ExprPtr& k : e.kids) mark(*k);
  for (ExprPtr& p : e.preds) mark(*p);
}

}  // namespace

void mark_name_predicates(CompiledQuery& query) { mark(*query.root); }

std::size_t NameValues::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<const Expr*>()(k.predicate);
  for (std::uint32_t part : k.name) h = h * 1000003u ^ part;
  return h;
}

NameValues::Key NameValues::key(const DocumentStore& store, const Expr& predicate, const NodeRef& n) {
  const xmltree::Document& d = store.tree(n.doc);
  if (n.is_attribute()) {
    const xmltree::Attribute& a = d.attributes_all()[n.attr - 1];
    return {&predicate, {0xFF, a.prefix, a.local, a.ns}};
  }
  return {&predicate,
          {static_cast<std::uint32_t>(d.kind(n.node)), d.prefix_id(n.node), d.local_name_id(n.node),
           d.namespace_id(n.node)}};
}

const Sequence* NameValues::find(const DocumentStore& store, const Expr& predicate, const Item& item) const {
  if (!item.is_node()) return nullptr;
  auto it = values_.find(key(store, predicate, item.as_node()));
  return it == values_.end() ? nullptr : &it->second;
}

const Sequence* NameValues::keep(const DocumentStore& store, const Expr& predicate, const Item& item,
                                 const Sequence& value) {
  if (!item.is_node()) return nullptr;
  return &values_.emplace(key(store, predicate, item.as_node()), value).first->second;
}

}  // namespace quorvel::platform::xpath
