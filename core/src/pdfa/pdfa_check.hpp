// PdfaCheck: the result of one PDF/A-3 check group.
#pragma once

#include <string>

namespace quorvel::pdfa {

struct PdfaCheck {
  std::string id;      // "struct", "xmp", "info", "color", "fonts", "active", "annots", "files", ...
  std::string clause;  // clause of ISO 19005-3, e.g. "6.2.11"
  std::string label;   // German name of the group
  std::string status;  // "fail" when the group found something, else "ok"
  std::string detail;  // the findings joined by one blank, or the group's ok text

  bool operator==(const PdfaCheck&) const = default;
};

}  // namespace quorvel::pdfa
