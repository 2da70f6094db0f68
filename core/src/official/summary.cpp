// Counting a findings list: exact severities only, anything else counts nowhere.
#include "official/summary.hpp"

#include "official/labels.hpp"

namespace quorvel::official {
namespace {

template <class Range>
FindingSummary summarize(const Range& findings) {
  FindingSummary summary;
  for (const Finding& finding : findings) {
    if (finding.severity == "error") ++summary.errors;
    else if (finding.severity == "warning") ++summary.warnings;
    else if (finding.severity == "info") ++summary.infos;
  }
  summary.status = summary.errors != 0 ? "error" : summary.warnings != 0 ? "warning" : "ok";
  summary.ruleSet = scope_text();
  return summary;
}

}  // namespace

FindingSummary summarize_findings(const Findings& findings) { return summarize(findings); }

FindingSummary summarize_findings(const std::vector<const Finding*>& findings) {
  return summarize(findings | std::views::transform([](const Finding* finding) -> const Finding& { return *finding; }));
}

}  // namespace quorvel::official
