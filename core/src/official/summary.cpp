// Counting a findings list: exact severities only, anything else counts nowhere.
#include "official/summary.hpp"

#include "official/labels.hpp"

namespace quorvel::official {

FindingSummary summarize_findings(const Findings& findings) {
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

}  // namespace quorvel::official
