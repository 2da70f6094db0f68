// Speed of the official check over the scaling set (100, 1,000 and 10,000 invoice lines,
// UBL and CII): the whole check_official, the schema step, each rule set on its own,
// the once-per-process schema-set build and the preparation of each rule set.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <variant>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/artefacts.hpp"
#include "official/check.hpp"
#include "schematron/evaluate.hpp"
#include "schematron/prepared.hpp"
#include "ubl/invoice.hpp"
#include "xml/decode.hpp"
#include "xsd/validate_schema.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

std::string read_plain_or_gzip(const fs::path& plain) {
  if (fs::exists(plain)) {
    std::ifstream in(plain, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string text;
  gzFile gz = gzopen((plain.string() + ".gz").c_str(), "rb");
  if (gz == nullptr) return text;
  char buffer[1 << 16];
  for (int n; (n = gzread(gz, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(gz);
  return text;
}

struct Sample {
  std::string text;
  ubl::FormatInfo format;
};

// A file of the scaling set by its name, or any corpus file by its path below the corpus.
const Sample& sample(const std::string& name) {
  static std::map<std::string, Sample> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Sample s;
  fs::path path = name.find('/') == std::string::npos ? fs::path(QUORVEL_CORPUS_DIR) / "scale" / name
                                                       : fs::path(QUORVEL_CORPUS_DIR) / name;
  Result<std::string> text = xml::decode_xml_bytes(read_plain_or_gzip(path));
  if (text) {
    s.text = *text;
    Result<ubl::Invoice> invoice = ubl::parse_invoice_xml(s.text);
    if (invoice) s.format = invoice->format;
  }
  return cache.emplace(name, std::move(s)).first->second;
}

// Typical corpus invoices (under 50 lines), one per syntax.
const char* const kTypical[] = {"en16931-ubl-examples/ubl-tc434-example1.xml", "en16931-cii-examples/CII_example1.xml"};

const char* const kFiles[] = {"ubl-lines-00100.xml", "ubl-lines-01000.xml", "ubl-lines-10000.xml",
                              "cii-lines-00100.xml", "cii-lines-01000.xml", "cii-lines-10000.xml"};

void check_official_whole(benchmark::State& state, const char* file) {
  const Sample& s = sample(file);
  if (s.text.empty()) return state.SkipWithError("sample missing");
  for (auto _ : state) {
    official::OfficialOutcome outcome = official::check_official(s.format, s.text);
    benchmark::DoNotOptimize(outcome);
    state.counters["findings"] = static_cast<double>(outcome.findings.size());
    state.counters["evaluated"] = static_cast<double>(outcome.evaluated);
  }
}

void schema_step(benchmark::State& state, const char* file) {
  const Sample& s = sample(file);
  if (s.text.empty()) return state.SkipWithError("sample missing");
  for (auto _ : state) {
    official::OfficialOutcome outcome;
    xsd::validate_schema(s.text, outcome);
    benchmark::DoNotOptimize(outcome);
  }
}

// One rule set, loaded and evaluated as the rule thread does it (here on a fresh thread
// per iteration, so that its compile cache starts empty).
void run_rule_set(benchmark::State& state, const std::string& text, const char* name) {
  for (auto _ : state) {
    auto [sender, receiver] = schematron::make_channel<schematron::RuleSetResults>();
    std::thread worker([&, sender = std::move(sender)]() mutable {
      schematron::run_rule_sets({name}, text, sender);
    });
    worker.join();
    schematron::RuleSetResults results;
    receiver.receive_until(std::chrono::steady_clock::now(), results);
    benchmark::DoNotOptimize(results);
    if (const auto* report = std::get_if<schematron::SchematronReport>(&results.front().outcome)) {
      state.counters["findings"] = static_cast<double>(report->findings.size());
    }
  }
}

void rule_set(benchmark::State& state, const char* file, const char* name) {
  const Sample& s = sample(file);
  if (s.text.empty()) return state.SkipWithError("sample missing");
  run_rule_set(state, s.text, name);
}

// The 100-line sample with its lines replaced by `lines` empty ones: every line fails
// several line rules, so the run spends its time on the locations of ~9 findings per line,
// whose cost must not grow with the line's position.
void empty_lines(benchmark::State& state, int lines) {
  const Sample& s = sample("ubl-lines-00100.xml");
  const std::size_t first = s.text.find("<cac:InvoiceLine>");
  const std::size_t last = s.text.rfind("</cac:InvoiceLine>");
  if (first == std::string::npos || last == std::string::npos) return state.SkipWithError("sample missing");
  std::string text = s.text.substr(0, first);
  for (int i = 0; i < lines; ++i) text += "<cac:InvoiceLine></cac:InvoiceLine>\n";
  text += s.text.substr(last + std::string_view("</cac:InvoiceLine>").size());
  run_rule_set(state, text, "en16931-ubl");
}

void schema_set_build(benchmark::State& state, xsd::SchemaKind kind) {
  for (auto _ : state) {
    Result<xsd::CompiledSchemaSet> set = xsd::build_schema_set(kind);
    benchmark::DoNotOptimize(set);
  }
}

// A rule set loaded and every query compiled, as the preparation thread does it ahead of
// the check.
void rule_set_preparation(benchmark::State& state, const char* name) {
  const std::optional<std::string_view> text = artefacts::rule_text(name);
  if (!text) return state.SkipWithError("rule set missing");
  const std::atomic<bool> never_stop{false};
  for (auto _ : state) {
    Result<schematron::CompiledSchema> schema = schematron::prepare_rule_set(*text);
    if (!schema) return state.SkipWithError("rule set unreadable");
    schematron::PreparedRuleSet prepared =
        schematron::prepare_queries(std::make_shared<const schematron::CompiledSchema>(std::move(*schema)));
    schematron::compile_ahead(prepared, never_stop);
    benchmark::DoNotOptimize(prepared);
  }
}

void register_all() {
  for (const char* file : kTypical) {
    benchmark::RegisterBenchmark((std::string("check_official/") + file).c_str(), check_official_whole, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const char* file : kFiles) {
    bool ubl = std::string_view(file).starts_with("ubl");
    benchmark::RegisterBenchmark((std::string("check_official/") + file).c_str(), check_official_whole, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("schema_step/") + file).c_str(), schema_step, file)
        ->Unit(benchmark::kMillisecond);
    const std::array<const char*, 2> names = ubl ? std::array<const char*, 2>{"en16931-ubl", "xrechnung-ubl"}
                                                 : std::array<const char*, 2>{"en16931-cii", "xrechnung-cii"};
    for (const char* name : names) {
      benchmark::RegisterBenchmark((std::string("rule_set/") + name + "/" + file).c_str(), rule_set, file, name)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  for (int lines : {3000, 30000}) {
    benchmark::RegisterBenchmark(("rule_set/en16931-ubl/empty-lines-" + std::to_string(lines)).c_str(), empty_lines,
                                 lines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const char* name : {"en16931-ubl", "en16931-cii", "xrechnung-ubl", "xrechnung-cii"}) {
    benchmark::RegisterBenchmark((std::string("rule_set_preparation/") + name).c_str(), rule_set_preparation, name)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("schema_set_build/UBL-Invoice", schema_set_build, xsd::SchemaKind::ubl_invoice)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("schema_set_build/CII-D16B", schema_set_build, xsd::SchemaKind::cii_d16b)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

// The first check of a process also builds the schema set of its kind: shown once,
// before the repeated measurements.
void print_first_checks() {
  for (const char* file : kTypical) {
    const Sample& s = sample(file);
    if (s.text.empty()) continue;
    auto start = std::chrono::steady_clock::now();
    official::OfficialOutcome outcome = official::check_official(s.format, s.text);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first check_official in this process (schema set build included): %s %.1f ms, %zu findings\n", file,
                ms, outcome.findings.size());
  }
}

int main(int argc, char** argv) {
  print_first_checks();
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
