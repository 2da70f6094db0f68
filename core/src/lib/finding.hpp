// Finding: one entry of a findings list, made by every check of the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Finding {
  std::string severity;  // "error", "warning" or "info"
  std::string rule;      // rule id, e.g. "BR-01", "FORMAT-DATE", "cvc-elt.1"
  std::string layer;     // check group, e.g. "Format", "Pflichtangaben"
  std::string message;   // German text for the reader
  std::optional<std::string> bt;    // business term or group ("BT-24", "BG-25")
  std::optional<std::string> hint;  // supplementary German text

  bool operator==(const Finding&) const = default;
};

using Findings = std::vector<Finding>;

// Appends a finding whose message the caller has just built.
void push_finding(Findings& list, std::string_view severity, std::string_view rule, std::string_view layer,
                  std::optional<std::string_view> bt, std::string message,
                  std::optional<std::string_view> hint = std::nullopt);

// Appends a finding with a fixed message text.
void push_finding_text(Findings& list, std::string_view severity, std::string_view rule, std::string_view layer,
                       std::optional<std::string_view> bt, std::string_view message,
                       std::optional<std::string_view> hint = std::nullopt);

}  // namespace quorvel
