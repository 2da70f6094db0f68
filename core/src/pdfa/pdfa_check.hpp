// PdfaCheck: the result of one of the nine PDF/A-3 check groups that every read PDF
// carries, in their fixed order. Only data; the groups are made by check_pdfa.
#pragma once

#include <string>
#include <vector>

namespace quorvel::pdfa {

struct PdfaCheck {
  std::string id;      // "struct", "xmp", "info", "color", "fonts", "active", "annots", "files", "images"
  std::string clause;  // clause of ISO 19005-3, e.g. "6.2.11"
  std::string label;   // German name of the group
  std::string status;  // "fail" when the group produced a finding, else "ok"
  std::string detail;  // the findings joined by one blank, or the group's ok text

  bool operator==(const PdfaCheck&) const = default;
};

using PdfaChecks = std::vector<PdfaCheck>;

}  // namespace quorvel::pdfa
