// Preparations ahead of the official check: one helper thread per schema set or rule set,
// its result handed over through a future that the rule thread takes.
#include "official/preparation.hpp"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "official/check.hpp"
#include "official/thread.hpp"
#include "schematron/messages.hpp"
#include "xml/sniff.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::official {
namespace {

using Prepared = Result<PreparedRuleSet>;

// A rule set under preparation; setting `stop` ends its compiling ahead.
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

// A failed start leaves nothing behind: the set is then prepared when it is needed.
void start_rule_set(std::string_view name) {
  Preparations& state = preparations();
  auto promise = std::make_shared<std::promise<Prepared>>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.rule_sets.contains(name)) return;
    state.rule_sets.emplace(std::string(name), Started{promise->get_future(), stop});
  }
  std::optional<std::string> failed =
      start_detached_thread("regelvorbereit", kRuleThreadStackBytes, [promise, stop, key = std::string(name)] {
        try {
          Prepared prepared = prepare_now(key);
          if (prepared) schematron::compile_ahead(*prepared, *stop);
          promise->set_value(std::move(prepared));
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      });
  if (failed) {
    std::lock_guard<std::mutex> guard(state.lock);
    state.rule_sets.erase(state.rule_sets.find(name));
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
  start_rule_set(ubl ? "en16931-ubl" : "en16931-cii");
  if (bytes.substr(0, xml::kSniffBytes).find("xrechnung") != std::string_view::npos) {
    start_rule_set(ubl ? "xrechnung-ubl" : "xrechnung-cii");
  }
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

}  // namespace quorvel::official
