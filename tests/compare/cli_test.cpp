// Whole runs of the program on a hybrid PDF with a pages file: the report's `compare` and
// `compareView` for values found, partly found, missing and printed with the opposite sign.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/run_binary.hpp"
#include "printed_pages.hpp"
#include "summary_support.hpp"

namespace quorvel::compare {
namespace {

using namespace test_support;

// One row per way of printing the same invoice: `pages` holds one text per PDF page, and the other
// fields are what the report must then say.
struct RunCase {
  const char* name;
  std::vector<std::string> pages;
  const char* verdict;
  unsigned found;
  // Counts missing values alone: the row with the opposite sign has an important conflict and
  // still expects 0 here.
  unsigned important_missing;
  const char* head;
};

TEST(CompareCli, HybridPdfWithPageTexts) {
  const RunCase cases[] = {
      {"all", einfach_all(), "match", 31, 0, "31 von 31 geprüften Suchwerten im PDF-Text gefunden"},
      {"some", einfach_some(), "partial", 28, 2, "Nicht alle Suchwerte im PDF-Text gefunden (28 von 31)"},
      {"none", {""}, "mismatch", 0, 15, "Viele Suchwerte nicht im PDF-Text gefunden (0 von 31)"},
      {"opposite sign", einfach_opposite_sign(), "mismatch", 30, 0,
       "Viele Suchwerte nicht im PDF-Text gefunden (30 von 31)"},
  };
  for (const RunCase& c : cases) {
    // Built inside the loop, so the folder outlives the run that reads the pages file and is gone
    // before the next row starts.
    test::ScratchDir dir;
    const std::string pages = dir.write("seiten.json", nlohmann::json(c.pages).dump());
    const test::ProgramRun run = test::run_quorvel({"--json", "--pages", pages, kEinfachPdf});
    // Exit code 0 is expected even for a mismatch, as the verdict is part of the report and not a
    // failure of the run. The assertion also stops the test before output that may not be JSON
    // reaches the parser, which throws.
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const nlohmann::json& compare = report["compare"];
    EXPECT_EQ(compare["verdict"], c.verdict) << c.name;
    EXPECT_EQ(compare["found"], c.found) << c.name;
    // The total comes from the invoice and not from the pages, so it stays 31 in all four rows,
    // the one with the empty page included.
    EXPECT_EQ(compare["total"], 31u) << c.name;
    EXPECT_EQ(compare["importantMissing"], c.important_missing) << c.name;
    EXPECT_EQ(report["compareView"]["head"], c.head) << c.name;
  }
}

TEST(CompareCli, ItemsAsPrinted) {
  test::ScratchDir dir;
  const std::string pages = dir.write("seiten.json", nlohmann::json(einfach_opposite_sign()).dump());
  const nlohmann::json report =
      nlohmann::json::parse(test::run_quorvel({"--json", "--pages", pages, kEinfachPdf}).out);
  const nlohmann::json& items = report["compare"]["items"];
  // Must stop here on a wrong count, since indexing a const array past its end is undefined.
  ASSERT_EQ(items.size(), 31u);
  EXPECT_EQ(items[0], (nlohmann::json{{"bt", "BT-1"}, {"group", "Kopfdaten"}, {"important", true},
                                      {"label", "Rechnungsnummer"}, {"matched", "471102"}, {"page", 1},
                                      {"status", "found"}, {"xmlValue", "471102"}}));
  // `matched` holds the printed digits without their sign; within the item it is the status that
  // tells of the opposite sign.
  EXPECT_EQ(items[16], (nlohmann::json{{"bt", "BT-112"}, {"group", "Beträge"}, {"important", true},
                                       {"label", "Gesamtbetrag brutto"}, {"matched", "529,87"}, {"page", 2},
                                       {"status", "conflict"}, {"xmlValue", "529.87"}}));
  const std::string text = report["compareView"]["text"];
  EXPECT_NE(text.find("Achtung: 1 Betrag/Beträge stehen in der PDF mit anderem Vorzeichen"), std::string::npos);
  // Without page texts there is no comparison.
  const nlohmann::json plain = nlohmann::json::parse(test::run_quorvel({"--json", kEinfachPdf}).out);
  // Both keys have to be present and null: on a const object operator[] does not add a missing
  // key.
  EXPECT_TRUE(plain["compare"].is_null() && plain["compareView"].is_null());
}

// A credit note printed with negative amounts: found, with the note in the item's detail, and
// no warning about opposite signs in the reader view.
TEST(CompareCli, CreditNotePrintedNegative) {
  test::ScratchDir dir;
  const std::string pages = dir.write("seiten.json", nlohmann::json(avoir_pages()).dump());
  const nlohmann::json report = nlohmann::json::parse(test::run_quorvel(
      {"--json", "--pages", pages, std::string(QUORVEL_CORPUS_DIR) + "/zugferd-v2-correct/Avoir_FR_type381_BASIC.pdf"})
                                                          .out);
  const nlohmann::json& compare = report["compare"];
  EXPECT_EQ(compare["verdict"], "match");
  // Index 17 and not 16 as above, because this invoice gives one more item before the gross total.
  // Equality covers the whole object, so an extra or missing key fails too.
  EXPECT_EQ(compare["items"][17],
            (nlohmann::json{{"bt", "BT-112"}, {"detail", "in der PDF mit Minuszeichen gedruckt (Gutschrift)"},
                            {"group", "Beträge"}, {"important", true}, {"label", "Gesamtbetrag brutto"},
                            {"matched", "233,47"}, {"page", 1}, {"status", "found"}, {"xmlValue", "233.47"}}));
  const std::string text = report["compareView"]["text"];
  EXPECT_EQ(text.find("anderem Vorzeichen"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::compare
