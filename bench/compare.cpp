// Comparison speed on realistic and hostile inputs: an invoice of 500 distinct lines against
// the 20 or 500 pages that print it and against one 10 MiB page of mixed words, amounts and
// dates, a 100,000-character invoice number against 10 MiB of one letter, item names whose
// words stand far apart, and pages full of one number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compare/comparison.hpp"

namespace {

using quorvel::ubl::Invoice;
using quorvel::ubl::InvoiceLine;

constexpr std::size_t kTenMiB = 10u << 20;

// "1234.5" as a German printout: "1.234,50".
std::string german_amount(long cents) {
  std::string digits = std::to_string(cents / 100);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back('.');
    grouped.push_back(digits[i]);
  }
  char fraction[24];
  std::snprintf(fraction, sizeof fraction, ",%02ld", cents % 100);
  return grouped + fraction;
}

std::string xml_amount(long cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
  return text;
}

const std::vector<std::string> kWords = {"Beton",  "Schraube", "Dübel",   "Mörtel", "Kabel",   "Rohr",
                                         "Winkel", "Platte",   "Leiste",  "Farbe",  "Lack",    "Gips",
                                         "Folie",  "Vlies",    "Klammer", "Mutter", "Scheibe", "Band"};

// Every line has its own name, quantity, price and amount, as on a real delivery.
Invoice invoice_with_lines(std::size_t count) {
  Invoice inv;
  inv.number = "R-2024-0815";
  inv.issueDate = "2024-03-05";
  inv.delivery.date = "2024-03-01";
  inv.seller.name = "Müller Bau AG";
  inv.seller.address.line1 = "Am Alten Hafen 12";
  inv.seller.address.postcode = "28195";
  inv.seller.address.city = "Bremen";
  inv.seller.vatId = "DE123456789";
  inv.buyer.name = "Käufer GmbH";
  long net = 0;
  for (std::size_t i = 0; i < count; ++i) {
    InvoiceLine line;
    const long quantity = static_cast<long>(i % 37 + 1);
    const long price = 317 + static_cast<long>(i) * 89;
    line.id = std::to_string(i + 1);
    line.name = kWords[i % kWords.size()] + " " + kWords[(i / kWords.size()) % kWords.size()] + " Typ " +
                std::to_string(1000 + i);
    line.quantity = std::to_string(quantity);
    line.netPrice = xml_amount(price);
    line.netAmount = xml_amount(quantity * price);
    net += quantity * price;
    inv.lines.push_back(std::move(line));
  }
  const long tax = net * 19 / 100;
  inv.totals.lineTotal = xml_amount(net);
  inv.totals.taxExclusive = xml_amount(net);
  inv.totals.taxTotal = xml_amount(tax);
  inv.totals.taxInclusive = xml_amount(net + tax);
  inv.vat.push_back({xml_amount(net), xml_amount(tax), "S", "19.00", std::nullopt, std::nullopt});
  return inv;
}

std::string printed_line(const InvoiceLine& line) {
  const long price = std::stol(line.netPrice->substr(0, line.netPrice->find('.'))) * 100 +
                     std::stol(line.netPrice->substr(line.netPrice->find('.') + 1));
  return *line.id + "  " + *line.name + "  " + *line.quantity + " Stk  " + german_amount(price) + " €  " +
         german_amount(price * std::stol(*line.quantity)) + " €\n";
}

// The invoice as a PDF prints it, spread over `page_count` pages.
std::vector<std::string> printed_pages(const Invoice& inv, std::size_t page_count) {
  std::vector<std::string> pages(page_count);
  pages[0] = "MÜLLER BAU AG · Am Alten Hafen 12 · 28195 Bremen · USt-IdNr. DE 123 456 789\n"
             "Käufer GmbH\nRechnung Nr. R-2024-0815 vom 05.03.2024, Lieferdatum 01.03.2024\n";
  const std::size_t per_page = (inv.lines.size() + page_count - 1) / page_count;
  for (std::size_t i = 0; i < inv.lines.size(); ++i) pages[i / per_page] += printed_line(inv.lines[i]);
  pages.back() += "Netto " + *inv.totals.taxExclusive + "  USt 19 %  Brutto " + *inv.totals.taxInclusive + "\n";
  return pages;
}

// Words, amounts and dates in random order, like a long statement that prints none of the
// invoice's own lines as they stand.
std::string mixed_page(std::size_t bytes) {
  std::mt19937 random(20240305);
  std::string page;
  page.reserve(bytes + 64);
  while (page.size() < bytes) {
    switch (random() % 6) {
      case 0: page += german_amount(static_cast<long>(random() % 10'000'000)) + " € "; break;
      case 1: page += std::to_string(random() % 28 + 1) + "." + std::to_string(random() % 12 + 1) + ".2024 "; break;
      case 2: page += std::to_string(random() % 1000) + " "; break;
      case 3: page += "\n"; break;
      default: page += kWords[random() % kWords.size()] + " "; break;
    }
  }
  return page;
}

// `target_ms`: the budget of the case, printed beside the time (0: none).
void run(benchmark::State& state, const Invoice& inv, const std::vector<std::string>& pages, double target_ms = 0) {
  std::size_t bytes = 0;
  for (const std::string& page : pages) bytes += page.size();
  std::uint64_t found = 0;
  for (auto _ : state) {
    quorvel::compare::CompareSummary summary = quorvel::compare::compare_with_pages(inv, pages);
    found = summary.found;
    benchmark::DoNotOptimize(summary.found);
  }
  state.counters["found"] = static_cast<double>(found);
  if (target_ms > 0) state.counters["target_ms"] = target_ms;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_FiveHundredLinesTwentyPages(benchmark::State& state) {
  const Invoice inv = invoice_with_lines(500);
  run(state, inv, printed_pages(inv, 20), 50);
}

// The most pages a run passes, one line on each: every value meets every page.
void BM_FiveHundredLinesFiveHundredPages(benchmark::State& state) {
  const Invoice inv = invoice_with_lines(500);
  run(state, inv, printed_pages(inv, 500));
}

void BM_FiveHundredLinesTenMiBMixedPage(benchmark::State& state) {
  run(state, invoice_with_lines(500), {mixed_page(kTenMiB)}, 2000);
}

// "a…ab" of 100,000 characters against 10 MiB of "a": every start position looks like a hit.
void BM_LongInvoiceNumberTenMiBOneLetter(benchmark::State& state) {
  Invoice inv;
  inv.number = std::string(99'999, 'a') + "b";
  run(state, inv, {std::string(kTenMiB, 'a')}, 1000);
}

// Every word of each item name on the page, but never close enough together: each name is
// tried at each occurrence of its first word.
void BM_FiveHundredNamesWithTheirWordsFarApart(benchmark::State& state) {
  Invoice inv;
  for (std::size_t i = 0; i < 500; ++i) {
    InvoiceLine line;
    line.name = "Beton Schraube Typ" + std::to_string(i);
    inv.lines.push_back(std::move(line));
  }
  std::string page;
  for (std::size_t n = 1; page.size() < kTenMiB; ++n) {
    page += "beton lorem ipsum dolor sit amet schraube ";
    if (n % 500 == 0) page += "typ" + std::to_string(n / 500 % 500) + " ";
  }
  run(state, inv, {page});
}

void BM_FiveHundredLinesAgainstOneRepeatedNumber(benchmark::State& state) {
  std::string page;
  while (page.size() < 1'000'000) page += "12,50 ";
  run(state, invoice_with_lines(500), {page});
}

BENCHMARK(BM_FiveHundredLinesTwentyPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveHundredLinesFiveHundredPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveHundredLinesTenMiBMixedPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongInvoiceNumberTenMiBOneLetter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiveHundredNamesWithTheirWordsFarApart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiveHundredLinesAgainstOneRepeatedNumber)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
