// The German texts of the PDF/A-3 check groups and of the container findings.
#pragma once

#include <string_view>

namespace quorvel::pdfa::msg {

// ---- container findings -------------------------------------------------------------
inline constexpr std::string_view kLayerHybrid = "Hybrid";
// Layer of the rows on marking, encryption, check groups, active content and AF-01 to AF-03. The
// rows on the Factur-X XMP, the file name and further attachments carry kLayerHybrid.
inline constexpr std::string_view kLayerPdfa = "PDF/A-3";

// Used when no attachment with an invoice name is known to have failed loading; otherwise
// kInvoiceXmlNotLoaded takes its place under the same rule.
inline constexpr std::string_view kNoInvoiceXml =
    "Die PDF enthält keine eingebettete Rechnungs-XML. Es handelt sich nicht um eine ZUGFeRD/Factur-X-Rechnung "
    "(nur Bild-/Text-PDF).";
// Goes with both forms of HYB-01, so it has to fit a PDF whose XML could not be loaded as well.
inline constexpr std::string_view kNoInvoiceXmlHint =
    "Seit 01.01.2025 müssen inländische B2B-Rechnungen empfangen werden können; reine PDF-Rechnungen gelten als "
    "„sonstige Rechnung“.";
// An attachment with an invoice file name is there but its content could not be loaded.
inline constexpr std::string_view kInvoiceXmlNotLoaded =
    "Die eingebettete Rechnungs-XML „{}“ konnte nicht ausgewertet werden. {}";
// Shares the rule PDFA-01 with kWrongPdfaPart; this one is for an absent part.
inline constexpr std::string_view kNoPdfaMark =
    "Keine PDF/A-Kennzeichnung in den XMP-Metadaten gefunden (ZUGFeRD/Factur-X verlangt PDF/A-3).";
// Takes the part as found, so "1" reads as PDF/A-1. Parts 3 and 4 do not reach this text.
inline constexpr std::string_view kWrongPdfaPart =
    "Die PDF ist als PDF/A-{} gekennzeichnet – ZUGFeRD/Factur-X verlangt PDF/A-3.";
inline constexpr std::string_view kPdfa4 =
    "PDF/A-4 gekennzeichnet (ab Factur-X 1.07 / ZUGFeRD 2.3 als PDF/A-4f zulässig).";
inline constexpr std::string_view kEncrypted = "Die PDF ist verschlüsselt – in PDF/A nicht zulässig.";
// Takes the group's label, then its detail: "Schriften eingebettet" and "Nicht eingebettet: F1."
// give "Schriften eingebettet: Nicht eingebettet: F1."
inline constexpr std::string_view kGroupFailed = "{}: {}";
inline constexpr std::string_view kGroupFailedHint =
    "Anforderung nach ISO 19005-3 (PDF/A-3), die ZUGFeRD/Factur-X voraussetzt.";
inline constexpr std::string_view kActiveContent =
    "Die PDF enthält aktive Inhalte (JavaScript/Aktionen). Diese werden vom Viewer nicht ausgeführt.";
inline constexpr std::string_view kNoFxXmp =
    "XMP-Erweiterung für ZUGFeRD/Factur-X (DocumentFileName, ConformanceLevel) fehlt.";
// The XMP name comes first and the attached name second; swapped arguments would still compile but
// turn the statement round.
inline constexpr std::string_view kFileNameMismatch = "XMP nennt die Datei „{}“, eingebettet ist „{}“.";
// Filled with the texts as written, not with the normalised forms that were compared, so the
// reader can find them in the file.
inline constexpr std::string_view kLevelMismatch = "Profil laut XMP „{}“ passt nicht zum Profil der XML „{}“.";
// For an absent entry; kBadAfRelationship covers a present but unexpected value under the same
// rule AF-01.
inline constexpr std::string_view kNoAfRelationship = "AFRelationship der Rechnungs-XML fehlt.";
inline constexpr std::string_view kBadAfRelationship =
    "AFRelationship der Rechnungs-XML ist „{}“ (erwartet: Alternative, Data oder Source).";
inline constexpr std::string_view kNotInAf =
    "Die Rechnungs-XML ist nicht im /AF-Array des Dokuments verknüpft (PDF/A-3 Associated File).";
inline constexpr std::string_view kBadMime = "MIME-Typ der Rechnungs-XML ist „{}“ (erwartet text/xml).";
inline constexpr std::string_view kUnusualName = "Ungewöhnlicher Dateiname der Rechnungs-XML: „{}“.";
// The number leaves out the invoice file itself, and the text is used only when it is at least 1.
inline constexpr std::string_view kMoreFiles =
    "Die PDF enthält {} weitere eingebettete Datei(en). Diese werden nicht automatisch geöffnet.";

}  // namespace quorvel::pdfa::msg

namespace quorvel::pdfa::msg {

// ---- check groups ---------------------------------------------------------------------
inline constexpr std::string_view kNoHeader = "Die Datei beginnt nicht mit dem PDF-Kopf (%PDF-).";
inline constexpr std::string_view kNoBinaryLine = "Die Binär-Kennzeile nach dem Dateikopf fehlt.";
inline constexpr std::string_view kNoId = "Die Dokument-ID (/ID im Trailer) fehlt.";
inline constexpr std::string_view kIsEncrypted = "Die PDF ist verschlüsselt.";
inline constexpr std::string_view kDataAfterEof = "Nach dem Dateiende-Marker (%%EOF) folgen weitere Daten.";
// A truncated file, or more than 1 KB of data after the marker.
inline constexpr std::string_view kNoEof = "Der Dateiende-Marker (%%EOF) fehlt am Ende der Datei.";
// The wording covers one and many, so the number needs no separate singular text.
inline constexpr std::string_view kLzw = "{} Datenstrom/Datenströme mit dem unzulässigen LZW-Filter.";
inline constexpr std::string_view kExternal = "{} Datenstrom/Datenströme verweisen auf externe Dateien.";
// This and the next three are bare phrases without a full stop, unlike the sentences around them.
inline constexpr std::string_view kRefXObject = "Referenz-XObjects (/Ref)";
inline constexpr std::string_view kAlternates = "Alternativbilder (/Alternates)";
inline constexpr std::string_view kOpi = "OPI-Verweise";
inline constexpr std::string_view kInterpolate = "Bildinterpolation (/Interpolate true)";

// Concerns the catalog's /Metadata entry not being a stream; kNoPart is for XMP that was read but
// lacks the mark.
inline constexpr std::string_view kNoMetadata = "Die XMP-Metadaten im Dokumentkatalog fehlen.";
inline constexpr std::string_view kNoPart = "Die PDF/A-Kennzeichnung (pdfaid:part) fehlt in den XMP-Daten.";
// Part 4 is let through as well as 3, so this names other parts only.
inline constexpr std::string_view kNotPart3 = "Die XMP-Daten kennzeichnen PDF/A-{}, nicht PDF/A-3.";
inline constexpr std::string_view kNoConformance = "Die PDF/A-Konformitätsstufe (pdfaid:conformance) fehlt.";
// Also given when no packet can be cut out of the XMP text.
inline constexpr std::string_view kXmpNotWellFormed = "Die XMP-Daten sind nicht wohlgeformt.";
// Takes the German label from the pair table, such as "Titel". For the two dates it is the only
// possible finding.
inline constexpr std::string_view kInfoMissingInXmp = "{} steht im Info-Verzeichnis, fehlt aber in den XMP-Daten.";
// Takes label, /Info value and XMP value in this order: "Titel: Info „A“ ≠ XMP „B“." Both values
// are trimmed beforehand.
inline constexpr std::string_view kInfoDiffers = "{}: Info „{}“ ≠ XMP „{}“.";

// Added for each PDF/A intent without a profile stream, so it can occur more than once in a group.
inline constexpr std::string_view kIntentWithoutProfile = "Der PDF/A-OutputIntent enthält kein ICC-Farbprofil.";
inline constexpr std::string_view kColorIntentOk = "PDF/A-OutputIntent mit ICC-Profil vorhanden";
inline constexpr std::string_view kColorDefaultsOk = "kein OutputIntent nötig – Default-Farbräume definiert";
inline constexpr std::string_view kColorEmptyOk = "kein OutputIntent nötig – die Seiten haben keinen Inhalt";
inline constexpr std::string_view kNoIntent =
    "Kein PDF/A-OutputIntent mit Farbprofil vorhanden – nötig, weil die Seiten geräteabhängige Farben verwenden "
    "(auch das voreingestellte Schwarz/Grau).";
// Takes up to eight distinct font names, joined by commas.
inline constexpr std::string_view kNotEmbedded = "Nicht eingebettet: {}.";
// Stands in for a font without /BaseFont. Several such fonts give one entry, because repeats are
// dropped.
inline constexpr std::string_view kUnnamedFont = "unbenannt";
inline constexpr std::string_view kFontsOk = "alle {} Schriften eingebettet";
// Takes the sorted list of distinct properties, joined by commas.
inline constexpr std::string_view kForbiddenImage = "Unzulässig: {}.";

inline constexpr std::string_view kJavascript = "Die PDF enthält JavaScript.";
inline constexpr std::string_view kCatalogAa = "Der Dokumentkatalog enthält automatische Aktionen (/AA).";
inline constexpr std::string_view kForbiddenActions = "Unzulässige Aktionen: {}.";
inline constexpr std::string_view kPostScript = "PostScript-Objekte sind enthalten.";
inline constexpr std::string_view kPageAa = "Seiten enthalten automatische Aktionen (/AA).";
inline constexpr std::string_view kAnnotFlags = "Anmerkung „{}“ ist nicht als druckbar und sichtbar gekennzeichnet.";
inline constexpr std::string_view kAnnotNoAppearance = "Anmerkung „{}“ ohne Erscheinungsbild (/AP).";
inline constexpr std::string_view kAnnotsOk = "{} Anmerkung(en) in Ordnung";
inline constexpr std::string_view kNoAnnots = "keine Anmerkungen";
inline constexpr std::string_view kFileMissing = "„{}“: es fehlt {}.";
inline constexpr std::string_view kNotAssociated =
    "„{}“ ist nicht als Associated File verknüpft (in keinem /AF-Array).";
inline constexpr std::string_view kFilesOk = "{} Datei(en) korrekt als Associated File eingebettet";
// This and the next four are nouns without a full stop, so they can stand inside a sentence.
inline constexpr std::string_view kMissingF = "/F";
inline constexpr std::string_view kMissingUf = "/UF";
inline constexpr std::string_view kMissingAfRel = "/AFRelationship";
inline constexpr std::string_view kMissingSubtype = "MIME-Typ (/Subtype)";
inline constexpr std::string_view kMissingModDate = "Änderungsdatum (/Params /ModDate)";

}  // namespace quorvel::pdfa::msg
