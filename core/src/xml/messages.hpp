// The German messages of decoding and parsing an invoice XML, shown to the reader as the
// run's XML error.
#pragma once

#include <string_view>

namespace quorvel::xml::messages {

inline constexpr std::string_view kInvalidUtf8AfterBom = "Ungültiges UTF-8";
inline constexpr std::string_view kInvalidUtf16 = "Ungültiges UTF-16";
inline constexpr std::string_view kNotUtf8 = "Die Datei ist kein gültiges UTF-8.";
inline constexpr std::string_view kTooLarge = "XML-Datei ist zu groß ({} MB, Grenze {} MB)";
inline constexpr std::string_view kDtd =
    "Die XML-Datei enthält eine DTD. DTDs werden aus Sicherheitsgründen (XXE) nicht verarbeitet – E-Rechnungen "
    "benötigen keine DTD.";
inline constexpr std::string_view kNotWellFormed = "XML ist nicht wohlgeformt: {}";

}  // namespace quorvel::xml::messages
