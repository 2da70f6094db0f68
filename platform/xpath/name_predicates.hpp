// Predicates decided by the name alone: expressions that read the node in focus only
// through name(), local-name() or namespace-uri() (as in //*[ends-with(name(), 'Amount')]).
// The compiler marks them; the evaluator computes such a predicate once per distinct name
// among the nodes it filters instead of once per node.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

struct CompiledQuery;
struct Expr;
class DocumentStore;

// Sets by_name_only on every step or filter predicate of that kind, and on such operands of
// the connectives of other predicates.
void mark_name_predicates(CompiledQuery& query);

// The values such predicates gave during one run, by predicate and name (kind, prefix,
// local name, namespace): they hold for every node of that name.
class NameValues {
 public:
  // nullptr when not known yet, or when the item is no node.
  const Sequence* find(const DocumentStore& store, const Expr& predicate, const Item& item) const;
  const Sequence* keep(const DocumentStore& store, const Expr& predicate, const Item& item, const Sequence& value);

 private:
  struct Key {
    const Expr* predicate;
    std::array<std::uint32_t, 4> name;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  static Key key(const DocumentStore& store, const Expr& predicate, const NodeRef& node);
  std::unordered_map<Key, Sequence, KeyHash> values_;
};

}  // namespace quorvel::platform::xpath
