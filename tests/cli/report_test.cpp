// Whole runs on invoice XML files: the printed report object, its keys and its text,
// and the XML files that cannot be read, which still end with a report and exit code 0.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_binary.hpp"

namespace quorvel::test {
namespace {

// Runs the program on corpus invoices and on XML files written for the test, and looks into the
// report it prints. report_of makes the checks that hold for each run here, exit code 0, empty
// stderr and a single line, and returns the parsed object for the test's own expectations. The
// tests go from the full set of keys over options and pairing to unreadable XML, official rule
// findings and deep nesting.
const std::string kUbl = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
const std::string kExample = std::string(QUORVEL_CORPUS_DIR) + "/en16931-ubl-examples/guide-example1.xml";

// Runs the binary and expects one JSON line on stdout, nothing on stderr and exit code 0.
nlohmann::json report_of(const std::vector<std::string>& args) {
  // The first newline must also be the last byte. For "{}\n" both positions are 2; a second line
  // puts the first newline earlier, and a missing one makes find return npos, so either fails.
  ProgramRun result = run_quorvel(args);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(!result.out.empty() && result.out.find('\n') == result.out.size() - 1);
  return nlohmann::json::parse(result.out);
}

TEST(Report, CorpusInvoiceGivesEveryKeyOfThePrintedObject) {
  nlohmann::json report = report_of({"--json", kExample});
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  // nlohmann::json keeps object keys sorted, so the expected list is alphabetical whatever order
  // the program printed them in. The comparison is exact: a new key in the report has to be added
  // here as well.
  EXPECT_EQ(keys, (std::vector<std::string>{"checks", "compare", "compareView", "files", "findings", "invoice", "kind",
                                            "pairNote", "pdf", "program", "report", "result", "ruleSets", "summary",
                                            "title"}));
  EXPECT_EQ(report["kind"], "xml");
  EXPECT_EQ(report["title"], "12115118");
  EXPECT_EQ(report["program"], (nlohmann::json{{"core", "v1.0.4"}, {"name", "quorvel"}}));
  EXPECT_EQ(report["files"][0]["name"], "guide-example1.xml");
  EXPECT_EQ(report["files"][0]["path"], kExample);
  EXPECT_EQ(report["files"][0]["source"], "file");
  // A SHA-256 value has 32 bytes, hence 64 hex digits.
  EXPECT_EQ(report["files"][0]["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(report["invoice"]["number"], "12115118");
  EXPECT_TRUE(report["pdf"].is_null() && report["compare"].is_null() && report["compareView"].is_null());
  std::string text = report["report"];
  // Only the head and the closing notice of the text are pinned; what stands between them can
  // change without failing this test.
  EXPECT_TRUE(text.starts_with("ZELVOR PDF – E-Rechnungsprüfung (Prüfkern ZELVOR | E-Rechnung v1.0.4) – Prüfbericht\n\n"
                               "Datei:      guide-example1.xml\nRechnung:   12115118 vom 2015-01-09\n"));
  EXPECT_TRUE(text.ends_with("\n\nMaßgeblich sind nur die hier als ausgeführt aufgeführten Prüfungen und "
                             "Regelstände. Das Ergebnis bestätigt weder die inhaltliche Richtigkeit der Rechnung noch "
                             "die Erbringung der Leistung oder die Berechtigung zum Vorsteuerabzug. Keine Steuer- oder "
                             "Rechtsberatung."));
}

TEST(Report, XmlTextOnlyWithTheXmlOptionAndNameWithoutPath) {
  nlohmann::json plain = report_of({kExample});
  EXPECT_FALSE(plain.contains("xmlText"));
  // One run covers two options: --xml adds the text of the file, and --name replaces the displayed
  // name and leaves the path null, where the run without a name gives the path as passed.
  nlohmann::json with_text = report_of({"--xml", "--name", "Anzeige.xml", kExample});
  ASSERT_TRUE(with_text.contains("xmlText"));
  EXPECT_NE(with_text["xmlText"].get<std::string>().find("12115118"), std::string::npos);
  EXPECT_EQ(with_text["files"][0]["name"], "Anzeige.xml");
  EXPECT_TRUE(with_text["files"][0]["path"].is_null());
}

TEST(Report, PageTextsWithAnXmlAloneAreCheckedButNotCompared) {
  ScratchDir dir;
  std::string pages = dir.write("pages.json", "[\"Rechnung 12115118\"]");
  // Page texts are there, but no PDF they could belong to, so both comparison fields stay null.
  // The next test gets objects there by adding the PDF.
  nlohmann::json report = report_of({"--pages", pages, kExample});
  EXPECT_TRUE(report["compare"].is_null());
  EXPECT_TRUE(report["compareView"].is_null());
}

TEST(Report, PdfAndXmlTogetherArePairedAndCompared) {
  std::string dir = std::string(QUORVEL_CORPUS_DIR) + "/zugferd-xml-rechnung/";
  ScratchDir scratch;
  std::string pages = scratch.write("pages.json", "[\"Rechnung\"]");
  // The stems differ ("EN16931_1_Teilrechnung" and "EN16931_1_Teilrechnung.cii").
  nlohmann::json report = report_of({"--pages", pages, dir + "EN16931_1_Teilrechnung.cii.xml",
                                     dir + "EN16931_1_Teilrechnung.pdf"});
  EXPECT_EQ(report["kind"], "pair");
  EXPECT_EQ(report["pairNote"],
            "PDF und XML gemeinsam geöffnet und zusammen angezeigt; Zusammengehörigkeit nicht bestätigt");
  ASSERT_EQ(report["files"].size(), 2u);
  EXPECT_EQ(report["files"][0]["name"], "EN16931_1_Teilrechnung.pdf");
  EXPECT_EQ(report["files"][1]["source"], "file");
  EXPECT_TRUE(report["compare"].is_object());
  EXPECT_TRUE(report["compareView"].is_object());
  EXPECT_NE(report["report"].get<std::string>().find("\nHinweis:    PDF und XML gemeinsam geöffnet"), std::string::npos);
  for (const auto& row : report["checks"]) EXPECT_NE(row["id"], "pdfa");

  // Names are assigned to the files in order, the first --name to the first file. "Rechnung-1" and
  // "rechnung-1" differ only in case, so the pair now counts as matched by file name, although the
  // names on disk are the same as above. Without --pages there is nothing to compare, hence the
  // null.
  nlohmann::json named = report_of({"--name", "Rechnung-1.PDF", "--name", "rechnung-1.xml",
                                    dir + "EN16931_1_Teilrechnung.pdf", dir + "EN16931_1_Teilrechnung.cii.xml"});
  EXPECT_EQ(named["pairNote"],
            "PDF und XML aufgrund des Dateinamens zusammen angezeigt; Zusammengehörigkeit nicht bestätigt");
  EXPECT_TRUE(named["compare"].is_null());
}

// The file name matters as much as the content: its extension can decide that a file is treated as
// XML, and the report takes it as the title when no invoice was read.
struct UnreadableCase {
  const char* title;
  const char* file_name;
  std::string content;
  std::string message_start;
};

class UnreadableXml : public testing::TestWithParam<UnreadableCase> {};

// The bytes of an ASCII text as UTF-16 little-endian, without a byte-order mark.
std::string utf16_without_mark(const std::string& ascii) {
  // Each character becomes itself and a zero byte, so "<?" turns into 3C 00 3F 00. This holds for
  // ASCII only; the bytes of a longer UTF-8 character would each become a character of their own.
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_P(UnreadableXml, GivesTheXmlFindingAndTheUnreadableVerdict) {
  const UnreadableCase& c = GetParam();
  ScratchDir dir;
  std::string path = dir.write(c.file_name, c.content);
  nlohmann::json report = report_of({"--json", path});
  EXPECT_EQ(report["kind"], "xml");
  EXPECT_EQ(report["result"]["code"], "xml_unreadable");
  EXPECT_TRUE(report["invoice"].is_null());
  EXPECT_TRUE(report["ruleSets"].is_null());
  EXPECT_EQ(report["title"], c.file_name);
  // Stops the test unless there is exactly one finding, since the lines below index the first
  // entry. A parse failure must not draw further findings after it.
  ASSERT_EQ(report["findings"].size(), 1u);
  const auto& finding = report["findings"][0];
  EXPECT_EQ(finding["rule"], "XML");
  EXPECT_EQ(finding["layer"], "Format");
  EXPECT_EQ(finding["severity"], "error");
  EXPECT_TRUE(finding["message"].get<std::string>().starts_with(c.message_start)) << finding["message"];
  EXPECT_EQ(report["checks"][0]["detail"], finding["message"]);
  EXPECT_EQ(report["summary"]["errors"], 1);
}

// The first case leaves its elements open and uses the undeclared prefix cbc. The second is
// refused for its DTD, before the entity in it plays a part. The third has no markup at all, but
// the extension .XML, in capitals, is enough for a report with exit code 0, where a data.bin of
// plain text ends with an error line and 1. The last has the zero bytes of UTF-16 and no mark to
// announce them, so they are reported as NUL characters.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableXml,
    testing::Values(
        UnreadableCase{"not_well_formed", "broken.xml", "<Invoice xmlns=\"" + kUbl + "\"><cbc:ID>", "XML ist nicht wohlgeformt: "},
        UnreadableCase{"document_type_declaration", "dtd.xml",
                       "<?xml version=\"1.0\"?><!DOCTYPE Invoice [<!ENTITY a \"b\">]><Invoice xmlns=\"" + kUbl +
                           "\">&a;</Invoice>",
                       "Die XML-Datei enthält eine DTD. DTDs werden aus Sicherheitsgründen (XXE) nicht verarbeitet"},
        UnreadableCase{"no_xml_at_all_but_named_so", "x.XML", "just some text", ""},
        UnreadableCase{"utf16_without_byte_order_mark", "utf16.xml",
                       utf16_without_mark("<?xml version=\"1.0\"?><Invoice xmlns=\"" + kUbl + "\"><ID>1</ID></Invoice>"),
                       "XML ist nicht wohlgeformt: line 1: the text contains a NUL character"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.title); });

// Where an own rule has an official twin, the official finding carries the own German
// text and keeps the official one in its hint.
TEST(Report, OwnRulesLendTheirGermanTextToTheirOfficialTwins) {
  struct Case {
    const char* file;
    const char* rule;
    const char* message_start;
  };
  const Case cases[] = {
      {"en16931-ubl-unit-invoice/BR-CO-03.t04.xml", "BR-CO-03", "Steuerdatum (BT-7) und Code für das Steuerdatum"},
      {"en16931-ubl-unit-invoice/BR-62.t02.xml", "BR-62", "Elektronische Adresse „123456785“ ohne Schema-Kennung"},
  };
  for (const Case& c : cases) {
    nlohmann::json report = report_of({"--json", std::string(QUORVEL_CORPUS_DIR) + "/" + c.file});
    // Counts the findings of this one rule. Exactly one means that the own rule and its official
    // twin were merged and not listed side by side; findings of other rules are skipped and may
    // occur.
    std::size_t found = 0;
    for (const auto& finding : report["findings"]) {
      if (finding["rule"] != c.rule) continue;
      ++found;
      EXPECT_TRUE(finding["message"].get<std::string>().starts_with(c.message_start)) << finding["message"];
      EXPECT_TRUE(finding["hint"].get<std::string>().starts_with("Offizieller Regeltext: ")) << finding["hint"];
    }
    EXPECT_EQ(found, 1u) << c.file;
  }
}

TEST(Report, DeeplyNestedXmlRunsToTheEnd) {
  ScratchDir dir;
  std::string nested;
  // With the Invoice root the elements go 301 levels deep. Only the kind is checked, which is
  // "xml" for read and unreadable files alike, so the test asks for an orderly end with a report
  // and leaves open which verdict it holds.
  for (int i = 0; i < 300; ++i) nested += "<cbc:Note>";
  for (int i = 0; i < 300; ++i) nested += "</cbc:Note>";
  std::string xml = "<Invoice xmlns=\"" + kUbl +
                    "\" xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
                    "<cbc:ID>N-1</cbc:ID>" + nested + "</Invoice>";
  nlohmann::json report = report_of({dir.write("nested.xml", xml)});
  EXPECT_EQ(report["kind"], "xml");
}

}  // namespace
}  // namespace quorvel::test
