// The verdict and its check list for each verdict code, from hand-built analyses,
// PDF facts and container findings.
#include <gtest/gtest.h>

#include "conformance/conformance.hpp"

namespace quorvel::conformance {
namespace {

// The bracketed body at the end of a rule-set name does not appear in the rules row: this one is
// shown as "EN 16931 Validation Artefacts 1.3.16". The expected texts below depend on these exact
// names.
const std::string kEn16931 = "EN 16931 Validation Artefacts 1.3.16 (CEN/TC 434)";
const std::string kXrechnung = "XRechnung-Schematron 2.5.1-SNAPSHOT für XRechnung 3.0.2 (KoSIT)";

// One analysed invoice with its outcome; defaults describe a clean EN 16931 UBL invoice.
struct Fixture {
  // The three parts are public and changed directly by the tests. Since evaluate() reads them
  // anew, one fixture can be altered and evaluated several times.
  ubl::FormatInfo format;
  Findings findings;
  official::OfficialOutcome official;

  // These values together lead to the verdict "passed", so a test changes just what it is about.
  // Some of them carry the verdict alone: with evaluated at 0 the same invoice is "failed", and
  // with unevaluable rules it becomes "incomplete".
  Fixture() {
    format.syntax = "UBL";
    format.document = "Invoice";
    format.standard = "EN 16931";
    format.profile = "EN 16931";
    format.label = "EN 16931 (UBL)";
    format.einvoiceCapable = true;
    official.applied = true;
    official.ruleSets = {kEn16931};
    official.xsd = "UBL 2.1 Invoice";
    // The count is printed in the rules row as "120 Prüfungen" when there are neither errors nor
    // hints.
    official.evaluated = 120;
  }
  AnalysisFacts facts() const { return AnalysisFacts{format, findings, official}; }
  // Stands for an invoice that could be read, so the parser message is left empty. The defaults
  // describe an XML file on its own, without PDF and without container findings. The PDF is passed
  // as a plain pointer and stays the property of the test.
  ConformanceResult evaluate(std::string_view kind = "xml", const pdf::PdfInfo* pdf = nullptr,
                             const Findings& container = {}) const {
    // The facts need a name here because the evaluation takes their address, which a temporary
    // does not allow.
    AnalysisFacts f = facts();
    return evaluate_conformance(kind, &f, std::nullopt, pdf, container);
  }
  // Turns the fixture into an XRechnung with both rule sets. Standard and version form the
  // "XRechnung 3.0" of the title, while the customization id decides whether a special scenario
  // such as CVD is named.
  void make_xrechnung(const std::string& customization) {
    format.standard = "XRechnung";
    format.version = "3.0";
    format.profile = "XRechnung";
    format.customizationId = customization;
    official.ruleSets = {kEn16931, kXrechnung};
  }
};

// The layer decides which row a finding affects: "EN 16931 (CEN)" and "XRechnung (KoSIT)" count in
// the rules row, "XML-Schema (XSD)" in the schema row, and "Plausibilität" in neither. The two
// optional fields at the end stay empty.
Finding finding(std::string severity, std::string rule, std::string layer, std::string message = "m") {
  return Finding{std::move(severity), std::move(rule), std::move(layer), std::move(message), std::nullopt,
                 std::nullopt};
}

// Describes a PDF whose three rows (pdfa, xmp and embed) all come out "ok" for the kind "zugferd".
// Tests take a copy and spoil single fields, so a failing row can be traced to that change.
pdf::PdfInfo good_pdf() {
  pdf::PdfInfo info;
  info.pdfVersion = "1.7";
  info.pdfaPart = "3";
  info.pdfaConformance = "B";
  info.fxConformanceLevel = "EN 16931";
  info.fxVersion = "1.0";
  // Nine passed groups give the "9 Prüfpunkte" of the PDF/A row. The tests that overwrite groups 4
  // and 6 rely on there being at least seven.
  for (int i = 0; i < 9; ++i) info.pdfaChecks.push_back({"g" + std::to_string(i), "6.1", "Gruppe", "ok", "gut"});
  pdf::EmbeddedFile file;
  file.name = "factur-x.xml";
  file.isInvoiceXml = true;
  info.attachments.push_back(file);
  // This is an index into attachments, so it must match the position of the file added just
  // before.
  info.invoiceAttachment = 0;
  return info;
}

// Comparing the whole id list checks the order of the rows and also that no unexpected row was
// added.
std::vector<std::string> row_ids(const ConformanceResult& result) {
  std::vector<std::string> ids;
  for (const auto& row : result.checks) ids.push_back(row.id);
  return ids;
}

const CheckRow& row(const ConformanceResult& result, std::string_view id) {
  for (const auto& r : result.checks) {
    if (r.id == id) return r;
  }
  // Static, so that the returned reference stays valid after an unknown id. ADD_FAILURE marks the
  // test as failed but does not stop it, and the caller then compares against an empty row.
  static CheckRow none;
  ADD_FAILURE() << "no row " << id;
  return none;
}

// Without analysis facts the evaluation ends early with a single row. Even a flawless PDF gets no
// pdfa, xmp or embed row, since there is no invoice in it to judge.
TEST(EarlyOutcomes, PdfWithoutXmlHasNoInvoiceData) {
  pdf::PdfInfo info = good_pdf();
  ConformanceResult result = evaluate_conformance("pdf", nullptr, std::nullopt, &info, {});
  EXPECT_EQ(result.code, "no_einvoice");
  EXPECT_EQ(result.status, "invalid");
  EXPECT_EQ(result.title, "Keine strukturierten Rechnungsdaten erkannt");
  // ASSERT instead of EXPECT, because the next check reads checks[0] and must not run on an empty
  // list.
  ASSERT_EQ(result.checks.size(), 1u);
  EXPECT_EQ(result.checks[0], (CheckRow{"xml", "Strukturierte Rechnungsdaten (XML)", "fail",
                                        "In dieser PDF wurde keine eingebettete Rechnungs-XML erkannt."}));
  EXPECT_FALSE(result.xmlAuthoritative);
}

// With no analysis, the kind chooses the verdict: "xml" and "pair" promise an XML and give
// "xml_unreadable", "empty" gives "no_einvoice".
TEST(EarlyOutcomes, UnreadableXmlCarriesTheParserMessage) {
  ConformanceResult result =
      evaluate_conformance("xml", nullptr, std::string("XML ist nicht wohlgeformt: x"), nullptr, {});
  EXPECT_EQ(result.code, "xml_unreadable");
  EXPECT_EQ(result.title, "Technische Prüfung: Rechnungs-XML nicht lesbar");
  ASSERT_EQ(result.checks.size(), 1u);
  EXPECT_EQ(result.checks[0], (CheckRow{"xml", "Rechnungs-XML lesbar", "fail", "XML ist nicht wohlgeformt: x"}));
  // Without a parser message the row falls back to a fixed sentence.
  EXPECT_EQ(evaluate_conformance("xml", nullptr, std::nullopt, nullptr, {}).checks[0].detail,
            "Die XML konnte nicht gelesen werden.");
  EXPECT_EQ(evaluate_conformance("empty", nullptr, std::nullopt, nullptr, {}).code, "no_einvoice");
  EXPECT_EQ(evaluate_conformance("pair", nullptr, std::string("kaputt"), nullptr, {}).code, "xml_unreadable");
}

TEST(Passed, CleanXmlAloneGivesTheFullTexts) {
  Fixture fixture;
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "passed");
  EXPECT_EQ(result.status, "valid");
  EXPECT_TRUE(result.xmlAuthoritative);
  EXPECT_EQ(result.title, "Technische Prüfung: keine Fehler im geprüften Umfang – E-Rechnung (EN 16931)");
  EXPECT_EQ(result.text,
            "Im vollständig ausgeführten Prüfumfang wurden keine Fehler festgestellt. Die XML hat die hier "
            "aufgeführten Schema- und Regelprüfungen bestanden. Das bestätigt keine inhaltliche Richtigkeit der "
            "Rechnung.");
  // A lone XML gets these four rows. The PDF rows are absent altogether, not listed as skipped.
  EXPECT_EQ(row_ids(result), (std::vector<std::string>{"xml", "profile", "xsd", "rules"}));
  EXPECT_EQ(row(result, "xml").detail, "UBL, XML-Datei");
  EXPECT_EQ(row(result, "profile").detail,
            "Erkannte Profilkennung: EN 16931 (UBL). Die Kennung allein bestätigt nicht, dass die Datei die "
            "Anforderungen dieses Profils erfüllt.");
  EXPECT_EQ(row(result, "xsd"), (CheckRow{"xsd", "XML-Schema (XSD)", "ok", "Aufbau entspricht dem Schema UBL 2.1 Invoice"}));
  EXPECT_EQ(row(result, "rules"), (CheckRow{"rules", "Offizielle Regeln EN 16931 (CEN)", "ok",
                                            "alle Regeln erfüllt – 120 Prüfungen (EN 16931 Validation Artefacts 1.3.16)"}));
}

// The warning comes from the program's own plausibility layer. It leaves the rules row "ok" and
// the verdict "passed", but title and text have to mention that there are hints.
TEST(Passed, OwnWarningIsNoRuleHintButChangesTheHeadline) {
  Fixture fixture;
  fixture.findings.push_back(finding("warning", "LEITWEG-FORMAT", "Plausibilität"));
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "passed");
  EXPECT_EQ(row(result, "rules").status, "ok");
  EXPECT_EQ(result.title,
            "Technische Prüfung: keine Regelverstöße im geprüften Umfang; Hinweise vorhanden – E-Rechnung (EN 16931)");
  EXPECT_NE(result.text.find(" Bitte beachten Sie die Hinweise."), std::string::npos);
}

// Both warnings carry an official layer, yet the one with the rule id "PROFIL" is left out of the
// count, hence one hint and not two. The number of checks is dropped from the text once there are
// hints.
TEST(Passed, OfficialWarningIsAHintOfTheRulesRow) {
  Fixture fixture;
  fixture.findings.push_back(finding("warning", "BR-CL-01", "EN 16931 (CEN)"));
  fixture.findings.push_back(finding("warning", "PROFIL", "EN 16931 (CEN)"));
  EXPECT_EQ(row(fixture.evaluate(), "rules").detail,
            "keine Fehler, 1 Hinweis(e) (EN 16931 Validation Artefacts 1.3.16)");
}

// The "cvd" part of the customization id shows up in two places: as "(CVD)" in the title and as
// the scenario at the end of the rules row.
TEST(Passed, XrechnungCvdNamesTheScenario) {
  Fixture fixture;
  fixture.make_xrechnung("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"
                         "#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9");
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.title, "Technische Prüfung: keine Fehler im geprüften Umfang – XRechnung 3.0 (CVD)");
  EXPECT_EQ(row(result, "rules").label, "Offizielle Regeln CEN + KoSIT");
  EXPECT_EQ(row(result, "rules").detail,
            "alle Regeln erfüllt – 120 Prüfungen (EN 16931 Validation Artefacts 1.3.16, XRechnung-Schematron 2.5.1-SNAPSHOT "
            "für XRechnung 3.0.2) · Prüfszenario XRechnung CVD");
}

// The counterpart to the CVD case: the ordinary id adds neither a suffix nor a scenario. The kind
// "pair" changes the wording of the xml row to a separate file.
TEST(Passed, PlainXrechnungScenarioAddsNothing) {
  Fixture fixture;
  fixture.make_xrechnung("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
  ConformanceResult result = fixture.evaluate("pair");
  EXPECT_EQ(result.title, "Technische Prüfung: keine Fehler im geprüften Umfang – XRechnung 3.0");
  EXPECT_EQ(row(result, "xml").detail, "UBL, separate Datei");
  EXPECT_EQ(row(result, "rules").detail.find("Prüfszenario"), std::string::npos);
}

// A profile that cannot be judged in full must not be called failed, so the verdict stays
// "limited" although a BR-01 error is present.
TEST(ProfileNotChecked, WinsOverErrors) {
  Fixture fixture;
  fixture.format.einvoiceCapable = false;
  fixture.format.standard = "ZUGFeRD / Factur-X";
  fixture.format.profile = "BASIC WL";
  // With a profile below the full invoice, a missing schema label removes the xsd row. A full
  // invoice without the label keeps the row and gets an explanation there.
  fixture.official.xsd.reset();
  fixture.official.applied = false;
  fixture.findings.push_back(finding("error", "BR-01", "Pflichtangaben"));
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "profile_not_checked");
  EXPECT_EQ(result.status, "limited");
  EXPECT_FALSE(result.xmlAuthoritative);
  EXPECT_EQ(row_ids(result), (std::vector<std::string>{"xml", "profile", "rules"}));
  EXPECT_EQ(row(result, "profile").detail,
            "Profil BASIC WL: Für dieses Profil wird keine vollständige EN-16931-Prüfung durchgeführt. Ein "
            "abschließendes Prüfurteil wird nicht erteilt.");
  EXPECT_EQ(result.title,
            "Profil erkannt, durch dieses Programm nicht vollständig geprüft – kein abschließendes Prüfurteil");
  EXPECT_EQ(result.text,
            "Das Profil „BASIC WL“ enthält nicht alle Rechnungsangaben der EN 16931; deren Regeln werden daher nicht "
            "vollständig angewendet. Für dieses Profil wird keine vollständige EN-16931-Prüfung durchgeführt. Ein "
            "abschließendes Prüfurteil wird nicht erteilt. Ob die Datei die Voraussetzungen einer E-Rechnung nach "
            "§ 14 UStG erfüllt, ergibt sich aus dieser Prüfung nicht.");
}

TEST(ProfileNotChecked, Zugferd1AndUnknownProfile) {
  Fixture zf1;
  // Clears the EN 16931 defaults of the fixture, so that the fields set below are all that
  // describes the format.
  zf1.format = {};
  zf1.format.syntax = "ZUGFeRD 1.0 (CII-Vorgänger)";
  zf1.format.standard = "ZUGFeRD";
  zf1.format.version = "1.0";
  zf1.format.profile = "COMFORT";
  zf1.official = {};
  ConformanceResult result = zf1.evaluate();
  EXPECT_EQ(row(result, "xml").detail, "CII (ZUGFeRD 1.0), XML-Datei");
  EXPECT_TRUE(row(result, "profile").detail.starts_with("Profil ZUGFeRD 1.0: "));
  EXPECT_TRUE(result.text.starts_with("ZUGFeRD 1.0 beruht nicht auf der EN 16931;"));
  // The outcome was reset and carries no note, so the row reports that no violations were found.
  // In the second half the rules are marked as not applied and a note is given; the row turns to
  // "skip" and shows that note.
  EXPECT_EQ(row(result, "rules"), (CheckRow{"rules", "Regeln EN 16931", "ok", "keine Verstöße gegen die geprüften Regeln"}));

  Fixture unknown;
  unknown.format.einvoiceCapable = false;
  unknown.format.standard = "unbekannt";
  unknown.official.applied = false;
  unknown.official.note = "Keine Regeln anwendbar.";
  result = unknown.evaluate();
  EXPECT_EQ(row(result, "profile").detail, "Kein bekanntes Rechnungsprofil angegeben (BT-24).");
  EXPECT_EQ(row(result, "rules"), (CheckRow{"rules", "Regeln EN 16931", "skip", "Keine Regeln anwendbar."}));
  EXPECT_EQ(result.title, "Kein bekanntes E-Rechnungsprofil – kein abschließendes Prüfurteil");
  EXPECT_TRUE(result.text.starts_with("Die XML nennt kein Profil, das dieses Programm prüfen kann. "));
}

// Each finding is counted in the row of its layer: BR-DE-1 and BR-16 make the two rule errors,
// cvc-elt.1 is the schema violation, and the BR-CL-1 warning adds to neither number. The title
// names the standard without its version, unlike that of a passed XRechnung.
TEST(Failed, RuleErrorsAndSchemaViolations) {
  Fixture fixture;
  fixture.make_xrechnung("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
  fixture.findings.push_back(finding("error", "BR-DE-1", "XRechnung (KoSIT)"));
  fixture.findings.push_back(finding("error", "BR-16", "EN 16931 (CEN)"));
  fixture.findings.push_back(finding("warning", "BR-CL-1", "EN 16931 (CEN)"));
  fixture.findings.push_back(finding("error", "cvc-elt.1", "XML-Schema (XSD)"));
  // With no schema errors counted by the outcome itself, the row counts the findings of the schema
  // layer instead, here one, which also selects the singular "Verstoß".
  fixture.official.xsdErrors = 0;
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "failed");
  EXPECT_EQ(result.status, "invalid");
  EXPECT_EQ(row(result, "xsd").detail,
            "1 Verstoß gegen das Schema UBL 2.1 Invoice – Details im Reiter „Prüfung“");
  EXPECT_EQ(row(result, "rules").status, "fail");
  EXPECT_TRUE(row(result, "rules").detail.starts_with("2 Fehler – Details im Reiter „Prüfung“ ("));
  EXPECT_EQ(result.title, "Technische Prüfung: Fehler festgestellt – XRechnung");
  EXPECT_EQ(result.text,
            "Die XML verletzt 2 geprüfte Regel(n) der EN 16931 bzw. XRechnung und ist nicht schemakonform (XSD). "
            "Bitte beim Rechnungssteller eine korrigierte Rechnung anfordern.");
  // A count above zero takes precedence over the findings: three is shown although the list still
  // holds one schema finding.
  fixture.official.xsdErrors = 3;
  EXPECT_TRUE(row(fixture.evaluate(), "xsd").detail.starts_with("3 Verstöße gegen das Schema"));
}

// No finding is needed for this verdict. If not one rule was evaluated, the structure is taken to
// be the cause, so the text speaks of the schema and names no number of violated rules.
TEST(Failed, NoEvaluationCountsAsStructuralFailure) {
  Fixture fixture;
  fixture.official.evaluated = 0;
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "failed");
  EXPECT_EQ(result.text,
            "Die XML ist nicht schemakonform aufgebaut (XML-Schema/XSD). Bitte beim Rechnungssteller eine "
            "korrigierte Rechnung anfordern.");
  EXPECT_EQ(result.title, "Technische Prüfung: Fehler festgestellt – E-Rechnung (EN 16931)");
}

// Two reasons for a missing schema label are told apart. Without a schema finding, the root
// element or namespace was not recognised.
TEST(Failed, MissingSchemaLabelOfAFullInvoice) {
  Fixture fixture;
  fixture.official.xsd.reset();
  EXPECT_EQ(row(fixture.evaluate(), "xsd").detail,
            "Wurzelelement oder Namensraum entspricht weder UBL 2.1 (Invoice/CreditNote) noch UN/CEFACT CII – die "
            "Datei ist keine normgerechte E-Rechnung und kann nicht geprüft werden.");
  // An error of the schema layer changes the explanation: now the check itself could not be
  // carried out.
  fixture.findings.push_back(finding("error", "XSD", "XML-Schema (XSD)"));
  EXPECT_EQ(row(fixture.evaluate(), "xsd").detail, "Die Schemaprüfung konnte nicht durchgeführt werden.");
}

// The note appears word for word both in the text and in the skipped rules row, and the title
// names the time limit. With no rule sets left, the row also loses its "Offizielle Regeln" label.
// The evaluated count stays at 120 here, so this case says nothing about a timeout with a count of
// zero.
TEST(Incomplete, TimedOutWithNote) {
  Fixture fixture;
  fixture.official.applied = false;
  fixture.official.timedOut = true;
  fixture.official.ruleSets.clear();
  fixture.official.note = "Zeitlimit von 90 s überschritten";
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "incomplete");
  EXPECT_EQ(result.status, "limited");
  EXPECT_EQ(result.title, "Technische Prüfung unvollständig – Zeitlimit erreicht; keine abschließende Bewertung");
  EXPECT_EQ(result.text,
            "Es wurden keine Fehler gefunden, aber nicht alle vorgesehenen Prüfungen konnten ausgeführt werden: "
            "Zeitlimit von 90 s überschritten Das Ergebnis ist daher keine Bestätigung der Normkonformität.");
  EXPECT_EQ(row(result, "rules"), (CheckRow{"rules", "Regeln EN 16931", "skip", "Zeitlimit von 90 s überschritten"}));
}

// There are no errors and the rules did run, but two that could not be evaluated are enough to
// withhold "passed". The title names no cause, since no time limit was reached.
TEST(Incomplete, UnevaluableRules) {
  Fixture fixture;
  fixture.official.unevaluable = 2;
  ConformanceResult result = fixture.evaluate();
  EXPECT_EQ(result.code, "incomplete");
  EXPECT_EQ(result.title, "Technische Prüfung unvollständig");
  EXPECT_NE(result.text.find("2 Regelprüfung(en) konnten auf diese Datei nicht ausgewertet werden (Details im "
                             "Reiter „Prüfung“)."),
            std::string::npos);
}

// The kind "zugferd" appends the three PDF rows after the four XML rows. The passed text then
// covers the PDF checks as well and closes with the remark on tax approval.
TEST(Zugferd, AllPdfRowsPass) {
  Fixture fixture;
  fixture.format.syntax = "CII";
  pdf::PdfInfo info = good_pdf();
  ConformanceResult result = fixture.evaluate("zugferd", &info);
  EXPECT_EQ(result.code, "passed");
  EXPECT_EQ(row_ids(result), (std::vector<std::string>{"xml", "profile", "xsd", "rules", "pdfa", "xmp", "embed"}));
  EXPECT_EQ(row(result, "xml").detail, "CII, in der PDF eingebettet");
  EXPECT_EQ(row(result, "pdfa"), (CheckRow{"pdfa", "PDF/A-3", "ok", "PDF/A-3b – 9 Prüfpunkte nach ISO 19005-3 erfüllt"}));
  EXPECT_EQ(row(result, "xmp"), (CheckRow{"xmp", "ZUGFeRD-Metadaten (XMP)", "ok", "EN 16931, Version 1.0"}));
  EXPECT_EQ(row(result, "embed"), (CheckRow{"embed", "Einbettung der XML", "ok", "factur-x.xml"}));
  EXPECT_EQ(result.title, "Technische Prüfung: keine Fehler im geprüften Umfang – ZUGFeRD/Factur-X-Rechnung");
  EXPECT_NE(result.text.find("bestanden, die PDF die aufgeführten ZUGFeRD-Prüfungen zu PDF/A-3, Metadaten und "
                             "Einbettung. Das bestätigt"),
            std::string::npos);
  EXPECT_TRUE(result.text.ends_with("Das technische Prüfergebnis ist keine steuerliche Freigabe."));
}

// Encryption is a matter of PDF/A alone, so the XML rows are unaffected and the verdict is a
// defect of the PDF, not a failure. The changed attachment name shows that upper and lower case do
// not matter for the file name.
TEST(Zugferd, EncryptionFailsThePdfaRowOnly) {
  Fixture fixture;
  pdf::PdfInfo info = good_pdf();
  info.encrypted = true;
  info.attachments[0].name = "Factur-X.XML";
  ConformanceResult result = fixture.evaluate("zugferd", &info);
  EXPECT_EQ(row(result, "pdfa").detail, "Die PDF ist verschlüsselt – in PDF/A nicht zulässig.");
  EXPECT_EQ(row(result, "embed").status, "ok");
  EXPECT_EQ(result.code, "passed_pdf_defect");
  EXPECT_EQ(result.title, "XML-Prüfung bestanden – festgestellter Fehler betrifft die PDF-Datei (PDF/A-3)");
}

TEST(Zugferd, FailedGroupsAndOtherMarkings) {
  Fixture fixture;
  pdf::PdfInfo info = good_pdf();
  // Failed groups are listed in their stored order as title and message, joined by a middle dot.
  // Groups that passed are not mentioned.
  info.pdfaChecks[4] = {"fonts", "6.2.11", "Schriften eingebettet", "fail", "Schrift X fehlt"};
  info.pdfaChecks[6] = {"annots", "6.3", "Anmerkungen", "fail", "A"};
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info), "pdfa").detail,
            "Als PDF/A-3b gekennzeichnet, aber nicht konform: Schriften eingebettet – Schrift X fehlt · Anmerkungen – A");
  // Starts again from the good PDF, so the marking is now the single difference. Part 2 is
  // refused, part 4 is accepted without the conformance letter in the text, and a missing part
  // gets a sentence of its own.
  info = good_pdf();
  info.pdfaPart = "2";
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info), "pdfa").detail,
            "Die PDF ist als PDF/A-2 gekennzeichnet, verlangt ist PDF/A-3.");
  info.pdfaPart = "4";
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info), "pdfa").detail,
            "PDF/A-4 (ab ZUGFeRD 2.3 zulässig) – 9 Prüfpunkte nach ISO 19005-3 erfüllt");
  info.pdfaPart.reset();
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info), "pdfa").detail, "Die PDF ist nicht als PDF/A-3 gekennzeichnet.");
}

// The XMP-01 error makes the xmp row fail with a fixed sentence. The embed row joins the AF-02
// message with the remark on the file name, which has an underscore where a hyphen is expected;
// the "info" finding AF-01 does not show up. Title and text name the two failed rows and leave out
// the PDF/A row, which is fine.
TEST(Zugferd, ContainerDefectsNameTheFailedRows) {
  Fixture fixture;
  pdf::PdfInfo info = good_pdf();
  info.attachments[0].name = "zugferd_invoice.xml";
  Findings container{finding("error", "XMP-01", "Hybrid", "fehlt"), finding("info", "AF-01", "Hybrid", "leise"),
                     finding("error", "AF-02", "Hybrid", "Beziehung falsch.")};
  ConformanceResult result = fixture.evaluate("zugferd", &info, container);
  EXPECT_EQ(row(result, "xmp").detail, "Die Kennzeichnung als ZUGFeRD/Factur-X in den PDF-Metadaten fehlt.");
  EXPECT_EQ(row(result, "embed").detail,
            "Beziehung falsch. Dateiname „zugferd_invoice.xml“ statt „factur-x.xml“ bzw. „zugferd-invoice.xml“.");
  EXPECT_EQ(result.code, "passed_container_defect");
  EXPECT_EQ(result.title,
            "XML-Prüfung bestanden – ZUGFeRD-Datei fehlerhaft: ZUGFeRD-Kennzeichnung (XMP), Einbettung der XML");
  EXPECT_TRUE(result.text.starts_with("Die eingebettete XML hat alle geprüften Regeln der EN 16931 bestanden. Die "
                                      "ZUGFeRD-Datei selbst ist fehlerhaft (ZUGFeRD-Kennzeichnung (XMP), Einbettung "
                                      "der XML): "));
}

// Warnings about the metadata lower the row to "warn" and replace its usual text with their
// messages, joined by a blank. Without them the row is built from level and version, and a missing
// version simply drops the ", Version 1.0" part.
TEST(Zugferd, XmpNotesWarn) {
  Fixture fixture;
  pdf::PdfInfo info = good_pdf();
  info.fxVersion.reset();
  Findings container{finding("warning", "XMP-02", "Hybrid", "Eins."), finding("warning", "XMP-03", "Hybrid", "Zwei.")};
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info, container), "xmp"),
            (CheckRow{"xmp", "ZUGFeRD-Metadaten (XMP)", "warn", "Eins. Zwei."}));
  EXPECT_EQ(row(fixture.evaluate("zugferd", &info), "xmp").detail, "EN 16931");
}

// The same encryption that spoils a "zugferd" file has no effect here: in a pair the XML is a
// separate file, so the PDF given along is not judged and gets no rows.
TEST(Pair, PdfStateDoesNotMatter) {
  Fixture fixture;
  pdf::PdfInfo info = good_pdf();
  info.encrypted = true;
  ConformanceResult result = fixture.evaluate("pair", &info);
  EXPECT_EQ(result.code, "passed");
  EXPECT_EQ(row_ids(result), (std::vector<std::string>{"xml", "profile", "xsd", "rules"}));
}

// The labels come from a fixed table looked up by id, so the row's own label "x" is ignored. The
// order is that of the table: embed precedes pdfa although the rows are given the other way round,
// and the passed xmp row is skipped.
TEST(Helpers, FailedCheckLabelsFollowTheirTableOrder) {
  std::vector<CheckRow> rows{{"pdfa", "PDF/A-3", "fail", ""}, {"embed", "x", "fail", ""}, {"xmp", "y", "ok", ""}};
  EXPECT_EQ(failed_check_labels(rows), (std::vector<std::string>{"Einbettung der XML", "PDF/A-3"}));
}

}  // namespace
}  // namespace quorvel::conformance
