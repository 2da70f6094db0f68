// The German texts of the PDF reading: its four errors (one with a reason of its own for
// files of too many objects) and the reasons why an embedded file was not loaded.
#pragma once

#include <string_view>

namespace quorvel::pdf::msg {

inline constexpr std::string_view kTooLarge = "PDF-Datei ist zu groß.";
inline constexpr std::string_view kNotPdf = "Die Datei ist keine PDF-Datei.";
inline constexpr std::string_view kUnreadable = "PDF kann nicht gelesen werden: {}";
inline constexpr std::string_view kNoCatalog = "PDF ohne Katalog: {}";
// The reason of kUnreadable for a file with more objects than are read.
inline constexpr std::string_view kTooManyObjects = "Die Datei hat {} Objekte, gelesen werden höchstens {}.";

inline constexpr std::string_view kFileTooLarge = "Nicht geladen: Die Datei ist größer als 64 MB.";
inline constexpr std::string_view kDecodeFailed =
    "Nicht geladen: Die Datei ist entpackt größer als 64 MB oder beschädigt (angegebene Größe = gepackte Größe).";
inline constexpr std::string_view kTotalTooLarge =
    "Nicht geladen: Die eingebetteten Dateien dieser PDF überschreiten zusammen 256 MB.";

}  // namespace quorvel::pdf::msg
