// The preferred file names of the embedded invoice XML, in priority order, and how
// such names are compared.
#pragma once

#include <array>
#include <string_view>

namespace quorvel::pdf {

inline constexpr std::array<std::string_view, 5> invoice_file_names = {
    "factur-x.xml", "zugferd-invoice.xml", "xrechnung.xml", "zugferd_invoice.xml", "order-x.xml"};

// Same length and the same bytes, ASCII letters compared without regard to case: how
// file names of the invoice are compared.
inline bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace quorvel::pdf
