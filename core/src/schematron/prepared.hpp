// A rule set's queries built before any invoice is at hand, each text binding what its
// expression reaches, and compiled ahead where there is time, with their names interned in
// a table of the set's own. Attaching them to an invoice's store (or compiling there what
// was not compiled ahead) and running them is the evaluation's part.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xpath/xpath.hpp"
#include "schematron/model.hpp"

namespace quorvel::schematron {

// A query text, the scope it is compiled in, and what compiling it ahead gave (none when
// it was not); the text stays for the messages that quote it.
struct PreparedQuery {
  std::string text;
  const platform::xpath::StaticContext* scope = nullptr;  // one of its set's scopes
  std::optional<platform::xpath::Outcome<platform::xpath::DetachedQuery>> compiled;
};

struct PreparedAssertion {
  const Assertion* assertion = nullptr;
  std::shared_ptr<const std::string> message;  // handed to every failure of the assertion
  PreparedQuery test;                          // with the rule's lets bound in the query
  // The test alone, reading the rule's lets as values computed once per node; none when the
  // rule's lets are not shared or the test reads the clock.
  std::optional<PreparedQuery> shared_test;
};

struct PreparedRule {
  const SchematronRule* rule = nullptr;
  PreparedQuery context;
  std::vector<PreparedAssertion> assertions;
  // The rule's lets one query each when they are shared, each reading the ones before it.
  std::vector<PreparedQuery> lets;
};

// Serves one evaluation: attaching takes the queries out of it, and the evaluation parks
// what has run in `spent`, so that the owner frees all of it once the results are out
// rather than before.
struct PreparedRuleSet {
  std::shared_ptr<const CompiledSchema> schema;
  std::unique_ptr<platform::xmltree::NameTable> names;  // the names of the queries compiled ahead
  // The rule set's prefixes first, then those with a rule's lets declared; they never move.
  std::unique_ptr<std::deque<platform::xpath::StaticContext>> scopes;
  std::vector<std::vector<PreparedRule>> patterns;
  std::vector<platform::xpath::Query> spent;
};

// Builds the text of every query; none is compiled yet.
PreparedRuleSet prepare_queries(std::shared_ptr<const CompiledSchema> schema);

// Compiles the queries in the order an evaluation takes them (every context first), until
// `stop` is set: whoever waits for the set stops it and compiles what is left as needed.
void compile_ahead(PreparedRuleSet& set, const std::atomic<bool>& stop);

}  // namespace quorvel::schematron
