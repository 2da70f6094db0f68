// Scenario recognition: one table of (identifier, document class) rows with their
// override lists; the CII rows append the seven CII rows after their own.
#include "official/scenario.hpp"

#include <vector>
#include <string_view>

namespace quorvel::official {
namespace {

// Turns the format of an invoice into the scenario that changes rule severities. key_of classifies
// the specification identifier and class_of the syntax and document name; scenario_overrides then
// looks for the table row that matches both and copies its texts into a Scenario that owns them.
// The tables are constant and nothing else is shared, so calls do not affect each other. An empty
// result means that no scenario applies.
constexpr std::string_view kBase = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
// Both suffixes follow kBase directly, so the full identifier is kBase plus the suffix, beginning
// with its own "#".
constexpr std::string_view kCvdSuffix = "#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9";
constexpr std::string_view kExtensionSuffix = "#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0";

enum class DocClass { ubl_invoice, ubl_credit_note, cii };
enum class Key { base, cvd, extension };

struct Row {
  std::string_view rule;
  std::string_view severity;
};

struct ScenarioRow {
  Key key;
  // One row can serve several classes when their overrides are the same, as the CVD row for UBL
  // invoices and credit notes does.
  std::vector<DocClass> classes;
  std::string_view label;
  std::vector<Row> overrides;
  bool with_cii_rows;
};

constexpr Row kCiiRows[] = {
    {"CII-SR-452", "error"}, {"CII-SR-453", "error"}, {"CII-SR-454", "error"}, {"CII-SR-465", "error"},
    {"CII-SR-466", "error"}, {"CII-SR-475", "info"},  {"CII-SR-476", "info"},
};

// No pair of key and class occurs twice, so the order of the rows does not matter; a second row
// for the same pair would never be reached. The extension has no row for credit notes, which
// therefore get no scenario.
const ScenarioRow kScenarios[] = {
    {Key::base, {DocClass::ubl_invoice}, "XRechnung",
     {{"BR-CL-23", "warning"}, {"BR-CL-21", "warning"}, {"UBL-CR-646", "error"}}, false},
    {Key::base, {DocClass::ubl_credit_note}, "XRechnung", {{"BR-CL-23", "warning"}, {"BR-CL-21", "warning"}}, false},
    {Key::base, {DocClass::cii}, "XRechnung", {{"BR-CL-23", "warning"}, {"BR-CL-21", "warning"}}, true},
    {Key::cvd, {DocClass::ubl_invoice, DocClass::ubl_credit_note}, "XRechnung CVD",
     {{"BR-CL-13", "info"}, {"BR-CL-23", "warning"}, {"BR-CL-21", "warning"}, {"UBL-CR-646", "error"}}, false},
    {Key::cvd, {DocClass::cii}, "XRechnung CVD",
     {{"BR-CL-13", "info"}, {"BR-CL-23", "warning"}, {"BR-CL-21", "warning"}}, true},
    {Key::extension, {DocClass::ubl_invoice}, "XRechnung Extension",
     {{"BR-CL-21", "info"}, {"BR-CL-23", "warning"}, {"BR-CL-24", "info"}, {"BR-CL-10", "info"},
      {"BR-CL-11", "info"}, {"BR-CL-25", "info"}, {"BR-CL-26", "info"}, {"BR-CO-16", "info"},
      {"UBL-CR-470", "info"}, {"UBL-CR-646", "info"}},
     false},
    {Key::extension, {DocClass::cii}, "XRechnung Extension",
     {{"BR-CL-23", "warning"}, {"BR-CL-21", "info"}, {"BR-CL-11", "info"}, {"BR-CL-10", "info"},
      {"BR-CL-24", "info"}, {"BR-CL-25", "info"}, {"BR-CL-26", "info"}},
     true},
};

// The prefix test alone is not enough: an identifier ending in "xrechnung_3.0.1" starts with kBase
// but leaves ".1", which is neither empty nor a known suffix, so it gives no key.
std::optional<Key> key_of(std::string_view id) {
  if (!id.starts_with(kBase)) return std::nullopt;
  std::string_view rest = id.substr(kBase.size());
  if (rest.empty()) return Key::base;
  if (rest == kCvdSuffix) return Key::cvd;
  if (rest == kExtensionSuffix) return Key::extension;
  return std::nullopt;
}

// The document name counts only for UBL; CII has one class whatever the name.
std::optional<DocClass> class_of(const ubl::FormatInfo& format) {
  if (format.syntax == "UBL" && format.document == "Invoice") return DocClass::ubl_invoice;
  if (format.syntax == "UBL" && format.document == "CreditNote") return DocClass::ubl_credit_note;
  if (format.syntax == "CII") return DocClass::cii;
  return std::nullopt;
}

}  // namespace

std::optional<Scenario> scenario_overrides(const ubl::FormatInfo& format) {
  // The raw identifier wins whenever it is present, because the comparison is exact and white
  // space around it must count.
  const std::optional<std::string>& id = format.rawCustomizationId ? format.rawCustomizationId : format.customizationId;
  if (!id) return std::nullopt;
  std::optional<Key> key = key_of(*id);
  std::optional<DocClass> doc_class = class_of(format);
  if (!key || !doc_class) return std::nullopt;
  for (const ScenarioRow& row : kScenarios) {
    if (row.key != *key) continue;
    for (DocClass c : row.classes) {
      if (c != *doc_class) continue;
      Scenario scenario{std::string(row.label), {}};
      for (const Row& o : row.overrides) scenario.overrides.push_back({std::string(o.rule), std::string(o.severity)});
      // The base CII row thus gives 2 + 7 = 9 overrides and the extension CII row 7 + 7 = 14. No
      // rule is in both lists, so none gets two severities.
      if (row.with_cii_rows) {
        for (const Row& o : kCiiRows) scenario.overrides.push_back({std::string(o.rule), std::string(o.severity)});
      }
      return scenario;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::official
