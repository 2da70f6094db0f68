// Preparations ahead of the official check: a helper thread for the schema set and one for
// the rule sets, each result handed over through a future that the check takes.
#include "official/preparation.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "official/check.hpp"
#include "official/thread.hpp"
#include "platform/xpath/regex.hpp"
#include "schematron/messages.hpp"
#include "xml/sniff.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::official {
namespace {

using Prepared = Result<PreparedRuleSet>;

// A rule set under preparation; setting `stop` ends the compiling ahead of its thread.
struct Started {
  std::future<Prepared> result;
  std::shared_ptr<std::atomic<bool>> stop;
};

struct Preparations {
  std::mutex lock;
  std::map<std::string, Started, std::less<>> rule_sets;
};

// Never destroyed: a helper thread may still be running when the process ends.
Preparations& preparations() {
  static Preparations* state = new Preparations;
  return *state;
}

Prepared prepare_now(std::string_view name) {
  std::optional<std::string_view> text = artefacts::rule_text(name);
  if (!text || name == "variable-pattern") return make_error(fill(schematron::messages::kUnknownRuleSet, {name}));
  Result<schematron::CompiledSchema> schema = schematron::prepare_rule_set(*text);
  if (!schema) return make_error(schema.error());
  return schematron::prepare_queries(std::make_shared<const schematron::CompiledSchema>(std::move(*schema)));
}

bool uses_regular_expressions(std::string_view name) {
  const std::optional<std::string_view> text = artefacts::rule_text(name);
  if (!text) return false;
  for (std::string_view call : {"matches(", "replace(", "tokenize("}) {
    if (text->find(call) != std::string_view::npos) return true;
  }
  return false;
}

// The sets are prepared in turn on one thread: a thread for each would compete with the
// schema set's build for the allocator. Taking any of them stops the compiling ahead of
// all, so that none is waited for longer than the query in hand and the loading of the
// ones before it. When one of them matches patterns, the thread then sets up the regex
// engine, which the first such rule would otherwise wait for. A failed start leaves
// nothing behind: the sets are then prepared when they are needed.
void start_rule_sets(const std::vector<std::string_view>& names) {
  struct Job {
    std::string name;
    std::shared_ptr<std::promise<Prepared>> promise;
  };
  Preparations& state = preparations();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::vector<Job> jobs;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (std::string_view name : names) {
      if (state.rule_sets.contains(name)) continue;
      Job& job = jobs.emplace_back(Job{std::string(name), std::make_shared<std::promise<Prepared>>()});
      state.rule_sets.emplace(job.name, Started{job.promise->get_future(), stop});
    }
  }
  if (jobs.empty()) return;
  std::optional<std::string> failed = start_detached_thread("regelvorbereit", kRuleThreadStackBytes, [jobs, stop] {
    for (const Job& job : jobs) {
      try {
        Prepared prepared = prepare_now(job.name);
        if (prepared) schematron::compile_ahead(*prepared, *stop);
        job.promise->set_value(std::move(prepared));
      } catch (...) {
        job.promise->set_exception(std::current_exception());
      }
    }
    if (std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return uses_regular_expressions(job.name); })) {
      try {
        platform::xpath::prepare_regex_engine();
      } catch (...) {
        // The first pattern of the check meets the same failure and reports it there.
      }
    }
  });
  if (failed) {
    std::lock_guard<std::mutex> guard(state.lock);
    for (const Job& job : jobs) state.rule_sets.erase(state.rule_sets.find(job.name));
  }
}

void start_schema_set(xsd::SchemaKind kind) {
  // The slot builds on first use under its own once-flag; the schema step then finds it
  // built, or waits for the build already under way.
  start_detached_thread("schemavorbereit", kRuleThreadStackBytes, [kind] {
    try {
      xsd::prepare_schema_set(kind);
    } catch (...) {
      // The schema step meets the same failure again and reports it there.
    }
  });
}

}  // namespace

void prepare_checks_for(std::string_view syntax, std::string_view bytes) {
  bool ubl = syntax == "UBL" || syntax == "UBL-CN";
  if (!ubl && syntax != "CII") return;
  start_schema_set(syntax == "UBL" ? xsd::SchemaKind::ubl_invoice
                   : ubl           ? xsd::SchemaKind::ubl_credit_note
                                   : xsd::SchemaKind::cii_d16b);
  std::vector<std::string_view> rule_sets = {ubl ? "en16931-ubl" : "en16931-cii"};
  if (bytes.substr(0, xml::kSniffBytes).find("xrechnung") != std::string_view::npos) {
    rule_sets.push_back(ubl ? "xrechnung-ubl" : "xrechnung-cii");
  }
  start_rule_sets(rule_sets);
}

Result<PreparedRuleSet> take_rule_set(std::string_view name) {
  Preparations& state = preparations();
  std::optional<Started> started;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.rule_sets.find(name);
    if (found != state.rule_sets.end()) {
      started = std::move(found->second);
      state.rule_sets.erase(found);
    }
  }
  if (!started) return prepare_now(name);
  // Waiting for queries that the caller can compile as it needs them would only add time.
  started->stop->store(true, std::memory_order_relaxed);
  return started->result.get();
}

void prepared_rule_check_thread(schematron::ResultSender sender, std::vector<std::string> names, std::string xml) {
  // A defect ends the thread without a message, which the waiting check sees as a closed
  // channel.
  schematron::guard_rule_thread([&] { schematron::run_rule_sets(names, xml, sender, take_rule_set); });
}

void prepared_rule_check_on_tree(schematron::ResultSender sender, std::vector<std::string> names,
                                 std::shared_ptr<const platform::xmltree::Document> tree) {
  schematron::guard_rule_thread([&] { schematron::run_rule_sets(names, std::move(tree), sender, take_rule_set); });
}

}  // namespace quorvel::official
