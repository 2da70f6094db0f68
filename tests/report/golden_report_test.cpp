// Golden printed objects and plain-text reports, one per input kind and verdict code,
// built from hand-made input sets. QUORVEL_WRITE_GOLDEN=1 rewrites the files (then
// review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures.hpp"
#include "report_object.hpp"
#include "technical_report.hpp"
#include "text_report.hpp"

namespace quorvel::app {
namespace {

// Built from the source directory given at compile time, so the files are found from any working
// directory.
const std::filesystem::path kGoldenDir = std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/report/golden";

// Leaves the last two fields of the finding absent; severity, rule and message are what the
// variants differ in.
Finding container_finding(std::string severity, std::string rule, std::string message) {
  return Finding{std::move(severity), std::move(rule), "Hybrid", std::move(message), std::nullopt, std::nullopt};
}

// The name has three uses: it selects the changes in run_of, names the golden files and names the
// test case. It must therefore be unique and contain no characters that gtest rejects in a test
// name.
struct Variant {
  const char* name;
  const char* kind;  // fixture kind
  std::string code;  // expected verdict code
};

// The input set, container findings and comparison of a variant.
struct VariantRun {
  CheckInputs inputs;
  Findings container;
  std::optional<compare::CompareSummary> comparison;
};

// Starts from the fixture of the variant's kind and then applies changes chosen by name. Names
// without a branch, such as "xml_passed" or "empty", run the fixture unchanged.
VariantRun run_of(const Variant& variant) {
  VariantRun run{fixture::inputs_of_kind(variant.kind), {}, std::nullopt};
  std::string_view name = variant.name;
  if (name == "pdf_no_einvoice") {
    run.container.push_back(container_finding("error", "HYB-01", "Keine Rechnungs-XML eingebettet."));
  }
  // Matches by prefix, so the three hybrid variants all print a comparison, and a new one named
  // this way would too.
  if (name.starts_with("zugferd")) run.comparison = fixture::comparison();
  // Both pointers are followed unchecked, which holds because the "zugferd" fixture sets the PDF
  // and its info.
  if (name == "zugferd_pdf_defect") run.inputs.pdf->info->encrypted = true;
  if (name == "zugferd_container_defect") {
    run.container.push_back(container_finding("error", "AF-02", "AFRelationship fehlt."));
  }
  if (name == "xml_failed") {
    // The branches that touch the analysis need a kind that has one: "xml", "pair" or "zugferd".
    run.inputs.analysis->findings.push_back(
        Finding{"error", "BR-16", "EN 16931 (CEN)", "Mindestens eine Position.", std::string("BG-25"), std::nullopt});
  }
  if (name == "xml_incomplete") {
    // The findings stay free of errors, yet the expected code is "incomplete": rules that could
    // not be applied must not count as passed.
    run.inputs.analysis->official.applied = false;
    run.inputs.analysis->official.ruleSets.clear();
    run.inputs.analysis->official.note = "Regelwerk konnte nicht angewendet werden.";
  }
  if (name == "xml_profile_not_checked") {
    // A reference, so that the edits reach the run's own invoice and not a copy.
    auto& format = run.inputs.analysis->invoice.format;
    format.einvoiceCapable = false;
    format.standard = "ZUGFeRD / Factur-X";
    format.profile = "MINIMUM";
    // Resets the rule results to their defaults, so neither rule sets nor a count from the fixture
    // remain.
    run.inputs.analysis->official = {};
  }
  return run;
}

// A file that cannot be opened gives an empty text, so an absent golden file shows up as a failed
// comparison. Binary mode keeps the line ends as stored.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GoldenReports : public testing::TestWithParam<Variant> {};

TEST_P(GoldenReports, MatchTheirPrintedObjectAndText) {
  const Variant& variant = GetParam();
  VariantRun run = run_of(variant);
  TechnicalReport technical = assemble_technical_report(run.inputs, run.container);
  std::string json_line;
  write_report(json_line, technical, false, run.comparison);
  // Golden files end with a line feed, so it is added before writing and comparing; the text
  // report gets the same below.
  json_line += "\n";
  nlohmann::json printed = nlohmann::json::parse(json_line);
  // Checked against the variant and not the files, so a wrong verdict still fails in a run that
  // rewrites them.
  EXPECT_EQ(printed["result"]["code"], variant.code);
  EXPECT_EQ(printed["kind"], technical.tree["kind"]);
  std::string text = printed["report"].get<std::string>() + "\n";
  auto json_file = kGoldenDir / (std::string(variant.name) + ".json");
  auto text_file = kGoldenDir / (std::string(variant.name) + ".txt");
  // Only the presence of the variable counts, so even "0" rewrites. The temporary streams close at
  // the end of their statements, and the comparisons below then read back complete files.
  if (std::getenv("QUORVEL_WRITE_GOLDEN")) {
    std::filesystem::create_directories(kGoldenDir);
    std::ofstream(json_file, std::ios::binary) << json_line;
    std::ofstream(text_file, std::ios::binary) << text;
  }
  EXPECT_EQ(json_line, slurp(json_file));
  EXPECT_EQ(text, slurp(text_file));
}

// A long answer handed on in pieces is the same text as the whole one, and no piece is
// much larger than the drain's piece size.
TEST(ReportPieces, DrainedAnswerEqualsTheWholeOne) {
  CheckInputs inputs = fixture::inputs_of_kind("xml");
  for (int i = 0; i < 20000; ++i) {
    // The index makes each finding distinct, so a lost, repeated or swapped piece changes the
    // text. The quotes in the message need escaping, which puts escapes throughout the drained
    // output.
    inputs.analysis->findings.push_back(Finding{"error", "BR-16", "EN 16931 (CEN)", "Mindestens eine \"Position\".",
                                                std::string("BG-25"), "Fundstelle: /Invoice/InvoiceLine[" +
                                                                          std::to_string(i) + "]"});
  }
  TechnicalReport technical = assemble_technical_report(inputs, {});
  std::string whole;
  write_report(whole, technical, true, std::nullopt);
  std::string pieces;
  std::size_t largest = 0;
  std::size_t count = 0;
  std::string rest;
  // The callback takes over the piece and has to clear it, or the same text would be handed on
  // again. What is left when the call returns was not handed on and stays in rest.
  write_report(rest, technical, true, std::nullopt, [&](std::string& piece) {
    largest = std::max(largest, piece.size());
    ++count;
    pieces += piece;
    piece.clear();
  });
  pieces += rest;
  EXPECT_EQ(pieces, whole);
  // Without several pieces the equality above would prove little about draining.
  EXPECT_GT(count, 2u);
  // A piece may pass the drain size, but by less than 4096 bytes.
  EXPECT_LT(largest, DrainPoint::kDrainPiece + 4096);
}

// The expected codes show that a hybrid with a defect in its PDF or container still counts as
// passed with a qualifier, and that a pair passes on its XML although its PDF is unreadable. A new
// row needs its two golden files written first.
INSTANTIATE_TEST_SUITE_P(
    KindsAndVerdicts, GoldenReports,
    testing::Values(Variant{"xml_passed", "xml", "passed"}, Variant{"xml_failed", "xml", "failed"},
                    Variant{"xml_incomplete", "xml", "incomplete"},
                    Variant{"xml_profile_not_checked", "xml", "profile_not_checked"},
                    Variant{"xml_unreadable", "unreadable", "xml_unreadable"},
                    Variant{"pdf_no_einvoice", "pdf", "no_einvoice"}, Variant{"zugferd_passed", "zugferd", "passed"},
                    Variant{"zugferd_pdf_defect", "zugferd", "passed_pdf_defect"},
                    Variant{"zugferd_container_defect", "zugferd", "passed_container_defect"},
                    Variant{"pair_passed", "pair", "passed"}, Variant{"empty", "empty", "no_einvoice"}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::app
