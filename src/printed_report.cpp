// build_output: a flatter, reader-facing form of the technical report. Every read is
// lenient, so a missing or mistyped value becomes its fixed default, never a failure.
#include "printed_report.hpp"

#include "json_read.hpp"
#include "messages.hpp"
#include "ubl/labels.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

struct Answers {
  bool xml_check_passed;
  bool file_check_passed;
  bool en16931_data;
};

Answers answers_for(std::string_view code) {
  if (code == "passed") return {true, true, true};
  if (code == "passed_pdf_defect" || code == "passed_container_defect") return {true, false, true};
  if (code == "incomplete" || code == "failed") return {false, false, true};
  return {false, false, false};
}

json result_object(const json& conformance) {
  std::string code(text_or_empty(lookup(conformance, "code")));
  Answers answers = answers_for(code);
  json result = json::object();
  result["code"] = code;
  result["status"] = lookup(conformance, "status");
  result["xmlCheckPassed"] = answers.xml_check_passed;
  result["fileCheckPassed"] = answers.file_check_passed;
  result["en16931Data"] = answers.en16931_data;
  result["title"] = lookup(conformance, "title");
  result["text"] = lookup(conformance, "text");
  result["scope"] = std::string(text::kDisclaimer);
  return result;
}

json invoice_summary(const json& invoice) {
  json summary = json::object();
  summary["number"] = text_or_null(lookup(invoice, "number"));
  summary["issueDate"] = text_or_null(lookup(invoice, "issueDate"));
  summary["dueDate"] = text_or_null(lookup(invoice, {"payment", "dueDate"}));
  summary["typeCode"] = text_or_null(lookup(invoice, "typeCode"));
  summary["currency"] = text_or_null(lookup(invoice, "currency"));
  summary["buyerReference"] = text_or_null(lookup(invoice, "buyerReference"));
  summary["orderReference"] = text_or_null(lookup(invoice, "orderRef"));
  summary["format"] = lookup(invoice, {"format", "label"});
  summary["profile"] = lookup(invoice, {"format", "profile"});
  summary["seller"] = party_summary(lookup(invoice, "seller"));
  summary["buyer"] = party_summary(lookup(invoice, "buyer"));
  const json& totals = lookup(invoice, "totals");
  json printed_totals = json::object();
  printed_totals["net"] = text_or_null(lookup(totals, "taxExclusive"));
  printed_totals["tax"] = text_or_null(lookup(totals, "taxTotal"));
  printed_totals["gross"] = text_or_null(lookup(totals, "taxInclusive"));
  printed_totals["payable"] = text_or_null(lookup(totals, "payable"));
  summary["totals"] = std::move(printed_totals);
  const json& lines = lookup(invoice, "lines");
  summary["lineCount"] = static_cast<std::uint64_t>(lines.is_array() ? lines.size() : 0);
  return summary;
}

json printed_findings(const json& findings) {
  if (!findings.is_array()) return findings;
  json printed = json::array();
  for (const json& finding : findings) {
    json copy = finding;
    if (auto bt = text_of(lookup(finding, "bt"))) {
      std::string_view label = ubl::bt_label(*bt);
      if (!label.empty()) copy["btLabel"] = std::string(label);
    }
    printed.push_back(std::move(copy));
  }
  return printed;
}

}  // namespace

json party_summary(const json& party) {
  json summary = json::object();
  summary["name"] = text_or_null(lookup(party, "name"));
  summary["vatId"] = text_or_null(lookup(party, "vatId"));
  summary["email"] = text_or_null(lookup(party, {"contact", "email"}));
  summary["country"] = text_or_null(lookup(party, {"address", "country"}));
  summary["contactName"] = text_or_null(lookup(party, {"contact", "name"}));
  summary["endpoint"] = text_or_null(lookup(party, {"endpoint", "value"}));
  summary["postcode"] = text_or_null(lookup(party, {"address", "postcode"}));
  return summary;
}

json file_entries(const json& pdf_part, const json& xml_part) {
  json entries = json::array();
  for (const json* part : {&pdf_part, &xml_part}) {
    if (part->is_null()) continue;
    json entry = json::object();
    entry["name"] = lookup(*part, "name");
    entry["path"] = lookup(*part, "path");
    entry["size"] = lookup(*part, "size");
    entry["sha256"] = lookup(*part, "sha256");
    bool has_source = part->is_object() && part->contains("source");
    entry["source"] = has_source ? lookup(*part, "source") : json("file");
    entries.push_back(std::move(entry));
  }
  return entries;
}

json build_output(const json& report, bool xml_text) {
  const json& conformance = lookup(report, "conformance");
  const json& invoice = lookup(report, "invoice");
  json out = json::object();
  out["title"] = lookup(report, "title");
  out["kind"] = lookup(report, "kind");
  out["files"] = file_entries(lookup(report, "pdf"), lookup(report, "xml"));
  out["pairNote"] = lookup(report, "pairNote");
  out["result"] = result_object(conformance);
  out["checks"] = lookup(conformance, "checks");
  out["summary"] = lookup(report, "summary");
  out["findings"] = printed_findings(lookup(report, "findings"));
  out["ruleSets"] = lookup(report, {"official", "ruleSets"});
  out["invoice"] = invoice.is_null() ? json(nullptr) : invoice_summary(invoice);
  if (xml_text) out["xmlText"] = lookup(report, {"xml", "text"});
  return out;
}

}  // namespace quorvel::app
