// The business terms under which both mappings record the parts of a postal address,
// one list per role that has an address.
#pragma once

#include <array>
#include <string_view>

namespace quorvel::ubl {

// Business terms of an address in field order line1, line2, line3, city, postcode,
// subdivision, country.
using AddressTerms = std::array<std::string_view, 7>;

inline constexpr AddressTerms kSellerAddress{"BT-35", "BT-36", "BT-162", "BT-37", "BT-38", "BT-39", "BT-40"};
inline constexpr AddressTerms kBuyerAddress{"BT-50", "BT-51", "BT-163", "BT-52", "BT-53", "BT-54", "BT-55"};
// Also the CII payee's: EN 16931 gives the payee no address terms of its own.
inline constexpr AddressTerms kTaxRepresentativeAddress{"BT-64", "BT-65", "BT-164", "BT-66",
                                                        "BT-67", "BT-68", "BT-69"};
inline constexpr AddressTerms kDeliveryAddress{"BT-75", "BT-76", "BT-165", "BT-77", "BT-78", "BT-79", "BT-80"};

}  // namespace quorvel::ubl
