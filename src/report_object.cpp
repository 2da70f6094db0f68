// Completing the printed object: the small keys as a tree, the findings, the XML text
// and the text rendering written from where they are held, each key in byte order.
#include "report_object.hpp"

#include <algorithm>
#include <functional>

#include "compare_output.hpp"
#include "json_read.hpp"
#include "messages.hpp"
#include "platform/json/json.hpp"
#include "printed_report.hpp"
#include "text_report.hpp"
#include "version.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// A key whose value is written from where it is held rather than from the tree.
struct StreamedKey {
  std::string_view key;
  std::function<void(std::string&)> write;
};

void write_findings(std::string& out, const ListedFindings& findings) {
  out += '[';
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i) out += ',';
    append_printed_finding(out, *findings[i]);
  }
  out += ']';
}

// Room for the whole text, so that the output is never copied while it grows: each
// listed finding is written twice (object and text row), the invoice number up to four
// times (title, summary, text), the XML text once; a quarter more for escapes. Room that
// is not written to costs no memory.
std::size_t expected_size(const TechnicalReport& technical, bool xml_text) {
  constexpr std::size_t kFrame = 64 * 1024;
  constexpr std::size_t kPerFinding = 200;
  std::size_t size = kFrame;
  for (const Finding* finding : technical.findings) {
    size += kPerFinding + 2 * (finding->message.size() + finding->rule.size()) + finding->layer.size() +
            (finding->hint ? finding->hint->size() : 0);
  }
  if (technical.invoice && technical.invoice->number) size += 4 * technical.invoice->number->size();
  if (xml_text) size += technical.xml_text().value_or("").size();
  return size + size / 4;
}

}  // namespace

void write_report(std::string& out, const TechnicalReport& technical, bool xml_text,
                  std::optional<compare::CompareSummary> comparison) {
  json printed = build_output(technical.tree, technical.invoice);
  const json& pdf = lookup(technical.tree, "pdf");
  printed["pdf"] = pdf.is_null() ? json(nullptr)
                                 : json{{"info", lookup(pdf, "info")}, {"error", lookup(pdf, "error")}};
  printed["compare"] = comparison ? compare_to_json(std::move(*comparison)) : json(nullptr);
  printed["compareView"] = printed["compare"].is_null() ? json(nullptr) : build_compare_view(printed["compare"]);
  printed["program"] = json{{"core", std::string(version_text())}, {"name", std::string(text::kProgramName)}};

  std::vector<StreamedKey> streamed;
  streamed.push_back({"findings", [&](std::string& to) { write_findings(to, technical.findings); }});
  streamed.push_back({"report", [&](std::string& to) {
                        to += '"';
                        TextOut text(to, true);
                        render_text_report(printed, technical.findings, text);
                        to += '"';
                      }});
  if (xml_text) {
    streamed.push_back({"xmlText", [&](std::string& to) {
                          std::optional<std::string_view> text = technical.xml_text();
                          if (text) {
                            platform::json::append_json_string(to, *text);
                          } else {
                            to += "null";
                          }
                        }});
  }

  // The tree's keys and the streamed ones merged in byte order.
  out.reserve(out.size() + expected_size(technical, xml_text));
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
    for (; next != streamed.end() && next->key < name; ++next) {
      key(next->key);
      next->write(out);
    }
    key(name);
    platform::json::append_compact(out, value);
  }
  for (; next != streamed.end(); ++next) {
    key(next->key);
    next->write(out);
  }
  out += '}';
}

}  // namespace quorvel::app
