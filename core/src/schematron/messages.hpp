// The German texts of the Schematron engine, in one place.
#pragma once

#include <string_view>

namespace quorvel::schematron::messages {

inline constexpr std::string_view kIncludeNotFound = "include {} nicht gefunden";
// The dollar sign is part of the text, so the argument is the bare name: x gives "Variable $x ist
// mehrfach ...".
inline constexpr std::string_view kVariableConflict = "Variable ${} ist mehrfach mit unterschiedlichem Wert definiert";
inline constexpr std::string_view kExtendsUnsupported = "Regeln mit sch:extends werden nicht unterstützt";
inline constexpr std::string_view kXsltUnsupported = "Funktion {}: XSLT-Element xsl:{} wird nicht unterstützt";

inline constexpr std::string_view kUnknownRuleSet = "unbekanntes Regelwerk {}";
inline constexpr std::string_view kInvoiceUnreadable = "XML für Regelprüfung nicht lesbar: {}";
inline constexpr std::string_view kDocumentMissing = "Dokument fehlt";
inline constexpr std::string_view kContextError = "Kontext {}: {}";
inline constexpr std::string_view kCompileError = "{}: {} in {}";
// The slots carry no names, so only the order of the arguments decides what lands where; moving a
// slot in this text means reordering the arguments wherever it is filled.
inline constexpr std::string_view kEvaluationError = "{}: {} @ {} in {}";

inline constexpr std::string_view kElementPlaceholder = "[Element]";

}  // namespace quorvel::schematron::messages
