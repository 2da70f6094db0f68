// The German texts of the invoice intake: refusals of parse_invoice_xml and the parse
// warnings that the plausibility checks repeat as findings.
#pragma once

#include <string_view>

namespace quorvel::ubl::messages {

inline constexpr std::string_view kOrderRefused =
    "Die Datei ist eine Bestellung (Order-X / UBL Order), keine Rechnung.";
inline constexpr std::string_view kUnknownRoot =
    "Unbekanntes XML-Format: Wurzelelement <{}> im Namensraum „{}“. Unterstützt werden UBL 2.1 "
    "Invoice/CreditNote und UN/CEFACT CII.";
inline constexpr std::string_view kUnexpectedCiiNamespace = "Unerwarteter CII-Namensraum: {}";
inline constexpr std::string_view kAttachmentUndecodable = "Anlage {}: Base64-Inhalt ist nicht dekodierbar.";
inline constexpr std::string_view kEmbeddedFile = "eingebettete Datei";

inline constexpr std::string_view kSubLinesTooDeep =
    "{}: Unterpositionen, die tiefer als {} Ebenen verschachtelt sind, wurden nicht gelesen.";

inline constexpr std::string_view kLineContext = "Position {}";
inline constexpr std::string_view kSubLineContext = "{}.{}";

}  // namespace quorvel::ubl::messages
