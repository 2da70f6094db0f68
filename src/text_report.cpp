// render_text_report: header, files, invoice in five lines, verdict, check list,
// findings, comparison, rule sets and the disclaimer, each value written as it stands.
#include "text_report.hpp"

#include <vector>

#include "compare_output.hpp"
#include "json_read.hpp"
#include "lib/template_fill.hpp"
#include "messages.hpp"
#include "version.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

constexpr std::string_view kHeader = "ZELVOR PDF – E-Rechnungsprüfung (Prüfkern ZELVOR | E-Rechnung {}) – Prüfbericht";
constexpr std::string_view kFiles = "Datei:      {}";
constexpr std::string_view kPairNote = "Hinweis:    {}";
constexpr std::string_view kInvoice = "Rechnung:   {} vom {}";
constexpr std::string_view kSeller = "Steller:    {}{}";
constexpr std::string_view kSellerVat = ", USt-IdNr. {}";
constexpr std::string_view kBuyer = "Empfänger:  {}";
constexpr std::string_view kPayable = "Zahlbetrag: {} {}";
constexpr std::string_view kFormat = "Format:     {}";
constexpr std::string_view kResult = "ERGEBNIS:   {}";
constexpr std::string_view kChecks = "Prüfpunkte:";
constexpr std::string_view kCheckRow = "  {} {} – {}";
constexpr std::string_view kFindings = "Befunde ({}):";
constexpr std::string_view kFindingRow = "  - [{}] {}{}: {}";
constexpr std::string_view kCompare = "Abgleich PDF/XML: {}";
constexpr std::string_view kCompareRow = "  - {} {}{}: {} – {}";
constexpr std::string_view kRuleSets = "Regelstand: {}";
constexpr std::string_view kMissing = "–";
constexpr std::string_view kEmbedded = " (eingebettet)";

std::string_view marker(const json& status) {
  std::string_view text = text_or_empty(status);
  if (text == "ok") return "[OK]    ";
  if (text == "fail") return "[FEHLER]";
  if (text == "warn") return "[HINWEIS]";
  return "[--]    ";
}

std::string_view severity_label(const json& severity) {
  std::string_view text = text_or_empty(severity);
  if (text == "error") return "Fehler";
  if (text == "warning") return "Hinweis";
  return "Info";
}

std::string_view text_or_dash(const json& value) { return text_of(value).value_or(kMissing); }

std::string file_line(const json& files) {
  std::string names;
  if (files.is_array()) {
    bool first = true;
    for (const json& file : files) {
      if (!first) names += " + ";
      first = false;
      names += text_or_empty(lookup(file, "name"));
      if (text_of(lookup(file, "source")) == "embedded") names += kEmbedded;
    }
  }
  return fill(kFiles, {names});
}

void invoice_lines(const json& invoice, std::vector<std::string>& lines) {
  const json& seller = lookup(invoice, "seller");
  auto vat = text_of(lookup(seller, "vatId"));
  lines.push_back(fill(kInvoice, {text_or_dash(lookup(invoice, "number")), text_or_dash(lookup(invoice, "issueDate"))}));
  lines.push_back(fill(kSeller, {text_or_dash(lookup(seller, "name")), vat ? fill(kSellerVat, {*vat}) : std::string()}));
  lines.push_back(fill(kBuyer, {text_or_dash(lookup(invoice, {"buyer", "name"}))}));
  lines.push_back(fill(kPayable, {text_or_dash(lookup(invoice, {"totals", "payable"})),
                                  text_or_empty(lookup(invoice, "currency"))}));
  lines.push_back(fill(kFormat, {text_or_dash(lookup(invoice, "format"))}));
}

bool is_listed_finding(const json& finding) { return text_of(lookup(finding, "rule")) != "OK"; }

void finding_lines(const json& findings, std::vector<std::string>& lines) {
  if (!findings.is_array()) return;
  std::size_t listed = 0;
  for (const json& finding : findings) listed += is_listed_finding(finding) ? 1 : 0;
  if (listed == 0) return;
  lines.emplace_back();
  lines.push_back(fill(kFindings, {std::to_string(listed)}));
  for (const json& finding : findings) {
    if (!is_listed_finding(finding)) continue;
    auto bt = text_of(lookup(finding, "bt"));
    lines.push_back(fill(kFindingRow, {severity_label(lookup(finding, "severity")), text_or_empty(lookup(finding, "rule")),
                                       bt ? " (" + std::string(*bt) + ")" : std::string(),
                                       text_or_empty(lookup(finding, "message"))}));
  }
}

void compare_lines(const json& compare, std::vector<std::string>& lines) {
  json view = build_compare_view(compare);
  lines.emplace_back();
  lines.push_back(fill(kCompare, {text_or_empty(lookup(view, "head"))}));
  lines.emplace_back(text_or_empty(lookup(view, "text")));
  const json& items = lookup(compare, "items");
  if (items.is_array()) {
    const json& labels = lookup(view, "statusLabels");
    for (const json& item : items) {
      std::string_view status = text_or_empty(lookup(item, "status"));
      if (text_of(lookup(item, "status")) == "found") continue;
      lines.push_back(fill(kCompareRow, {text_or_empty(lookup(item, "bt")), text_or_empty(lookup(item, "label")),
                                         is_true(lookup(item, "important")) ? " *" : "",
                                         text_or_empty(lookup(item, "xmlValue")),
                                         text_or_empty(lookup(labels, status))}));
    }
  }
  lines.emplace_back(text_or_empty(lookup(view, "graphicNote")));
  std::string_view star = text_or_empty(lookup(view, "starNote"));
  if (!star.empty()) lines.emplace_back(star);
}

void rule_set_lines(const json& rule_sets, std::vector<std::string>& lines) {
  if (!rule_sets.is_array() || rule_sets.empty()) return;
  std::string joined;
  bool first = true;
  for (const json& entry : rule_sets) {
    auto text = text_of(entry);
    if (!text) continue;
    if (!first) joined += "; ";
    first = false;
    joined += *text;
  }
  lines.emplace_back();
  lines.push_back(fill(kRuleSets, {joined}));
}

}  // namespace

std::string render_text_report(const json& report) {
  std::vector<std::string> lines;
  lines.push_back(fill(kHeader, {version_text()}));
  lines.emplace_back();
  lines.push_back(file_line(lookup(report, "files")));
  if (auto note = text_of(lookup(report, "pairNote"))) lines.push_back(fill(kPairNote, {*note}));
  const json& invoice = lookup(report, "invoice");
  if (!invoice.is_null()) invoice_lines(invoice, lines);
  lines.emplace_back();
  const json& result = lookup(report, "result");
  lines.push_back(fill(kResult, {text_or_empty(lookup(result, "title"))}));
  lines.emplace_back(text_or_empty(lookup(result, "text")));
  lines.emplace_back();
  lines.emplace_back(kChecks);
  const json& checks = lookup(report, "checks");
  if (checks.is_array()) {
    for (const json& row : checks) {
      lines.push_back(fill(kCheckRow, {marker(lookup(row, "status")), text_or_empty(lookup(row, "label")),
                                       text_or_empty(lookup(row, "detail"))}));
    }
  }
  finding_lines(lookup(report, "findings"), lines);
  const json& compare = lookup(report, "compare");
  if (!compare.is_null()) compare_lines(compare, lines);
  rule_set_lines(lookup(report, "ruleSets"), lines);
  lines.emplace_back();
  lines.emplace_back(text::kDisclaimer);

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace quorvel::app
