// Loading the input set: the XML part from a separate file or out of the PDF, and the
// analysis of that XML (decode, parse, own checks, official check, merge).
#include <utility>

#include "check_inputs.hpp"
#include "official/check.hpp"
#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

namespace quorvel::app {

void analyse_xml_input(CheckInputs& inputs) {
  inputs.analysis.reset();
  inputs.xmlError.reset();
  if (!inputs.xml) return;
  Result<std::string> decoded = xml::decode_xml_bytes(inputs.xml->bytes);
  if (!decoded) {
    inputs.xmlError = decoded.error();
    return;
  }
  Result<ubl::Invoice> parsed = ubl::parse_invoice_xml(*decoded);
  if (!parsed) {
    inputs.xmlError = parsed.error();
    return;
  }
  XmlAnalysis analysis;
  analysis.invoice = std::move(parsed).value();
  analysis.text = std::move(decoded).value();
  Findings own = guarded_own_findings(analysis.invoice);
  analysis.official = official::check_official(analysis.invoice.format, analysis.text);
  Findings official_findings = std::move(analysis.official.findings);
  analysis.official.findings.clear();
  analysis.findings = merge_findings(std::move(own), std::move(official_findings), analysis.official);
  inputs.analysis = std::move(analysis);
}

void load_xml_input(CheckInputs& inputs, FileRecord record, std::string bytes) {
  inputs.xml = XmlPart{std::move(record), std::move(bytes), "file"};
  analyse_xml_input(inputs);
}

void load_read_pdf(CheckInputs& inputs, FileRecord record, std::string bytes, Result<pdf::PdfInfo> read) {
  if (!read) {
    inputs.pdf = PdfPart{std::nullopt, std::move(record), std::move(bytes), read.error()};
    return;
  }
  pdf::PdfInfo& info = *read;
  bool take_embedded = !inputs.xml && info.invoiceAttachment && *info.invoiceAttachment < info.attachments.size();
  if (take_embedded) {
    const pdf::EmbeddedFile& file = info.attachments[*info.invoiceAttachment];
    inputs.xml = XmlPart{FileRecord{file.name, file.sha256, std::nullopt, file.size}, file.content, "embedded"};
  }
  inputs.pdf = PdfPart{std::move(info), std::move(record), std::move(bytes), std::nullopt};
  if (take_embedded) analyse_xml_input(inputs);
}

void load_pdf_input(CheckInputs& inputs, FileRecord record, std::string bytes) {
  Result<pdf::PdfInfo> read = pdf::read_pdf(bytes);
  load_read_pdf(inputs, std::move(record), std::move(bytes), std::move(read));
}

}  // namespace quorvel::app
