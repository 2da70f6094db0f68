// The container findings, row by row: a clean hybrid's facts give none, and each change
// to them gives the row of its condition, in table order.
#include <gtest/gtest.h>

#include <functional>

#include "pdfa/container.hpp"

namespace quorvel::pdfa {
namespace {

// Pins down which findings container_findings derives from a PdfInfo filled by hand, so no PDF is
// parsed here. Every table case starts from a fresh clean_facts(), lets its change function alter
// the struct, and compares the flattened result of rows_of with the expected rows, including their
// order. Rows leave out layer and hint, which a separate test reads from the findings directly.
// The last test covers normalize_conformance_level on its own.
pdf::PdfInfo clean_facts() {
  pdf::PdfInfo info;
  info.pdfaPart = "3";
  info.fxNamespace = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
  info.fxDocumentFileName = "FACTUR-X.XML";
  info.fxConformanceLevel = "en16931";
  pdf::EmbeddedFile file;
  file.name = "factur-x.xml";
  file.mime = "text/xml";
  file.afRelationship = "Data";
  file.inAf = true;
  file.isInvoiceXml = true;
  info.attachments.push_back(file);
  info.invoiceAttachment = 0;
  // The struct group's detail is what it would say if it failed (fail_struct).
  info.pdfaChecks = {{"struct", "6.1", "Dateistruktur", "ok", "Die Dokument-ID (/ID im Trailer) fehlt."},
                     {"xmp", "6.6", "XMP-Metadaten", "ok", "vorhanden und als PDF/A-3 gekennzeichnet"}};
  return info;
}

// Only the fields the table compares; rows_of drops layer and hint, so a change to those does not
// show up in the table test.
struct Row {
  std::string severity;
  std::string rule;
  std::string message;
};

std::vector<Row> rows_of(const Findings& findings) {
  std::vector<Row> out;
  for (const auto& f : findings) {
    // None of these findings may carry a bt value; the check is non-fatal, so the remaining rows
    // are still collected and compared.
    EXPECT_FALSE(f.bt);
    out.push_back({f.severity, f.rule, f.message});
  }
  return out;
}

// EXPECT_EQ on two vectors of Row needs this operator, and the stream operator below makes a
// mismatch print as readable text.
bool operator==(const Row& a, const Row& b) {
  return a.severity == b.severity && a.rule == b.rule && a.message == b.message;
}
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.severity << " " << r.rule << " " << r.message; }

// An entry that stops after `expected` takes the defaults of the last two members, so just the
// cases about the XML's profile or standard have to spell them out.
struct Case {
  const char* name;
  std::function<void(pdf::PdfInfo&)> change;
  std::vector<Row> expected;
  std::optional<std::string> profile = "EN 16931 (COMFORT)";
  std::optional<std::string> standard = "ZUGFeRD / Factur-X";
};

// The message is the group's title, a colon and its detail, both taken from the first entry of
// pdfaChecks in clean_facts.
const Row kStructRow{"error", "PDFA-STRUCT", "Dateistruktur: Die Dokument-ID (/ID im Trailer) fehlt."};

// Relies on the struct group being at index 0. Only the status changes, because the failure text
// is already in place there.
void fail_struct(pdf::PdfInfo& i) { i.pdfaChecks[0].status = "fail"; }

TEST(ContainerFindings, EachRowByItsCondition) {
  const std::vector<Case> cases = {
      {"clean", [](pdf::PdfInfo&) {}, {}},
      {"no invoice, encrypted and active",
       [](pdf::PdfInfo& i) {
         // The index and the isInvoiceXml flag describe the same fact, so both are cleared
         // together. Encryption and JavaScript would each give a row of their own, but without an
         // invoice HYB-01 is the only one expected.
         i.invoiceAttachment.reset();
         i.attachments[0].isInvoiceXml = false;
         i.encrypted = true;
         i.hasJavascript = true;
       },
       {{"error", "HYB-01",
         "Die PDF enthält keine eingebettete Rechnungs-XML. Es handelt sich nicht um eine ZUGFeRD/Factur-X-Rechnung "
         "(nur Bild-/Text-PDF)."}}},
      {"invoice file there but not loaded",
       [](pdf::PdfInfo& i) {
         i.invoiceAttachment.reset();
         i.attachments[0].isInvoiceXml = false;
         // The capital F shows that the usual invoice name is recognised regardless of case, while
         // the message quotes it as written and appends the notExtracted reason.
         i.attachments[0].name = "Factur-X.xml";
         i.attachments[0].notExtracted = "Nicht geladen: Die Datei ist größer als 64 MB.";
       },
       {{"error", "HYB-01",
         "Die eingebettete Rechnungs-XML „Factur-X.xml“ konnte nicht ausgewertet werden. Nicht geladen: Die Datei "
         "ist größer als 64 MB."}}},
      {"no marking hides failed groups",
       [](pdf::PdfInfo& i) {
         i.pdfaPart.reset();
         fail_struct(i);
       },
       {{"warning", "PDFA-01",
         "Keine PDF/A-Kennzeichnung in den XMP-Metadaten gefunden (ZUGFeRD/Factur-X verlangt PDF/A-3)."}}},
      {"part 2 with a failed group",
       [](pdf::PdfInfo& i) {
         i.pdfaPart = "2";
         fail_struct(i);
       },
       {{"warning", "PDFA-01", "Die PDF ist als PDF/A-2 gekennzeichnet – ZUGFeRD/Factur-X verlangt PDF/A-3."},
        kStructRow}},
      {"part 03", [](pdf::PdfInfo& i) { i.pdfaPart = "03"; },
       {{"warning", "PDFA-01", "Die PDF ist als PDF/A-03 gekennzeichnet – ZUGFeRD/Factur-X verlangt PDF/A-3."}}},
      {"part 4", [](pdf::PdfInfo& i) { i.pdfaPart = "4"; },
       {{"info", "PDFA-04", "PDF/A-4 gekennzeichnet (ab Factur-X 1.07 / ZUGFeRD 2.3 als PDF/A-4f zulässig)."}}},
      {"encrypted with a failed group",
       [](pdf::PdfInfo& i) {
         i.encrypted = true;
         fail_struct(i);
       },
       {{"warning", "PDFA-02", "Die PDF ist verschlüsselt – in PDF/A nicht zulässig."}, kStructRow}},
      {"active content", [](pdf::PdfInfo& i) { i.hasJavascript = true; },
       {{"warning", "SEC-01",
         "Die PDF enthält aktive Inhalte (JavaScript/Aktionen). Diese werden vom Viewer nicht ausgeführt."}}},
      {"no Factur-X XMP",
       [](pdf::PdfInfo& i) {
         // File name and level are made to disagree as well, yet XMP-02 and XMP-03 must stay out:
         // without the namespace only the missing extension is reported.
         i.fxNamespace.reset();
         i.fxDocumentFileName = "other.xml";
         i.fxConformanceLevel = "EXTENDED";
       },
       {{"warning", "XMP-01", "XMP-Erweiterung für ZUGFeRD/Factur-X (DocumentFileName, ConformanceLevel) fehlt."}}},
      {"file name and level differ",
       [](pdf::PdfInfo& i) {
         i.fxDocumentFileName = "zugferd-invoice.xml";
         i.fxConformanceLevel = "EXTENDED";
       },
       {{"warning", "XMP-02", "XMP nennt die Datei „zugferd-invoice.xml“, eingebettet ist „factur-x.xml“."},
        {"warning", "XMP-03", "Profil laut XMP „EXTENDED“ passt nicht zum Profil der XML „EN 16931 (COMFORT)“."}}},
      {"XRechnung level", [](pdf::PdfInfo& i) { i.fxConformanceLevel = "XRECHNUNG"; }, {}, "EN 16931",
       "XRechnung"},
      {"no XML profile", [](pdf::PdfInfo& i) { i.fxConformanceLevel = "EXTENDED"; }, {}, std::nullopt},
      {"relationship missing, not in AF, odd MIME, odd name, more files",
       [](pdf::PdfInfo& i) {
         // Five independent conditions in one case, which also fixes the order AF-01 to AF-05.
         i.attachments[0].afRelationship.reset();
         i.attachments[0].inAf = false;
         // Differs from the expected type in case only and is still reported, so the MIME
         // comparison is exact, unlike that of file names.
         i.attachments[0].mime = "text/XML";
         i.attachments[0].name = "invoice.xml";
         // Without this, renaming the attachment would add an XMP-02 row for the differing name.
         i.fxDocumentFileName.reset();
         // Two empty entries bring the list to three attachments; the invoice is not counted,
         // hence the 2 in the AF-05 message.
         i.attachments.push_back({});
         i.attachments.push_back({});
       },
       {{"warning", "AF-01", "AFRelationship der Rechnungs-XML fehlt."},
        {"warning", "AF-02",
         "Die Rechnungs-XML ist nicht im /AF-Array des Dokuments verknüpft (PDF/A-3 Associated File)."},
        {"warning", "AF-03", "MIME-Typ der Rechnungs-XML ist „text/XML“ (erwartet text/xml)."},
        {"info", "AF-04", "Ungewöhnlicher Dateiname der Rechnungs-XML: „invoice.xml“."},
        {"info", "AF-05", "Die PDF enthält 2 weitere eingebettete Datei(en). Diese werden nicht automatisch geöffnet."}}},
      {"relationship in lower case, usual name in mixed case",
       [](pdf::PdfInfo& i) {
         // Relationship values are matched by exact case, so "data" fails where "Data" passes. The
         // mixed-case file name gives no AF-04, and a missing MIME type gives no AF-03.
         i.attachments[0].afRelationship = "data";
         i.attachments[0].name = "ZUGFeRD-invoice.xml";
         i.attachments[0].mime.reset();
         i.fxDocumentFileName.reset();
       },
       {{"warning", "AF-01", "AFRelationship der Rechnungs-XML ist „data“ (erwartet: Alternative, Data oder Source)."}}},
  };
  for (const Case& c : cases) {
    pdf::PdfInfo info = clean_facts();
    c.change(info);
    EXPECT_EQ(rows_of(container_findings(info, c.profile, c.standard)), c.expected) << c.name;
  }
}

TEST(ContainerFindings, GroupFindingCarriesItsHintAndLayers) {
  pdf::PdfInfo info = clean_facts();
  fail_struct(info);
  Findings f = container_findings(info, std::nullopt, std::nullopt);
  // Fatal, because the next lines index f[0], which must not happen on an empty result.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].layer, "PDF/A-3");
  EXPECT_EQ(f[0].hint, "Anforderung nach ISO 19005-3 (PDF/A-3), die ZUGFeRD/Factur-X voraussetzt.");
  // The struct group is still failed from above, so a size of 1 below also shows that HYB-01
  // suppresses the group finding.
  info.invoiceAttachment.reset();
  info.attachments[0].isInvoiceXml = false;
  // The no-invoice finding keeps its hint whether or not an unloadable invoice file is named.
  for (bool unloaded : {false, true}) {
    // Set on the second pass and not cleared again, so false has to come first in the loop.
    if (unloaded) info.attachments[0].notExtracted = "Nicht geladen: Die Datei ist größer als 64 MB.";
    f = container_findings(info, std::nullopt, std::nullopt);
    ASSERT_EQ(f.size(), 1u) << unloaded;
    EXPECT_EQ(f[0].rule, "HYB-01") << unloaded;
    EXPECT_EQ(f[0].layer, "Hybrid") << unloaded;
    EXPECT_EQ(f[0].hint,
              "Seit 01.01.2025 müssen inländische B2B-Rechnungen empfangen werden können; reine PDF-Rechnungen "
              "gelten als „sonstige Rechnung“.")
        << unloaded;
  }
}

// Case, outer blanks and separators are evened out: " en_16931 " is trimmed, upper-cased and its
// underscore turned into a space, giving "EN 16931". COMFORT and the spelling without a space end
// at that same value.
TEST(ContainerFindings, ConformanceLevelsNormalised) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {{"basic-wl", "BASIC WL"}, {" en_16931 ", "EN 16931"}, {"COMFORT", "EN 16931"},
               {"EXTENDED", "EXTENDED"}, {"xrechnung", "XRECHNUNG"}, {"EN16931", "EN 16931"}};
  for (const auto& c : cases) EXPECT_EQ(normalize_conformance_level(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorvel::pdfa
