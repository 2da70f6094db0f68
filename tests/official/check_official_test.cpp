// The official check around the rule thread: rule-set choice, the deadline, a thread
// that ends without answering, and the conversion of results into findings and counters.
#include <gtest/gtest.h>

#include <thread>

#include "official/check.hpp"

namespace quorvel::official {
namespace {

using schematron::ResultSender;
using schematron::RuleSetResult;
using schematron::RuleSetResults;
using schematron::SchematronFinding;
using schematron::SchematronReport;

// The message sits behind a shared pointer to a constant string because that is how
// SchematronFinding holds it. The arguments follow the order of its fields.
SchematronFinding failure(std::string id, std::string flag, std::string message, std::string location) {
  return {std::move(id), std::move(flag), std::make_shared<const std::string>(std::move(message)), std::move(location)};
}

// A text the schema step passes over silently, so only official findings appear.
constexpr std::string_view kNoSchemaKind = "<x/>";

// Describes a full invoice with no profile and no identifiers. Tests that need a reduced profile
// or an identifier set those fields afterwards.
ubl::FormatInfo format(std::string syntax, std::string standard = "EN 16931") {
  ubl::FormatInfo f;
  f.syntax = std::move(syntax);
  f.document = "Invoice";
  f.standard = std::move(standard);
  f.einvoiceCapable = true;
  return f;
}

// A thread body that answers with reports built from the requested names.
RuleThreadBody answering(std::function<SchematronReport(const std::string&)> report_for) {
  // report_for is captured by value because the body runs on another thread and must not depend on
  // the caller's variables. It answers with one result per requested name, in the requested order,
  // all in a single message.
  return [report_for](ResultSender sender, std::vector<std::string> names, std::string) {
    RuleSetResults results;
    for (const std::string& name : names) results.push_back(RuleSetResult{name, report_for(name)});
    sender.send(std::move(results));
  };
}

// The default limit is far above what an immediate answer takes, so only a test that passes its
// own short limit is meant to reach the deadline.
OfficialOutcome check_with(const ubl::FormatInfo& f, RuleThreadBody body,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return check_official_with(f, kNoSchemaKind, RuleCheckSettings{limit, std::move(body)});
}

TEST(RuleSetChoice, FollowsSyntaxProfileAndStandard) {
  using Names = std::vector<std::string>;
  // choose_rule_sets returns either the names or a sentence saying why none apply. std::get throws
  // on the wrong one, so each line also checks which kind came back.
  EXPECT_EQ(std::get<Names>(choose_rule_sets(format("UBL"))), Names{"en16931-ubl"});
  EXPECT_EQ(std::get<Names>(choose_rule_sets(format("UBL", "XRechnung"))), (Names{"en16931-ubl", "xrechnung-ubl"}));
  EXPECT_EQ(std::get<Names>(choose_rule_sets(format("CII", "XRechnung"))), (Names{"en16931-cii", "xrechnung-cii"}));
  // The standard is compared with case: "xrechnung" gets the EN 16931 rules but not the additional
  // XRechnung set.
  EXPECT_EQ(std::get<Names>(choose_rule_sets(format("CII", "xrechnung"))), Names{"en16931-cii"});

  ubl::FormatInfo minimum = format("CII", "ZUGFeRD / Factur-X");
  minimum.einvoiceCapable = false;
  minimum.profile = "MINIMUM";
  EXPECT_EQ(std::get<std::string>(choose_rule_sets(minimum)),
            "Profil MINIMUM: Die Regeln der EN 16931 gelten nur für vollständige E-Rechnungen und werden daher nicht "
            "angewendet.");
  // Without a profile, the name of the standard takes its place in the sentence.
  minimum.profile.reset();
  EXPECT_TRUE(std::get<std::string>(choose_rule_sets(minimum)).starts_with("Profil ZUGFeRD / Factur-X: "));
  // Here the syntax alone rules the sets out, although the format is still marked as a capable
  // e-invoice.
  EXPECT_EQ(std::get<std::string>(choose_rule_sets(format("ZUGFeRD 1.0 (CII-Vorgänger)"))),
            "ZUGFeRD 1.0 ist nicht EN 16931-konform – die offiziellen Regeln sind nicht anwendbar.");
}

TEST(OfficialCheck, WithoutRuleSetsOnlyTheSchemaStepRuns) {
  // No schema is applied to this root element either, so xsd stays empty and there are no findings
  // at all.
  OfficialOutcome zf1 = check_official(format("ZUGFeRD 1.0 (CII-Vorgänger)"),
                                       "<rsm:CrossIndustryDocument xmlns:rsm='urn:ferd:CrossIndustryDocument:invoice:1p0'/>");
  EXPECT_TRUE(zf1.note->starts_with("ZUGFeRD 1.0 ist nicht"));
  EXPECT_FALSE(zf1.xsd.has_value());
  EXPECT_TRUE(zf1.findings.empty());
  EXPECT_FALSE(zf1.applied);

  ubl::FormatInfo basic_wl = format("CII", "ZUGFeRD / Factur-X");
  basic_wl.einvoiceCapable = false;
  basic_wl.profile = "BASIC WL";
  OfficialOutcome cii = check_official(
      basic_wl, "<rsm:CrossIndustryInvoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'/>");
  EXPECT_TRUE(cii.note->starts_with("Profil BASIC WL: "));
  // The schema step runs although the profile excludes the rule sets. xsd names the schema used,
  // while applied speaks of the rule sets alone.
  EXPECT_EQ(cii.xsd, "UN/CEFACT CII D16B");
  EXPECT_FALSE(cii.applied);
}

TEST(OfficialCheck, ReportsBecomeFindingsInTheOrderOfTheRuleSets) {
  ubl::FormatInfo xr = format("UBL", "XRechnung");
  OfficialOutcome outcome = check_with(xr, answering([](const std::string& name) {
    SchematronReport report;
    // Different numbers per rule set show that evaluated is a sum: 10 + 5 = 15. The two fatal
    // findings add up in the same way.
    report.evaluations = name == "en16931-ubl" ? 10 : 5;
    report.findings.push_back(failure(name == "en16931-ubl" ? "BR-01" : "BR-DE-1", "fatal", "[x] text", "/Invoice"));
    return report;
  }));
  EXPECT_TRUE(outcome.applied);
  EXPECT_EQ(outcome.ruleSets, (std::vector<std::string>{"EN 16931 Validation Artefacts 1.3.16 (CEN/TC 434)",
                                                         "XRechnung-Schematron 2.5.1-SNAPSHOT für XRechnung 3.0.2 (KoSIT)"}));
  EXPECT_EQ(outcome.evaluated, 15u);
  EXPECT_EQ(outcome.fatal, 2u);
  ASSERT_EQ(outcome.findings.size(), 2u);
  EXPECT_EQ(outcome.findings[0].layer, "EN 16931 (CEN)");
  EXPECT_EQ(outcome.findings[1].layer, "XRechnung (KoSIT)");
  EXPECT_FALSE(outcome.note.has_value());
  EXPECT_FALSE(outcome.timedOut);
}

TEST(OfficialCheck, AFailedRuleSetIsAWarningAndTheOthersAreUsed) {
  OfficialOutcome outcome = check_with(format("UBL", "XRechnung"), [](ResultSender sender, std::vector<std::string>,
                                                                        std::string) {
    RuleSetResults results;
    // A text in place of a report marks a rule set that could not be run.
    results.push_back(RuleSetResult{"en16931-ubl", std::string("kaputt")});
    results.push_back(RuleSetResult{"xrechnung-ubl", SchematronReport{}});
    sender.send(std::move(results));
  });
  EXPECT_TRUE(outcome.applied);
  // The failed set is counted as unevaluable and not among the warnings, although its finding has
  // the severity "warning". ruleSets lists only the set that gave a report.
  EXPECT_EQ(outcome.unevaluable, 1u);
  EXPECT_EQ(outcome.warnings, 0u);
  EXPECT_EQ(outcome.ruleSets.size(), 1u);
  ASSERT_EQ(outcome.findings.size(), 1u);
  EXPECT_EQ(outcome.findings[0],
            (Finding{"warning", "SCHEMATRON", "EN 16931 (CEN)",
                     "Regelwerk konnte nicht angewendet werden: kaputt – die Prüfung ist unvollständig.", {}, {}}));
}

TEST(OfficialCheck, TheDeadlineLeavesTheLateThreadRunning) {
  ubl::FormatInfo xr = format("UBL", "XRechnung");
  // Blanks around the raw identifier would give a BT-24 finding if the check finished. They are
  // set here so that the single finding expected below proves that a timeout leaves it out.
  xr.rawCustomizationId = " urn:x ";
  xr.customizationId = "urn:x";
  // The flag is shared with the thread, which holds its own pointer and may outlive the call that
  // started it.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  OfficialOutcome outcome = check_with(
      xr,
      [finished](ResultSender sender, std::vector<std::string>, std::string) {
        // The wait is twenty times the limit of 50 ms, which leaves room for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_FALSE(sender.send(RuleSetResults{}));  // nobody waits any more
        *finished = true;
      },
      std::chrono::milliseconds(50));
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_FALSE(outcome.applied);
  EXPECT_TRUE(outcome.ruleSets.empty());
  EXPECT_EQ(outcome.fatal, 0u);
  // Only the beginning and the end are compared; the number of seconds between them is left open.
  EXPECT_TRUE(outcome.note->starts_with("Die offizielle Regelprüfung konnte nicht abgeschlossen werden: Zeitlimit von "));
  EXPECT_TRUE(outcome.note->ends_with(" s überschritten"));
  ASSERT_EQ(outcome.findings.size(), 1u);  // no BT-24 finding on this road
  EXPECT_EQ(outcome.findings[0].rule, "SCHEMATRON");
  EXPECT_EQ(outcome.findings[0].layer, "EN 16931 (CEN)");
  EXPECT_TRUE(outcome.findings[0].message.ends_with("). Es gibt daher keine abschließende Bewertung."));
  // Proves that the check returned without joining the late thread. The loop that follows keeps
  // the test alive until the thread has made its own expectation about send().
  EXPECT_FALSE(*finished);
  while (!*finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(OfficialCheck, AThreadThatEndsWithoutAnswerIsAnInternalError) {
  // What a panic on the rule thread leaves behind: the sender closed, no message.
  OfficialOutcome outcome = check_with(format("UBL"), [](ResultSender, std::vector<std::string>, std::string) {});
  // The sender is destroyed when the body returns, which ends the wait at once. The result differs
  // from a timeout in its text and in timedOut staying false.
  EXPECT_EQ(outcome.note,
            "Die offizielle Regelprüfung konnte nicht abgeschlossen werden: interner Fehler der Regelauswertung");
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_FALSE(outcome.applied);
  ASSERT_EQ(outcome.findings.size(), 1u);
  EXPECT_EQ(outcome.findings[0].message,
            "Die offizielle Regelprüfung konnte nicht abgeschlossen werden (interner Fehler der Regelauswertung). Es "
            "gibt daher keine abschließende Bewertung.");
}

TEST(OfficialCheck, BlanksAroundAnXRechnungIdentifierGiveTheBt24Finding) {
  ubl::FormatInfo xr = format("UBL", "XRechnung");
  // The raw identifier differs from the trimmed one only by the line break at its end, which is
  // enough for the finding.
  xr.rawCustomizationId = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0\n";
  xr.customizationId = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
  OfficialOutcome outcome = check_with(xr, answering([](const std::string&) {
    SchematronReport report;
    report.findings.push_back(failure("BR-CL-21", "fatal", "m", ""));  // no scenario: stays an error
    return report;
  }));
  // One BT-24 finding, placed first, plus one BR-CL-21 from each of the two rule sets. All three
  // count as fatal, the BT-24 finding included.
  ASSERT_EQ(outcome.findings.size(), 3u);
  EXPECT_EQ(outcome.findings[0].rule, "BT-24");
  EXPECT_EQ(outcome.findings[0].bt, "BT-24");
  EXPECT_EQ(outcome.findings[0].layer, "XRechnung (KoSIT)");
  EXPECT_EQ(outcome.findings[1].severity, "error");
  EXPECT_EQ(outcome.fatal, 3u);
}

TEST(OfficialCheck, TechnicalTextsGiveOneFindingPerKeyAndRuleSet) {
  OfficialOutcome outcome = check_with(format("UBL", "XRechnung"), answering([](const std::string&) {
    SchematronReport report;
    // The key is the text before the first colon, or the whole text if there is none. The four
    // texts thus give three keys, BR-05 being shared by two, and the two rule sets make six
    // findings.
    report.errors = {"BR-05: XPTY0004 at position 3: bad @ /Invoice/InvoiceLine[2] in let $a := 1 return x",
                     "BR-05: other text",
                     "Kontext //cac:InvoiceLine: XPST0003 at position 1: syntax",
                     "no colon here"};
    return report;
  }));
  // Counts the findings after merging, not the eight texts.
  EXPECT_EQ(outcome.unevaluable, 6u);
  EXPECT_EQ(outcome.fatal, 6u);
  ASSERT_EQ(outcome.findings.size(), 6u);
  const Finding& first = outcome.findings[0];
  EXPECT_EQ(first.rule, "BR-05");
  EXPECT_EQ(first.severity, "error");
  EXPECT_TRUE(first.message.starts_with("Diese Regel konnte nicht ausgewertet werden – die XML ist"));
  // The hint keeps the first text of a shared key. The path between "@" and "in" is also placed in
  // front as the location.
  EXPECT_EQ(first.hint, "Fundstelle: /Invoice/InvoiceLine[2] · Technische Meldung: BR-05: XPTY0004 at position 3: "
                        "bad @ /Invoice/InvoiceLine[2] in let $a := 1 return x");
  // The cut falls at the first colon even inside a prefixed name, so "//cac:InvoiceLine" loses its
  // second half in the rule but keeps it in the hint.
  EXPECT_EQ(outcome.findings[1].rule, "Kontext //cac");
  EXPECT_EQ(outcome.findings[1].hint, "Technische Meldung: Kontext //cac:InvoiceLine: XPST0003 at position 1: syntax");
  EXPECT_EQ(outcome.findings[2].rule, "no colon here");
  // The same keys are reported again for the second rule set, starting at index 3; merging does
  // not cross rule sets.
  EXPECT_EQ(outcome.findings[3].layer, "XRechnung (KoSIT)");
}

TEST(OfficialCheck, TechnicalHintsKeep300Characters) {
  std::string long_text = "ID: ";
  for (int i = 0; i < 400; ++i) long_text += "ä";
  OfficialOutcome outcome = check_with(format("UBL"), answering([long_text](const std::string&) {
    SchematronReport report;
    report.errors = {long_text};
    return report;
  }));
  ASSERT_EQ(outcome.findings.size(), 1u);
  std::string kept = "ID: ";
  // The limit counts characters, not bytes: "ID: " takes 4, leaving 296 of the 400 letters. Each
  // "ä" is two bytes in UTF-8, so a cut at 300 bytes would keep only 148 of them. The introductory
  // words are not counted.
  for (int i = 0; i < 296; ++i) kept += "ä";
  EXPECT_EQ(*outcome.findings[0].hint, "Technische Meldung: " + kept);
}

// fatal and warnings are the counters expected after converting this one finding into an empty
// outcome.
struct ConversionCase {
  SchematronFinding finding;
  std::optional<Scenario> scenario;
  Finding expected;
  std::uint64_t fatal, warnings;
};

// The flags "fatal" and "error" become an error and raise fatal, "warning" raises warnings, and
// anything else, even an unknown flag, becomes "info" and raises neither.
TEST(SchematronFindingConversion, FollowsFlagScenarioMessageAndLocation) {
  // BR-CL-21 is listed twice on purpose: the expected "warning" shows that the first entry wins.
  // BR-X maps to the severity it already has, so its hint gets no remark about a changed one.
  Scenario xr{"XRechnung", {{"BR-CL-21", "warning"}, {"BR-CL-21", "info"}, {"BR-X", "error"}}};
  const std::string layer = "EN 16931 (CEN)";
  // A leading "[id]" with the signs after it is removed only if it names the finding's own rule:
  // "[BR-05] kept" under BR-04 stays whole, and "[]" fits an empty id. The term is taken from the
  // message, as BT-10 or BG-7, but "BT-x" leaves it empty even though BT-12 follows. A scenario
  // can lower or raise the severity, and the counters follow the new one.
  const ConversionCase cases[] = {
      {failure("BR-01", "fatal", "  [BR-01] - : Text (BT-10) ", "/Invoice"), std::nullopt,
       {"error", "BR-01", layer, "Text (BT-10)", "BT-10", "Fundstelle: /Invoice"}, 1, 0},
      {failure("BR-02", "warning", "A BT-x and BT-12", ""), std::nullopt, {"warning", "BR-02", layer, "A BT-x and BT-12", {}, {}},
       0, 1},
      {failure("BR-03", "information", "only BG-7 here", ""), std::nullopt, {"info", "BR-03", layer, "only BG-7 here", "BG-7", {}},
       0, 0},
      {failure("BR-04", "error", "[BR-05] kept", ""), std::nullopt, {"error", "BR-04", layer, "[BR-05] kept", {}, {}}, 1, 0},
      {failure("BR-CL-21", "fatal", "m", "/Invoice/X"), xr,
       {"warning", "BR-CL-21", layer, "m", {},
        "Fundstelle: /Invoice/X · Schweregrad laut KoSIT-Prüfszenario „XRechnung“ angepasst (CEN: Fehler)."},
       0, 1},
      {failure("BR-CL-21", "information", "m", ""), xr,
       {"warning", "BR-CL-21", layer, "m", {}, "Schweregrad laut KoSIT-Prüfszenario „XRechnung“ angepasst (CEN: Hinweis)."},
       0, 1},
      {failure("BR-X", "fatal", "m", "/a"), xr, {"error", "BR-X", layer, "m", {}, "Fundstelle: /a"}, 1, 0},
      {failure("", "odd", "[] -x", ""), std::nullopt, {"info", "", layer, "x", {}, {}}, 0, 0},
  };
  for (const ConversionCase& c : cases) {
    // A fresh outcome for each case, because the conversion adds to the counters it is given.
    OfficialOutcome outcome;
    Finding finding = convert_schematron_finding(c.finding, layer, c.scenario, outcome);
    EXPECT_EQ(finding, c.expected) << c.finding.id << ": " << finding.message << " | " << finding.hint.value_or("-");
    EXPECT_EQ(outcome.fatal, c.fatal) << c.finding.id;
    EXPECT_EQ(outcome.warnings, c.warnings) << c.finding.id;
  }
}

}  // namespace
}  // namespace quorvel::official
