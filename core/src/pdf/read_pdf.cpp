// read_pdf: the entry of the PDF reading. This first step only checks size and header;
// loading the document follows.
#include "pdf/pdf_info.hpp"

namespace quorvel::pdf {

Result<PdfInfo> read_pdf(std::string_view bytes) {
  if (bytes.size() > kMaxPdfBytes) return make_error("PDF-Datei ist zu groß.");
  if (bytes.size() < 4 || bytes.substr(0, 1024).find("%PDF") == std::string_view::npos) {
    return make_error("Die Datei ist keine PDF-Datei.");
  }
  return make_error("PDF kann nicht gelesen werden: Leser nicht verfügbar");
}

}  // namespace quorvel::pdf
