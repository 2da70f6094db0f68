// The German texts of the official check, in one place.
#pragma once

#include <string_view>

namespace quorvel::official::messages {

// The scope and the labels name the versions of the compiled-in rule sets (labels.hpp).
inline constexpr std::string_view kScope =
    "XML-Schemaprüfung (UBL 2.1 bzw. UN/CEFACT CII D16B – ohne profilspezifische FeRD-Schemata); eigene Ausführung "
    "der veröffentlichten Schematron-Regeln EN 16931 {} (CEN) und XRechnung {} für XRechnung 3.0.2 (KoSIT) – "
    "in Sonderfällen sind Abweichungen vom offiziellen Validator möglich; bei ZUGFeRD/Factur-X Teilprüfung "
    "ausgewählter PDF/A-3-Anforderungen (ISO 19005-3); ergänzt um ZELVOR-Plausibilitätsprüfungen";

// Layer names carry no version and no placeholder, so they are used as they stand, unlike the two
// label templates after them.
inline constexpr std::string_view kLayerEn16931 = "EN 16931 (CEN)";
inline constexpr std::string_view kLayerXRechnung = "XRechnung (KoSIT)";
// The UBL and CII labels are both filled from this one template, so they are equal strings
// whenever both rule texts have the same version.
inline constexpr std::string_view kLabelEn16931 = "EN 16931 Validation Artefacts {} (CEN/TC 434)";
inline constexpr std::string_view kLabelXRechnung = "XRechnung-Schematron {} für XRechnung 3.0.2 (KoSIT)";

inline constexpr std::string_view kNoFullInvoice =
    "Profil {}: Die Regeln der EN 16931 gelten nur für vollständige E-Rechnungen und werden daher nicht angewendet.";
inline constexpr std::string_view kZugferd1 =
    "ZUGFeRD 1.0 ist nicht EN 16931-konform – die offiziellen Regeln sind nicht anwendbar.";

// The unit is part of the text, so the value goes in as a bare number of seconds: 90 gives
// "Zeitlimit von 90 s überschritten".
inline constexpr std::string_view kTimeLimit = "Zeitlimit von {} s überschritten";
inline constexpr std::string_view kChannelClosed = "interner Fehler der Regelauswertung";
// The placeholder ends the sentence without a full stop, and in the next text it sits in brackets.
// A reason put there should therefore be a bare phrase, as kTimeLimit and kChannelClosed are.
inline constexpr std::string_view kNotFinishedNote = "Die offizielle Regelprüfung konnte nicht abgeschlossen werden: {}";
inline constexpr std::string_view kNotFinishedMessage =
    "Die offizielle Regelprüfung konnte nicht abgeschlossen werden ({}). Es gibt daher keine abschließende Bewertung.";

// The exact comparison is the one in key_of: a single trailing space leaves a rest that equals no
// suffix, and no scenario is found.
inline constexpr std::string_view kBt24Message =
    "Die Spezifikationskennung (BT-24) enthält Leerzeichen oder Zeilenumbrüche vor oder nach der Kennung. Das "
    "KoSIT-Prüftool vergleicht exakt und ordnet die Rechnung dann keinem Prüfszenario zu – sie würde abgewiesen.";
inline constexpr std::string_view kRuleSetFailed =
    "Regelwerk konnte nicht angewendet werden: {} – die Prüfung ist unvollständig.";
inline constexpr std::string_view kUnevaluable =
    "Diese Regel konnte nicht ausgewertet werden – die XML ist an dieser Stelle vermutlich strukturell fehlerhaft "
    "(z. B. ein Element ist mehrfach vorhanden, das nur einmal vorkommen darf). Die Gültigkeit ist daher nicht "
    "bestätigt.";
// The first placeholder is a prefix. kTechnicalLocation ends in the separator so that it fits
// there when filled, and an empty prefix leaves the technical message alone.
inline constexpr std::string_view kTechnicalHint = "{}Technische Meldung: {}";
inline constexpr std::string_view kTechnicalLocation = "Fundstelle: {} · ";
// Two variants, so that a location without a note does not end in a dangling separator.
inline constexpr std::string_view kLocationWithNote = "Fundstelle: {} · {}";
inline constexpr std::string_view kLocation = "Fundstelle: {}";
inline constexpr std::string_view kOverrideNote = "Schweregrad laut KoSIT-Prüfszenario „{}“ angepasst (CEN: {}).";

// Words for display only; severities are stored and compared as "error", "warning" and "info".
inline constexpr std::string_view kSeverityError = "Fehler";
inline constexpr std::string_view kSeverityWarning = "Warnung";
inline constexpr std::string_view kSeverityOther = "Hinweis";

}  // namespace quorvel::official::messages
