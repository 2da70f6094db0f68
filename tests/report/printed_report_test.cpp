// The printed object read leniently out of the technical report, and the edge cases of
// its plain-text rendering.
#include <gtest/gtest.h>

#include "printed_report.hpp"
#include "text_report.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// Tests the step from the technical report tree to the printed object (build_output) and from that
// object and a list of findings to plain text (render_text_report). Small hand-written trees show
// that missing or mistyped parts read as null, an empty text or an empty list and do not throw.
// The three answers in the result depend on the exact verdict code: "PASSED" and the number 7
// count as unknown and answer no to all. An unknown text is still passed through as the code,
// whereas a non-text becomes empty.
TEST(PrintedReport, AnswersFollowTheVerdictCode) {
  struct Case {
    json code;
    bool xml, file, data;
  };
  for (const Case& c : {Case{"passed", true, true, true}, Case{"passed_pdf_defect", true, false, true},
                        Case{"passed_container_defect", true, false, true}, Case{"incomplete", false, false, true},
                        Case{"failed", false, false, true}, Case{"profile_not_checked", false, false, false},
                        Case{"xml_unreadable", false, false, false}, Case{"no_einvoice", false, false, false},
                        Case{"PASSED", false, false, false}, Case{7, false, false, false}}) {
    json result = build_output(json{{"conformance", {{"code", c.code}}}}, nullptr)["result"];
    EXPECT_EQ(result["xmlCheckPassed"], c.xml) << c.code;
    EXPECT_EQ(result["fileCheckPassed"], c.file) << c.code;
    EXPECT_EQ(result["en16931Data"], c.data) << c.code;
    EXPECT_EQ(result["code"], c.code.is_string() ? c.code : json(""));
    EXPECT_EQ(result["scope"].get<std::string>().size(), 269u);
  }
}

TEST(PrintedReport, MistypedTreeReadsAsMissing) {
  // The first three are not objects at all; the last is one whose members have the wrong types.
  // All must give the same defaults: an empty list for files, but null for rule sets and invoice.
  for (const json& tree : {json("text"), json(nullptr), json::array(), json{{"invoice", 3}, {"findings", "x"}}}) {
    json out = build_output(tree, nullptr);
    EXPECT_EQ(out["files"], json::array());
    EXPECT_TRUE(out["ruleSets"].is_null());
    EXPECT_TRUE(out["invoice"].is_null());
    EXPECT_EQ(out["result"]["code"], "");
  }
}

TEST(PrintedReport, InvoiceSummaryGivesNullForEmptyOrAbsentTexts) {
  ubl::Invoice invoice;
  // This makes the number present but empty, which must read as null just like an absent one. The
  // format does not follow that rule: it stays an empty text while the profile becomes null.
  invoice.number.emplace();
  invoice.seller.endpoint = ubl::Identifier{"0088:1", std::nullopt};
  json summary = build_output(json::object(), &invoice)["invoice"];
  EXPECT_TRUE(summary["number"].is_null());
  EXPECT_EQ(summary["lineCount"], 0);
  // All seven party keys are written although only the endpoint is set.
  EXPECT_EQ(summary["seller"].size(), 7u);
  EXPECT_EQ(summary["seller"]["endpoint"], "0088:1");
  EXPECT_TRUE(summary["buyer"]["name"].is_null());
  EXPECT_EQ(summary["format"], "");
  EXPECT_TRUE(summary["profile"].is_null());
}

TEST(PrintedReport, FindingsGetTheLabelOfAKnownBusinessTerm) {
  // The expected texts are compared byte for byte, which fixes key order and quote escaping too.
  // BT-1 has a label, BG-4 has none and so loses the btLabel key, and without a term both bt and
  // btLabel are left out. Absent values drop their key here and are not written as null.
  const struct {
    std::optional<std::string> bt, hint;
    std::string written;
  } cases[] = {
      {"BT-1", std::nullopt,
       R"({"bt":"BT-1","btLabel":"Rechnungsnummer","layer":"L","message":"M \"x\"","rule":"R","severity":"error"})"},
      {"BG-4", "H", R"({"bt":"BG-4","hint":"H","layer":"L","message":"M \"x\"","rule":"R","severity":"error"})"},
      {std::nullopt, std::nullopt, R"({"layer":"L","message":"M \"x\"","rule":"R","severity":"error"})"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_printed_finding(out, Finding{"error", "R", "L", "M \"x\"", c.bt, c.hint});
    EXPECT_EQ(out, c.written);
  }
}

TEST(PrintedReport, FileEntriesTakeTheSourceOrFile) {
  // Only an absent source becomes "file". A source that is present but null stays null, so the two
  // cases must not be merged into one default.
  json entries = file_entries(json{{"name", "a.pdf"}}, json{{"name", "x.xml"}, {"source", nullptr}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["source"], "file");
  EXPECT_TRUE(entries[1]["source"].is_null());
  EXPECT_EQ(file_entries(nullptr, nullptr), json::array());
}

// Splits at each line break and keeps what follows the last one, even if empty: "a\n" gives "a"
// and "". A comparison of the whole list therefore also notices a trailing line break.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(TextReport, MinimalObjectGivesTheFixedFrame) {
  std::vector<std::string> lines = lines_of(render_text_report(json::object(), {}));
  // The padding after the labels belongs to the expected lines, so trailing spaces matter. With an
  // empty object the file, result and checks headings remain, while invoice, findings and rule
  // sets leave no line.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ZELVOR PDF – E-Rechnungsprüfung (Prüfkern ZELVOR | E-Rechnung v1.0.4) – Prüfbericht", "",
                       "Datei:      ", "", "ERGEBNIS:   ", "", "", "Prüfpunkte:", "",
                       "Maßgeblich sind nur die hier als ausgeführt aufgeführten Prüfungen und Regelstände. Das "
                       "Ergebnis bestätigt weder die inhaltliche Richtigkeit der Rechnung noch die Erbringung der "
                       "Leistung oder die Berechtigung zum Vorsteuerabzug. Keine Steuer- oder Rechtsberatung."}));
}

TEST(TextReport, InvoiceLinesRowsFindingsAndRuleSets) {
  json report{{"invoice", {{"totals", {{"payable", "5.00"}}}, {"seller", {{"name", "S"}}}}},
              {"checks", json::array({json{{"status", "warn"}, {"label", "L"}, {"detail", "D"}},
                                      json{{"status", "skip"}, {"label", "K"}}})},
              {"ruleSets", json::array({"A (x)", 3, "B"})},
              {"pairNote", "P"}};
  // The findings are passed beside the report as pointers into this vector, so it must stay alive
  // and unchanged during the call. The first has the rule "OK" and is left out of both the list
  // and its count, which gives "Befunde (2)".
  Findings findings{Finding{"info", "OK", "L", "ok", std::nullopt, std::nullopt},
                    Finding{"info", "R-1", "L", "M", std::nullopt, std::nullopt},
                    Finding{"error", "R-2", "L", "N", "BT-9", std::nullopt}};
  std::vector<std::string> lines = lines_of(render_text_report(report, {&findings[0], &findings[1], &findings[2]}));
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("Hinweis:    P"));
  EXPECT_TRUE(has("Rechnung:   – vom –"));
  EXPECT_TRUE(has("Steller:    S"));
  EXPECT_TRUE(has("Empfänger:  –"));
  // No currency is given, so the line ends with the space after the amount.
  EXPECT_TRUE(has("Zahlbetrag: 5.00 "));
  EXPECT_TRUE(has("Format:     –"));
  EXPECT_TRUE(has("  [HINWEIS] L – D"));
  // A check without a detail still prints its dash and the space after it.
  EXPECT_TRUE(has("  [--]     K – "));
  EXPECT_TRUE(has("Befunde (2):"));
  EXPECT_TRUE(has("  - [Info] R-1: M"));
  EXPECT_TRUE(has("  - [Fehler] R-2 (BT-9): N"));
  // The number 3 among the rule sets is skipped, not printed or treated as an error.
  EXPECT_TRUE(has("Regelstand: A (x); B"));
}

TEST(TextReport, OnlyOkFindingsAndEmptyRuleSetsLeaveNoSection) {
  Finding ok{"info", "OK", "L", "ok", std::nullopt, std::nullopt};
  // An empty list of rule sets acts like an absent one, and a list holding only "OK" findings acts
  // like an empty one: neither prints a heading.
  std::string text = render_text_report(json{{"ruleSets", json::array()}}, {&ok});
  EXPECT_EQ(text.find("Befunde"), std::string::npos);
  EXPECT_EQ(text.find("Regelstand"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST(TextReport, ComparisonWithEverythingFoundHasNoStarNote) {
  json compare{{"found", 1}, {"total", 1}, {"verdict", "match"},
               {"items", json::array({json{{"status", "found"}, {"important", true}}})}};
  std::vector<std::string> lines = lines_of(render_text_report(json{{"compare", compare}}, {}));
  auto at = std::find(lines.begin(), lines.end(), "Abgleich PDF/XML: 1 von 1 geprüften Suchwerten im PDF-Text gefunden");
  // This has to stop the test, because the following lines are reached by stepping on from the
  // position found.
  ASSERT_NE(at, lines.end());
  EXPECT_TRUE((at + 1)->starts_with("Text-Trefferquote 100 %"));
  EXPECT_TRUE((at + 2)->starts_with("Angaben, die in der PDF nur als Grafik vorliegen"));
  // The blank line directly after the graphic note proves that no star note was printed in
  // between.
  EXPECT_EQ(*(at + 3), "");
}

}  // namespace
}  // namespace quorvel::app
