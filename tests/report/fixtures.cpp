// The report tests' input sets, built by hand so that every value is known.
#include "fixtures.hpp"

#include "compare/compare.hpp"

namespace quorvel::app::fixture {

// Returns a fresh invoice on each call, so a test may change its copy freely. Fields not set here
// stay absent, and the JSON tests rely on that, for example for the payee and the buyer's contact.
ubl::Invoice small_invoice() {
  ubl::Invoice invoice;
  invoice.format.syntax = "UBL";
  invoice.format.document = "Invoice";
  invoice.format.standard = "EN 16931";
  invoice.format.profile = "EN 16931";
  invoice.format.customizationId = "urn:cen.eu:en16931:2017";
  invoice.format.rootNamespace = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
  invoice.format.label = "EN 16931 · UBL";
  invoice.format.einvoiceCapable = true;
  invoice.number = "R-2024-1";
  invoice.issueDate = "2024-03-01";
  invoice.typeCode = "380";
  invoice.currency = "EUR";
  invoice.buyerReference = "04011000-12345-67";
  invoice.seller.name = "Muster GmbH";
  invoice.seller.vatId = "DE123456789";
  invoice.seller.address.country = "DE";
  invoice.seller.address.postcode = "10115";
  invoice.seller.contact.email = "rechnung@muster.de";
  invoice.seller.endpoint = ubl::Identifier{"rechnung@muster.de", "EM"};
  invoice.buyer.name = "Käufer AG";
  invoice.payment.dueDate = "2024-03-31";
  // Written without decimals on purpose of comparison with "19.00": amounts are texts, and the
  // JSON test expects exactly "100". The sums agree, 100 + 19 = 119.
  invoice.totals.taxExclusive = "100";
  invoice.totals.taxTotal = "19.00";
  invoice.totals.taxInclusive = "119.00";
  invoice.totals.payable = "119.00";
  ubl::InvoiceLine line;
  line.id = "1";
  // Equals 100 in exponent form. The JSON test expects these very characters, so a number
  // conversion on the way would show.
  line.quantity = "1E2";
  line.netAmount = "100";
  ubl::InvoiceLine sub;
  sub.id = "1.1";
  // push_back copies, so the sub-line must be complete before it joins the line, and the line
  // before it joins the invoice.
  line.subLines.push_back(sub);
  invoice.lines.push_back(line);
  // The last value, the context, is absent; the JSON test checks that its key is then left out.
  invoice.fields.push_back(ubl::FieldRecord{"BT-1", "Rechnungsnummer", "R-2024-1", nullptr, "/Invoice/cbc:ID", std::nullopt});
  return invoice;
}

// An analysis without errors. Of its two findings the report drops the one with rule "OK" and
// lists the warning, so tests that count findings start from one. The text is set by itself and is
// not what the invoice was read from.
XmlAnalysis clean_analysis() {
  XmlAnalysis analysis;
  analysis.invoice = small_invoice();
  analysis.text = "<Invoice/>";
  analysis.official.applied = true;
  analysis.official.ruleSets = {"EN 16931 Validation Artefacts 1.3.16 (CEN/TC 434)"};
  analysis.official.xsd = "UBL 2.1 Invoice";
  analysis.official.evaluated = 42;
  analysis.findings.push_back(Finding{"info", "OK", "Format", "Alle geprüften Regeln sind erfüllt.", std::nullopt,
                                      std::nullopt});
  analysis.findings.push_back(Finding{"warning", "BT10-HINT", "Plausibilität", "Käuferreferenz prüfen.",
                                      std::string("BT-10"), std::string("Leitweg-ID?")});
  return analysis;
}

// The hash is 64 times 'a', the length of a SHA-256 in hex, and the size is whatever the caller
// passes. Neither is derived from any bytes.
FileRecord record(std::string name, std::optional<std::string> path, std::uint64_t size) {
  return FileRecord{std::move(name), std::string(64, 'a'), std::move(path), size};
}

// The flag governs only the attachment. The XMP text and the fx fields are set either way, so
// pdf_info(false) is a PDF that carries this metadata but no invoice XML.
pdf::PdfInfo pdf_info(bool with_invoice_xml) {
  pdf::PdfInfo info;
  info.pdfVersion = "1.7";
  info.pages = 2;
  info.pdfaPart = "3";
  info.pdfaConformance = "B";
  info.fxConformanceLevel = "EN 16931";
  info.fxVersion = "1.0";
  info.xmp = "<x:xmpmeta/>";
  info.pdfaChecks.push_back(pdfa::PdfaCheck{"struct", "6.1", "Dateistruktur", "ok",
                                            "Dateikopf, Dokument-ID und Filter in Ordnung"});
  if (with_invoice_xml) {
    pdf::EmbeddedFile file;
    file.name = "factur-x.xml";
    file.mime = "text/xml";
    // Matches the 10 bytes of the content below; the embedded XML part is expected to report this
    // size.
    file.size = 10;
    file.sha256 = std::string(64, 'b');
    file.afRelationship = "Alternative";
    file.inAf = true;
    file.isInvoiceXml = true;
    file.content = "<Invoice/>";
    info.attachments.push_back(file);
    // An index into attachments, pointing at the one just added. It has to follow if another
    // attachment is put in front.
    info.invoiceAttachment = 0;
  }
  return info;
}

// The counters are written by hand and have to be kept in step with the two items: one found, one
// important and missing, two in total.
compare::CompareSummary comparison() {
  compare::CompareSummary summary;
  // The members are filled by position, starting with the page, so a changed member order in
  // CompareResult would shift these values.
  summary.items.push_back(compare::CompareResult{1, "BT-1", "Rechnungsnummer", "R-2024-1", "found", "Kopfdaten",
                                                 std::string("R-2024-1"), true});
  summary.items.push_back(compare::CompareResult{std::nullopt, "BT-27", "Verkäufer", "Muster GmbH", "missing",
                                                 "Parteien", std::nullopt, true});
  summary.verdict = "partial";
  summary.found = 1;
  summary.total = 2;
  summary.importantMissing = 1;
  return summary;
}

// Each kind fills its own parts, and a kind not named here, "empty" included, returns inputs
// without any part. A misspelt kind therefore gives an empty set and no error.
CheckInputs inputs_of_kind(std::string_view kind) {
  CheckInputs inputs;
  if (kind == "xml" || kind == "pair" || kind == "unreadable") {
    inputs.xml = XmlPart{record("rechnung.xml", std::string("in/rechnung.xml"), 10), "<Invoice/>", "file"};
    if (kind == "unreadable") {
      // FF cannot occur in UTF-8, so a report on these bytes has to repair the text. An unreadable
      // XML has an error and no analysis, the other XML kinds the reverse.
      inputs.xml->bytes = "<Invoice>\xff";
      inputs.xmlError = "XML ist nicht wohlgeformt: Premature end of data";
    } else {
      inputs.analysis = clean_analysis();
    }
  }
  if (kind == "pdf") inputs.pdf = PdfPart{pdf_info(false), record("scan.pdf", std::string("scan.pdf"), 1000), "%PDF-", std::nullopt};
  if (kind == "pair") {
    // The PDF of the pair has an error and no info, while its XML is analysed normally. Code that
    // handles a pair must not assume pdf->info.
    inputs.pdf = PdfPart{std::nullopt, record("rechnung.pdf", std::string("rechnung.pdf"), 5), "%PDF-",
                         std::string("PDF kann nicht gelesen werden: kaputt")};
    inputs.pairNote = "PDF und XML aufgrund des Dateinamens zusammen angezeigt; Zusammengehörigkeit nicht bestätigt";
  }
  if (kind == "zugferd") {
    inputs.pdf = PdfPart{pdf_info(true), record("hybrid.pdf", std::string("hybrid.pdf"), 1000), "%PDF-", std::nullopt};
    // Hash, size and content repeat those of the attachment in pdf_info(true). There is no path,
    // because the XML lies inside the PDF and is not a file of its own.
    inputs.xml = XmlPart{FileRecord{"factur-x.xml", std::string(64, 'b'), std::nullopt, 10}, "<Invoice/>", "embedded"};
    inputs.analysis = clean_analysis();
  }
  return inputs;
}

}  // namespace quorvel::app::fixture
