// Document constants: subexpressions whose value depends on nothing but the document of the
// context item (absolute paths, literals, lets over such values). The compiler marks them;
// the evaluator keeps their values per query and document, so that a query run once per
// node of a large document computes such a path once instead of once per node.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

struct CompiledQuery;

// The value of one marked subexpression for one document: nodes alone are kept as
// references, which takes a third of the memory of items.
// Runs of one query on several threads share the values: doc and never are published
// last (release) and read first (acquire); the rest is written only under the query's
// constants_lock before doc is set, and only read once it is.
struct ConstantValue {
  static constexpr std::uint32_t kNoDocument = UINT32_MAX - 1;
  static constexpr std::uint32_t kUnset = UINT32_MAX;
  std::atomic<std::uint32_t> doc{kUnset};  // the document it was computed for (kNoDocument: no node in focus)
  std::atomic<bool> never{false};  // the value holds function items: computed anew each time
  bool nodes_only = false;
  std::vector<NodeRef> nodes;
  Sequence items;

  ConstantValue() = default;
  // Only while the query is built, before any run.
  ConstantValue(ConstantValue&& other) noexcept
      : doc(other.doc.load()), never(other.never.load()), nodes_only(other.nodes_only),
        nodes(std::move(other.nodes)), items(std::move(other.items)) {}
};

// Sets constant_slot on the largest document-constant subexpressions worth keeping and
// sizes the query's store of values. External variables count as bound per item: their
// values change between runs, so nothing that reads them is kept.
void mark_document_constants(CompiledQuery& query);

}  // namespace quorvel::platform::xpath
