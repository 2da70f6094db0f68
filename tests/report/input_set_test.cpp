// Loading a read PDF into the input set, the input kinds and the technical report's
// handling of findings, parts and titles.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "technical_report.hpp"

namespace quorvel::app {
namespace {

TEST(InputSet, PdfThatCouldNotBeReadKeepsItsError) {
  CheckInputs inputs;
  // The last argument is either the PDF's facts or an error. Here it is the error, which must end
  // up in the PDF part while the part itself still exists.
  load_read_pdf(inputs, fixture::record("a.pdf", "a.pdf", 5), "%PDF-", make_error("PDF ohne Katalog: x"));
  ASSERT_TRUE(inputs.pdf);
  EXPECT_FALSE(inputs.pdf->info);
  EXPECT_EQ(inputs.pdf->error, "PDF ohne Katalog: x");
  EXPECT_FALSE(inputs.xml);
  EXPECT_EQ(input_kind(inputs), "pdf");
  TechnicalReport report = build_technical_report(inputs);
  // An unreadable PDF alone is no clean result: its read error is listed as a finding.
  ASSERT_EQ(report.findings.size(), 1u);
  // The report lists findings as pointers, so they are dereferenced to compare contents.
  EXPECT_EQ(*report.findings[0], (Finding{"error", "PDF", "Format", "PDF ohne Katalog: x", std::nullopt, std::nullopt}));
  EXPECT_EQ(report.tree["summary"]["errors"], 1);
  EXPECT_TRUE(report.tree["pdf"]["info"].is_null());
  EXPECT_EQ(report.tree["title"], "a.pdf");
  // A read error in the PDF does not get a verdict of its own; without an invoice XML the code is
  // "no_einvoice".
  EXPECT_EQ(report.tree["conformance"]["code"], "no_einvoice");
}

TEST(InputSet, PdfWithoutInvoiceXmlSetsNoXmlPart) {
  CheckInputs inputs;
  // These facts include fx metadata but no invoice attachment. The metadata alone must not create
  // an XML part, and a missing XML is not recorded as an XML error.
  load_read_pdf(inputs, fixture::record("scan.pdf", "scan.pdf", 5), "%PDF-", fixture::pdf_info(false));
  EXPECT_TRUE(inputs.pdf && inputs.pdf->info);
  EXPECT_FALSE(inputs.xml);
  EXPECT_FALSE(inputs.analysis);
  EXPECT_FALSE(inputs.xmlError);
}

TEST(InputSet, EmbeddedInvoiceBecomesTheXmlPartAndIsAnalysed) {
  CheckInputs inputs;
  // The attachment that invoiceAttachment points to supplies name, size and bytes of the XML part.
  // Its path stays empty, because it exists only inside the PDF.
  load_read_pdf(inputs, fixture::record("h.pdf", "h.pdf", 5), "%PDF-", fixture::pdf_info(true));
  ASSERT_TRUE(inputs.xml);
  EXPECT_EQ(inputs.xml->source, "embedded");
  EXPECT_EQ(inputs.xml->record.name, "factur-x.xml");
  EXPECT_EQ(inputs.xml->record.size, 10u);
  EXPECT_FALSE(inputs.xml->record.path);
  EXPECT_EQ(inputs.xml->bytes, "<Invoice/>");
  EXPECT_EQ(input_kind(inputs), "zugferd");
  // "<Invoice/>" has no invoice namespace: the analysis gives the XML error instead.
  EXPECT_TRUE(inputs.analysis || inputs.xmlError);
}

TEST(InputSet, SeparateXmlStaysTheXmlPartNextToAPdf) {
  CheckInputs inputs;
  // Must be set before the PDF is loaded: loading keeps an XML part that is already there and
  // ignores the embedded one.
  inputs.xml = XmlPart{fixture::record("r.xml", "r.xml", 3), "<a/>", "file"};
  load_read_pdf(inputs, fixture::record("h.pdf", "h.pdf", 5), "%PDF-", fixture::pdf_info(true));
  EXPECT_EQ(inputs.xml->source, "file");
  // The same PDF gave "zugferd" in the test above. What differs is the source of the XML part,
  // "file" here and "embedded" there.
  EXPECT_EQ(input_kind(inputs), "pair");
  EXPECT_FALSE(inputs.analysis);  // not re-analysed by loading the PDF
}

TEST(TechnicalReport, OkFindingsAreDroppedButSeenByTheVerdict) {
  CheckInputs inputs = fixture::inputs_of_kind("xml");
  // The rule is matched in exact case: "OK" from the fixture is dropped, this "ok" stays. The info
  // count of 1 below is therefore this finding alone.
  inputs.analysis->findings.push_back(Finding{"info", "ok", "Format", "m", std::nullopt, std::nullopt});
  TechnicalReport report = assemble_technical_report(inputs, {});
  std::vector<std::string> rules;
  for (const Finding* finding : report.findings) rules.push_back(finding->rule);
  EXPECT_EQ(rules, (std::vector<std::string>{"BT10-HINT", "ok"}));
  EXPECT_EQ(report.tree["summary"]["infos"], 1);
  EXPECT_EQ(report.tree["summary"]["warnings"], 1);
}

TEST(TechnicalReport, UnreadableXmlTextIsTheLossyPrefixOfItsBytes) {
  CheckInputs inputs = fixture::inputs_of_kind("unreadable");
  // The text is cut at 4194304 bytes, which falls between the two bytes of "ä". The lone C3
  // becomes the three bytes of U+FFFD, so the result has 4194303 + 3 = 4194306 bytes, and "tail"
  // is gone.
  inputs.xml->bytes = std::string(4194304 - 1, 'a') + "\xC3\xA4" + "tail";
  TechnicalReport report = assemble_technical_report(inputs, {});
  std::string_view text = report.xml_text().value_or("");
  EXPECT_EQ(text.size(), 4194304 - 1 + 3u);  // the cut "ä" becomes U+FFFD
  EXPECT_TRUE(text.ends_with("a\xEF\xBF\xBD"));
  // With neither an invoice number nor a PDF, the title falls to the name of the XML file.
  EXPECT_EQ(report.tree["title"], "rechnung.xml");
  EXPECT_TRUE(!report.invoice && report.tree["official"].is_null() && report.tree["pdf"].is_null());
  EXPECT_EQ(report.tree["xmlError"], "XML ist nicht wohlgeformt: Premature end of data");
}

TEST(TechnicalReport, TitleFallsBackFromNumberToPdfToXml) {
  CheckInputs inputs = fixture::inputs_of_kind("zugferd");
  // Without the number, the PDF's name comes before that of the embedded XML, "factur-x.xml". With
  // no input at all the title is the fixed word "Dokument".
  inputs.analysis->invoice.number.reset();
  EXPECT_EQ(assemble_technical_report(inputs, {}).tree["title"], "hybrid.pdf");
  EXPECT_EQ(assemble_technical_report(CheckInputs{}, {}).tree["title"], "Dokument");
  EXPECT_EQ(assemble_technical_report(CheckInputs{}, {}).tree["kind"], "empty");
  EXPECT_FALSE(assemble_technical_report(CheckInputs{}, {}).xml_text());
}

TEST(TechnicalReport, ContainerFindingsFollowTheAnalysisFindings) {
  CheckInputs inputs = fixture::inputs_of_kind("zugferd");
  Findings container{Finding{"error", "AF-02", "Hybrid", "m", std::nullopt, std::nullopt}};
  TechnicalReport report = assemble_technical_report(inputs, container);
  // The fixture's "OK" finding is dropped and its warning remains as the first entry, so the
  // container's finding comes second.
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(*report.findings[1], container[0]);
  // The fixture does set an XMP text; the report leaves it out of the PDF facts.
  EXPECT_FALSE(report.tree["pdf"]["info"].contains("xmp"));
}

}  // namespace
}  // namespace quorvel::app
