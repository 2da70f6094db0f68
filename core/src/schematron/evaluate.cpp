// Rule-set evaluation on the XPath engine with Schematron semantics: within a pattern a
// node is handled by the first rule that selects it; every assertion of that rule is
// tested on each such node. Failures become findings, engine errors technical texts.
#include "schematron/evaluate.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <unordered_set>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "platform/xpath/xpath.hpp"
#include "schematron/messages.hpp"
#include "schematron/parallel.hpp"

namespace quorvel::schematron {
namespace {

namespace xpath = platform::xpath;

constexpr std::size_t kCompileErrorQueryLimit = 600;
constexpr std::size_t kEvaluationErrorQueryLimit = 900;

// Threads beside the rule thread that evaluate a rule set's queries: one for each further
// core, up to seven, as the queries on the lines share out evenly. Small invoices use them
// too: their rule sets take a few milliseconds on one thread, and with the helpers the
// process also ended 3 to 6 ms sooner (its exit, measured from the last report byte,
// took 0.7 ms instead of 4 to 7).
constexpr std::size_t kMostHelperThreads = 7;
// From so many nodes, what an evaluation leaves is worth freeing before the process ends.
constexpr std::size_t kLargeFromNodes = 2'000;

std::size_t helper_threads() {
  static const std::size_t count = [] {
    const std::size_t cores = std::thread::hardware_concurrency();
    return cores == 0 ? std::size_t{3} : std::min(kMostHelperThreads, cores - 1);
  }();
  return count;
}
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

// One assertion of a rule, its queries and what testing it on the rule's nodes gave.
struct AssertionRun {
  PreparedAssertion* prepared;
  std::optional<xpath::Query> test;  // none: it did not compile
  // The test alone, reading the rule's lets as values computed once per node; none when the
  // rule's lets are not shared.
  std::optional<xpath::Query> shared_test;
  std::optional<std::string> compile_error;
  std::vector<Piece> pieces;  // one per piece of the rule's nodes, in node order
};

struct RuleRun {
  PreparedRule* prepared;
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

// Attaching the prepared queries needs the store to itself, running does not: the rule
// thread attaches, the queries run on several threads, each result is kept in its place
// and the places are read in rule-set order, so findings and errors come out as if
// everything ran in sequence.
class Evaluation {
 public:
  Evaluation(PreparedRuleSet& rules, ParsedInvoice& invoice, xpath::Item document)
      : rules_(rules), store_(invoice.store), names_(*rules.names, invoice.store), document_(std::move(document)),
        helpers_(helper_threads()) {}

  SchematronReport run() {
    SchematronReport report;
    std::vector<std::vector<RuleRun>> patterns;
    patterns.reserve(rules_.patterns.size());
    std::vector<RuleRun*> selections;
    for (std::vector<PreparedRule>& rules : rules_.patterns) {
      std::vector<RuleRun>& runs = patterns.emplace_back();
      runs.reserve(rules.size());
      for (PreparedRule& rule : rules) {
        report.assertions += rule.assertions.size();
        RuleRun& run = runs.emplace_back(RuleRun{&rule, std::nullopt, std::nullopt, {}, {}, {}, {}});
        xpath::Outcome<xpath::Query> context = attach(rule.context);
        if (context) {
          run.context = std::move(*context);
          selections.push_back(&run);
        } else {
          run.error = fill(messages::kContextError, {rule.rule->context, context.error().diagnostic()});
        }
      }
    }
    run_tasks(selections.size(), helpers_, [&](std::size_t i) { select(*selections[i]); });
    for (RuleRun* run : selections) spend(run->context);

    std::vector<RuleRun*> tested;
    std::unordered_set<xpath::NodeRef, xpath::NodeRefHash> handled;
    for (std::vector<RuleRun>& runs : patterns) {
      handled.clear();
      for (RuleRun& run : runs) {
        for (const xpath::Item& item : run.selected) {
          if (item.is_node() && handled.insert(item.as_node()).second) run.nodes.push_back(item.as_node());
        }
        run.selected = {};
        if (!run.nodes.empty()) tested.push_back(&run);
      }
    }
    // Without helpers the rules are attached and run in turn, each while the trees just
    // attached are still in the cache; with them all are attached first and share the
    // threads.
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
  // Takes the query out of its preparation onto the store, compiling it here if it was not
  // compiled ahead; only this thread may change the store.
  xpath::Outcome<xpath::Query> attach(PreparedQuery& query) {
    if (!query.compiled) return xpath::compile(store_, *query.scope, query.text);
    if (!*query.compiled) return query.compiled->error();
    return names_.attach(std::move(**query.compiled));
  }

  // Parks a query that has run: freeing it is left until the results are out.
  void spend(std::optional<xpath::Query>& query) {
    if (query) rules_.spent.push_back(std::move(*query));
    query.reset();
  }

  // Attaches the assertions of these rules and tests them on the rules' nodes.
  void test_rules(std::span<RuleRun* const> rules) {
    struct Task {
      RuleRun* run;
      AssertionRun* assertion;  // nullptr: every assertion, on shared lets
      std::size_t piece;
    };
    std::vector<Task> tests;
    for (RuleRun* rule : rules) {
      RuleRun& run = *rule;
      attach_assertions(run);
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
      for (xpath::Query& let : run->lets) rules_.spent.push_back(std::move(let));
      run->lets.clear();
      for (AssertionRun& assertion : run->assertions) {
        spend(assertion.test);
        spend(assertion.shared_test);
      }
    }
  }

  void attach_assertions(RuleRun& run) {
    PreparedRule& rule = *run.prepared;
    run.assertions.reserve(rule.assertions.size());
    for (PreparedAssertion& assertion : rule.assertions) {
      AssertionRun& out = run.assertions.emplace_back();
      out.prepared = &assertion;
      xpath::Outcome<xpath::Query> test = attach(assertion.test);
      if (test) {
        out.test = std::move(*test);
      } else {
        out.compile_error = fill(messages::kCompileError,
                                 {assertion.assertion->id, test.error().diagnostic(),
                                  platform::text::cut_code_points(assertion.test.text, kCompileErrorQueryLimit)});
      }
    }
    if (!rule.lets.empty()) attach_shared_lets(run);
  }

  // The lets are shared only if every one of them compiled.
  void attach_shared_lets(RuleRun& run) {
    PreparedRule& rule = *run.prepared;
    for (PreparedQuery& prepared : rule.lets) {
      xpath::Outcome<xpath::Query> let = attach(prepared);
      if (!let) {
        for (xpath::Query& compiled : run.lets) rules_.spent.push_back(std::move(compiled));
        run.lets.clear();
        return;
      }
      run.lets.push_back(std::move(*let));
    }
    for (AssertionRun& out : run.assertions) {
      if (!out.prepared->shared_test) continue;
      xpath::Outcome<xpath::Query> test = attach(*out.prepared->shared_test);
      if (test) out.shared_test = std::move(*test);
    }
  }

  void select(RuleRun& run) {
    xpath::Outcome<xpath::Sequence> selected = xpath::run(store_, *run.context, document_);
    if (selected) {
      run.selected = std::move(*selected);
    } else {
      run.error = fill(messages::kContextError, {run.prepared->rule->context, selected.error().diagnostic()});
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
    const Assertion& assertion = *out.prepared->assertion;
    std::string location = readable_location(store_, node);
    if (failure) {
      piece.errors.push_back(fill(messages::kEvaluationError,
                                {assertion.id, failure->diagnostic(), location,
                                 platform::text::cut_code_points(out.prepared->test.text, kEvaluationErrorQueryLimit)}));
    } else {
      piece.findings.push_back({assertion.id, assertion.flag, out.prepared->message, std::move(location)});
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

  PreparedRuleSet& rules_;
  xpath::DocumentStore& store_;
  xpath::NameTranslation names_;
  xpath::Item document_;
  std::size_t helpers_;
};

}  // namespace

ParsedInvoice::ParsedInvoice(std::string_view xml, const platform::xmltree::NameTable* first) {
  if (first != nullptr) {
    for (platform::xmltree::NameId id = 0; id < first->size(); ++id) store.names().intern(first->text(id));
  }
  Result<xpath::DocId> added = store.add_document(xml);
  if (added) {
    doc = *added;
  } else {
    unreadable = fill(messages::kInvoiceUnreadable, {added.error()});
  }
}

ParsedInvoice::ParsedInvoice(std::shared_ptr<const platform::xmltree::Document> tree) : store(std::move(tree)) {}

bool is_large_invoice(const ParsedInvoice& invoice) {
  return !invoice.unreadable && invoice.store.tree(invoice.doc).size() >= kLargeFromNodes;
}

Result<SchematronReport> evaluate_schema(const CompiledSchema& schema, std::string_view xml) {
  // the caller keeps the schema alive: the queries hold it without owning it
  PreparedRuleSet rules = prepare_queries(std::shared_ptr<const CompiledSchema>(std::shared_ptr<void>(), &schema));
  ParsedInvoice invoice(xml, rules.names.get());
  return evaluate_schema(rules, invoice);
}

Result<SchematronReport> evaluate_schema(PreparedRuleSet& rules, ParsedInvoice& invoice) {
  if (invoice.unreadable) return make_error(*invoice.unreadable);
  std::optional<xpath::Item> document = invoice.store.document_node(invoice.doc);
  if (!document) return make_error(std::string(messages::kDocumentMissing));
  return Evaluation(rules, invoice, std::move(*document)).run();
}

}  // namespace quorvel::schematron
