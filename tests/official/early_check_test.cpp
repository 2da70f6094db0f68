// The official check begun before the mapping: it gives what check_official gives for the
// same text and format, also with a schema error and both XRechnung rule sets, whether it
// keeps the text or frees it after the schema step, and a refused text comes back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "official/check.hpp"
#include "official/early_check.hpp"
#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

namespace quorvel::official {
namespace {

namespace fs = std::filesystem;

std::string corpus_text(const std::string& relative) {
  std::ifstream in(fs::path(QUORVEL_CORPUS_DIR) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  Result<std::string> text = xml::decode_xml_bytes(out.str());
  return text ? *text : std::string();
}

void expect_same(const OfficialOutcome& early, const OfficialOutcome& direct) {
  EXPECT_EQ(early.findings, direct.findings);
  EXPECT_EQ(early.ruleSets, direct.ruleSets);
  EXPECT_EQ(early.note, direct.note);
  EXPECT_EQ(early.xsd, direct.xsd);
  EXPECT_EQ(early.fatal, direct.fatal);
  EXPECT_EQ(early.warnings, direct.warnings);
  EXPECT_EQ(early.evaluated, direct.evaluated);
  EXPECT_EQ(early.xsdErrors, direct.xsdErrors);
  EXPECT_EQ(early.applied, direct.applied);
}

TEST(EarlyOfficialCheck, GivesTheOutcomeOfTheCheckOnTheText) {
  std::string with_schema_error = corpus_text("en16931-ubl-examples/BIS3_Invoice_negativ.XML");
  with_schema_error.insert(with_schema_error.find("<cbc:ID>"), "<cbc:Unexpected/>");
  std::size_t findings = 0;
  for (const std::string& text : {corpus_text("en16931-cii-examples/CII_example1.xml"), with_schema_error,
                                  corpus_text("xrechnung-schematron-instances/ubl-cn-br-de-16-negative-test-bt-95.xml")}) {
    ASSERT_FALSE(text.empty());
    Result<xml::XmlDocument> document = xml::parse_xml_document(text);
    ASSERT_TRUE(document);
    Result<ubl::FormatInfo> format = ubl::recognise_format(*document);
    ASSERT_TRUE(format);
    const OfficialOutcome direct = check_official(*format, text);
    // Kept or released after the schema step, the text does not change the outcome.
    for (auto afterwards : {EarlyOfficialCheck::TextAfterwards::kept, EarlyOfficialCheck::TextAfterwards::released}) {
      EarlyOfficialCheck early(text);
      early.continue_with(*format, document->shared_tree(), afterwards);
      OfficialOutcome outcome = early.finish();
      EXPECT_EQ(early.take_text(), afterwards == EarlyOfficialCheck::TextAfterwards::kept ? text : std::string());
      expect_same(outcome, direct);
      findings += outcome.findings.size();
    }
  }
  EXPECT_GT(findings, 0u);
}

TEST(EarlyOfficialCheck, GivesARefusedTextBack) {
  for (std::string text : {"<Invoice><unclosed></Invoice>", "<Order/>"}) {
    EarlyOfficialCheck early(text);
    EXPECT_EQ(early.give_up(), text);
  }
}

}  // namespace
}  // namespace quorvel::official
