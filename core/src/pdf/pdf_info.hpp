// PdfInfo and EmbeddedFile: what was read of one PDF and of each file embedded in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdfa/pdfa_check.hpp"

namespace quorvel::pdf {

struct EmbeddedFile {
  std::string name;                           // "UF", else "F", else the name-tree key (possibly empty)
  std::optional<std::string> description;     // "Desc"
  std::optional<std::string> mime;            // "Subtype" of the embedded-file stream, "#" escapes decoded
  std::uint64_t size = 0;                     // bytes of the loaded content
  std::string sha256;                         // digest of the loaded content; empty when not loaded
  std::optional<std::string> afRelationship;  // "AFRelationship"
  bool inAf = false;                          // referenced from the catalog's AF array
  bool isInvoiceXml = false;                  // chosen as the invoice XML
  std::optional<std::string> notExtracted;    // German reason why the content was not loaded
  std::string content;                        // the loaded bytes; empty when not loaded; never printed

  bool operator==(const EmbeddedFile&) const = default;
};

struct PdfInfo {
  std::string pdfVersion;
  std::uint64_t pages = 0;
  bool encrypted = false;
  std::optional<std::string> title;
  std::optional<std::string> producer;
  std::optional<std::string> creator;
  std::optional<std::string> pdfaPart;
  std::optional<std::string> pdfaConformance;
  std::optional<std::string> fxDocumentType;
  std::optional<std::string> fxDocumentFileName;
  std::optional<std::string> fxVersion;
  std::optional<std::string> fxConformanceLevel;
  std::optional<std::string> fxNamespace;
  bool hasJavascript = false;
  std::vector<EmbeddedFile> attachments;
  std::optional<std::size_t> invoiceAttachment;  // index into attachments
  std::optional<std::string> xmp;                // text of the catalog's Metadata stream; never printed
  std::vector<pdfa::PdfaCheck> pdfaChecks;       // the nine check groups, in their fixed order

  bool operator==(const PdfInfo&) const = default;
};

}  // namespace quorvel::pdf
