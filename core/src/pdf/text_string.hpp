// decode_pdf_text_string: the text of a PDF string or name (UTF-16BE or UTF-8 with their
// byte-order marks, else PDFDocEncoding).
#pragma once

#include <string>
#include <string_view>

namespace quorvel::pdf {

// Never fails: invalid sequences become U+FFFD.
std::string decode_pdf_text_string(std::string_view bytes);

}  // namespace quorvel::pdf
