// check_pdfa: the nine partial PDF/A-3 check groups over a loaded PDF, always all nine
// in their fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/document.hpp"
#include "pdfa/pdfa_check.hpp"

namespace quorvel::pdfa {

PdfaChecks check_pdfa(std::string_view file_bytes, const pdf::Document& doc, const std::optional<std::string>& xmp);

}  // namespace quorvel::pdfa
