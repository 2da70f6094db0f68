// Completing the printed object: the small keys as a tree, the findings, the XML text
// and the text rendering written from where they are held, each key in byte order.
#include "report_object.hpp"

#include <algorithm>
#include <functional>

#include "compare_output.hpp"
#include "json_read.hpp"
#include "messages.hpp"
#include "ordered_render.hpp"
#include "platform/json/json.hpp"
#include "printed_report.hpp"
#include "text_report.hpp"
#include "version.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// A key whose value is written from where it is held rather than from the tree.
struct StreamedKey {
  // The function must append exactly one complete JSON value, since the merge writes only the key
  // and colon before it.
  std::string_view key;
  std::function<void(std::string&)> write;
};

// `out` has to be the same string the drain point appends to, otherwise the brackets and the
// findings between them would end up in different texts.
void write_findings(std::string& out, const ListedFindings& findings, const DrainPoint& drain) {
  out += '[';
  render_in_order(
      findings.size(),
      [&findings](std::size_t begin, std::size_t end, std::string& text) {
        // The comma depends on the index in the whole list, not in the range: a range starting at
        // 100 begins with a comma, only finding 0 does not. The rendered ranges therefore join
        // correctly wherever the list is cut.
        for (std::size_t i = begin; i < end; ++i) {
          if (i) text += ',';
          append_printed_finding(text, *findings[i]);
        }
      },
      [&drain](std::string& text) { drain.append(text); });
  out += ']';
}

}  // namespace

void write_report(std::string& out, const TechnicalReport& technical, bool xml_text,
                  std::optional<compare::CompareSummary> comparison, const Drain& drain) {
  DrainPoint point{out, drain};
  json printed = build_output(technical.tree, technical.invoice);
  const json& pdf = lookup(technical.tree, "pdf");
  printed["pdf"] = pdf.is_null() ? json(nullptr)
                                 : json{{"info", lookup(pdf, "info")}, {"error", lookup(pdf, "error")}};
  printed["compare"] = comparison ? compare_to_json(std::move(*comparison)) : json(nullptr);
  // Built from the compare value stored just above, so the two assignments must keep this order.
  printed["compareView"] = printed["compare"].is_null() ? json(nullptr) : build_compare_view(printed["compare"]);
  printed["program"] = json{{"core", std::string(version_text())}, {"name", std::string(text::kProgramName)}};

  // These functions capture locals by reference and run only in the merge below. They must be
  // added in byte order, because the merge does not sort them.
  std::vector<StreamedKey> streamed;
  streamed.push_back({"findings", [&](std::string& to) { write_findings(to, technical.findings, point); }});
  // The text report reads the whole printed tree, so every tree key must be set before the merge
  // starts.
  streamed.push_back({"report", [&](std::string& to) {
                        to += '"';
                        TextOut text(to, true, &point);
                        render_text_report(printed, technical.findings, text);
                        to += '"';
                      }});
  if (xml_text) {
    streamed.push_back({"xmlText", [&](std::string& to) {
                          std::optional<std::string_view> text = technical.xml_text();
                          if (text) {
                            platform::json::append_json_string(to, *text);
                          } else {
                            // With the flag set but no XML text at hand the key stays, as null;
                            // without the flag it is left out.
                            to += "null";
                          }
                        }});
  }

  // The tree's keys and the streamed ones merged in byte order.
  out += '{';
  bool first = true;
  auto key = [&](std::string_view name) {
    if (!first) out += ',';
    first = false;
    platform::json::append_json_string(out, name);
    out += ':';
  };
  auto next = streamed.begin();
  for (const auto& [name, value] : printed.items()) {
    // Writes the streamed keys that sort before this tree key: "findings" goes between "files" and
    // "invoice", "report" between "program" and "result". A key present in both places would be
    // printed twice.
    for (; next != streamed.end() && next->key < name; ++next) {
      key(next->key);
      next->write(out);
    }
    key(name);
    platform::json::append_compact(out, value);
    point.check();
  }
  // Streamed keys that sort after the last tree key, such as "xmlText" after "title".
  for (; next != streamed.end(); ++next) {
    key(next->key);
    next->write(out);
  }
  // Nothing is drained after this brace, so the caller has to write what is left in `out`.
  out += '}';
}

}  // namespace quorvel::app
