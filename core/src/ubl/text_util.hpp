// Small text helpers of the intake: Unicode white space, lower-casing, filling "{}".
#pragma once

#include <string>
#include <string_view>

namespace quorvel::ubl {

// The UTF-8 text without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// The UTF-8 text with every Unicode White_Space character removed.
std::string strip_white_space(std::string_view text);

// Full Unicode lower-casing of a UTF-8 text.
std::string unicode_lower(std::string_view text);

// `pattern` with each "{}" replaced by the next value, in order.
std::string fill(std::string_view pattern, std::string_view value);
std::string fill(std::string_view pattern, std::string_view first, std::string_view second);

}  // namespace quorvel::ubl
