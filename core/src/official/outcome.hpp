// OfficialOutcome: what the official check of one invoice gives back, filled by the
// schema step and by the rule-set results. A plain record; nothing here computes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/finding.hpp"

namespace quorvel::official {

struct OfficialOutcome {
  std::vector<std::string> ruleSets;  // labels of the rule sets that gave a report
  std::optional<std::string> note;    // why no or not all official rules were applied
  std::optional<std::string> xsd;     // label of the schema set the text was validated against
  std::uint64_t fatal = 0;
  std::uint64_t warnings = 0;
  std::uint64_t evaluated = 0;
  std::uint64_t unevaluable = 0;
  std::uint64_t xsdErrors = 0;
  bool applied = false;
  bool timedOut = false;
  Findings findings;  // schema findings first, then the official findings
};

}  // namespace quorvel::official
