// The official check of one invoice: XML Schema step, then the official Schematron
// rule sets on the thread "regelpruefung" under a 90-second limit, with the scenario
// severities, all turned into findings and the counters of one OfficialOutcome.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "official/outcome.hpp"
#include "official/preparation.hpp"
#include "official/scenario.hpp"
#include "schematron/evaluate.hpp"
#include "ubl/model.hpp"

namespace quorvel::official {

inline constexpr std::chrono::seconds rule_check_time_limit{90};
inline constexpr std::size_t kRuleThreadStackBytes = 268'435'456;

// Rule-set names to run, or the note why none apply.
std::variant<std::vector<std::string>, std::string> choose_rule_sets(const ubl::FormatInfo& format);

OfficialOutcome check_official(const ubl::FormatInfo& format, std::string_view xml);

// One failed assertion as a finding; raises `fatal` or `warnings` of the outcome.
Finding convert_schematron_finding(const schematron::SchematronFinding& finding, std::string_view layer,
                                   const std::optional<Scenario>& scenario, OfficialOutcome& outcome);

// What runs on the rule thread, and how long the check waits for it. The product uses
// the defaults; tests shorten the limit or put another body on the thread.
using RuleThreadBody = std::function<void(schematron::ResultSender, std::vector<std::string>, std::string)>;
struct RuleCheckSettings {
  std::chrono::milliseconds time_limit = rule_check_time_limit;
  RuleThreadBody body = prepared_rule_check_thread;
};

OfficialOutcome check_official_with(const ubl::FormatInfo& format, std::string_view xml,
                                    const RuleCheckSettings& settings);

// What the rule thread runs, made on the calling thread from the chosen rule-set names so
// that it owns everything it reads.
using RuleThreadTask = std::function<void(schematron::ResultSender)>;
using RuleThreadStart = std::function<RuleThreadTask(std::vector<std::string> names)>;

// The rule-set part of the check, after the schema step: chooses the rule sets for the
// format (or notes why none apply), runs them on the rule thread, waits for it until the
// limit and adds the findings and counters.
void check_rule_sets(const ubl::FormatInfo& format, const RuleThreadStart& start, std::chrono::milliseconds time_limit,
                     OfficialOutcome& outcome);

}  // namespace quorvel::official
