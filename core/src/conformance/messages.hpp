// The verdict's fixed texts: row labels and details, headlines and explanations.
// "{}" marks where a value goes (filled by fill()).
#pragma once

#include <string_view>

namespace quorvel::conformance::text {

// Row labels.
inline constexpr std::string_view kLabelXmlReadable = "Rechnungs-XML lesbar";
// Caption of the "xml" row when no invoice XML was found; the row id is the same as for a readable
// or unreadable XML.
inline constexpr std::string_view kLabelStructuredData = "Strukturierte Rechnungsdaten (XML)";
inline constexpr std::string_view kLabelProfile = "Profil";
inline constexpr std::string_view kLabelXsd = "XML-Schema (XSD)";
// The four captions of the rules row: the "Offizielle" pair applies when the official rules ran,
// and the first of each pair is for XRechnung.
inline constexpr std::string_view kLabelRulesAppliedXr = "Offizielle Regeln CEN + KoSIT";
inline constexpr std::string_view kLabelRulesApplied = "Offizielle Regeln EN 16931 (CEN)";
inline constexpr std::string_view kLabelRulesXr = "Regeln EN 16931 / XRechnung";
inline constexpr std::string_view kLabelRules = "Regeln EN 16931";
// Serves both as the row caption and as the entry in the container headline, so a change shows in
// both places.
inline constexpr std::string_view kLabelPdfa = "PDF/A-3";
inline constexpr std::string_view kLabelXmp = "ZUGFeRD-Metadaten (XMP)";
// Also used in the container headline, like the PDF/A caption.
inline constexpr std::string_view kLabelEmbed = "Einbettung der XML";
// The failed-check labels of the container headline (the xmp row reads differently there).
inline constexpr std::string_view kFailedXmp = "ZUGFeRD-Kennzeichnung (XMP)";

// Early outcomes.
inline constexpr std::string_view kXmlUnreadableDetail = "Die XML konnte nicht gelesen werden.";
inline constexpr std::string_view kXmlUnreadableTitle = "Technische Prüfung: Rechnungs-XML nicht lesbar";
// Names both possible causes, because this outcome also covers an XML input that gave no analysis
// and no error message.
inline constexpr std::string_view kXmlUnreadableText =
    "Die Rechnungs-XML ist fehlerhaft oder hat kein unterstütztes Format. Bitte beim Rechnungssteller eine "
    "korrekte E-Rechnung anfordern.";
inline constexpr std::string_view kNoEinvoiceDetail = "In dieser PDF wurde keine eingebettete Rechnungs-XML erkannt.";
inline constexpr std::string_view kNoEinvoiceTitle = "Keine strukturierten Rechnungsdaten erkannt";
// Says only that no structured data was recognised. It leaves open whether the document is an
// invoice at all, which the check cannot tell.
inline constexpr std::string_view kNoEinvoiceText =
    "In dieser PDF wurden keine strukturierten Rechnungsdaten erkannt. Für Deutschland gilt: Eine Rechnung, die "
    "ausschließlich als unstrukturiertes PDF vorliegt, ist eine ‚sonstige Rechnung‘ und keine E-Rechnung im Sinne "
    "von § 14 des Umsatzsteuergesetzes. Ob das Dokument überhaupt eine Rechnung ist oder strukturierte Daten "
    "separat übermittelt wurden, ergibt sich daraus nicht.";

// Row "xml".
inline constexpr std::string_view kXmlDetail = "{}, {}";
// Replaces the detected syntax name when that begins with "ZUGFeRD 1"; the row then reads, for
// example, "CII (ZUGFeRD 1.0), XML-Datei".
inline constexpr std::string_view kSyntaxZugferd1 = "CII (ZUGFeRD 1.0)";
// The three sources fill the second place of the xml detail, after a comma, so they are phrases
// without a full stop.
inline constexpr std::string_view kSourceEmbedded = "in der PDF eingebettet";
inline constexpr std::string_view kSourceSeparate = "separate Datei";
inline constexpr std::string_view kSourceXmlFile = "XML-Datei";

// Row "profile".
inline constexpr std::string_view kProfileOk =
    "Erkannte Profilkennung: {}. Die Kennung allein bestätigt nicht, dass die Datei die Anforderungen dieses "
    "Profils erfüllt.";
// BT-24 is the EN 16931 field that holds the specification identifier, from which a profile is
// recognised.
inline constexpr std::string_view kProfileUnknown = "Kein bekanntes Rechnungsprofil angegeben (BT-24).";
inline constexpr std::string_view kProfileZugferd1 =
    "Profil ZUGFeRD 1.0: Für dieses Profil wird keine vollständige EN-16931-Prüfung durchgeführt. Ein "
    "abschließendes Prüfurteil wird nicht erteilt.";
// Takes the profile name, or the name of the standard if the format has no profile.
inline constexpr std::string_view kProfileOther =
    "Profil {}: Für dieses Profil wird keine vollständige EN-16931-Prüfung durchgeführt. Ein abschließendes "
    "Prüfurteil wird nicht erteilt.";

// Row "xsd".
inline constexpr std::string_view kXsdFail = "{} {} gegen das Schema {} – Details im Reiter „Prüfung“";
// Singular and plural for the second place of the failed XSD text; the singular is chosen only for
// exactly 1.
inline constexpr std::string_view kXsdViolation = "Verstoß";
inline constexpr std::string_view kXsdViolations = "Verstöße";
// Used when an XSD error was reported but no schema is named.
inline constexpr std::string_view kXsdNotRun = "Die Schemaprüfung konnte nicht durchgeführt werden.";
inline constexpr std::string_view kXsdOk = "Aufbau entspricht dem Schema {}";
// Covers an e-invoice-capable format with neither a schema nor an XSD error. It counts as a
// structural failure, so the verdict is "failed".
inline constexpr std::string_view kXsdWrongRoot =
    "Wurzelelement oder Namensraum entspricht weder UBL 2.1 (Invoice/CreditNote) noch UN/CEFACT CII – die Datei "
    "ist keine normgerechte E-Rechnung und kann nicht geprüft werden.";

// Row "rules".
inline constexpr std::string_view kRulesScenario = "{} · Prüfszenario {}";
// The last place takes the list of rule sets, which brings its own leading blank or is empty;
// hence no blank before it. Two errors with sets A and B give "2 Fehler – Details im Reiter
// „Prüfung“ (A, B)".
inline constexpr std::string_view kRulesErrors = "{} Fehler – Details im Reiter „Prüfung“{}";
inline constexpr std::string_view kRulesHints = "keine Fehler, {} Hinweis(e){}";
// The first value is the number of evaluated checks, the second the same rule set suffix as above.
inline constexpr std::string_view kRulesPassed = "alle Regeln erfüllt – {} Prüfungen{}";
// Speaks of "geprüften Regeln" only, as it is used when the official rules were not applied and
// left no note.
inline constexpr std::string_view kRulesNoViolation = "keine Verstöße gegen die geprüften Regeln";

// Row "pdfa".
inline constexpr std::string_view kPdfaUnmarked = "Die PDF ist nicht als PDF/A-3 gekennzeichnet.";
// A name and not a sentence, because it is inserted into the "not conforming" and "passed" texts
// below.
inline constexpr std::string_view kPdfa4 = "PDF/A-4 (ab ZUGFeRD 2.3 zulässig)";
// The conformance letter follows the digit directly, without a blank; an empty value is allowed.
inline constexpr std::string_view kPdfa3 = "PDF/A-3{}";
// Unlike the two names above, this is the complete row detail: part "2" gives "Die PDF ist als
// PDF/A-2 gekennzeichnet, …".
inline constexpr std::string_view kPdfaOtherPart = "Die PDF ist als PDF/A-{} gekennzeichnet, verlangt ist PDF/A-3.";
inline constexpr std::string_view kPdfaEncrypted = "Die PDF ist verschlüsselt – in PDF/A nicht zulässig.";
// The marking comes first, then the failed groups, each formatted by the next text and joined with
// " · ".
inline constexpr std::string_view kPdfaNotConforming = "Als {} gekennzeichnet, aber nicht konform: {}";
inline constexpr std::string_view kPdfaGroup = "{} – {}";
inline constexpr std::string_view kPdfaPassed = "{} – {} Prüfpunkte nach ISO 19005-3 erfüllt";

// Row "xmp".
inline constexpr std::string_view kXmpMissing = "Die Kennzeichnung als ZUGFeRD/Factur-X in den PDF-Metadaten fehlt.";
// Has no fixed words: the first value is the conformance level, the second the version text below
// or nothing.
inline constexpr std::string_view kXmpOk = "{}{}";
// The leading comma belongs here so that it disappears together with a missing version.
inline constexpr std::string_view kXmpVersion = ", Version {}";

// Row "embed".
inline constexpr std::string_view kEmbedName = "Dateiname „{}“ statt „factur-x.xml“ bzw. „zugferd-invoice.xml“.";

// Verdict: document names.
inline constexpr std::string_view kDocXrechnung = "XRechnung{}{}";
// This and the next suffix start with a blank, because the document name has no space between its
// places.
inline constexpr std::string_view kScenarioCvd = " (CVD)";
inline constexpr std::string_view kScenarioExtension = " (Extension)";
inline constexpr std::string_view kDocZugferd = "ZUGFeRD/Factur-X-Rechnung";
// Used in the passed headline and also in the failed one, for an XML that is neither embedded nor
// an XRechnung.
inline constexpr std::string_view kDocEinvoice = "E-Rechnung (EN 16931)";
// Names an embedded document in the failed headline; the passed headline uses the longer name
// above.
inline constexpr std::string_view kErrorZugferd = "ZUGFeRD / Factur-X";
inline constexpr std::string_view kErrorXrechnung = "XRechnung";

// Verdict: profile not checked.
inline constexpr std::string_view kUncheckedTitleUnknown =
    "Kein bekanntes E-Rechnungsprofil – kein abschließendes Prüfurteil";
inline constexpr std::string_view kUncheckedTitle =
    "Profil erkannt, durch dieses Programm nicht vollständig geprüft – kein abschließendes Prüfurteil";
// The reason is put at the start and must be a full sentence with its own full stop. The closing
// sentence keeps the result from being read as a statement on tax law.
inline constexpr std::string_view kUncheckedText =
    "{} Für dieses Profil wird keine vollständige EN-16931-Prüfung durchgeführt. Ein abschließendes Prüfurteil "
    "wird nicht erteilt. Ob die Datei die Voraussetzungen einer E-Rechnung nach § 14 UStG erfüllt, ergibt sich "
    "aus dieser Prüfung nicht.";
inline constexpr std::string_view kUncheckedUnknown = "Die XML nennt kein Profil, das dieses Programm prüfen kann.";
inline constexpr std::string_view kUncheckedZugferd1 =
    "ZUGFeRD 1.0 beruht nicht auf der EN 16931; deren Regeln werden daher nicht angewendet.";
// The fallback reason for a known profile that is neither unknown nor version "1.0"; it takes the
// same name as the profile row.
inline constexpr std::string_view kUncheckedProfile =
    "Das Profil „{}“ enthält nicht alle Rechnungsangaben der EN 16931; deren Regeln werden daher nicht vollständig "
    "angewendet.";

// Verdict: failed.
inline constexpr std::string_view kFailedTitle = "Technische Prüfung: Fehler festgestellt – {}";
// The sentence and the request stand side by side, so the request has to bring its own leading
// blank.
inline constexpr std::string_view kFailedText = "{}{}";
inline constexpr std::string_view kFailedRequest = " Bitte beim Rechnungssteller eine korrigierte Rechnung anfordern.";
// Used whenever the run failed without a counted rule error, which includes applied rule sets that
// evaluated no check.
inline constexpr std::string_view kFailedSchemaOnly = "Die XML ist nicht schemakonform aufgebaut (XML-Schema/XSD).";
// The full stop is part of this text, so the two optional additions below must not end with one.
inline constexpr std::string_view kFailedRules = "Die XML verletzt {} geprüfte Regel(n) der EN 16931{}{}.";
inline constexpr std::string_view kFailedRulesXr = " bzw. XRechnung";
inline constexpr std::string_view kFailedRulesXsd = " und ist nicht schemakonform (XSD)";

// Verdict: incomplete.
inline constexpr std::string_view kIncompleteNotApplied =
    "Die offiziellen Regeln konnten auf diese Datei nicht angewendet werden.";
// Used only when the official rules were applied but some of their checks gave no result.
inline constexpr std::string_view kIncompleteUnevaluable =
    "{} Regelprüfung(en) konnten auf diese Datei nicht ausgewertet werden (Details im Reiter „Prüfung“).";
// A timeout changes only this headline; status, code and explanation are those of the other
// incomplete runs.
inline constexpr std::string_view kIncompleteTitleTimeout =
    "Technische Prüfung unvollständig – Zeitlimit erreicht; keine abschließende Bewertung";
inline constexpr std::string_view kIncompleteTitle = "Technische Prüfung unvollständig";
// The reason stands between a colon and the next sentence, so it needs its own full stop; a note
// of the official check is inserted unchanged.
inline constexpr std::string_view kIncompleteText =
    "Es wurden keine Fehler gefunden, aber nicht alle vorgesehenen Prüfungen konnten ausgeführt werden: {} Das "
    "Ergebnis ist daher keine Bestätigung der Normkonformität.";

// Verdict: passed with a defect of the PDF or the container.
inline constexpr std::string_view kPdfDefectTitle =
    "XML-Prüfung bestanden – festgestellter Fehler betrifft die PDF-Datei (PDF/A-3)";
// Used when the PDF/A row is the only failed PDF check. It separates the file defect from the
// invoice data and does not claim that a new invoice is needed.
inline constexpr std::string_view kPdfDefectText =
    "Die eingebettete XML hat alle geprüften Regeln der EN 16931 bestanden. Der festgestellte PDF/A-3-Fehler "
    "betrifft die PDF-Datei; er ist kein festgestellter Fehler der XML-Rechnungsdaten. Dass die Rechnung neu "
    "ausgestellt werden muss, lässt sich aus diesem Befund allein nicht ableiten. Formal entspricht die Datei nicht "
    "der ZUGFeRD/Factur-X-Spezifikation (PDF/A-3 vorausgesetzt); andere Programme können sie deshalb eventuell "
    "nicht verarbeiten. Sie können den Rechnungssteller um Korrektur bitten.";
// Takes the failed-check labels joined with ", "; the explanation below repeats the same list in
// parentheses.
inline constexpr std::string_view kContainerDefectTitle = "XML-Prüfung bestanden – ZUGFeRD-Datei fehlerhaft: {}";
// The failed marking or embedding affects whether software can find the invoice data, hence the
// firmer request for a corrected file than in the PDF/A case.
inline constexpr std::string_view kContainerDefectText =
    "Die eingebettete XML hat alle geprüften Regeln der EN 16931 bestanden. Die ZUGFeRD-Datei selbst ist "
    "fehlerhaft ({}): Davon hängt ab, ob die Rechnungsdaten als ZUGFeRD-E-Rechnung erkannt und zugeordnet werden. "
    "Bitte beim Rechnungssteller eine korrigierte Datei anfordern.";

// Verdict: passed.
inline constexpr std::string_view kPassedTitleHints =
    "Technische Prüfung: keine Regelverstöße im geprüften Umfang; Hinweise vorhanden – {}";
inline constexpr std::string_view kPassedTitle = "Technische Prüfung: keine Fehler im geprüften Umfang – {}";
// The first place is before the full stop, so its text begins with a comma and has no full stop;
// the second and third follow a full stop and begin with a blank. With all three empty the text
// still reads correctly.
inline constexpr std::string_view kPassedText =
    "Im vollständig ausgeführten Prüfumfang wurden keine Fehler festgestellt. Die XML hat die hier aufgeführten "
    "Schema- und Regelprüfungen bestanden{}.{} Das bestätigt keine inhaltliche Richtigkeit der Rechnung.{}";
inline constexpr std::string_view kPassedPdfPart =
    ", die PDF die aufgeführten ZUGFeRD-Prüfungen zu PDF/A-3, Metadaten und Einbettung";
// Added for a warning of any layer, together with the headline that mentions hints.
inline constexpr std::string_view kPassedHintsPart = " Bitte beachten Sie die Hinweise.";
// Added only for an XML embedded in a PDF, where the visible page and the XML can differ.
inline constexpr std::string_view kPassedHybridPart =
    " Für die umsatzsteuerliche Beurteilung in Deutschland sind bei hybriden E-Rechnungen die strukturierten "
    "Rechnungsdaten maßgeblich. Abweichende Angaben im PDF-Bildteil können zusätzliche steuerliche Folgen haben "
    "und sollten mit dem Rechnungssteller geklärt werden. Das technische Prüfergebnis ist keine steuerliche "
    "Freigabe.";

}  // namespace quorvel::conformance::text
