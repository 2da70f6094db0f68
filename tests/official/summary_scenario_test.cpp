// Finding summary counts and the validation scenarios chosen by the exact BT-24.
#include <gtest/gtest.h>

#include "official/scenario.hpp"
#include "official/summary.hpp"

namespace quorvel::official {
namespace {

// Only the severity matters to the summary tests, so the other strings are fillers and the last
// two members stay empty.
Finding with_severity(std::string severity) { return Finding{std::move(severity), "R", "L", "M", {}, {}}; }

// The status follows the gravest severity that was counted: error before warning, and infos alone
// leave it at ok.
TEST(FindingSummary, CountsExactSeveritiesOnly) {
  FindingSummary empty = summarize_findings(Findings{});
  EXPECT_EQ(empty.status, "ok");
  EXPECT_EQ(empty.errors + empty.warnings + empty.infos, 0u);
  // Only the opening and the ending of the rule set text are pinned, so the wording between them
  // may change without failing here.
  EXPECT_TRUE(empty.ruleSet.starts_with("XML-Schemaprüfung (UBL 2.1 bzw. UN/CEFACT CII D16B – ohne"));
  EXPECT_TRUE(empty.ruleSet.ends_with("ergänzt um ZELVOR-Plausibilitätsprüfungen"));

  FindingSummary infos = summarize_findings({with_severity("info"), with_severity("info")});
  EXPECT_EQ(infos.status, "ok");
  EXPECT_EQ(infos.infos, 2u);

  // Severities are compared case-sensitively: "Error" and "fatal" leave the error count at 0, so
  // the status rests on the one real warning.
  FindingSummary odd = summarize_findings({with_severity("Error"), with_severity("fatal"), with_severity("warning")});
  EXPECT_EQ(odd.status, "warning");
  EXPECT_EQ(odd.errors, 0u);
  EXPECT_EQ(odd.warnings, 1u);

  // The warning comes first in the list, yet the error decides the status.
  EXPECT_EQ(summarize_findings({with_severity("warning"), with_severity("error")}).status, "error");
}

constexpr const char* kBase = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";

// Pass `trimmed` only where the two identifiers should differ; otherwise `customizationId` is a
// copy of the raw one, or none when that is none.
ubl::FormatInfo format(std::string syntax, std::string document, std::optional<std::string> raw,
                       std::optional<std::string> trimmed = std::nullopt) {
  ubl::FormatInfo f;
  f.syntax = std::move(syntax);
  f.document = std::move(document);
  f.rawCustomizationId = std::move(raw);
  f.customizationId = trimmed ? trimmed : f.rawCustomizationId;
  return f;
}

// Joins the overrides in list order with a space after each, so a comparison also pins their
// order, and a scenario without overrides would give an empty text.
std::string rules_of(const Scenario& s) {
  std::string out;
  for (const ScenarioOverride& o : s.overrides) out += o.rule + "=" + o.severity + " ";
  return out;
}

// A label of none means that no scenario may be chosen; `rules` is then not compared.
struct ScenarioCase {
  ubl::FormatInfo format;
  std::optional<std::string> label;
  std::string rules;
};

TEST(ScenarioOverrides, FollowTheExactIdentifierAndDocumentClass) {
  std::string base = kBase;
  std::string cvd = base + "#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9";
  std::string ext = base + "#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0";
  // The space at the end is needed, because `rules_of` writes one after every override.
  std::string cii7 =
      "CII-SR-452=error CII-SR-453=error CII-SR-454=error CII-SR-465=error CII-SR-466=error CII-SR-475=info "
      "CII-SR-476=info ";
  // The raw identifier decides: with a line break after it no scenario is found, although the
  // trimmed one matches. The trimmed one counts only when the raw one is absent. Other letter case
  // or one character more also gives none. The document class matters too: a UBL credit note with
  // the extension identifier has no scenario.
  const ScenarioCase cases[] = {
      {format("UBL", "Invoice", base), "XRechnung", "BR-CL-23=warning BR-CL-21=warning UBL-CR-646=error "},
      {format("UBL", "CreditNote", base), "XRechnung", "BR-CL-23=warning BR-CL-21=warning "},
      {format("CII", "Invoice", base), "XRechnung", "BR-CL-23=warning BR-CL-21=warning " + cii7},
      {format("UBL", "CreditNote", cvd), "XRechnung CVD",
       "BR-CL-13=info BR-CL-23=warning BR-CL-21=warning UBL-CR-646=error "},
      {format("CII", "Invoice", cvd), "XRechnung CVD", "BR-CL-13=info BR-CL-23=warning BR-CL-21=warning " + cii7},
      {format("UBL", "Invoice", ext), "XRechnung Extension",
       "BR-CL-21=info BR-CL-23=warning BR-CL-24=info BR-CL-10=info BR-CL-11=info BR-CL-25=info BR-CL-26=info "
       "BR-CO-16=info UBL-CR-470=info UBL-CR-646=info "},
      {format("CII", "Invoice", ext), "XRechnung Extension",
       "BR-CL-23=warning BR-CL-21=info BR-CL-11=info BR-CL-10=info BR-CL-24=info BR-CL-25=info BR-CL-26=info " +
           cii7},
      {format("UBL", "CreditNote", ext), std::nullopt, ""},
      {format("ZUGFeRD 1.0 (CII-Vorgänger)", "Invoice", base), std::nullopt, ""},
      {format("UBL", "Invoice", base + "\n", base), std::nullopt, ""},
      {format("UBL", "Invoice", std::nullopt, base), "XRechnung", "BR-CL-23=warning BR-CL-21=warning UBL-CR-646=error "},
      {format("UBL", "Invoice", "URN:CEN.EU:EN16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"), std::nullopt,
       ""},
      {format("UBL", "Invoice", ext + "x"), std::nullopt, ""},
      {format("UBL", "Invoice", std::nullopt), std::nullopt, ""},
  };
  for (const ScenarioCase& c : cases) {
    std::optional<Scenario> s = scenario_overrides(c.format);
    std::string what = c.format.syntax + " " + c.format.document + " " + c.format.rawCustomizationId.value_or("-");
    // This has to be fatal: past it, a present scenario guarantees that `c.label` holds a value
    // and may be dereferenced.
    ASSERT_EQ(s.has_value(), c.label.has_value()) << what;
    if (!s) continue;
    EXPECT_EQ(s->label, *c.label) << what;
    EXPECT_EQ(rules_of(*s), c.rules) << what;
  }
}

}  // namespace
}  // namespace quorvel::official
