// A rule set's queries built and compiled before any invoice is at hand: each text binds
// what its expression reaches, and its names are interned in a table of the set's own.
// Attaching them to an invoice's store and running them is the evaluation's part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xpath/xpath.hpp"
#include "schematron/model.hpp"

namespace quorvel::schematron {

// A query text and what compiling it gave; the text stays for the messages that quote it.
struct PreparedQuery {
  std::string text;
  platform::xpath::Outcome<platform::xpath::DetachedQuery> compiled;
};

struct PreparedAssertion {
  const Assertion* assertion;
  std::shared_ptr<const std::string> message;  // handed to every failure of the assertion
  PreparedQuery test;                          // with the rule's lets bound in the query
  // The test alone, reading the rule's lets as values computed once per node; none when the
  // rule's lets are not shared or the test reads the clock.
  std::optional<PreparedQuery> shared_test;
};

struct PreparedRule {
  const SchematronRule* rule;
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
  std::unique_ptr<platform::xmltree::NameTable> names;  // the queries' names
  std::vector<std::vector<PreparedRule>> patterns;
  std::vector<platform::xpath::Query> spent;
};

PreparedRuleSet prepare_queries(std::shared_ptr<const CompiledSchema> schema);

}  // namespace quorvel::schematron
