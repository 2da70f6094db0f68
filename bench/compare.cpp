// Comparison speed: an invoice with many lines against the printed pages that show it, and
// the hostile cases: the largest compared line list against pages full of one number and
// against a long page in which nothing is found.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compare/comparison.hpp"

namespace {

using quorvel::ubl::Invoice;
using quorvel::ubl::InvoiceLine;

Invoice invoice_with_lines(std::size_t count) {
  Invoice inv;
  inv.number = "R-2024-0815";
  inv.issueDate = "2024-03-05";
  inv.seller.name = "Müller Bau AG";
  inv.seller.address.line1 = "Am Alten Hafen 12";
  inv.seller.vatId = "DE123456789";
  inv.buyer.name = "Käufer GmbH";
  inv.totals.taxExclusive = "12500.00";
  inv.totals.taxTotal = "2375.00";
  inv.totals.taxInclusive = "14875.00";
  inv.vat.push_back({"12500.00", "2375.00", "S", "19.00", std::nullopt, std::nullopt});
  for (std::size_t i = 0; i < count; ++i) {
    InvoiceLine line;
    line.id = std::to_string(i + 1);
    line.name = "Artikel Nummer " + std::to_string(i + 1) + " Beton C25/30";
    line.quantity = std::to_string(i % 7 + 1);
    line.netPrice = "12.50";
    line.netAmount = std::to_string((i % 7 + 1) * 125 / 10) + ".50";
    inv.lines.push_back(std::move(line));
  }
  return inv;
}

// Pages as a PDF prints the invoice: a head, then 40 lines per page.
std::vector<std::string> printed_pages(const Invoice& inv) {
  std::vector<std::string> pages;
  std::string page = "MÜLLER BAU AG · Am Alten Hafen 12 · USt-IdNr. DE 123 456 789\nRechnung Nr. R-2024-0815 vom 05.03.2024\n";
  for (std::size_t i = 0; i < inv.lines.size(); ++i) {
    const InvoiceLine& line = inv.lines[i];
    page += *line.id + "  " + *line.name + "  " + *line.quantity + " Stk  12,50 €  " + *line.netAmount + " €\n";
    if (i % 40 == 39) {
      pages.push_back(std::move(page));
      page.clear();
    }
  }
  page += "Netto 12.500,00 €  USt 19 % 2.375,00 €  Brutto 14.875,00 €";
  pages.push_back(std::move(page));
  return pages;
}

void run(benchmark::State& state, const Invoice& inv, const std::vector<std::string>& pages) {
  std::size_t bytes = 0;
  for (const std::string& page : pages) bytes += page.size();
  for (auto _ : state) {
    quorvel::compare::CompareSummary summary = quorvel::compare::compare_with_pages(inv, pages);
    benchmark::DoNotOptimize(summary.found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ThirtyLinesPrinted(benchmark::State& state) {
  const Invoice inv = invoice_with_lines(30);
  run(state, inv, printed_pages(inv));
}

void BM_FiveHundredLinesPrinted(benchmark::State& state) {
  const Invoice inv = invoice_with_lines(500);
  run(state, inv, printed_pages(inv));
}

void BM_FiveHundredLinesAgainstOneRepeatedNumber(benchmark::State& state) {
  std::string page;
  while (page.size() < 1'000'000) page += "12,50 ";
  run(state, invoice_with_lines(500), {page});
}

void BM_FiveHundredLinesAgainstAMegabyteWithoutDigits(benchmark::State& state) {
  std::string page;
  while (page.size() < 1'000'000) page += "Lorem ipsum dolor sit amet ";
  run(state, invoice_with_lines(500), {page});
}

BENCHMARK(BM_ThirtyLinesPrinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveHundredLinesPrinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveHundredLinesAgainstOneRepeatedNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiveHundredLinesAgainstAMegabyteWithoutDigits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
