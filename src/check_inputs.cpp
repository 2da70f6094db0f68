// The two findings lists of an XML analysis: the own checks under their guard, and the
// merge of own and official findings.
#include "check_inputs.hpp"

#include <map>

#include "messages.hpp"
#include "official/labels.hpp"
#include "platform/base/panic.hpp"
#include "process.hpp"
#include "schematron/parallel.hpp"
#include "validate/validate.hpp"

namespace quorvel::app {
namespace {

bool is_own_rule_with_official_twin(const std::string& rule) { return rule.starts_with("BR-"); }

bool xrechnung_reported(const official::OfficialOutcome& outcome) {
  for (const std::string& label : outcome.ruleSets) {
    if (official::is_xrechnung_label(label)) return true;
  }
  return false;
}

constexpr std::size_t kRewriteRun = 65536;
constexpr std::size_t kRewriteHelpers = 3;

// The official text goes into the hint, ahead of the location, and the own message takes
// its place.
void take_own_message(Finding& finding, const std::string& own_message) {
  // Built at its final size: grown piece by piece, each of a million hints would end up
  // with room for half as much again.
  const bool with_hint = finding.hint && !finding.hint->empty();
  std::string hint;
  hint.reserve(text::kOfficialTextPrefix.size() + finding.message.size() +
               (with_hint ? text::kHintSeparator.size() + finding.hint->size() : 0));
  hint += text::kOfficialTextPrefix;
  hint += finding.message;
  if (with_hint) {
    hint += text::kHintSeparator;
    hint += *finding.hint;
  }
  finding.hint = std::move(hint);
  finding.message = own_message;
}

}  // namespace

// The merge works in the own list: the findings with an official twin are taken out in
// place, and the official list is moved behind the rest once, so no third list is built.
Findings merge_findings(Findings own, Findings official_findings, const official::OfficialOutcome& outcome) {
  if (outcome.applied) {
    // An own "BR-DE-" finding has no official counterpart to take its place when the
    // XRechnung rule set gave no report (failed or not applicable), so it stays listed.
    const bool keep_br_de = !xrechnung_reported(outcome);
    std::map<std::string, std::string, std::less<>> own_messages;
    std::size_t kept_count = 0;
    for (Finding& finding : own) {
      bool kept = !is_own_rule_with_official_twin(finding.rule) || (keep_br_de && finding.rule.starts_with("BR-DE-"));
      if (kept) {
        if (&own[kept_count] != &finding) own[kept_count] = std::move(finding);
        ++kept_count;
      } else {
        own_messages[finding.rule] = std::move(finding.message);
      }
    }
    own.erase(own.begin() + static_cast<std::ptrdiff_t>(kept_count), own.end());
    // Each official finding is rewritten on its own, so a long list is shared out among a
    // few threads in runs.
    schematron::for_each_run(official_findings.size(), kRewriteRun, kRewriteHelpers, [&](std::size_t begin,
                                                                                        std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        Finding& finding = official_findings[i];
        auto own_message = own_messages.find(finding.rule);
        if (own_message != own_messages.end()) take_own_message(finding, own_message->second);
      }
    });
  }
  own.reserve(own.size() + official_findings.size());
  own.insert(own.end(), std::make_move_iterator(official_findings.begin()),
             std::make_move_iterator(official_findings.end()));
  return own;
}

Findings guarded_own_findings(const ubl::Invoice& invoice) {
  return guarded_own_findings(invoice, static_cast<OwnChecks>(validate::validate_invoice));
}

Findings guarded_own_findings(const ubl::Invoice& invoice, OwnChecks checks) {
  try {
    return checks(invoice);
  } catch (const Panic&) {
    // The panic line is on stderr already.
  } catch (const std::exception& error) {
    report_foreign_defect(error.what());
  } catch (...) {
    // Thrown by a library as something not derived from std::exception: still a defect
    // of this check and no reason to lose the rest of the report.
    report_foreign_defect({});
  }
  // The partial results are dropped.
  Findings internal;
  push_finding_text(internal, "warning", "INTERN", text::kInternalFindingLayer, std::nullopt,
                    text::kInternalFindingMessage);
  return internal;
}

}  // namespace quorvel::app
