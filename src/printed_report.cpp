// build_output: a flatter, reader-facing form of the technical report. Every read of its
// tree is lenient, so a missing or mistyped value becomes its fixed default, never a
// failure; the invoice summary is read from the model.
#include "printed_report.hpp"

#include "json_read.hpp"
#include "messages.hpp"
#include "platform/json/json.hpp"
#include "ubl/labels.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;
using platform::json::json_optional;
using platform::json::json_string;

// The yes/no answers printed beside the result, derived from the conformance code alone.
struct Answers {
  bool xml_check_passed;
  bool file_check_passed;
  bool en16931_data;
};

// Matches whole codes; an unknown or empty one answers no to everything. For example
// "passed_pdf_defect" gives true, false, true: the XML passed, the file around it did not, and the
// data still counts as EN 16931. "incomplete" is answered like "failed".
Answers answers_for(std::string_view code) {
  if (code == "passed") return {true, true, true};
  if (code == "passed_pdf_defect" || code == "passed_container_defect") return {true, false, true};
  if (code == "incomplete" || code == "failed") return {false, false, true};
  return {false, false, false};
}

// The code is turned into text first, so it is printed as a string even when the tree has none,
// while status, title and text are copied as the tree holds them.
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

// Absent and empty text both become null, so a reader of the summary has one case to test for.
json summary_text(const ubl::OptText& text) {
  return (text && !text->empty()) ? json_string(*text) : json(nullptr);
}

// Same rule as summary_text, applied to the identifier's value, the only part of it that is
// printed.
json identifier_value(const std::optional<ubl::Identifier>& identifier) {
  return (identifier && !identifier->value.empty()) ? json_string(identifier->value) : json(nullptr);
}

}  // namespace

// Every key is set whether or not the party has the value, so the object's shape stays the same
// and gaps show as null.
json party_summary(const ubl::Party& party) {
  json summary = json::object();
  summary["name"] = summary_text(party.name);
  summary["vatId"] = summary_text(party.vatId);
  summary["email"] = summary_text(party.contact.email);
  summary["country"] = summary_text(party.address.country);
  summary["contactName"] = summary_text(party.contact.name);
  summary["endpoint"] = identifier_value(party.endpoint);
  summary["postcode"] = summary_text(party.address.postcode);
  return summary;
}

// Values are taken over as the model's text, amounts included: nothing is recalculated or turned
// into a JSON number except the line count. The format label skips summary_text, so an empty label
// is not turned into null here.
json invoice_summary(const ubl::Invoice& invoice) {
  json summary = json::object();
  summary["number"] = summary_text(invoice.number);
  summary["issueDate"] = summary_text(invoice.issueDate);
  summary["dueDate"] = summary_text(invoice.payment.dueDate);
  summary["typeCode"] = summary_text(invoice.typeCode);
  summary["currency"] = summary_text(invoice.currency);
  summary["buyerReference"] = summary_text(invoice.buyerReference);
  summary["orderReference"] = summary_text(invoice.orderRef);
  summary["format"] = json_string(invoice.format.label);
  summary["profile"] = json_optional(invoice.format.profile);
  summary["seller"] = party_summary(invoice.seller);
  summary["buyer"] = party_summary(invoice.buyer);
  json printed_totals = json::object();
  printed_totals["net"] = summary_text(invoice.totals.taxExclusive);
  printed_totals["tax"] = summary_text(invoice.totals.taxTotal);
  printed_totals["gross"] = summary_text(invoice.totals.taxInclusive);
  printed_totals["payable"] = summary_text(invoice.totals.payable);
  summary["totals"] = std::move(printed_totals);
  summary["lineCount"] = static_cast<std::uint64_t>(invoice.lines.size());
  return summary;
}

// Builds the JSON text by hand, without a tree, so the order of the statements is the order of the
// keys: bt, btLabel, hint, layer, message, rule, severity. A new key has to go in at its
// byte-order place.
void append_printed_finding(std::string& out, const Finding& finding) {
  using platform::json::append_json_string;
  // The key argument is raw JSON, with its quotes, colon and any leading comma; only the value is
  // escaped.
  auto member = [&out](std::string_view key, std::string_view value) {
    out += key;
    append_json_string(out, value);
  };
  out += '{';
  // The optional members end with their own comma, which is valid because layer always follows. A
  // finding with bt "BT-1", no label and no hint starts {"bt":"BT-1","layer": and one without bt
  // or hint starts {"layer":.
  if (finding.bt) {
    member("\"bt\":", *finding.bt);
    std::string_view label = ubl::bt_label(*finding.bt);
    if (!label.empty()) member(",\"btLabel\":", label);
    out += ',';
  }
  if (finding.hint) {
    member("\"hint\":", *finding.hint);
    out += ',';
  }
  member("\"layer\":", finding.layer);
  member(",\"message\":", finding.message);
  member(",\"rule\":", finding.rule);
  member(",\"severity\":", finding.severity);
  out += '}';
}

json file_entries(const json& pdf_part, const json& xml_part) {
  json entries = json::array();
  for (const json* part : {&pdf_part, &xml_part}) {
    // Only null drops a part, so the array holds zero to two entries.
    if (part->is_null()) continue;
    json entry = json::object();
    entry["name"] = lookup(*part, "name");
    entry["path"] = lookup(*part, "path");
    entry["size"] = lookup(*part, "size");
    entry["sha256"] = lookup(*part, "sha256");
    // The test is for the key, not its value: a source that is present but null is printed as
    // null, and only a missing one becomes "file".
    bool has_source = part->is_object() && part->contains("source");
    entry["source"] = has_source ? lookup(*part, "source") : json("file");
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Assigning a looked-up value copies it, so the returned object stays valid after the report is
// gone. All keys are set on every run, which lets later steps read them without checking that they
// exist.
json build_output(const json& report, const ubl::Invoice* invoice) {
  const json& conformance = lookup(report, "conformance");
  json out = json::object();
  out["title"] = lookup(report, "title");
  out["kind"] = lookup(report, "kind");
  out["files"] = file_entries(lookup(report, "pdf"), lookup(report, "xml"));
  out["pairNote"] = lookup(report, "pairNote");
  out["result"] = result_object(conformance);
  out["checks"] = lookup(conformance, "checks");
  out["summary"] = lookup(report, "summary");
  out["ruleSets"] = lookup(report, {"official", "ruleSets"});
  // A null pointer means the run has no invoice; the key is still printed, as null.
  out["invoice"] = invoice ? invoice_summary(*invoice) : json(nullptr);
  return out;
}

}  // namespace quorvel::app
