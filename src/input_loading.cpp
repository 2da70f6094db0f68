// Loading the input set: the XML part from a separate file or out of the PDF, and the
// analysis of that XML (decode, parse, own checks, official check, merge).
#include <utility>

#include "check_inputs.hpp"
#include "official/early_check.hpp"
#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

namespace quorvel::app {

void analyse_xml_input(CheckInputs& inputs) {
  inputs.analysis.reset();
  inputs.xmlError.reset();
  if (!inputs.xml) return;
  std::string& bytes = inputs.xml->bytes;
  Result<std::string> decoded = xml::decode_xml_bytes(std::move(bytes));
  if (!decoded) {
    inputs.xmlError = decoded.error();
    return;
  }
  // Bytes that were the text already went into it; a refused text gives them back.
  const bool bytes_taken = bytes.empty();
  // The schema step needs only the text: it runs beside the parse and the mapping, and the
  // rule sets then read the tree the intake parsed.
  official::EarlyOfficialCheck official(std::move(decoded).value());
  Result<xml::XmlDocument> document = xml::parse_xml_document(official.text());
  Result<ubl::FormatInfo> format =
      document ? ubl::recognise_format(*document) : Result<ubl::FormatInfo>(make_error(document.error()));
  if (!format) {
    inputs.xmlError = format.error();
    std::string text = official.give_up();
    if (bytes_taken) bytes = std::move(text);
    return;
  }
  // The rule sets need only the format: they start while the invoice is mapped.
  official.continue_with(*format, document->shared_tree(),
                         inputs.xmlTextWanted ? official::EarlyOfficialCheck::TextAfterwards::kept
                                              : official::EarlyOfficialCheck::TextAfterwards::released);
  XmlAnalysis analysis;
  analysis.invoice = ubl::map_invoice(*document, std::move(format).value());
  Findings own = guarded_own_findings(analysis.invoice);
  analysis.official = official.finish();
  analysis.text = official.take_text();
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
