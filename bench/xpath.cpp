// XPath engine speed: compiling typical rule-set expressions, and scans over a document of
// about a million nodes (//name, count of line elements, sum of decimal values).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/xpath/xpath.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

const char* const kRuleExpressions[] = {
    "exists(cbc:ID) and normalize-space(cbc:ID) != ''",
    "(xs:decimal(cbc:LineExtensionAmount) = xs:decimal(round(sum(//(cac:InvoiceLine|cac:CreditNoteLine)/"
    "xs:decimal(cbc:LineExtensionAmount)) * 10 * 10) div 100))",
    "exists(cac:TaxCategory[cac:TaxScheme/normalize-space(upper-case(cbc:ID))='VAT']/cbc:ID)",
    "string-length(substring-after(cbc:Amount,'.'))<=2",
    "every $line in //cac:InvoiceLine satisfies exists($line/cbc:ID)",
    "if (boolean($e)) then xs:decimal($e) else 0",
    "matches(normalize-space(cbc:EndpointID), '^[0-9]{4}:[0-9A-Za-z]+$')",
    "count(//cac:InvoiceLine[cbc:ID = '1']) = 1",
};

xp::StaticContext rule_context() {
  xp::StaticContext sc;
  sc.declare_namespace("cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
  sc.declare_namespace("cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
  sc.declare_variable("e");
  return sc;
}

void BM_CompileRuleExpressions(benchmark::State& state) {
  xp::DocumentStore store;
  const xp::StaticContext sc = rule_context();
  std::size_t n = 0;
  for (auto _ : state) {
    for (const char* e : kRuleExpressions) {
      auto q = xp::compile(store, sc, e);
      benchmark::DoNotOptimize(q);
      ++n;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_CompileRuleExpressions);

// About a million nodes: 142,857 lines of an element, two children with text, white space.
std::string big_document() {
  std::string xml =
      "<Invoice xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">";
  for (int i = 0; i < 142857; ++i) {
    xml += "<cac:InvoiceLine>\n<cbc:ID>" + std::to_string(i) + "</cbc:ID>\n<cbc:Amount>1.25</cbc:Amount></cac:InvoiceLine>";
  }
  return xml + "</Invoice>";
}

struct Fixture {
  xp::DocumentStore store;
  xp::StaticContext sc = rule_context();
  std::optional<xp::Item> root;
  Fixture() {
    auto d = store.add_document(big_document());
    root = store.document_node(*d);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run_query(benchmark::State& state, const char* text) {
  Fixture& f = fixture();
  auto q = xp::compile(f.store, f.sc, text);
  std::vector<xp::Sequence> vars(1);
  state.counters["nodes"] = static_cast<double>(f.store.tree(0).size());
  for (auto _ : state) {
    auto r = xp::run(f.store, *q, f.root, vars);
    benchmark::DoNotOptimize(r);
  }
}

// The scans start at the context node (the document): a path from the root alone is a
// document constant, kept between runs, and would measure nothing.

// 142,857 elements found through the name index
void BM_DescendantNameScan(benchmark::State& state) { run_query(state, ".//cbc:ID"); }
BENCHMARK(BM_DescendantNameScan)->Unit(benchmark::kMillisecond);

// every node visited: a kind test has no index
void BM_DescendantKindScan(benchmark::State& state) { run_query(state, "count(.//comment())"); }
BENCHMARK(BM_DescendantKindScan)->Unit(benchmark::kMillisecond);

void BM_CountLines(benchmark::State& state) { run_query(state, "count(.//cac:InvoiceLine)"); }
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

void BM_SumDecimals(benchmark::State& state) { run_query(state, "sum(.//cbc:Amount/xs:decimal(.))"); }
BENCHMARK(BM_SumDecimals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
