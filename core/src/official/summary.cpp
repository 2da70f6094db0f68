// Counting a findings list: exact severities only, anything else counts nowhere.
#include "official/summary.hpp"

#include "official/labels.hpp"

namespace quorvel::official {
namespace {

// Counts severities in one template for both public overloads; the two entry functions let it read
// a list of findings and a list of pointers alike. Pointers are dereferenced unchecked, so none
// may be null.
const Finding& entry(const Finding& finding) { return finding; }
const Finding& entry(const Finding* finding) { return *finding; }

template <class List>
FindingSummary summarize(const List& findings) {
  FindingSummary summary;
  for (const auto& item : findings) {
    const Finding& finding = entry(item);
    if (finding.severity == "error") ++summary.errors;
    else if (finding.severity == "warning") ++summary.warnings;
    else if (finding.severity == "info") ++summary.infos;
  }
  // The worst severity decides: 0 errors, 2 warnings and 5 infos give "warning", while infos alone
  // or an empty list give "ok".
  summary.status = summary.errors != 0 ? "error" : summary.warnings != 0 ? "warning" : "ok";
  summary.ruleSet = scope_text();
  return summary;
}

}  // namespace

FindingSummary summarize_findings(const Findings& findings) { return summarize(findings); }

FindingSummary summarize_findings(const std::vector<const Finding*>& findings) {
  return summarize(findings);
}

}  // namespace quorvel::official
