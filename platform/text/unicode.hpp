// Unicode character properties and case mapping over ICU, for UTF-8 texts.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform::text {

// The White_Space property (space, tab, line breaks, NBSP, U+2000..U+200A, U+3000, ...).
bool is_white_space(char32_t cp);

// The Alphabetic property (letters, letter numbers, other alphabetic marks).
bool is_alphabetic(char32_t cp);

// General category Nd (decimal digit of any script).
bool is_decimal_digit(char32_t cp);

// Any numeric general category: Nd, Nl or No.
bool is_numeric(char32_t cp);

// The two-letter general category ("Lu", "Nd", "Zs", ...; "Cn" for unassigned).
std::string_view general_category(char32_t cp);

// Full case mapping of the root locale: to_upper("straße") == "STRASSE",
// to_lower("İ") == "i̇". Invalid UTF-8 is repaired with U+FFFD first.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// `text` without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// `text` with every White_Space character removed wherever it stands (invalid bytes kept):
// for Base64 content broken over lines and indented.
std::string remove_white_space(std::string_view text);

}  // namespace quorvel::platform::text
