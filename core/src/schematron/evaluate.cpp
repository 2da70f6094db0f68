// Rule-set evaluation on the XPath engine with Schematron semantics: within a pattern a
// node is handled by the first rule that selects it; every assertion of that rule is
// tested on each such node. Failures become findings, engine errors technical texts.
#include "schematron/evaluate.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <unordered_set>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "platform/xpath/xpath.hpp"
#include "schematron/messages.hpp"
#include "schematron/parallel.hpp"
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

// Threads beside the rule thread that evaluate a rule set's queries, on invoices of at least
// so many nodes (below, starting them costs more than they save).
constexpr std::size_t kHelperThreads = 3;
constexpr std::size_t kThreadsFromNodes = 2'000;
// A rule's nodes are tested in pieces of at most this many, so that a rule over every line
// of a large invoice spreads over the threads; the nodes of a rule over fewer are spread
// over the threads as well, as one test on one node may read every line.
constexpr std::size_t kNodesPerTask = 256;

// What testing an assertion on one piece of its rule's nodes gave.
struct Piece {
  std::vector<SchematronFinding> findings;
  std::vector<std::string> errors;
  std::uint64_t evaluations = 0;
};

// One assertion of a rule, its query and what testing it on the rule's nodes gave.
struct AssertionRun {
  const Assertion* assertion;
  std::shared_ptr<const std::string> message;  // handed to every failure of the assertion
  std::string query;
  std::optional<xpath::Query> test;  // none: it did not compile
  // The test alone, reading the rule's lets as values computed once per node; none when the
  // rule's lets are not shared.
  std::optional<xpath::Query> shared_test;
  std::optional<std::string> compile_error;
  std::vector<Piece> pieces;  // one per piece of the rule's nodes, in node order
};

struct RuleRun {
  const SchematronRule* rule;
  std::optional<xpath::Query> context;
  std::optional<std::string> error;  // the context did not compile or run
  xpath::Sequence selected;
  std::vector<xpath::NodeRef> nodes;  // the selected nodes no earlier rule of the pattern took
  std::vector<AssertionRun> assertions;
  // The rule's lets one query each, each reading the ones before it; empty when not shared.
  std::vector<xpath::Query> lets;
  std::size_t nodes_per_piece = kNodesPerTask;
};

enum class Verdict { holds, fails, error };

// Compiling needs the store to itself, running does not: the rule thread compiles, the
// queries run on several threads, each result is kept in its place and the places are read
// in rule-set order, so findings and errors come out as if everything ran in sequence.
class Evaluation {
 public:
  Evaluation(const CompiledSchema& schema, xpath::DocumentStore& store, xpath::StaticContext& context,
             xpath::Item document)
      : schema_(schema), store_(store), context_(context), document_(std::move(document)),
        helpers_(store.tree(document_.as_node().doc).size() >= kThreadsFromNodes ? kHelperThreads : 0) {}

  SchematronReport run() {
    SchematronReport report;
    std::vector<std::vector<RuleRun>> patterns;
    for (const Pattern& pattern : schema_.patterns) {
      std::vector<RuleRun>& runs = patterns.emplace_back();
      for (const SchematronRule& rule : pattern) {
        report.assertions += rule.assertions.size();
        runs.push_back(RuleRun{&rule, std::nullopt, std::nullopt, {}, {}, {}, {}});
      }
    }
    std::vector<CompileJob> jobs;
    for (std::vector<RuleRun>& runs : patterns) {
      for (RuleRun& run : runs) add_context_job(run, jobs);
    }
    compile_all(jobs);
    std::vector<RuleRun*> selections;
    for (std::vector<RuleRun>& runs : patterns) {
      for (RuleRun& run : runs) {
        if (run.context) selections.push_back(&run);
      }
    }
    run_tasks(selections.size(), helpers_, [&](std::size_t i) { select(*selections[i]); });

    std::vector<RuleRun*> tested;
    for (std::vector<RuleRun>& runs : patterns) {
      std::unordered_set<xpath::NodeRef, xpath::NodeRefHash> handled;
      for (RuleRun& run : runs) {
        for (const xpath::Item& item : run.selected) {
          if (item.is_node() && handled.insert(item.as_node()).second) run.nodes.push_back(item.as_node());
        }
        run.selected = {};
        if (!run.nodes.empty()) tested.push_back(&run);
      }
    }
    // On a small invoice each rule's queries are compiled, run and freed in turn, so that
    // the same memory serves them all; on a large one all are compiled first and share
    // the threads.
    if (helpers_ > 0) {
      test_rules(tested);
    } else {
      for (RuleRun* run : tested) test_rules(std::span<RuleRun* const>(&run, 1));
    }

    std::size_t findings = 0;
    for (const std::vector<RuleRun>& runs : patterns) {
      for (const RuleRun& run : runs) {
        for (const AssertionRun& assertion : run.assertions) {
          for (const Piece& piece : assertion.pieces) findings += piece.findings.size();
        }
      }
    }
    report.findings.reserve(findings);
    for (std::vector<RuleRun>& runs : patterns) {
      for (RuleRun& run : runs) {
        if (run.error) report.errors.push_back(std::move(*run.error));
        for (AssertionRun& assertion : run.assertions) {
          if (assertion.compile_error) report.errors.push_back(std::move(*assertion.compile_error));
          for (Piece& piece : assertion.pieces) {
            report.evaluations += piece.evaluations;
            for (std::string& error : piece.errors) report.errors.push_back(std::move(error));
            for (SchematronFinding& finding : piece.findings) report.findings.push_back(std::move(finding));
            piece = Piece{};
          }
        }
      }
    }
    return report;
  }

 private:
  // Compiles the assertions of these rules, tests them on the rules' nodes, then frees the
  // queries.
  void test_rules(std::span<RuleRun* const> rules) {
    std::vector<CompileJob> jobs;
    std::vector<std::vector<std::optional<xpath::Query>>> lets(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) add_assertion_jobs(*rules[i], lets[i], jobs);
    compile_all(jobs);
    struct Task {
      RuleRun* run;
      AssertionRun* assertion;  // nullptr: every assertion, on shared lets
      std::size_t piece;
    };
    std::vector<Task> tests;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      RuleRun& run = *rules[i];
      auto compiled = [](const std::optional<xpath::Query>& q) { return q.has_value(); };
      if (!lets[i].empty() && std::all_of(lets[i].begin(), lets[i].end(), compiled)) {
        for (std::optional<xpath::Query>& let : lets[i]) run.lets.push_back(std::move(*let));
      }
      run.nodes_per_piece = std::clamp<std::size_t>((run.nodes.size() + helpers_) / (helpers_ + 1), 1, kNodesPerTask);
      const std::size_t pieces = (run.nodes.size() + run.nodes_per_piece - 1) / run.nodes_per_piece;
      for (AssertionRun& assertion : run.assertions) {
        if (assertion.test) assertion.pieces.resize(pieces);
      }
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        if (!run.lets.empty()) {
          tests.push_back({&run, nullptr, piece});
          continue;
        }
        for (AssertionRun& assertion : run.assertions) {
          if (assertion.test) tests.push_back({&run, &assertion, piece});
        }
      }
    }
    run_tasks(tests.size(), helpers_, [&](std::size_t i) {
      const Task& task = tests[i];
      if (task.assertion != nullptr) {
        test(*task.run, *task.assertion, task.piece);
      } else {
        test_with_shared_lets(*task.run, task.piece);
      }
    });
    for (RuleRun* run : rules) {
      run->lets.clear();
      for (AssertionRun& assertion : run->assertions) {
        assertion.test.reset();
        assertion.shared_test.reset();
      }
    }
  }

  // A query text to compile and what to do with the outcome.
  struct CompileJob {
    std::string text;
    const xpath::StaticContext* context;
    std::function<void(xpath::Outcome<xpath::Query>)> done;
  };

  // Parsing, the larger part of compiling, runs on all threads; the parsed texts are then
  // compiled in job order on this thread, which alone may change the store.
  void compile_all(std::vector<CompileJob>& jobs) {
    if (helpers_ == 0) {
      // in one go: the tree just parsed is still in the cache when it is compiled
      for (CompileJob& job : jobs) job.done(xpath::compile(store_, *job.context, job.text));
      jobs.clear();
      return;
    }
    std::vector<std::optional<xpath::Outcome<xpath::ParsedQuery>>> parsed(jobs.size());
    run_tasks(jobs.size(), helpers_, [&](std::size_t i) { parsed[i].emplace(xpath::parse(jobs[i].text)); });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      xpath::Outcome<xpath::ParsedQuery>& p = *parsed[i];
      jobs[i].done(p ? xpath::compile(store_, *jobs[i].context, std::move(*p))
                     : xpath::Outcome<xpath::Query>(p.error()));
      parsed[i].reset();
    }
    jobs.clear();
  }

  void add_context_job(RuleRun& run, std::vector<CompileJob>& jobs) {
    std::string joined = join_rule_context(run.rule->context);
    jobs.push_back({build_query(schema_, {joined}) + joined, &context_, [&run](xpath::Outcome<xpath::Query> compiled) {
                      if (compiled) {
                        run.context = std::move(*compiled);
                      } else {
                        run.error = fill(messages::kContextError, {run.rule->context, compiled.error().diagnostic()});
                      }
                    }});
  }

  void select(RuleRun& run) {
    xpath::Outcome<xpath::Sequence> selected = xpath::run(store_, *run.context, document_);
    if (selected) {
      run.selected = std::move(*selected);
    } else {
      run.error = fill(messages::kContextError, {run.rule->context, selected.error().diagnostic()});
    }
    run.context.reset();  // not needed again: gone before the assertions are compiled
  }

  void add_assertion_jobs(RuleRun& run, std::vector<std::optional<xpath::Query>>& lets,
                          std::vector<CompileJob>& jobs) {
    const SchematronRule& rule = *run.rule;
    std::string prefix = rule_prefix(rule);
    run.assertions.reserve(rule.assertions.size());
    for (const Assertion& assertion : rule.assertions) {
      std::vector<std::string_view> expressions = {assertion.test};
      for (const SchemaVariable& let : rule.lets) expressions.push_back(let.value);
      AssertionRun& out = run.assertions.emplace_back();
      out.assertion = &assertion;
      out.message = std::make_shared<const std::string>(assertion.message);
      out.query = build_query(schema_, expressions) + prefix + fill("boolean({})", {assertion.test});
      jobs.push_back({out.query, &context_, [&out](xpath::Outcome<xpath::Query> test) {
                        if (test) {
                          out.test = std::move(*test);
                        } else {
                          out.compile_error = fill(
                              messages::kCompileError,
                              {out.assertion->id, test.error().diagnostic(),
                               platform::text::cut_code_points(out.query, kCompileErrorQueryLimit)});
                        }
                      }});
    }
    if (!rule.lets.empty()) add_shared_let_jobs(run, lets, jobs);
  }

  // Lets are shared when each can be its own query: their names distinct and unlike every
  // global name (a let shadowing a global would be read as the global), and no clock read
  // (one run sees one current time). They are shared only if every one of them compiles.
  void add_shared_let_jobs(RuleRun& run, std::vector<std::optional<xpath::Query>>& lets,
                           std::vector<CompileJob>& jobs) {
    const SchematronRule& rule = *run.rule;
    std::unordered_set<std::string_view> taken;
    for (const SchemaVariable& v : schema_.variables) taken.insert(v.name);
    for (const SchemaFunction& f : schema_.functions) taken.insert(f.item_name);
    auto reads_clock = [](std::string_view text) { return text.find("current-") != std::string_view::npos; };
    for (const SchemaVariable& let : rule.lets) {
      if (!taken.insert(let.name).second || reads_clock(let.value)) return;
    }
    lets.resize(rule.lets.size());
    const xpath::StaticContext* before = &context_;
    for (std::size_t i = 0; i < rule.lets.size(); ++i) {
      const std::string& value = rule.lets[i].value;
      jobs.push_back({build_query(schema_, {value}) + fill("({})", {value}), before,
                      [&lets, i](xpath::Outcome<xpath::Query> q) {
                        if (q) lets[i] = std::move(*q);
                      }});
      xpath::StaticContext& next = contexts_.emplace_back(*before);
      next.declare_variable(rule.lets[i].name);
      before = &next;
    }
    for (AssertionRun& out : run.assertions) {
      const std::string& test = out.assertion->test;
      if (reads_clock(test)) continue;
      jobs.push_back({build_query(schema_, {test}) + fill("boolean({})", {test}), before,
                      [&out](xpath::Outcome<xpath::Query> q) {
                        if (q) out.shared_test = std::move(*q);
                      }});
    }
  }

  Verdict judge(const xpath::Query& query, const xpath::NodeRef& node, std::span<const xpath::Sequence> lets,
                std::optional<xpath::Error>& failure) const {
    xpath::Outcome<xpath::Sequence> result = xpath::run(store_, query, xpath::Item::node(node), lets);
    if (!result) {
      failure = result.error();
      return Verdict::error;
    }
    xpath::Outcome<bool> holds = xpath::effective_boolean_value(store_, *result);
    if (!holds) {
      failure = holds.error();
      return Verdict::error;
    }
    return *holds ? Verdict::holds : Verdict::fails;
  }

  void record(const AssertionRun& out, Piece& piece, const xpath::NodeRef& node,
              const std::optional<xpath::Error>& failure) const {
    const Assertion& assertion = *out.assertion;
    std::string location = readable_location(xpath::node_path(store_, node));
    if (failure) {
      piece.errors.push_back(fill(messages::kEvaluationError,
                                {assertion.id, failure->diagnostic(), location,
                                 platform::text::cut_code_points(out.query, kEvaluationErrorQueryLimit)}));
    } else {
      piece.findings.push_back({assertion.id, assertion.flag, out.message, std::move(location)});
    }
  }

  static std::span<const xpath::NodeRef> nodes_of(const RuleRun& run, std::size_t piece) {
    const std::size_t begin = piece * run.nodes_per_piece;
    return std::span<const xpath::NodeRef>(run.nodes).subspan(begin, std::min(run.nodes_per_piece, run.nodes.size() - begin));
  }

  void test(const RuleRun& run, AssertionRun& out, std::size_t piece) const {
    Piece& into = out.pieces[piece];
    for (const xpath::NodeRef& node : nodes_of(run, piece)) {
      ++into.evaluations;
      std::optional<xpath::Error> failure;
      if (judge(*out.test, node, {}, failure) != Verdict::holds) record(out, into, node, failure);
    }
  }

  // Per node the lets once, then every assertion on their values. Whatever goes wrong there
  // is left to the assertion's whole query, whose error then reads exactly as without sharing.
  void test_with_shared_lets(RuleRun& run, std::size_t piece) const {
    std::vector<xpath::Sequence> values;
    for (const xpath::NodeRef& node : nodes_of(run, piece)) {
      values.clear();
      for (const xpath::Query& let : run.lets) {
        xpath::Outcome<xpath::Sequence> value = xpath::run(store_, let, xpath::Item::node(node), values);
        if (!value) break;
        values.push_back(std::move(*value));
      }
      const bool lets_ok = values.size() == run.lets.size();
      for (AssertionRun& out : run.assertions) {
        if (!out.test) continue;
        Piece& into = out.pieces[piece];
        ++into.evaluations;
        std::optional<xpath::Error> failure;
        Verdict verdict = Verdict::error;
        if (lets_ok && out.shared_test) verdict = judge(*out.shared_test, node, values, failure);
        if (verdict == Verdict::error) {
          failure.reset();
          verdict = judge(*out.test, node, {}, failure);
        }
        if (verdict != Verdict::holds) record(out, into, node, failure);
      }
    }
  }

  const CompiledSchema& schema_;
  xpath::DocumentStore& store_;
  xpath::StaticContext& context_;
  std::deque<xpath::StaticContext> contexts_;  // with a rule's lets declared; never move
  xpath::Item document_;
  std::size_t helpers_;
};

}  // namespace

ParsedInvoice::ParsedInvoice(std::string_view xml) {
  Result<xpath::DocId> added = store.add_document(xml);
  if (added) {
    doc = *added;
  } else {
    unreadable = fill(messages::kInvoiceUnreadable, {added.error()});
  }
}

ParsedInvoice::ParsedInvoice(std::shared_ptr<const platform::xmltree::Document> tree) : store(std::move(tree)) {}

Result<SchematronReport> evaluate_schema(const CompiledSchema& schema, std::string_view xml) {
  ParsedInvoice invoice(xml);
  return evaluate_schema(schema, invoice);
}

Result<SchematronReport> evaluate_schema(const CompiledSchema& schema, ParsedInvoice& invoice) {
  if (invoice.unreadable) return make_error(*invoice.unreadable);
  std::optional<xpath::Item> document = invoice.store.document_node(invoice.doc);
  if (!document) return make_error(std::string(messages::kDocumentMissing));

  xpath::StaticContext context;
  for (const SchemaNamespace& ns : schema.namespaces) context.declare_namespace(ns.prefix, ns.uri);
  context.declare_namespace("xs", kXsNamespace);
  return Evaluation(schema, invoice.store, context, std::move(*document)).run();
}

}  // namespace quorvel::schematron
