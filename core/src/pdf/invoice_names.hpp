// The preferred file names of the embedded invoice XML, in priority order.
#pragma once

#include <array>
#include <string_view>

namespace quorvel::pdf {

inline constexpr std::array<std::string_view, 5> invoice_file_names = {
    "factur-x.xml", "zugferd-invoice.xml", "xrechnung.xml", "zugferd_invoice.xml", "order-x.xml"};

}  // namespace quorvel::pdf
