// Small byte-wise text tests of the checks: ASCII classes, case and splitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::validate {

bool is_ascii_digit(char c);
bool is_ascii_letter(char c);
// Non-empty and only ASCII digits / only ASCII letters and digits.
bool all_ascii_digits(std::string_view text);
bool all_ascii_alnum(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
// The parts between every `separator`, empty parts included ("a--b" gives a, "", b).
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace quorvel::validate
