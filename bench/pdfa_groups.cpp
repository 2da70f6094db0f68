// Reading speed of PDFs whose pages share their parts, and of a large object table: the
// whole read (load, check groups, embedded files) of generated files that each stress
// one walk of the check groups.
#include <benchmark/benchmark.h>

#include <string>

#include "pdf/pdf_info.hpp"
#include "tests/pdf/pdf_writer.hpp"

namespace {

using quorvel::testing::PdfWriter;

std::string ref(int num) { return std::to_string(num) + " 0 R "; }

// A page tree of `pages` pages whose dictionaries all end in `page_tail`.
std::string with_pages(PdfWriter& w, int pages, const std::string& page_tail) {
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += ref(w.add("<</Type/Page /Parent 2 0 R /MediaBox [0 0 595 842] " + page_tail + ">>"));
  w.set(2, "<</Type/Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + ">>");
  w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  w.trailer = "/Root 1 0 R";
  return w.finish();
}

// 10,000 pages sharing one /Annots array of 10,000 annotations.
std::string shared_annots() {
  PdfWriter w;
  w.reserve();
  w.reserve();
  std::string items;
  for (int i = 0; i < 10000; ++i) items += ref(w.add("<</Type/Annot /Subtype/Text /F 4 /Rect [0 0 1 1]>>"));
  int annots = w.add("[" + items + "]");
  return with_pages(w, 10000, "/Annots " + ref(annots));
}

// 200 pages sharing one /Contents array of 100,000 streams that draw nothing.
std::string shared_contents() {
  PdfWriter w;
  w.reserve();
  w.reserve();
  std::string items;
  for (int i = 0; i < 100000; ++i) items += ref(w.add(PdfWriter::stream("", "%")));
  int contents = w.add("[" + items + "]");
  return with_pages(w, 200, "/Contents " + ref(contents));
}

// 1,000,000 objects that are one integer each, beside a one-page document.
std::string million_integers() {
  PdfWriter w;
  w.reserve();
  w.reserve();
  for (int i = 0; i < 1000000; ++i) w.add("1");
  return with_pages(w, 1, "");
}

void read_whole(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto info = quorvel::pdf::read_pdf(bytes);
    benchmark::DoNotOptimize(info);
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_SharedAnnots(benchmark::State& state) { read_whole(state, shared_annots()); }
void BM_SharedContents(benchmark::State& state) { read_whole(state, shared_contents()); }
void BM_MillionIntegerObjects(benchmark::State& state) { read_whole(state, million_integers()); }

BENCHMARK(BM_SharedAnnots)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SharedContents)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MillionIntegerObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
