// The German validation scenarios of an XRechnung, recognised by the exact BT-24, and
// the rule severities each of them changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ubl/model.hpp"

namespace quorvel::official {

struct ScenarioOverride {
  std::string rule;
  std::string severity;  // "error", "warning" or "info"
};

struct Scenario {
  std::string label;  // "XRechnung", "XRechnung CVD" or "XRechnung Extension"
  std::vector<ScenarioOverride> overrides;
};

std::optional<Scenario> scenario_overrides(const ubl::FormatInfo& format);

}  // namespace quorvel::official
