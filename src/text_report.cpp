// render_text_report: header, files, invoice in five lines, verdict, check list,
// findings, comparison, rule sets and the disclaimer, each value written as it stands.
#include "text_report.hpp"

#include <algorithm>

#include "compare_output.hpp"
#include "json_read.hpp"
#include "lib/template_fill.hpp"
#include "messages.hpp"
#include "ordered_render.hpp"
#include "platform/json/json.hpp"
#include "version.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// Renders the report object as German plain text, section by section from the header to the
// disclaimer. render_text_report looks values up in the JSON and fills the templates below, while
// the findings come as a separate list. Lines sets the line feeds and passes each line to a
// TextOut, which escapes it if asked and lets a DrainPoint hand on full pieces. Finding rows are
// rendered apart into pieces of their own, which are then appended already escaped.
constexpr std::string_view kHeader = "ZELVOR PDF – E-Rechnungsprüfung (Prüfkern ZELVOR | E-Rechnung {}) – Prüfbericht";
// The labels of the single-value lines are padded to twelve characters so that the values start in
// one column. Count characters, not bytes: the umlaut in the buyer's label takes two bytes.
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

// Writes the report line by line, a line feed between two lines.
class Lines {
 public:
  explicit Lines(TextOut& out) : out_(out) {}
  void add(std::string_view line) {
    // The feed goes before a line, not after it, which keeps the text free of a feed at its end.
    // An empty line added by blank() therefore costs just one feed.
    if (!first_) out_.put("\n");
    first_ = false;
    out_.put(line);
  }
  void blank() { add({}); }
  // Lines of a long list, after at least one other line, made on a few threads: row(i,
  // line) writes the line of item i into the empty `line` and says whether it has one.
  void add_rows(std::size_t count, const std::function<bool(std::size_t, std::string&)>& row) {
    render_in_order(
        count,
        [this, &row](std::size_t begin, std::size_t end, std::string& text) {
          // The piece has the same escaping but no drain, so a thread writes only to its own text
          // and leaves out_ and first_ alone. `row` must likewise change nothing shared.
          TextOut piece = out_.onto(text);
          std::string line;
          for (std::size_t i = begin; i < end; ++i) {
            line.clear();
            if (!row(i, line)) continue;
            // Put before every row without looking at first_, which is why some line has to stand
            // before the list. A row that is skipped leaves no empty line.
            piece.put("\n");
            piece.put(line);
          }
        },
        [this](std::string& text) { out_.put_written(text); });
  }

 private:
  TextOut& out_;
  bool first_ = true;
};

// A status that is missing or unknown gets the neutral marker, the same as a check that was not
// made.
std::string_view marker(const json& status) {
  std::string_view text = text_or_empty(status);
  if (text == "ok") return "[OK]    ";
  if (text == "fail") return "[FEHLER]";
  if (text == "warn") return "[HINWEIS]";
  return "[--]    ";
}

// Any severity other than "error" and "warning" is shown as "Info", unknown ones included.
std::string_view severity_label(std::string_view text) {
  if (text == "error") return "Fehler";
  if (text == "warning") return "Hinweis";
  return "Info";
}

std::string_view text_or_dash(const json& value) { return text_of(value).value_or(kMissing); }

// A PDF with its embedded XML gives, for instance, "a.pdf + b.xml (eingebettet)" after the label.
// If `files` is no array, the label stands alone.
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

void invoice_lines(const json& invoice, Lines& lines) {
  const json& seller = lookup(invoice, "seller");
  auto vat = text_of(lookup(seller, "vatId"));
  lines.add(fill(kInvoice, {text_or_dash(lookup(invoice, "number")), text_or_dash(lookup(invoice, "issueDate"))}));
  // Without a VAT ID the whole fragment with its comma is left out, whereas a missing name shows
  // as a dash.
  lines.add(fill(kSeller, {text_or_dash(lookup(seller, "name")), vat ? fill(kSellerVat, {*vat}) : std::string()}));
  lines.add(fill(kBuyer, {text_or_dash(lookup(invoice, {"buyer", "name"}))}));
  lines.add(fill(kPayable, {text_or_dash(lookup(invoice, {"totals", "payable"})),
                            text_or_empty(lookup(invoice, "currency"))}));
  lines.add(fill(kFormat, {text_or_dash(lookup(invoice, "format"))}));
}

// assemble_technical_report has already left these out; the test is repeated so that heading and
// rows also agree for a list made elsewhere.
bool is_listed_finding(const Finding& finding) { return finding.rule != "OK"; }

void finding_lines(const ListedFindings& findings, Lines& lines) {
  std::size_t listed = 0;
  // Counted beforehand because the heading states the number before the first row is written. With
  // nothing to list, the section and its blank line are dropped.
  for (const Finding* finding : findings) listed += is_listed_finding(*finding) ? 1 : 0;
  if (listed == 0) return;
  lines.blank();
  lines.add(fill(kFindings, {std::to_string(listed)}));
  lines.add_rows(findings.size(), [&findings](std::size_t i, std::string& line) {
    const Finding& finding = *findings[i];
    if (!is_listed_finding(finding)) return false;
    fill_to(line, kFindingRow, {severity_label(finding.severity), finding.rule,
                                finding.bt ? " (" + *finding.bt + ")" : std::string(), finding.message});
    return true;
  });
}

void compare_lines(const json& compare, Lines& lines) {
  // `view` must live to the end of the function: `labels` and several of the texts below refer
  // into it.
  json view = build_compare_view(compare);
  lines.blank();
  lines.add(fill(kCompare, {text_or_empty(lookup(view, "head"))}));
  lines.add(text_or_empty(lookup(view, "text")));
  const json& items = lookup(compare, "items");
  if (items.is_array()) {
    const json& labels = lookup(view, "statusLabels");
    for (const json& item : items) {
      std::string_view status = text_or_empty(lookup(item, "status"));
      // Only items that were not found as expected get a row. The status is also the key to its
      // label.
      if (text_of(lookup(item, "status")) == "found") continue;
      lines.add(fill(kCompareRow, {text_or_empty(lookup(item, "bt")), text_or_empty(lookup(item, "label")),
                                   is_true(lookup(item, "important")) ? " *" : "",
                                   text_or_empty(lookup(item, "xmlValue")), text_or_empty(lookup(labels, status))}));
    }
  }
  lines.add(text_or_empty(lookup(view, "graphicNote")));
  std::string_view star = text_or_empty(lookup(view, "starNote"));
  if (!star.empty()) lines.add(star);
}

void rule_set_lines(const json& rule_sets, Lines& lines) {
  if (!rule_sets.is_array() || rule_sets.empty()) return;
  std::string joined;
  bool first = true;
  for (const json& entry : rule_sets) {
    auto text = text_of(entry);
    // Skipped before the separator is written, so "A", null, "B" gives "A; B" and not a doubled
    // semicolon.
    if (!text) continue;
    if (!first) joined += "; ";
    first = false;
    joined += *text;
  }
  lines.blank();
  lines.add(fill(kRuleSets, {joined}));
}

}  // namespace

void DrainPoint::check() const {
  // The drain has to empty `out`, as the one in run.cpp does by clearing it; otherwise the loop in
  // append would never advance. What stays below a full piece is left for the caller to write.
  if (drain && out.size() >= kDrainPiece) drain(out);
}

void DrainPoint::append(std::string_view written) const {
  if (!drain) {
    out += written;
    return;
  }
  while (!written.empty()) {
    // With 1,000,000 bytes in `out` and 100,000 to add, 48,576 fill the piece of 1,048,576, it is
    // handed on, and the other 51,424 start the next. If `out` is already full the part is zero,
    // which avoids an unsigned wrap, and check() drains first. A cut may fall inside a character
    // or an escape, so pieces make sense only when joined.
    const std::size_t part = std::min(written.size(), out.size() < kDrainPiece ? kDrainPiece - out.size() : 0);
    out.append(written.substr(0, part));
    written.remove_prefix(part);
    check();
  }
}

void TextOut::put_written(std::string_view written) {
  // No escaping here: the text came from an output made with onto, and a second pass would escape
  // its backslashes again.
  if (drain_) {
    drain_->append(written);
  } else {
    out_ += written;
  }
}

void TextOut::put(std::string_view text) {
  if (json_escaped_) {
    platform::json::append_json_string_part(out_, text);
  } else {
    out_ += text;
  }
  // Checked after the whole text has been added, so a piece handed on from here can exceed the
  // piece size by up to one put.
  if (drain_) drain_->check();
}

void render_text_report(const json& report, const ListedFindings& findings, TextOut& out) {
  Lines lines(out);
  lines.add(fill(kHeader, {version_text()}));
  lines.blank();
  lines.add(file_line(lookup(report, "files")));
  if (auto note = text_of(lookup(report, "pairNote"))) lines.add(fill(kPairNote, {*note}));
  const json& invoice = lookup(report, "invoice");
  // Without an invoice its five lines are left out altogether instead of being filled with dashes.
  if (!invoice.is_null()) invoice_lines(invoice, lines);
  lines.blank();
  const json& result = lookup(report, "result");
  lines.add(fill(kResult, {text_or_empty(lookup(result, "title"))}));
  lines.add(text_or_empty(lookup(result, "text")));
  lines.blank();
  lines.add(kChecks);
  const json& checks = lookup(report, "checks");
  if (checks.is_array()) {
    for (const json& row : checks) {
      lines.add(fill(kCheckRow, {marker(lookup(row, "status")), text_or_empty(lookup(row, "label")),
                                 text_or_empty(lookup(row, "detail"))}));
    }
  }
  finding_lines(findings, lines);
  const json& compare = lookup(report, "compare");
  if (!compare.is_null()) compare_lines(compare, lines);
  rule_set_lines(lookup(report, "ruleSets"), lines);
  lines.blank();
  lines.add(text::kDisclaimer);
}

std::string render_text_report(const json& report, const ListedFindings& findings) {
  std::string text;
  // Unescaped and without a drain, so the whole report gathers in `text`.
  TextOut out(text, false);
  render_text_report(report, findings, out);
  return text;
}

}  // namespace quorvel::app
