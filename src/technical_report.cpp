// build_technical_report: the findings of the analysis, the XML error and the PDF
// container in one list of references, the verdict, the counts and the small parts as a
// JSON tree.
#include "technical_report.hpp"

#include <algorithm>

#include "conformance/conformance.hpp"
#include "messages.hpp"
#include "official/summary.hpp"
#include "pdfa/container.hpp"
#include "platform/json/json.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;
using platform::json::json_optional;
using platform::json::json_string;

// Turns a run's input set into its technical report: a JSON tree of the small parts, a filtered
// list of pointers to findings, and the way to the invoice and the XML text.
// build_technical_report makes the container findings where they apply and passes them to
// assemble_technical_report, which takes the verdict, appends them to the report's own findings
// and only then collects pointers and counts. The converters each return one subtree. Analysed
// findings, invoice and text are pointed to, so the input set must not change while the report is
// in use. The constant caps, in bytes, the text kept of an unanalysed XML.
constexpr std::size_t kRawTextLimit = 4194304;

bool needs_container_findings(const CheckInputs& inputs) {
  // A separate XML makes this false even beside a readable PDF, so the kind "pair" gets no
  // container findings. build_technical_report relies on the first two tests when it dereferences
  // the PDF's info.
  return inputs.pdf && inputs.pdf->info && (!inputs.xml || inputs.xml->source == "embedded");
}

// The keys common to both kinds of file; pdf_object and xml_object add their own. For a file
// argument, run.cpp fills the path only when the options gave no name. nlohmann::json sorts object
// keys by default, so the order of assignment does not set the order in the tree.
json file_part(const FileRecord& record) {
  json object = json::object();
  object["name"] = json_string(record.name);
  object["path"] = json_optional(record.path);
  object["size"] = record.size;
  object["sha256"] = json_string(record.sha256);
  return object;
}

json embedded_file_to_json(const pdf::EmbeddedFile& file) {
  json object = json::object();
  object["name"] = json_string(file.name);
  object["description"] = json_optional(file.description);
  object["mime"] = json_optional(file.mime);
  object["size"] = file.size;
  object["sha256"] = json_string(file.sha256);
  object["afRelationship"] = json_optional(file.afRelationship);
  object["inAf"] = file.inAf;
  object["isInvoiceXml"] = file.isInvoiceXml;
  object["notExtracted"] = json_optional(file.notExtracted);
  return object;
}

json pdfa_check_to_json(const pdfa::PdfaCheck& check) {
  json object = json::object();
  object["id"] = json_string(check.id);
  object["clause"] = json_string(check.clause);
  object["label"] = json_string(check.label);
  object["status"] = json_string(check.status);
  object["detail"] = json_string(check.detail);
  return object;
}

json conformance_to_json(const conformance::ConformanceResult& result) {
  json checks = json::array();
  for (const auto& row : result.checks) {
    // nlohmann::json reads a braced list as an object only if every element is a pair that starts
    // with a string. An element of another shape would turn the row into an array.
    checks.push_back(json{{"id", json_string(row.id)},
                          {"label", json_string(row.label)},
                          {"status", json_string(row.status)},
                          {"detail", json_string(row.detail)}});
  }
  json object = json::object();
  object["status"] = json_string(result.status);
  object["title"] = json_string(result.title);
  object["text"] = json_string(result.text);
  object["checks"] = std::move(checks);
  object["xmlAuthoritative"] = result.xmlAuthoritative;
  object["code"] = json_string(result.code);
  return object;
}

json summary_to_json(const official::FindingSummary& summary) {
  json object = json::object();
  object["errors"] = summary.errors;
  object["warnings"] = summary.warnings;
  object["infos"] = summary.infos;
  object["status"] = json_string(summary.status);
  object["ruleSet"] = json_string(summary.ruleSet);
  return object;
}

// These counts are the outcome's own. The ones in "summary" are taken over the listed findings, so
// the two need not agree.
json official_to_json(const official::OfficialOutcome& outcome) {
  json rule_sets = json::array();
  for (const auto& label : outcome.ruleSets) rule_sets.push_back(json_string(label));
  json object = json::object();
  object["applied"] = outcome.applied;
  object["ruleSets"] = std::move(rule_sets);
  object["note"] = json_optional(outcome.note);
  object["fatal"] = outcome.fatal;
  object["warnings"] = outcome.warnings;
  object["evaluated"] = outcome.evaluated;
  object["unevaluable"] = outcome.unevaluable;
  object["timedOut"] = outcome.timedOut;
  object["xsd"] = json_optional(outcome.xsd);
  object["xsdErrors"] = outcome.xsdErrors;
  return object;
}

// Both "info" and "error" are set whichever of them has a value, so a PDF that could not be read
// still has an "info" key, holding null.
json pdf_object(const PdfPart& part) {
  json object = file_part(part.record);
  object["info"] = part.info ? pdf_info_to_json(*part.info) : json(nullptr);
  object["error"] = json_optional(part.error);
  return object;
}

json xml_object(const XmlPart& part) {
  json object = file_part(part.record);
  object["source"] = json_string(part.source);
  return object;
}

std::string title_of(const CheckInputs& inputs) {
  // The first one present wins: invoice number, PDF name, XML name, fixed text. With a PDF and an
  // XML but no number, the title is the PDF's name.
  if (inputs.analysis && inputs.analysis->invoice.number) return *inputs.analysis->invoice.number;
  if (inputs.pdf) return inputs.pdf->record.name;
  if (inputs.xml) return inputs.xml->record.name;
  return std::string(text::kUntitled);
}

}  // namespace

std::string input_kind(const CheckInputs& inputs) {
  // An XML alone is "xml" whatever its source. Beside a PDF only the exact source "embedded" gives
  // "zugferd"; any other value gives "pair".
  if (!inputs.pdf) return inputs.xml ? "xml" : "empty";
  if (!inputs.xml) return "pdf";
  return inputs.xml->source == "embedded" ? "zugferd" : "pair";
}

std::optional<std::string_view> TechnicalReport::xml_text() const {
  // At most one of the two is set by assemble_technical_report. The view into rawText points into
  // this report itself, so take it again after the report has been moved.
  if (analysedText) return *analysedText;
  if (rawText) return *rawText;
  return std::nullopt;
}

json pdf_info_to_json(const pdf::PdfInfo& info) {
  // Both arrays are built even when there is nothing to put in them, so a PDF without attachments
  // shows an empty array, not null.
  json attachments = json::array();
  for (const auto& file : info.attachments) attachments.push_back(embedded_file_to_json(file));
  json checks = json::array();
  for (const auto& check : info.pdfaChecks) checks.push_back(pdfa_check_to_json(check));
  json object = json::object();
  object["pdfVersion"] = json_string(info.pdfVersion);
  object["pages"] = info.pages;
  object["encrypted"] = info.encrypted;
  object["title"] = json_optional(info.title);
  object["producer"] = json_optional(info.producer);
  object["creator"] = json_optional(info.creator);
  object["pdfaPart"] = json_optional(info.pdfaPart);
  object["pdfaConformance"] = json_optional(info.pdfaConformance);
  object["fxDocumentType"] = json_optional(info.fxDocumentType);
  object["fxDocumentFileName"] = json_optional(info.fxDocumentFileName);
  object["fxVersion"] = json_optional(info.fxVersion);
  object["fxConformanceLevel"] = json_optional(info.fxConformanceLevel);
  object["fxNamespace"] = json_optional(info.fxNamespace);
  object["hasJavascript"] = info.hasJavascript;
  object["attachments"] = std::move(attachments);
  object["invoiceAttachment"] = json_optional(info.invoiceAttachment);
  object["pdfaChecks"] = std::move(checks);
  return object;
}

TechnicalReport assemble_technical_report(const CheckInputs& inputs, Findings container) {
  TechnicalReport report;
  Findings& added = report.added;
  // The XML error becomes a finding here so that it is listed and counted; the verdict gets the
  // same text as an argument of its own.
  if (inputs.xmlError) push_finding(added, "error", "XML", "Format", std::nullopt, *inputs.xmlError);
  // A PDF given alone that could not be read must not leave an "ok" summary behind.
  if (inputs.pdf && inputs.pdf->error && !inputs.xml) {
    push_finding(added, "error", "PDF", "Format", std::nullopt, *inputs.pdf->error);
  }

  std::string kind = input_kind(inputs);
  std::optional<conformance::AnalysisFacts> facts;
  // Without an analysis the facts stay empty and the verdict is given a null pointer for them.
  if (inputs.analysis) {
    facts.emplace(conformance::AnalysisFacts{inputs.analysis->invoice.format, inputs.analysis->findings,
                                             inputs.analysis->official});
  }
  const pdf::PdfInfo* info = (inputs.pdf && inputs.pdf->info) ? &*inputs.pdf->info : nullptr;
  // Must run before the container findings are moved into the report below; afterwards their
  // strings would be gone and the verdict would rest on emptied entries.
  conformance::ConformanceResult verdict =
      conformance::evaluate_conformance(kind, facts ? &*facts : nullptr, inputs.xmlError, info, container);

  // The last append to `added`. The list takes addresses of its elements next, and a later
  // insertion could move them and leave those pointers dangling.
  added.insert(added.end(), std::make_move_iterator(container.begin()), std::make_move_iterator(container.end()));
  ListedFindings& listed = report.findings;
  auto list = [&listed](const Finding& finding) {
    // Findings with the rule "OK" are dropped here, so neither the list nor the summary made from
    // it contains them.
    if (finding.rule != "OK") listed.push_back(&finding);
  };
  if (inputs.analysis) {
    // An upper bound, since "OK" entries are skipped: five analysed findings, one of them "OK",
    // and two added ones reserve seven places and fill six.
    listed.reserve(inputs.analysis->findings.size() + added.size());
    for (const Finding& finding : inputs.analysis->findings) list(finding);
  }
  for (const Finding& finding : added) list(finding);

  json& tree = report.tree;
  tree = json::object();
  tree["title"] = json_string(title_of(inputs));
  tree["kind"] = kind;
  tree["pdf"] = inputs.pdf ? pdf_object(*inputs.pdf) : json(nullptr);
  tree["xml"] = inputs.xml ? xml_object(*inputs.xml) : json(nullptr);
  // Counted over the merged list, so an XML error or a container finding weighs in the summary
  // just as an analysed one does.
  tree["summary"] = summary_to_json(official::summarize_findings(listed));
  tree["conformance"] = conformance_to_json(verdict);
  tree["official"] = inputs.analysis ? official_to_json(inputs.analysis->official) : json(nullptr);
  tree["xmlError"] = json_optional(inputs.xmlError);
  tree["pairNote"] = json_optional(inputs.pairNote);
  if (inputs.analysis) {
    report.invoice = &inputs.analysis->invoice;
    report.analysedText = &inputs.analysis->text;
  } else if (inputs.xml) {
    // The cut is made by bytes and may split a multi-byte character, so the conversion comes after
    // it and sees the broken end. A shorter XML is taken whole.
    report.rawText = platform::text::utf8_lossy(std::string_view(inputs.xml->bytes).substr(0, kRawTextLimit));
  }
  return report;
}

TechnicalReport build_technical_report(const CheckInputs& inputs) {
  Findings container;
  if (needs_container_findings(inputs)) {
    std::optional<std::string> profile;
    std::optional<std::string> standard;
    // Without an analysis, as for a PDF given alone, profile and standard stay empty and the
    // container is judged without them.
    if (inputs.analysis) {
      profile = inputs.analysis->invoice.format.profile;
      standard = inputs.analysis->invoice.format.standard;
    }
    container = pdfa::container_findings(*inputs.pdf->info, profile, standard);
  }
  return assemble_technical_report(inputs, std::move(container));
}

}  // namespace quorvel::app
