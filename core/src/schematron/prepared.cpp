// Builds and parses every query of a rule set: each rule's context, each assertion's test
// with the rule's lets bound in it, and, where the lets can be shared, the lets and tests
// as queries of their own. Nothing here needs the invoice.
#include "schematron/prepared.hpp"

#include <string_view>
#include <unordered_set>

#include "lib/template_fill.hpp"
#include "schematron/evaluate.hpp"
#include "schematron/query.hpp"

namespace quorvel::schematron {
namespace {

namespace xpath = platform::xpath;

constexpr std::string_view kXsNamespace = "http://www.w3.org/2001/XMLSchema";

PreparedQuery parsed(std::string text) {
  xpath::Outcome<xpath::ParsedQuery> tree = xpath::parse(text);
  return {std::move(text), std::move(tree)};
}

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

// Lets are shared when each can be its own query: their names distinct and unlike every
// global name (a let shadowing a global would be read as the global), and no clock read
// (one run sees one current time).
bool lets_shareable(const SchematronRule& rule, const std::unordered_set<std::string_view>& globals) {
  std::unordered_set<std::string_view> names;
  for (const SchemaVariable& let : rule.lets) {
    if (globals.contains(let.name) || !names.insert(let.name).second || reads_clock(let.value)) return false;
  }
  return true;
}

void prepare_shared_lets(const CompiledSchema& schema, const xpath::StaticContext& context, PreparedRule& out) {
  const SchematronRule& rule = *out.rule;
  for (const SchemaVariable& let : rule.lets) {
    out.lets.push_back(parsed(build_query(schema, {let.value}) + fill("({})", {let.value})));
    out.scopes.push_back(out.scopes.empty() ? context : out.scopes.back());
    out.scopes.back().declare_variable(let.name);
  }
  for (PreparedAssertion& assertion : out.assertions) {
    const std::string& test = assertion.assertion->test;
    if (!reads_clock(test)) assertion.shared_test = parsed(build_query(schema, {test}) + fill("boolean({})", {test}));
  }
}

PreparedRule prepare_rule(const CompiledSchema& schema, const xpath::StaticContext& context,
                          const std::unordered_set<std::string_view>& globals, const SchematronRule& rule) {
  std::string joined = join_rule_context(rule.context);
  PreparedRule out{&rule, parsed(build_query(schema, {joined}) + joined), {}, {}, {}};
  std::string prefix = rule_prefix(rule);
  out.assertions.reserve(rule.assertions.size());
  for (const Assertion& assertion : rule.assertions) {
    std::vector<std::string_view> expressions = {assertion.test};
    for (const SchemaVariable& let : rule.lets) expressions.push_back(let.value);
    out.assertions.push_back(
        {&assertion, std::make_shared<const std::string>(assertion.message),
         parsed(build_query(schema, expressions) + prefix + fill("boolean({})", {assertion.test})), std::nullopt});
  }
  if (!rule.lets.empty() && lets_shareable(rule, globals)) prepare_shared_lets(schema, context, out);
  return out;
}

}  // namespace

PreparedRuleSet prepare_queries(std::shared_ptr<const CompiledSchema> schema) {
  PreparedRuleSet set;
  for (const SchemaNamespace& ns : schema->namespaces) set.context.declare_namespace(ns.prefix, ns.uri);
  set.context.declare_namespace("xs", kXsNamespace);
  std::unordered_set<std::string_view> globals;
  for (const SchemaVariable& v : schema->variables) globals.insert(v.name);
  for (const SchemaFunction& f : schema->functions) globals.insert(f.item_name);
  set.patterns.reserve(schema->patterns.size());
  for (const Pattern& pattern : schema->patterns) {
    std::vector<PreparedRule>& rules = set.patterns.emplace_back();
    rules.reserve(pattern.size());
    for (const SchematronRule& rule : pattern) rules.push_back(prepare_rule(*schema, set.context, globals, rule));
  }
  set.schema = std::move(schema);
  return set;
}

}  // namespace quorvel::schematron
