// check_official: chooses the rule sets, runs the schema step on the caller's thread,
// starts the rule thread and waits for its one message until the deadline, then turns
// the results into findings and counters. It never fails as a whole.
#include "official/check.hpp"

#include <set>

#include "lib/template_fill.hpp"
#include "official/labels.hpp"
#include "official/messages.hpp"
#include "official/thread.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "schematron/parallel.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::official {
namespace {

// Counted in code points, so the cut does not split a UTF-8 character. It bounds the quoted error
// text, not the key or the location beside it.
constexpr std::size_t kTechnicalTextLimit = 300;

struct RuleSetKind {
  std::string_view layer;
  std::string_view label;
};

// A name that does not start with "xrechnung" falls into the EN 16931 layer, an unknown one
// included.
RuleSetKind kind_of(std::string_view name) {
  return {name.starts_with("xrechnung") ? messages::kLayerXRechnung : messages::kLayerEn16931, rule_set_label(name)};
}

// A missing or unknown flag ends as "info", which count() leaves out of both counters.
std::string_view severity_of_flag(std::string_view flag) {
  if (flag == "fatal" || flag == "error") return "error";
  if (flag == "warning") return "warning";
  return "info";
}

std::string_view german_severity(std::string_view severity) {
  if (severity == "error") return messages::kSeverityError;
  if (severity == "warning") return messages::kSeverityWarning;
  return messages::kSeverityOther;
}

// Expects the severity words of severity_of_flag, not the raw flags: "fatal" passed here would
// count nowhere.
void count(std::string_view severity, OfficialOutcome& outcome) {
  if (severity == "error") ++outcome.fatal;
  if (severity == "warning") ++outcome.warnings;
}

// Strips the rule id a message repeats at its start: "[BR-01]- Text" with id BR-01 gives "Text".
// The last trim is needed because the loop takes off plain spaces, colons and hyphens, after which
// other white space such as a tab can be in front.
std::string clean_message(std::string_view message, std::string_view id) {
  std::string_view text = platform::text::trim_white_space(message);
  std::string bracketed = "[" + std::string(id) + "]";
  if (text.starts_with(bracketed)) text.remove_prefix(bracketed.size());
  while (!text.empty() && (text.front() == ' ' || text.front() == ':' || text.front() == '-')) text.remove_prefix(1);
  return std::string(platform::text::trim_white_space(text));
}

// A "BT-" anywhere wins over an earlier "BG-": "BG-25 needs BT-131" gives "BT-131". Just the first
// hit is looked at, and without a digit behind it the result is none.
std::optional<std::string> business_term_of(std::string_view message) {
  std::size_t at = message.find("BT-");
  if (at == std::string_view::npos) at = message.find("BG-");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t end = at + 3;
  while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
  if (end == at + 3) return std::nullopt;
  return std::string(message.substr(at, end - at));
}

// Takes what stands between the first " @ " and the next " @ " or " in ": "X1: failed @ /a/b in
// step" gives "/a/b". Where an end mark is missing, find returns npos and substr keeps the whole
// rest.
std::string technical_location(std::string_view text) {
  std::size_t at = text.find(" @ ");
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + 3);
  rest = rest.substr(0, rest.find(" @ "));
  return std::string(rest.substr(0, rest.find(" in ")));
}

// Errors are grouped by the text before their first colon, or by the whole text without one. The
// first of a group becomes a finding, so "X1: a", "X1: b" and "X2: c" add two findings and raise
// both counters by 2. The set lives for one call, so a key that fails in two rule sets is reported
// for each.
void add_technical_findings(const std::vector<std::string>& errors, std::string_view layer, OfficialOutcome& outcome) {
  std::set<std::string, std::less<>> keys;
  for (const std::string& text : errors) {
    std::string_view key = std::string_view(text).substr(0, text.find(':'));
    if (!keys.emplace(key).second) continue;
    ++outcome.unevaluable;
    ++outcome.fatal;
    std::string location = technical_location(text);
    std::string place = location.empty() ? std::string() : fill(messages::kTechnicalLocation, {location});
    push_finding_text(outcome.findings, "error", key, layer, std::nullopt, messages::kUnevaluable,
                      fill(messages::kTechnicalHint, {place, platform::text::cut_code_points(text, kTechnicalTextLimit)}));
  }
}

// What a finding takes from its assertion, alike for every failure of it.
struct AssertionText {
  std::string severity;
  std::optional<std::string> note;  // the scenario's word on a changed severity
  std::string message;
  std::optional<std::string> bt;
};

AssertionText assertion_text(const schematron::SchematronFinding& finding, const std::optional<Scenario>& scenario) {
  AssertionText text;
  text.severity = severity_of_flag(finding.flag);
  if (scenario) {
    // The first row for this rule id decides, even when it leaves the severity as it is; later
    // rows for the same id are not read.
    for (const ScenarioOverride& row : scenario->overrides) {
      if (row.rule != finding.id) continue;
      if (row.severity != text.severity) {
        // The note names the severity before the change, so it has to be built before the next
        // line overwrites it.
        text.note = fill(messages::kOverrideNote, {scenario->label, german_severity(text.severity)});
        text.severity = row.severity;
      }
      break;
    }
  }
  text.message =
      clean_message(finding.message ? std::string_view(*finding.message) : std::string_view(), finding.id);
  // Read from the cleaned message, so a term inside the bracketed id at its start is not mistaken
  // for the business term.
  text.bt = business_term_of(text.message);
  return text;
}

// Counts the severity after a scenario's change, not the one from the flag. The hint joins
// location and note, holds whichever of them exists, and stays absent when both are missing.
Finding finding_of(const AssertionText& text, const schematron::SchematronFinding& finding, std::string_view layer,
                   OfficialOutcome& outcome) {
  count(text.severity, outcome);
  std::optional<std::string> hint;
  if (!finding.location.empty()) {
    hint = text.note ? fill(messages::kLocationWithNote, {finding.location, *text.note})
                     : fill(messages::kLocation, {finding.location});
  } else {
    hint = text.note;
  }
  return Finding{text.severity, finding.id, std::string(layer), text.message, text.bt, std::move(hint)};
}

constexpr std::size_t kConvertRun = 65536;
constexpr std::size_t kConvertHelpers = 3;

// Each failed assertion becomes its finding on its own, so a long list is converted in runs
// on a few threads into places made for them in order; each run counts into an outcome of
// its own, whose counters are added up afterwards. The records are only read here: the
// failures of one assertion share its text, and releasing them on several threads at once
// would have the threads wait on the one count of that text.
void convert_all(std::vector<schematron::SchematronFinding>& findings, std::string_view layer,
                 const std::optional<Scenario>& scenario, OfficialOutcome& outcome) {
  // Findings already in the list, such as those of the schema step, keep their places; the new
  // ones start behind them.
  const std::size_t first = outcome.findings.size();
  // The list gets its full size before the threads start: growing it meanwhile would move entries
  // others are writing to. Afterwards each index belongs to one run.
  outcome.findings.resize(first + findings.size());
  // Rounds up to whole runs: 200000 findings give (200000 + 65535) / 65536 = 4 counters.
  std::vector<OfficialOutcome> counted((findings.size() + kConvertRun - 1) / kConvertRun);
  schematron::for_each_run(findings.size(), kConvertRun, kConvertHelpers, [&](std::size_t begin, std::size_t end) {
    // Relies on runs that begin at multiples of kConvertRun; a run starting at 131072 uses counter
    // 2.
    OfficialOutcome& counts = counted[begin / kConvertRun];
    // The failures of one assertion come one after another: its text is made once for them.
    const schematron::SchematronFinding* made_for = nullptr;
    AssertionText text;
    for (std::size_t i = begin; i < end; ++i) {
      const schematron::SchematronFinding& finding = findings[i];
      // Message, id and flag are the fields assertion_text reads. If it comes to read another one,
      // that field must be compared here too, or a finding would take over the text of its
      // predecessor. The location may differ, as finding_of adds it per finding.
      if (made_for == nullptr || finding.message != made_for->message || finding.id != made_for->id ||
          finding.flag != made_for->flag) {
        text = assertion_text(finding, scenario);
        made_for = &finding;
      }
      outcome.findings[first + i] = finding_of(text, finding, layer, counts);
    }
  });
  for (const OfficialOutcome& counts : counted) {
    outcome.fatal += counts.fatal;
    outcome.warnings += counts.warnings;
  }
}

// Each rule-set report is released as soon as its findings are converted, so the records
// of the rule thread and the findings they become are not all held at once.
void add_results(schematron::RuleSetResults& results, const ubl::FormatInfo& format, OfficialOutcome& outcome) {
  std::optional<Scenario> scenario = scenario_overrides(format);
  // Raised when the raw customization id is present but the other one is missing or differs from
  // it. It enters the list before the rule-set findings.
  if (format.standard == "XRechnung" && format.rawCustomizationId &&
      (!format.customizationId || *format.customizationId != *format.rawCustomizationId)) {
    ++outcome.fatal;
    push_finding_text(outcome.findings, "error", "BT-24", messages::kLayerXRechnung, "BT-24", messages::kBt24Message);
  }
  // An upper bound for the list, so that it need not be reallocated between rule sets: current
  // entries, findings and errors of each report, and one entry per result for a rule set that
  // failed.
  std::size_t expected = outcome.findings.size();
  for (const schematron::RuleSetResult& result : results) {
    if (const auto* report = std::get_if<schematron::SchematronReport>(&result.outcome)) {
      expected += report->findings.size() + report->errors.size();
    }
  }
  outcome.findings.reserve(expected + results.size() + 1);
  for (schematron::RuleSetResult& result : results) {
    RuleSetKind kind = kind_of(result.name);
    if (const std::string* error = std::get_if<std::string>(&result.outcome)) {
      // A failed rule set does not stop the others. It is counted as unevaluable and leaves
      // applied, ruleSets and evaluated alone, so applied stays false when no rule set gives a
      // report.
      ++outcome.unevaluable;
      push_finding(outcome.findings, "warning", "SCHEMATRON", kind.layer, std::nullopt,
                   fill(messages::kRuleSetFailed, {*error}));
      continue;
    }
    schematron::SchematronReport& report = std::get<schematron::SchematronReport>(result.outcome);
    outcome.applied = true;
    outcome.ruleSets.emplace_back(kind.label);
    outcome.evaluated += report.evaluations;
    convert_all(report.findings, kind.layer, scenario, outcome);
    // Swapping with an empty temporary gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<schematron::SchematronFinding>().swap(report.findings);
    add_technical_findings(report.errors, kind.layer, outcome);
    std::vector<std::string>().swap(report.errors);
  }
}

// The timeout flag is read from the wording of the reason, so the time limit text has to begin
// with "Zeitlimit" for timedOut to be set.
void add_no_results(std::string_view reason, OfficialOutcome& outcome) {
  outcome.note = fill(messages::kNotFinishedNote, {reason});
  outcome.timedOut = reason.starts_with("Zeitlimit");
  push_finding(outcome.findings, "warning", "SCHEMATRON", messages::kLayerEn16931, std::nullopt,
               fill(messages::kNotFinishedMessage, {reason}));
}

}  // namespace

// Gives either the names of the rule sets to run or, as a plain string, the note saying why none
// applies. The einvoiceCapable test holds for CII alone, and a syntax other than UBL or CII ends
// at the last note.
std::variant<std::vector<std::string>, std::string> choose_rule_sets(const ubl::FormatInfo& format) {
  bool xrechnung = format.standard == "XRechnung";
  if (format.syntax == "UBL") {
    if (xrechnung) return std::vector<std::string>{"en16931-ubl", "xrechnung-ubl"};
    return std::vector<std::string>{"en16931-ubl"};
  }
  if (format.syntax == "CII") {
    if (!format.einvoiceCapable) return fill(messages::kNoFullInvoice, {format.profile.value_or(format.standard)});
    if (xrechnung) return std::vector<std::string>{"en16931-cii", "xrechnung-cii"};
    return std::vector<std::string>{"en16931-cii"};
  }
  return std::string(messages::kZugferd1);
}

// Converts a single finding and counts it in the outcome, but leaves appending it to the caller.
Finding convert_schematron_finding(const schematron::SchematronFinding& finding, std::string_view layer,
                                   const std::optional<Scenario>& scenario, OfficialOutcome& outcome) {
  return finding_of(assertion_text(finding, scenario), finding, layer, outcome);
}

void check_rule_sets(const ubl::FormatInfo& format, const RuleThreadStart& start, std::chrono::milliseconds time_limit,
                     OfficialOutcome& outcome) {
  std::variant<std::vector<std::string>, std::string> choice = choose_rule_sets(format);
  if (const std::string* note = std::get_if<std::string>(&choice)) {
    outcome.note = *note;
    return;
  }

  auto [sender, receiver] = schematron::make_channel<schematron::RuleSetResults>();
  // Copies of the task share this one sender. The body moves it out, so the task can be run just
  // once.
  auto handed_over = std::make_shared<schematron::ResultSender>(std::move(sender));
  // A returned text means the thread did not start, and it serves as the reason in the note. The
  // task itself is built by start() on the caller's thread, before the new thread exists.
  std::optional<std::string> not_started = start_detached_thread(
      "regelpruefung", kRuleThreadStackBytes,
      [handed_over, body = start(std::move(std::get<std::vector<std::string>>(choice)))]() mutable {
        body(std::move(*handed_over));
      });
  if (not_started) {
    add_no_results(*not_started, outcome);
    return;
  }
  // Taken after the start, so building the task, with its copy of the document, does not use up
  // the time limit.
  auto deadline = std::chrono::steady_clock::now() + time_limit;

  schematron::RuleSetResults results;
  switch (receiver.receive_until(deadline, results)) {
    case schematron::ReceiveStatus::received:
      add_results(results, format, outcome);
      break;
    // The wait ends here, but nothing stops the detached thread, which may still be working after
    // the return. The seconds are cut, not rounded: 1500 ms is reported as 1.
    case schematron::ReceiveStatus::timed_out: {
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time_limit).count();
      add_no_results(fill(messages::kTimeLimit, {std::to_string(seconds)}), outcome);
      break;
    }
    // The sender went away without having sent a result, so waiting on would bring nothing.
    case schematron::ReceiveStatus::closed:
      add_no_results(messages::kChannelClosed, outcome);
      break;
  }
}

OfficialOutcome check_official_with(const ubl::FormatInfo& format, std::string_view xml,
                                    const RuleCheckSettings& settings) {
  OfficialOutcome outcome;
  // Runs first, so schema findings stand ahead of those from the rule sets, and it is not covered
  // by the time limit.
  xsd::validate_schema(xml, outcome);
  check_rule_sets(
      format,
      [&xml, &settings](std::vector<std::string> names) -> RuleThreadTask {
        // The task owns its body, names and document text, because the thread can outlive this
        // call after a timeout and must not refer to the caller's data. The outer lambda may
        // capture by reference, as it is called before check_rule_sets returns.
        return [body = settings.body, names = std::move(names), text = std::string(xml)](
                   schematron::ResultSender sender) mutable { body(std::move(sender), std::move(names), std::move(text)); };
      },
      settings.time_limit, outcome);
  return outcome;
}

OfficialOutcome check_official(const ubl::FormatInfo& format, std::string_view xml) {
  return check_official_with(format, xml, RuleCheckSettings{});
}

}  // namespace quorvel::official
