// The CII mapping's cost: a realistic invoice with 1,000 lines from the corpus, and a
// document whose lines form one chain of sub-lines (the deepest tree a file can make),
// read from XML and placed alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ubl/cii_readers.hpp"
#include "ubl/invoice.hpp"

namespace {

using quorvel::ubl::InvoiceLine;

// Binary mode keeps the file's bytes as they are. A path that can't be opened gives an empty
// string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text is read once before the timing loop, so file access stays out of the figure and each
// iteration parses the same string.
void BM_MapCorpusInvoiceWithThousandLines(benchmark::State& state) {
  const std::string text = read_file(std::string(QUORVEL_CORPUS_DIR) + "/scale/cii-lines-01000.xml");
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::ubl::parse_invoice_xml(text));
}
BENCHMARK(BM_MapCorpusInvoiceWithThousandLines)->Unit(benchmark::kMillisecond);

std::string chain_document(std::size_t lines) {
  std::string xml =
      "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
      " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
      "<rsm:SupplyChainTradeTransaction>";
  for (std::size_t i = 0; i < lines; ++i) {
    xml += "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>" +
           std::to_string(i) + "</ram:LineID>";
    // The first line has no predecessor and so becomes the root of the chain.
    if (i > 0) xml += "<ram:ParentLineID>" + std::to_string(i - 1) + "</ram:ParentLineID>";
    xml += "</ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>";
  }
  return xml + "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
}

// Run at three chain lengths, so that growth faster than linear shows up in the times.
void BM_MapChainOfSubLines(benchmark::State& state) {
  const std::string text = chain_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::ubl::parse_invoice_xml(text));
}
BENCHMARK(BM_MapChainOfSubLines)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_PlaceChainOfSubLines(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    // The call below consumes the vector, so each iteration needs a new one; building it is kept
    // off the clock.
    state.PauseTiming();
    std::vector<InvoiceLine> flat(count);
    for (std::size_t i = 0; i < count; ++i) {
      flat[i].id = std::to_string(i);
      if (i > 0) flat[i].parentLineId = std::to_string(i - 1);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(quorvel::ubl::place_cii_lines(std::move(flat)));
  }
}
BENCHMARK(BM_PlaceChainOfSubLines)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
