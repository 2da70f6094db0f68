// Query results as text for the shortcut tests: each item's string value joined by "|", an
// attribute marked by a trailing "@"; an error as its code and position.
#pragma once

#include <string>

#include "platform/xpath/xpath.hpp"

namespace quorvel::platform::xpath::testing {

inline std::string render(const DocumentStore& store, const Outcome<Sequence>& r) {
  if (!r) return "error " + r.error().code + "@" + std::to_string(r.error().position);
  std::string out;
  for (const Item& i : *r) {
    if (!out.empty()) out += "|";
    out += *string_value(store, i) + (i.is_node() && i.as_node().is_attribute() ? "@" : "");
  }
  return out;
}

// The query run on the document node of a document made from `xml`.
inline std::string run_on(const char* xml, const std::string& query) {
  DocumentStore store;
  const DocId doc = *store.add_document(xml);
  StaticContext sc;
  auto q = compile(store, sc, query);
  if (!q) return "error " + q.error().code;
  return render(store, run(store, *q, store.document_node(doc)));
}

}  // namespace quorvel::platform::xpath::testing
