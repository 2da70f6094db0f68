// The program's own fixed texts: usage line, error messages, the version object's labels
// and the pairing notes. Templates carry "{}" where a value goes (see fill()).
#pragma once

#include <string_view>

namespace quorvel::app::text {

inline constexpr std::string_view kProgramName = "quorvel";

// Two ways to call: a check, where --json is required and up to two files may be named, or
// --version alone. The dots after --name mean that it may be repeated.
inline constexpr std::string_view kUsage =
    "Aufruf: quorvel --json [--xml] [--pages <seiten.json>] [--name <anzeigename>]... <datei> [<datei2>] | "
    "--version";

// Process frame.
inline constexpr std::string_view kWorkerStartFailed = "Prüfung konnte nicht starten: {}";
inline constexpr std::string_view kInternalError = "Interner Fehler im Prüfkern.";
inline constexpr std::string_view kArgumentNotUnicode = "Befehlszeilenargument ist kein gültiger Unicode-Text";

// Input files.
inline constexpr std::string_view kPagesUnreadable = "Seitentexte nicht lesbar: {}";
// Two places and no words of its own, so only the order of the values tells what each one is.
inline constexpr std::string_view kFileSystemError = "{}: {}";
inline constexpr std::string_view kNotAFile = "{} ist keine Datei.";
// The second place is in megabytes, whereas FileReadFailure::size counts bytes.
inline constexpr std::string_view kFileTooLarge = "{} ist zu groß ({} MB).";
inline constexpr std::string_view kNeitherPdfNorXml = "{}: Weder PDF noch Rechnungs-XML (UBL/CII).";
// The bound is per kind: two PDFs break it just as three files do.
inline constexpr std::string_view kTooManyFiles = "Bitte höchstens eine PDF und eine XML gemeinsam übergeben.";

// Pairing of a PDF with an XML.
inline constexpr std::string_view kPairSameStem =
    "PDF und XML aufgrund des Dateinamens zusammen angezeigt; Zusammengehörigkeit nicht bestätigt";
inline constexpr std::string_view kPairDifferentStem =
    "PDF und XML gemeinsam geöffnet und zusammen angezeigt; Zusammengehörigkeit nicht bestätigt";

// Version object.
inline constexpr std::string_view kXsdLabel = "XML-Schemata UBL 2.1 (OASIS) und UN/CEFACT CII D16B";
// The pieces are joined without a separator, so each needs its space before the closing quote.
inline constexpr std::string_view kDisclaimer =
    "Maßgeblich sind nur die hier als ausgeführt aufgeführten Prüfungen und Regelstände. Das Ergebnis bestätigt "
    "weder die inhaltliche Richtigkeit der Rechnung noch die Erbringung der Leistung oder die Berechtigung zum "
    "Vorsteuerabzug. Keine Steuer- oder Rechtsberatung.";

// Input set.
inline constexpr std::string_view kInternalFindingLayer = "Plausibilität";
inline constexpr std::string_view kUntitled = "Dokument";
inline constexpr std::string_view kInternalFindingMessage =
    "Die zusätzlichen Plausibilitätsprüfungen konnten für diese Datei nicht ausgeführt werden (ungewöhnliche "
    "Werte).";
// Ends in a space because the rule text follows directly.
inline constexpr std::string_view kOfficialTextPrefix = "Offizieller Regeltext: ";
// The spaces are part of the separator. In UTF-8 the dot takes two bytes, which makes this four
// bytes long, not three.
inline constexpr std::string_view kHintSeparator = " · ";

}  // namespace quorvel::app::text
