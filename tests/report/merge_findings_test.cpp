// The merge of own and official findings of an XML analysis.
#include <gtest/gtest.h>

#include <stdexcept>

#include "check_inputs.hpp"
#include "platform/base/panic.hpp"

namespace quorvel::app {
namespace {

// Checks how merge_findings joins the findings of the own checks with those of the official rule
// sets, and how guarded_own_findings replaces the result of a failing own check. The outcome
// passed to the merge decides what happens to own findings whose rule starts with "BR-": once
// rules were applied they give way to the official ones and leave only their message behind. Own
// findings that stay come first, followed by the official ones in their order.
Finding f(std::string rule, std::string message, std::optional<std::string> hint = std::nullopt,
          std::string layer = "Plausibilität", std::string severity = "error") {
  return Finding{std::move(severity), std::move(rule), std::move(layer), std::move(message), std::nullopt,
                 std::move(hint)};
}

// With false, only the EN 16931 set is named, which is the case where own BR-DE findings have no
// official counterpart and must survive.
official::OfficialOutcome applied(bool with_xrechnung = true) {
  official::OfficialOutcome outcome;
  outcome.applied = true;
  outcome.ruleSets = {"EN 16931 Validation Artefacts 1.3.16 (CEN/TC 434)"};
  if (with_xrechnung) outcome.ruleSets.push_back("XRechnung-Schematron 2.5.1-SNAPSHOT für XRechnung 3.0.2 (KoSIT)");
  return outcome;
}

std::vector<std::string> rules_of(const Findings& findings) {
  std::vector<std::string> rules;
  for (const auto& finding : findings) rules.push_back(finding.rule);
  return rules;
}

TEST(MergeFindings, OwnBrMessageMovesIntoTheOfficialFinding) {
  Findings merged = merge_findings({f("BR-16", "A"), f("LINE-CALC", "L")},
                                   {f("BR-16", "B", std::nullopt, "EN 16931 (CEN)", "warning"),
                                    f("BR-CO-10", "C", "H", "EN 16931 (CEN)")},
                                   applied());
  // The own BR-16 is gone as an entry of its own. Its message "A" replaces the official text "B",
  // which moves into the hint, while severity and layer stay those of the official finding.
  ASSERT_EQ(rules_of(merged), (std::vector<std::string>{"LINE-CALC", "BR-16", "BR-CO-10"}));
  EXPECT_EQ(merged[1].message, "A");
  EXPECT_EQ(merged[1].hint, "Offizieller Regeltext: B");
  EXPECT_EQ(merged[1].severity, "warning");
  EXPECT_EQ(merged[1].layer, "EN 16931 (CEN)");
  EXPECT_EQ(merged[2], f("BR-CO-10", "C", "H", "EN 16931 (CEN)"));
}

TEST(MergeFindings, EarlierHintFollowsTheOfficialText) {
  // An own message is not used up by its first match: both official BR-16 findings receive "A". An
  // empty hint counts as none, so the second gets no separator after "B2".
  Findings merged = merge_findings({f("BR-16", "A")}, {f("BR-16", "B", "H"), f("BR-16", "B2", "")}, applied());
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].hint, "Offizieller Regeltext: B · H");
  EXPECT_EQ(merged[1].hint, "Offizieller Regeltext: B2");
  EXPECT_EQ(merged[1].message, "A");
}

TEST(MergeFindings, LastOwnMessageWinsAndUnmatchedOwnBrDisappears) {
  // A2 overwrites A1 for BR-01, and BR-CO-13 vanishes because no official finding carries that
  // rule. "BR" and "BRX-1" lack the exact prefix "BR-" and are kept like any other own finding.
  Findings merged =
      merge_findings({f("BR-01", "A1"), f("BR-CO-13", "X"), f("BR-01", "A2"), f("BR", "k"), f("BRX-1", "k")},
                     {f("BR-01", "O")}, applied());
  EXPECT_EQ(rules_of(merged), (std::vector<std::string>{"BR", "BRX-1", "BR-01"}));
  EXPECT_EQ(merged[2].message, "A2");
}

TEST(MergeFindings, NothingIsRewrittenWhenRulesWereNotApplied) {
  official::OfficialOutcome outcome;
  Findings merged = merge_findings({f("BR-16", "A"), f("INTERN", "i")}, {f("BR-16", "B")}, outcome);
  // With applied left at its default the lists are simply joined, so BR-16 appears twice and
  // neither message nor hint changes.
  EXPECT_EQ(merged, (Findings{f("BR-16", "A"), f("INTERN", "i"), f("BR-16", "B")}));
}

TEST(MergeFindings, OwnBrDeStaysWhenNoXrechnungRuleSetReported) {
  Findings own{f("BR-DE-15", "Leitweg"), f("BR-16", "A")};
  // BR-16 is dropped even without an official counterpart, since the applied rules did not report
  // it. BR-DE-15 goes only once an XRechnung rule set is among those named, as the next line
  // shows.
  EXPECT_EQ(rules_of(merge_findings(own, {}, applied(false))), (std::vector<std::string>{"BR-DE-15"}));
  EXPECT_EQ(rules_of(merge_findings(own, {}, applied(true))), (std::vector<std::string>{}));
  Findings merged = merge_findings(own, {f("BR-DE-15", "amtlich")}, applied(true));
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].message, "Leitweg");
}

Findings panicking_checks(const ubl::Invoice&) {
  // A finding already exists when the panic comes, so the test can show that partial results are
  // not passed on.
  Findings partial{f("BR-16", "teilweise")};
  panic("kaputt");
}
Findings throwing_checks(const ubl::Invoice&) { throw std::runtime_error("bibliothek"); }
// An int is not a std::exception, so this case reaches only a handler that catches everything.
Findings throwing_foreign_checks(const ubl::Invoice&) { throw 42; }

// A failure inside the own checks drops their partial results for exactly the internal
// finding; the panic line is on stderr and the run goes on.
TEST(OwnFindings, FailureGivesExactlyTheInternalFinding) {
  const Finding internal{"warning", "INTERN", "Plausibilität",
                         "Die zusätzlichen Plausibilitätsprüfungen konnten für diese Datei nicht ausgeführt werden "
                         "(ungewöhnliche Werte).",
                         std::nullopt, std::nullopt};
  for (OwnChecks checks : {panicking_checks, throwing_checks, throwing_foreign_checks}) {
    testing::internal::CaptureStderr();
    Findings own = guarded_own_findings(ubl::Invoice{}, checks);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(own, Findings{internal});
    EXPECT_TRUE(err.starts_with("quorvel: panicked at ")) << err;
    // The internal finding is kept by the merge, ahead of the official findings.
    Findings merged = merge_findings(own, {f("BR-CO-10", "amtlich")}, applied());
    // "INTERN" has no "BR-" prefix, so it survives even though official rules were applied.
    EXPECT_EQ(rules_of(merged), (std::vector<std::string>{"INTERN", "BR-CO-10"}));
  }
}

}  // namespace
}  // namespace quorvel::app
