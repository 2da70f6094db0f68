// The fixed code lists of the checks. Membership is exact and case-sensitive.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace quorvel::validate {

// Holds the code tables that invoice values are compared with, and one linear search that works on
// each of them. The tables are constexpr arrays of views on string literals, so a lookup allocates
// nothing, and in_list takes a span so that tables of different lengths share it. The element
// count is part of each type and has to follow an edit: one entry too many does not compile, while
// one too few leaves an empty view at the end, which would make an empty code a member.
inline constexpr std::array<std::string_view, 176> kCurrencyCodes{
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN",
    "BHD", "BIF", "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD", "CDF",
    "CHE", "CHF", "CHW", "CLF", "CLP", "CNY", "COP", "COU", "CRC", "CUC", "CUP", "CVE", "CZK", "DJF",
    "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS", "GIP", "GMD",
    "GNF", "GTQ", "GYD", "HKD", "HNL", "HTG", "HUF", "IDR", "ILS", "INR", "IQD", "IRR", "ISK", "JMD",
    "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR",
    "LRD", "LSL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRU", "MUR", "MVR", "MWK",
    "MXN", "MXV", "MYR", "MZN", "NAD", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK",
    "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK",
    "SGD", "SHP", "SLE", "SLL", "SOS", "SRD", "SSP", "STN", "SVC", "SYP", "SZL", "THB", "TJS", "TMT",
    "TND", "TOP", "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "USD", "USN", "UYI", "UYU", "UYW", "UZS",
    "VED", "VES", "VND", "VUV", "WST", "XAF", "XAG", "XAU", "XCD", "XCG", "XDR", "XOF", "XPD", "XPF",
    "XPT", "XSU", "XUA", "YER", "ZAR", "ZMW", "ZWG", "ZWL",
};

// The order carries no meaning for the search, so XI and 1A can stand behind the alphabetical run.
// Both are ordinary members here, although the finding text for a failed lookup speaks of ISO
// 3166-1.
inline constexpr std::array<std::string_view, 251> kCountryCodes{
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN",
    "CO", "CR", "CU", "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE",
    "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF",
    "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM",
    "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM",
    "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC",
    "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK",
    "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA",
    "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF", "PG",
    "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU", "RW",
    "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS",
    "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO",
    "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI",
    "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW", "XI", "1A",
};

// The codes are compared as text, not as numbers: "82" is a member, "082" is not.
inline constexpr std::array<std::string_view, 38> kInvoiceTypeCodes{
    "380", "381", "384", "389", "326", "386", "393", "875", "876", "877", "261", "262", "383", "751", "130", "202",
    "203", "204", "211", "295", "325", "394", "395", "396", "456", "457", "527", "532", "553", "575", "623", "633",
    "780", "817", "870", "935", "82", "84",
};

// The hint of kVatCategory in the date and code checks spells out these nine letters again, so a
// change here has to be made there too.
inline constexpr std::array<std::string_view, 9> kVatCategoryCodes{"S", "Z", "E", "AE", "K", "G", "O", "L", "M"};

// Text rather than integers, because ZZZ is a member.
inline constexpr std::array<std::string_view, 16> kPaymentMeansCodes{
    "1", "10", "20", "30", "31", "42", "48", "49", "54", "55", "57", "58", "59", "68", "97", "ZZZ"};

// Each of these eight also stands in kInvoiceTypeCodes, so a code accepted here passes the wider
// list as well.
inline constexpr std::array<std::string_view, 8> kXrechnungTypeCodes{"326", "380", "384", "389",
                                                                     "381", "875", "876", "877"};

// Compares entry by entry and stops at the first match; an empty list gives false. Nothing is
// trimmed or folded, so "eur" and "EUR " both miss "EUR". Callers with an optional value test its
// presence first, since there is no code to look up otherwise.
inline bool in_list(std::string_view code, std::span<const std::string_view> list) {
  for (std::string_view entry : list) {
    if (entry == code) return true;
  }
  return false;
}

}  // namespace quorvel::validate
