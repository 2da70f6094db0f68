// Rule-set evaluation: the thread body "regelpruefung", running every requested rule set
// on one invoice with Schematron semantics, and the records it sends back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/xpath/xpath.hpp"
#include "schematron/channel.hpp"
#include "schematron/model.hpp"
#include "schematron/prepared.hpp"

namespace quorvel::schematron {

struct SchematronFinding {
  std::string id;
  std::string flag;
  std::shared_ptr<const std::string> message;  // the assertion's text, shared by all its failures
  std::string location;  // readable path of the context node; empty when none was found
};

struct SchematronReport {
  std::vector<SchematronFinding> findings;
  std::vector<std::string> errors;  // technical texts, in the order they arose
  std::uint64_t evaluations = 0;
  std::uint64_t assertions = 0;
};

struct RuleSetResult {
  std::string name;
  std::variant<SchematronReport, std::string> outcome;  // the report, or why there is none
};

using RuleSetResults = std::vector<RuleSetResult>;
using ResultSender = Sender<RuleSetResults>;

// The body of the rule thread: names the thread, runs the rule sets, sends one message.
void rule_check_thread(ResultSender sender, std::vector<std::string> names, std::string xml);

// Runs the rule thread's work so that no defect escapes the thread: a Panic has written
// its line already, any other exception gets the same line here.
void guard_rule_thread(const std::function<void()>& work);

// Where the rule thread gets a rule set by its name, its queries prepared for one use.
using RuleSetSource = std::function<Result<PreparedRuleSet>(std::string_view name)>;

// One result per name, in order, sent as one message (dropped when nobody waits); the
// rule sets come from `source`, or loaded on this thread and cached for it. What the
// evaluations leave is freed after the message is sent.
void run_rule_sets(const std::vector<std::string>& names, std::string_view xml, ResultSender& sender,
                   const RuleSetSource& source);
void run_rule_sets(const std::vector<std::string>& names, std::string_view xml, ResultSender& sender);
// The same on a tree parsed already, which other threads may go on reading meanwhile.
void run_rule_sets(const std::vector<std::string>& names, std::shared_ptr<const platform::xmltree::Document> tree,
                   ResultSender& sender, const RuleSetSource& source);

// Parses a rule-set text (no DTD, at most 5,000,000 nodes), loads it with the root's
// prefixed namespace declarations first, and prepares its expressions.
Result<CompiledSchema> prepare_rule_set(std::string_view text);

// An invoice text parsed once for every rule set evaluated on it; a text that cannot be
// read keeps the reason, which each rule set then reports. With `first`, the store's names
// begin with those of that table, so that queries compiled against it attach as they are.
struct ParsedInvoice {
  explicit ParsedInvoice(std::string_view xml, const platform::xmltree::NameTable* first = nullptr);
  // A tree the intake parsed: the queries attach to it by translating their names.
  explicit ParsedInvoice(std::shared_ptr<const platform::xmltree::Document> tree);
  platform::xpath::DocumentStore store;
  platform::xpath::DocId doc = 0;
  std::optional<std::string> unreadable;
};

// Whether an invoice has enough nodes that what the evaluations on it leave is worth
// freeing, and the arenas trimming, before the process ends.
bool is_large_invoice(const ParsedInvoice& invoice);

// Evaluates a loaded rule set on an invoice text.
Result<SchematronReport> evaluate_schema(const CompiledSchema& schema, std::string_view xml);
// Evaluates prepared queries on a parsed invoice; the set is spent afterwards, and what the
// evaluation compiled stays in it for its owner to free.
Result<SchematronReport> evaluate_schema(PreparedRuleSet& rules, ParsedInvoice& invoice);

// A rule context as one query: split at top-level "|", relative parts searched from the root.
std::string join_rule_context(std::string_view context);

// "/Q{ns}Invoice[1]/Q{ns}InvoiceLine[2]" -> "/Invoice/InvoiceLine[2]".
std::string readable_location(std::string_view path);
// The same for a node's path, xpath::node_path(store, node).
std::string readable_location(const platform::xpath::DocumentStore& store, const platform::xpath::NodeRef& node);

}  // namespace quorvel::schematron
