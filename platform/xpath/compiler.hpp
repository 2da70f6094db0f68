// Resolves a parsed expression against a static context and the store's name table:
// prefixes to URIs, names to interned ids, variables to frame slots (closures get capture
// lists), function calls to table rows, type names to atomic types.
#pragma once

#include <mutex>
#include <string>

#include "platform/xpath/constant.hpp"
#include "platform/xpath/expr.hpp"
#include "platform/xpath/xpath.hpp"

namespace quorvel::platform::xpath {

struct CompiledQuery {
  ExprPtr root;
  int frame_size = 0;
  int external_count = 0;
  std::string base_uri;
  // Values of the document constants, by constant_slot: computed on first use for a
  // document and replaced when a run has another document in focus. Runs on several
  // threads at once compute each value once, under the lock; such runs must have the same
  // document in focus, as a replaced value may still be read by another run.
  mutable std::vector<ConstantValue> constants;
  mutable std::recursive_mutex constants_lock;
};

// Throws XPathError (XPST0008, XPST0017, XPST0051, XPST0081, ...). With `name_fields`, the
// address of every name id written into the tree is added to it.
void resolve(CompiledQuery& query, xmltree::NameTable& names, const StaticContext& context,
             std::vector<xmltree::NameId*>* name_fields = nullptr);

}  // namespace quorvel::platform::xpath
