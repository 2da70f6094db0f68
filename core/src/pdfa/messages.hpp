// The German texts of the PDF/A-3 check groups and of the container findings.
#pragma once

#include <string_view>

namespace quorvel::pdfa::msg {

// ---- container findings -------------------------------------------------------------
inline constexpr std::string_view kLayerHybrid = "Hybrid";
inline constexpr std::string_view kLayerPdfa = "PDF/A-3";

inline constexpr std::string_view kNoInvoiceXml =
    "Die PDF enthält keine eingebettete Rechnungs-XML. Es handelt sich nicht um eine ZUGFeRD/Factur-X-Rechnung "
    "(nur Bild-/Text-PDF).";
inline constexpr std::string_view kNoInvoiceXmlHint =
    "Seit 01.01.2025 müssen inländische B2B-Rechnungen empfangen werden können; reine PDF-Rechnungen gelten als "
    "„sonstige Rechnung“.";
// An attachment with an invoice file name is there but its content could not be loaded.
inline constexpr std::string_view kInvoiceXmlNotLoaded =
    "Die eingebettete Rechnungs-XML „{}“ konnte nicht ausgewertet werden. {}";
inline constexpr std::string_view kNoPdfaMark =
    "Keine PDF/A-Kennzeichnung in den XMP-Metadaten gefunden (ZUGFeRD/Factur-X verlangt PDF/A-3).";
inline constexpr std::string_view kWrongPdfaPart =
    "Die PDF ist als PDF/A-{} gekennzeichnet – ZUGFeRD/Factur-X verlangt PDF/A-3.";
inline constexpr std::string_view kPdfa4 =
    "PDF/A-4 gekennzeichnet (ab Factur-X 1.07 / ZUGFeRD 2.3 als PDF/A-4f zulässig).";
inline constexpr std::string_view kEncrypted = "Die PDF ist verschlüsselt – in PDF/A nicht zulässig.";
inline constexpr std::string_view kGroupFailed = "{}: {}";
inline constexpr std::string_view kGroupFailedHint =
    "Anforderung nach ISO 19005-3 (PDF/A-3), die ZUGFeRD/Factur-X voraussetzt.";
inline constexpr std::string_view kActiveContent =
    "Die PDF enthält aktive Inhalte (JavaScript/Aktionen). Diese werden vom Viewer nicht ausgeführt.";
inline constexpr std::string_view kNoFxXmp =
    "XMP-Erweiterung für ZUGFeRD/Factur-X (DocumentFileName, ConformanceLevel) fehlt.";
inline constexpr std::string_view kFileNameMismatch = "XMP nennt die Datei „{}“, eingebettet ist „{}“.";
inline constexpr std::string_view kLevelMismatch = "Profil laut XMP „{}“ passt nicht zum Profil der XML „{}“.";
inline constexpr std::string_view kNoAfRelationship = "AFRelationship der Rechnungs-XML fehlt.";
inline constexpr std::string_view kBadAfRelationship =
    "AFRelationship der Rechnungs-XML ist „{}“ (erwartet: Alternative, Data oder Source).";
inline constexpr std::string_view kNotInAf =
    "Die Rechnungs-XML ist nicht im /AF-Array des Dokuments verknüpft (PDF/A-3 Associated File).";
inline constexpr std::string_view kBadMime = "MIME-Typ der Rechnungs-XML ist „{}“ (erwartet text/xml).";
inline constexpr std::string_view kUnusualName = "Ungewöhnlicher Dateiname der Rechnungs-XML: „{}“.";
inline constexpr std::string_view kMoreFiles =
    "Die PDF enthält {} weitere eingebettete Datei(en). Diese werden nicht automatisch geöffnet.";

}  // namespace quorvel::pdfa::msg
