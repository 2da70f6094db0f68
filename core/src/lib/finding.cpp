// The two append operations of a findings list; they never inspect or reorder entries.
#include "lib/finding.hpp"

namespace quorvel {
namespace {

// An absent text stays absent, while a present but empty one becomes an empty string; the finding
// owns its copy.
std::optional<std::string> copy(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

void push_finding(Findings& list, std::string_view severity, std::string_view rule, std::string_view layer,
                  std::optional<std::string_view> bt, std::string message, std::optional<std::string_view> hint) {
  // Values go by member position: Finding holds message before bt and hint, unlike the parameters
  // here. Since bt and hint share a type, swapping them would still compile.
  list.push_back(Finding{std::string(severity), std::string(rule), std::string(layer), std::move(message), copy(bt),
                         copy(hint)});
}

void push_finding_text(Findings& list, std::string_view severity, std::string_view rule, std::string_view layer,
                       std::optional<std::string_view> bt, std::string_view message,
                       std::optional<std::string_view> hint) {
  push_finding(list, severity, rule, layer, bt, std::string(message), hint);
}

}  // namespace quorvel
