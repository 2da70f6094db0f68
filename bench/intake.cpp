// Intake speed: decoding, parsing and UBL mapping of a corpus invoice and of large
// synthetic invoices near the 64 MiB limit (many lines; sub-lines nested far too deep;
// namespace declarations in scope up to their bound above many records; a root with
// millions of children that no mapping reads).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

namespace {

constexpr const char* kHead =
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
    " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
    " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"><cbc:ID>1</cbc:ID>";

std::string corpus_file(const char* name) {
  std::ifstream in(std::string(QUORVEL_CORPUS_DIR) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string many_lines() {
  std::string text = kHead;
  const std::string line =
      "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"C62\">1</cbc:InvoicedQuantity>"
      "<cbc:LineExtensionAmount>1.00</cbc:LineExtensionAmount><cac:Item><cbc:Name>x</cbc:Name></cac:Item>"
      "</cac:InvoiceLine>";
  while (text.size() + line.size() < 60'000'000) text += line;
  return text + "</Invoice>";
}

std::string deep_sub_lines() {
  std::string text = std::string(kHead) + "<cac:InvoiceLine>";
  std::size_t levels = 0;
  for (; text.size() < 30'000'000; ++levels) text += "<cac:SubInvoiceLine><cbc:ID>1</cbc:ID>";
  for (std::size_t i = 0; i < levels; ++i) text += "</cac:SubInvoiceLine>";
  return text + "</cac:InvoiceLine></Invoice>";
}

// Four levels of sub-lines, each declaring 250 namespaces, above a mass of line
// allowances whose records all need the prefix of their elements.
std::string many_declarations_above_records() {
  std::string text = std::string(kHead) + "<cac:InvoiceLine>";
  for (int level = 0; level < 4; ++level) {
    text += "<cac:SubInvoiceLine";
    for (int i = 0; i < 250; ++i) {
      text += " xmlns:d" + std::to_string(level) + "_" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    }
    text += ">";
  }
  const std::string charge =
      "<cac:AllowanceCharge><cbc:Amount>1</cbc:Amount><cbc:BaseAmount>1</cbc:BaseAmount></cac:AllowanceCharge>";
  while (text.size() + charge.size() < 60'000'000) text += charge;
  for (int level = 0; level < 4; ++level) text += "</cac:SubInvoiceLine>";
  return text + "</cac:InvoiceLine></Invoice>";
}

// Ten million empty children of the root: every path the mapping looks up from the root
// passes all of them.
std::string wide_root() {
  std::string text = kHead;
  text.reserve(45'000'000);
  for (int i = 0; i < 10'000'000; ++i) text += "<x/>";
  return text + "</Invoice>";
}

void run(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    quorvel::Result<std::string> text = quorvel::xml::decode_xml_bytes(bytes);
    quorvel::Result<quorvel::ubl::Invoice> invoice = quorvel::ubl::parse_invoice_xml(text.value());
    benchmark::DoNotOptimize(invoice.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_UblCorpusThousandLines(benchmark::State& state) { run(state, corpus_file("scale/ubl-lines-01000.xml")); }
void BM_UblSixtyMegabytesOfLines(benchmark::State& state) { run(state, many_lines()); }
void BM_UblDeeplyNestedSubLines(benchmark::State& state) { run(state, deep_sub_lines()); }
void BM_UblManyDeclarationsAboveRecords(benchmark::State& state) { run(state, many_declarations_above_records()); }
void BM_UblWideRoot(benchmark::State& state) { run(state, wide_root()); }

BENCHMARK(BM_UblCorpusThousandLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UblSixtyMegabytesOfLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UblDeeplyNestedSubLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UblManyDeclarationsAboveRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UblWideRoot)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
