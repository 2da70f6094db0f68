// The XMP metadata of a PDF: its text, the PDF/A identification and the Factur-X /
// ZUGFeRD extension values, and single properties for the PDF/A-3 checks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/document.hpp"
#include "pdf/pdf_info.hpp"

namespace quorvel::pdf {

inline constexpr std::size_t kMaxXmpBytes = 4194304;  // 4 MiB

// Sets xmp, pdfaPart, pdfaConformance and the fx* fields from the catalog's Metadata.
void read_xmp_fields(const Document& doc, Handle catalog, PdfInfo& info);

// The packet content between the xpacket header and trailer, trimmed; none when empty.
std::optional<std::string_view> cut_xmp_packet(std::string_view text);

// "prefix:name" for the prefixes pdfaid, dc, pdf, xmp and rdf; none when absent.
std::optional<std::string> read_xmp_property(std::string_view xmp, std::string_view property);

// The five predefined entity references replaced (numeric references kept).
std::string unescape_xml_entities(std::string_view text);

}  // namespace quorvel::pdf
