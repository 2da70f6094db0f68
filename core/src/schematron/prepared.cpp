// Builds every query of a rule set, and compiles them ahead: each rule's context, each
// assertion's test with the rule's lets bound in it, and, where the lets can be shared,
// the lets and tests as queries of their own. Nothing here needs the invoice.
#include "schematron/prepared.hpp"

#include <string_view>
#include <unordered_set>

#include "lib/template_fill.hpp"
#include "schematron/evaluate.hpp"
#include "schematron/query.hpp"

namespace quorvel::schematron {
namespace {

namespace xpath = platform::xpath;
namespace xmltree = platform::xmltree;

constexpr std::string_view kXsNamespace = "http://www.w3.org/2001/XMLSchema";

std::string rule_prefix(const SchematronRule& rule) {
  if (rule.lets.empty()) return {};
  std::string bindings;
  for (const SchemaVariable& let : rule.lets) {
    if (!bindings.empty()) bindings += ", ";
    bindings += fill("${} := ({})", {let.name, let.value});
  }
  return fill("let {} return ", {bindings});
}

bool reads_clock(std::string_view text) { return text.find("current-") != std::string_view::npos; }

// Builds the queries of one rule set, each with the scope of its rule set or rule.
class Builder {
 public:
  Builder(const CompiledSchema& schema, std::deque<xpath::StaticContext>& scopes)
      : schema_(schema), scopes_(scopes), context_(scopes.emplace_back()) {
    for (const SchemaNamespace& ns : schema.namespaces) context_.declare_namespace(ns.prefix, ns.uri);
    context_.declare_namespace("xs", kXsNamespace);
    for (const SchemaVariable& v : schema.variables) globals_.insert(v.name);
    for (const SchemaFunction& f : schema.functions) globals_.insert(f.item_name);
  }

  PreparedRule rule(const SchematronRule& rule) {
    std::string joined = join_rule_context(rule.context);
    PreparedRule out;
    out.rule = &rule;
    out.context = query(build_query(schema_, {joined}) + joined, context_);
    std::string prefix = rule_prefix(rule);
    out.assertions.reserve(rule.assertions.size());
    for (const Assertion& assertion : rule.assertions) {
      std::vector<std::string_view> expressions = {assertion.test};
      for (const SchemaVariable& let : rule.lets) expressions.push_back(let.value);
      out.assertions.push_back({&assertion, std::make_shared<const std::string>(assertion.message),
                                query(build_query(schema_, expressions) + prefix + fill("boolean({})", {assertion.test}),
                                      context_),
                                std::nullopt});
    }
    if (!rule.lets.empty() && lets_shareable(rule)) shared_lets(out);
    return out;
  }

 private:
  static PreparedQuery query(std::string text, const xpath::StaticContext& scope) {
    return {std::move(text), &scope, std::nullopt};
  }

  // Lets are shared when each can be its own query: their names distinct and unlike every
  // global name (a let shadowing a global would be read as the global), and no clock read
  // (one run sees one current time).
  bool lets_shareable(const SchematronRule& rule) const {
    std::unordered_set<std::string_view> names;
    for (const SchemaVariable& let : rule.lets) {
      if (globals_.contains(let.name) || !names.insert(let.name).second || reads_clock(let.value)) return false;
    }
    return true;
  }

  // Each let is compiled with the ones before it declared, the tests with all of them.
  void shared_lets(PreparedRule& out) {
    const xpath::StaticContext* scope = &context_;
    for (const SchemaVariable& let : out.rule->lets) {
      out.lets.push_back(query(build_query(schema_, {let.value}) + fill("({})", {let.value}), *scope));
      scope = &scopes_.emplace_back(*scope);
      scopes_.back().declare_variable(let.name);
    }
    for (PreparedAssertion& assertion : out.assertions) {
      const std::string& test = assertion.assertion->test;
      if (!reads_clock(test)) assertion.shared_test = query(build_query(schema_, {test}) + fill("boolean({})", {test}), *scope);
    }
  }

  const CompiledSchema& schema_;
  std::deque<xpath::StaticContext>& scopes_;
  xpath::StaticContext& context_;  // the rule set's prefixes
  std::unordered_set<std::string_view> globals_;
};

}  // namespace

PreparedRuleSet prepare_queries(std::shared_ptr<const CompiledSchema> schema) {
  PreparedRuleSet set;
  set.names = std::make_unique<xmltree::NameTable>();
  set.scopes = std::make_unique<std::deque<xpath::StaticContext>>();
  Builder builder(*schema, *set.scopes);
  set.patterns.reserve(schema->patterns.size());
  for (const Pattern& pattern : schema->patterns) {
    std::vector<PreparedRule>& rules = set.patterns.emplace_back();
    rules.reserve(pattern.size());
    for (const SchematronRule& rule : pattern) rules.push_back(builder.rule(rule));
  }
  set.schema = std::move(schema);
  return set;
}

void compile_ahead(PreparedRuleSet& set, const std::atomic<bool>& stop) {
  auto compile = [&](PreparedQuery& query) {
    if (stop.load(std::memory_order_relaxed)) return false;
    xpath::Outcome<xpath::ParsedQuery> parsed = xpath::parse(query.text);
    query.compiled = parsed ? xpath::compile_detached(*set.names, *query.scope, std::move(*parsed))
                            : xpath::Outcome<xpath::DetachedQuery>(parsed.error());
    return true;
  };
  for (std::vector<PreparedRule>& rules : set.patterns) {
    for (PreparedRule& rule : rules) {
      if (!compile(rule.context)) return;
    }
  }
  for (std::vector<PreparedRule>& rules : set.patterns) {
    for (PreparedRule& rule : rules) {
      for (PreparedAssertion& assertion : rule.assertions) {
        if (!compile(assertion.test)) return;
      }
      for (PreparedQuery& let : rule.lets) {
        if (!compile(let)) return;
      }
      for (PreparedAssertion& assertion : rule.assertions) {
        if (assertion.shared_test && !compile(*assertion.shared_test)) return;
      }
    }
  }
}

}  // namespace quorvel::schematron
