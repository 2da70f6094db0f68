// The rule thread's work: take each requested rule set from the compiled-in texts (or
// this thread's compile cache), load and prepare it, evaluate it, send all results.
#include <malloc.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "platform/base/panic.hpp"
#include "platform/xmltree/tree.hpp"
#include "schematron/evaluate.hpp"
#include "schematron/load.hpp"
#include "schematron/messages.hpp"
#include "schematron/rewrite.hpp"

namespace quorvel::schematron {
namespace {

constexpr std::string_view kRuleSetNames[] = {"en16931-ubl", "en16931-cii", "xrechnung-ubl", "xrechnung-cii"};

// Private to the thread and gone with it; a check starts a fresh thread, so every check
// loads its rule sets anew.
thread_local std::map<std::string, std::shared_ptr<const CompiledSchema>, std::less<>> t_compile_cache;

Result<std::shared_ptr<const CompiledSchema>> load_rule_set(std::string_view name) {
  for (std::string_view known : kRuleSetNames) {
    if (known == name) {
      Result<CompiledSchema> schema = prepare_rule_set(*artefacts::rule_text(name));
      if (!schema) return make_error(schema.error());
      return std::make_shared<const CompiledSchema>(std::move(*schema));
    }
  }
  return make_error(fill(messages::kUnknownRuleSet, {name}));
}

// A library exception (bad_alloc, length_error) is a defect like a Panic but has not
// written its line; this writes it in one piece, as panic() would.
void write_defect_line(std::string_view what, SourceLocation where = SourceLocation::current()) {
  std::string line = panic_text(what, where);
  line += '\n';
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

Result<CompiledSchema> prepare_rule_set(std::string_view text) {
  platform::xmltree::ParseOptions options;
  options.max_nodes = kRuleSetNodeLimit;
  Result<Document> doc = platform::xmltree::parse(text, options);
  if (!doc) return make_error(doc.error());

  CompiledSchema schema;
  NodeId root = doc->document_element();
  for (const platform::xmltree::NamespaceDecl& decl : doc->namespace_declarations(root)) {
    std::string_view prefix = doc->names().text(decl.prefix);
    if (prefix.empty() || prefix == "xml") continue;
    schema.namespaces.push_back({std::string(prefix), std::string(doc->names().text(decl.uri))});
  }
  if (LoadError error = load_schema(schema, *doc, root)) return make_error(std::move(*error));
  prepare_expressions(schema);
  return schema;
}

namespace {

Result<PreparedRuleSet> cached_rule_set(std::string_view name) {
  auto cached = t_compile_cache.find(name);
  if (cached == t_compile_cache.end()) {
    Result<std::shared_ptr<const CompiledSchema>> loaded = load_rule_set(name);
    if (!loaded) return make_error(loaded.error());
    cached = t_compile_cache.emplace(std::string(name), *loaded).first;
  }
  return prepare_queries(cached->second);
}

// What the last rule thread of the process left: the spent rule sets, whose many small
// trees take a while to free. Freeing them once the results are sent would contend with
// the report being built for the allocator; so the next rule thread frees them before its
// own work, and a process that checks one invoice exits without. Never destroyed: a rule
// thread may still be running when the process ends.
struct Leftovers {
  std::mutex lock;
  std::vector<PreparedRuleSet> sets;
};

Leftovers& leftovers() {
  static Leftovers* state = new Leftovers;
  return *state;
}

void free_leftovers() {
  std::vector<PreparedRuleSet> sets;
  std::lock_guard<std::mutex> guard(leftovers().lock);
  sets.swap(leftovers().sets);
}

void leave(std::vector<PreparedRuleSet>& spent) {
  std::lock_guard<std::mutex> guard(leftovers().lock);
  for (PreparedRuleSet& set : spent) leftovers().sets.push_back(std::move(set));
}

// `read_invoice` makes the invoice for the first rule set that loads, given that set's names.
using InvoiceReader = std::function<void(std::optional<ParsedInvoice>&, const platform::xmltree::NameTable* first)>;

void run_rule_sets_on(const std::vector<std::string>& names, const InvoiceReader& read_invoice, ResultSender& sender,
                      const RuleSetSource& source) {
  free_leftovers();
  RuleSetResults results;
  std::vector<PreparedRuleSet> spent;
  std::optional<ParsedInvoice> invoice;
  for (const std::string& name : names) {
    Result<PreparedRuleSet> rules = source(name);
    if (!rules) {
      results.push_back(RuleSetResult{name, rules.error()});
      continue;
    }
    if (!invoice) read_invoice(invoice, rules->names.get());
    Result<SchematronReport> report = evaluate_schema(*rules, *invoice);
    if (report) {
      results.push_back(RuleSetResult{name, std::move(*report)});
    } else {
      results.push_back(RuleSetResult{name, report.error()});
    }
    spent.push_back(std::move(*rules));
  }
  const bool large = invoice && is_large_invoice(*invoice);
  invoice.reset();
  sender.send(std::move(results));
  if (large) {
    // What the evaluations left is freed, and the helper threads' arenas hand back what
    // they keep, while the report is being built: it needs memory of its own. After the
    // results are sent, so that the report does not wait for it.
    spent.clear();
    malloc_trim(0);
  }
  leave(spent);
}

}  // namespace

void run_rule_sets(const std::vector<std::string>& names, std::string_view xml, ResultSender& sender) {
  run_rule_sets(names, xml, sender, cached_rule_set);
}

void run_rule_sets(const std::vector<std::string>& names, std::string_view xml, ResultSender& sender,
                   const RuleSetSource& source) {
  run_rule_sets_on(
      names,
      [xml](std::optional<ParsedInvoice>& invoice, const platform::xmltree::NameTable* first) {
        invoice.emplace(xml, first);
      },
      sender, source);
}

void run_rule_sets(const std::vector<std::string>& names, std::shared_ptr<const platform::xmltree::Document> tree,
                   ResultSender& sender, const RuleSetSource& source) {
  run_rule_sets_on(
      names,
      [&tree](std::optional<ParsedInvoice>& invoice, const platform::xmltree::NameTable*) {
        invoice.emplace(std::move(tree));
      },
      sender, source);
}

void guard_rule_thread(const std::function<void()>& work) {
  try {
    work();
  } catch (const Panic&) {
    // Its line is on stderr already.
  } catch (const std::exception& error) {
    write_defect_line(error.what());
  } catch (...) {
    write_defect_line({});
  }
}

void rule_check_thread(ResultSender sender, std::vector<std::string> names, std::string xml) {
  // A defect ends the thread without a message: the sender closes on the way out,
  // which the waiting check sees as a closed channel.
  guard_rule_thread([&] { run_rule_sets(names, xml, sender); });
}

}  // namespace quorvel::schematron
