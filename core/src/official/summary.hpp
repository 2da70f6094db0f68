// FindingSummary: the counts of a findings list by severity, its overall status and
// the fixed text that says which checks the system performs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/finding.hpp"

namespace quorvel::official {

struct FindingSummary {
  std::string status;   // "error", "warning" or "ok"
  std::string ruleSet;  // the scope text, always the same
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::uint64_t infos = 0;

  bool operator==(const FindingSummary&) const = default;
};

FindingSummary summarize_findings(const Findings& findings);
// The same over a list of references to findings held elsewhere.
FindingSummary summarize_findings(const std::vector<const Finding*>& findings);

}  // namespace quorvel::official
