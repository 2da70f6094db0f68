// A rule set's queries built and parsed before any invoice is at hand: each text binds
// what its expression reaches, and parsing it reads nothing shared. Compiling them against
// an invoice's store and running them is the evaluation's part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xpath/xpath.hpp"
#include "schematron/model.hpp"

namespace quorvel::schematron {

// A query text and what parsing it gave; the text stays for the messages that quote it.
struct PreparedQuery {
  std::string text;
  platform::xpath::Outcome<platform::xpath::ParsedQuery> parsed;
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
  // The rule's lets one query each when they are shared, let i compiled in scope i, where
  // scope 0 is the rule set's and scope i + 1 adds let i; the shared tests take the last.
  std::vector<PreparedQuery> lets;
  std::vector<platform::xpath::StaticContext> scopes;
};

// Serves one evaluation: compiling takes the parsed queries out of it, and the evaluation
// parks what it compiled in `spent`, so that the owner frees all of it once the results
// are out rather than before.
struct PreparedRuleSet {
  std::shared_ptr<const CompiledSchema> schema;
  platform::xpath::StaticContext context;  // the rule set's prefixes
  std::vector<std::vector<PreparedRule>> patterns;
  std::vector<platform::xpath::Query> spent;

  // The scope that let i of a rule, or (i = lets) its shared tests, are compiled in.
  const platform::xpath::StaticContext& scope(const PreparedRule& rule, std::size_t i) const {
    return i == 0 ? context : rule.scopes[i - 1];
  }
};

PreparedRuleSet prepare_queries(std::shared_ptr<const CompiledSchema> schema);

}  // namespace quorvel::schematron
