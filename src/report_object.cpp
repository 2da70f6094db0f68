// Completing the printed object: the keys only the run driver knows, then the text
// rendering of the object as it then stands.
#include "report_object.hpp"

#include "compare_output.hpp"
#include "json_read.hpp"
#include "messages.hpp"
#include "printed_report.hpp"
#include "text_report.hpp"
#include "version.hpp"

namespace quorvel::app {

nlohmann::json complete_report(const nlohmann::json& technical, bool xml_text,
                               std::optional<compare::CompareSummary> comparison) {
  using nlohmann::json;
  json printed = build_output(technical, xml_text);
  const json& pdf = lookup(technical, "pdf");
  printed["pdf"] = pdf.is_null() ? json(nullptr)
                                 : json{{"info", lookup(pdf, "info")}, {"error", lookup(pdf, "error")}};
  printed["compare"] = comparison ? compare_to_json(std::move(*comparison)) : json(nullptr);
  printed["compareView"] = printed["compare"].is_null() ? json(nullptr) : build_compare_view(printed["compare"]);
  printed["program"] = json{{"core", std::string(version_text())}, {"name", std::string(text::kProgramName)}};
  printed["report"] = render_text_report(printed);
  return printed;
}

}  // namespace quorvel::app
