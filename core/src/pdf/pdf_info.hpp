// PdfInfo and EmbeddedFile: what reading one PDF yields (document facts, XMP and
// Factur-X values, the nine PDF/A-3 check groups, the embedded files with their bytes
// and the choice of the invoice XML), and read_pdf, the only producer of PdfInfo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfa/pdfa_check.hpp"
#include "platform/base/result.hpp"

namespace quorvel::pdf {

using OptText = std::optional<std::string>;

// One embedded file. `content` is never printed; it is empty when the file was not
// loaded, and then `sha256` is empty and `notExtracted` holds the German reason.
struct EmbeddedFile {
  std::string name;            // "UF", else "F", else the name-tree key (possibly empty)
  OptText description;         // "Desc"
  OptText mime;                // "Subtype" of the stream with "#" escapes decoded
  std::uint64_t size = 0;      // loaded length, or the stored length when not loaded
  std::string sha256;          // 64 lower-case hex digits, or empty
  OptText afRelationship;      // "AFRelationship" name
  bool inAf = false;           // referenced from the catalog's AF array
  bool isInvoiceXml = false;   // chosen as the invoice XML
  OptText notExtracted;        // why the content was not loaded
  std::string content;         // the loaded bytes

  bool operator==(const EmbeddedFile&) const = default;
};

struct PdfInfo {
  std::string pdfVersion;      // version of the file header as the reader reports it, e.g. "1.7"
  std::uint64_t pages = 0;
  bool encrypted = false;      // the trailer has an "Encrypt" entry of any kind
  OptText title;               // Info entries, decoded as text strings
  OptText producer;
  OptText creator;
  OptText pdfaPart;            // XMP pdfaid:part
  OptText pdfaConformance;     // XMP pdfaid:conformance
  OptText fxDocumentType;      // Factur-X / ZUGFeRD extension schema properties
  OptText fxDocumentFileName;
  OptText fxVersion;
  OptText fxConformanceLevel;
  OptText fxNamespace;         // first Factur-X / ZUGFeRD namespace URI met, as written
  bool hasJavascript = false;
  std::vector<EmbeddedFile> attachments;
  std::optional<std::size_t> invoiceAttachment;  // index into attachments
  OptText xmp;                 // whole text of the catalog's Metadata stream (not printed)
  pdfa::PdfaChecks pdfaChecks; // the nine groups, in their fixed order

  bool operator==(const PdfInfo&) const = default;
};

inline constexpr std::size_t kMaxPdfBytes = 268435456;  // 256 MiB

// Reads the whole file content; gives the PdfInfo or one of four German error texts
// ("PDF-Datei ist zu groß.", "Die Datei ist keine PDF-Datei.", "PDF kann nicht gelesen
// werden: {}", "PDF ohne Katalog: {}"). Never throws for any input.
Result<PdfInfo> read_pdf(std::string_view bytes);

// What read_pdf gives for a file of at most kMaxPdfBytes, with "%PDF" in its head and
// `count` object headers (count_object_headers) above kMaxPdfObjects: for a reader that
// counted them on the way and kept nothing of the file.
Result<PdfInfo> too_many_objects(std::size_t count);

}  // namespace quorvel::pdf
