// Rule-set evaluation on the XPath engine with Schematron semantics: within a pattern a
// node is handled by the first rule that selects it; every assertion of that rule is
// tested on each such node. Failures become findings, engine errors technical texts.
#include "schematron/evaluate.hpp"

#include <unordered_set>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "platform/xpath/xpath.hpp"
#include "schematron/messages.hpp"
#include "schematron/query.hpp"

namespace quorvel::schematron {
namespace {

namespace xpath = platform::xpath;

constexpr std::string_view kXsNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::size_t kCompileErrorQueryLimit = 600;
constexpr std::size_t kEvaluationErrorQueryLimit = 900;

std::string rule_prefix(const SchematronRule& rule) {
  if (rule.lets.empty()) return {};
  std::string bindings;
  for (const SchemaVariable& let : rule.lets) {
    if (!bindings.empty()) bindings += ", ";
    bindings += fill("${} := ({})", {let.name, let.value});
  }
  return fill("let {} return ", {bindings});
}

class Evaluation {
 public:
  Evaluation(const CompiledSchema& schema, xpath::DocumentStore& store, xpath::StaticContext& context,
             xpath::Query location_query, xpath::Item document)
      : schema_(schema), store_(store), context_(context), location_query_(std::move(location_query)),
        document_(std::move(document)) {}

  SchematronReport run() {
    for (const Pattern& pattern : schema_.patterns) {
      for (const SchematronRule& rule : pattern) report_.assertions += rule.assertions.size();
    }
    for (const Pattern& pattern : schema_.patterns) {
      std::unordered_set<xpath::NodeRef, xpath::NodeRefHash> handled;
      for (const SchematronRule& rule : pattern) run_rule(rule, handled);
    }
    return std::move(report_);
  }

 private:
  void run_rule(const SchematronRule& rule, std::unordered_set<xpath::NodeRef, xpath::NodeRefHash>& handled) {
    std::string joined = join_rule_context(rule.context);
    std::string query = build_query(schema_, {joined}) + joined;
    xpath::Outcome<xpath::Query> compiled = xpath::compile(store_, context_, query);
    if (!compiled) {
      report_.errors.push_back(fill(messages::kContextError, {rule.context, compiled.error().diagnostic()}));
      return;
    }
    xpath::Outcome<xpath::Sequence> selected = xpath::run(store_, *compiled, document_);
    if (!selected) {
      report_.errors.push_back(fill(messages::kContextError, {rule.context, selected.error().diagnostic()}));
      return;
    }
    std::vector<xpath::NodeRef> nodes;
    for (const xpath::Item& item : *selected) {
      if (item.is_node() && handled.insert(item.as_node()).second) nodes.push_back(item.as_node());
    }
    if (nodes.empty()) return;

    std::string lets = rule_prefix(rule);
    for (const Assertion& assertion : rule.assertions) {
      std::vector<std::string_view> expressions = {assertion.test};
      for (const SchemaVariable& let : rule.lets) expressions.push_back(let.value);
      std::string test_query = build_query(schema_, expressions) + lets + fill("boolean({})", {assertion.test});
      xpath::Outcome<xpath::Query> test = xpath::compile(store_, context_, test_query);
      if (!test) {
        report_.errors.push_back(
            fill(messages::kCompileError, {assertion.id, test.error().diagnostic(),
                                           platform::text::cut_code_points(test_query, kCompileErrorQueryLimit)}));
        continue;
      }
      for (const xpath::NodeRef& node : nodes) {
        ++report_.evaluations;
        xpath::Outcome<xpath::Sequence> result = xpath::run(store_, *test, xpath::Item::node(node));
        std::optional<xpath::Error> failure;
        if (result) {
          xpath::Outcome<bool> holds = xpath::effective_boolean_value(store_, *result);
          if (holds && *holds) continue;
          if (!holds) failure = holds.error();
        } else {
          failure = result.error();
        }
        std::string location = location_of(node);
        if (failure) {
          report_.errors.push_back(fill(messages::kEvaluationError,
                                        {assertion.id, failure->diagnostic(), location,
                                         platform::text::cut_code_points(test_query, kEvaluationErrorQueryLimit)}));
        } else {
          report_.findings.push_back({assertion.id, assertion.flag, assertion.message, location, assertion.test});
        }
      }
    }
  }

  std::string location_of(const xpath::NodeRef& node) {
    xpath::Outcome<xpath::Sequence> path = xpath::run(store_, location_query_, xpath::Item::node(node));
    if (!path || path->empty()) return {};
    xpath::Outcome<std::string> text = xpath::string_value(store_, path->front());
    if (!text) return {};
    return readable_location(*text);
  }

  const CompiledSchema& schema_;
  xpath::DocumentStore& store_;
  xpath::StaticContext& context_;
  xpath::Query location_query_;
  xpath::Item document_;
  SchematronReport report_;
};

}  // namespace

Result<SchematronReport> evaluate_schema(const CompiledSchema& schema, std::string_view xml) {
  xpath::DocumentStore store;
  Result<xpath::DocId> doc = store.add_document(xml);
  if (!doc) return make_error(fill(messages::kInvoiceUnreadable, {doc.error()}));
  std::optional<xpath::Item> document = store.document_node(*doc);
  if (!document) return make_error(std::string(messages::kDocumentMissing));

  xpath::StaticContext context;
  for (const SchemaNamespace& ns : schema.namespaces) context.declare_namespace(ns.prefix, ns.uri);
  context.declare_namespace("xs", kXsNamespace);
  xpath::Outcome<xpath::Query> location_query = xpath::compile(store, context, "path(.)");
  if (!location_query) return make_error(location_query.error().diagnostic());

  return Evaluation(schema, store, context, std::move(*location_query), std::move(*document)).run();
}

}  // namespace quorvel::schematron
