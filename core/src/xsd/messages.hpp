// The German texts of the XML Schema step, in one place.
#pragma once

#include <string_view>

namespace quorvel::xsd::messages {

inline constexpr std::string_view kLayer = "XML-Schema (XSD)";
inline constexpr std::string_view kRuleXsd = "XSD";

// Receives the full location that was asked for, although the lookup compares only the file name.
inline constexpr std::string_view kNotEmbedded = "Schema nicht eingebettet: {}";
// The placeholders are filled by position: the kind's label first, then the reason. The reason can
// itself be a filled kNotEmbedded text, giving two messages joined by a colon.
inline constexpr std::string_view kBuildFailed = "Schema {} konnte nicht geladen werden: {}";
inline constexpr std::string_view kNotWellFormed = "Die XML ist nicht wohlgeformt: {}";
inline constexpr std::string_view kAborted = "Schemaprüfung abgebrochen: {}";
inline constexpr std::string_view kNotPossible = "Schemaprüfung nicht möglich: {}";
inline constexpr std::string_view kMoreErrors = "Weitere {} Schemaverstöße nicht einzeln aufgeführt.";
inline constexpr std::string_view kLocation = "Fundstelle: {}";

// Says the schema has no declaration for the element, while kNotAllowedHere also covers a known
// element in the wrong order or namespace.
inline constexpr std::string_view kUndeclared = "Element „{}“ ist im Schema nicht deklariert.";
inline constexpr std::string_view kMissingAttribute = "Pflichtattribut fehlt: {}";
inline constexpr std::string_view kNotAllowedHere =
    "Element „{}“ ist an dieser Stelle nicht erlaubt – falsche Reihenfolge, falscher Namensraum oder ein im Schema "
    "unbekanntes Element.";
inline constexpr std::string_view kIncomplete = "Ein Pflichtelement fehlt oder der Inhalt ist unvollständig: {}";
// The German quotation marks are not the ASCII quote, so they need no escaping inside the literal.
inline constexpr std::string_view kAttributeNotAllowed = "Attribut „{}“ ist hier nicht erlaubt.";
inline constexpr std::string_view kDatatype = "Ungültiger Wert für den Datentyp: {}";
inline constexpr std::string_view kEnumeration = "Wert ist nicht in der zulässigen Werteliste: {}";
inline constexpr std::string_view kPattern = "Wert entspricht nicht dem vorgeschriebenen Format: {}";

// Failure texts of the validator run (after "Schemaprüfung abgebrochen: ").
inline constexpr std::string_view kTooDeep = "Elemente tiefer als {} verschachtelt";
// Starts in lower case and has no full stop because it continues a sentence after the colon.
inline constexpr std::string_view kTooManyNodes = "mehr als {} Knoten";
inline constexpr std::string_view kValidatorInternal = "interner Fehler des Validators";
// build_schema_set uses this as the reason in kBuildFailed when no location was refused and no
// error text was collected, for example when no parser context could be created.
inline constexpr std::string_view kUnknownBuildError = "unbekannter Fehler";

}  // namespace quorvel::xsd::messages
