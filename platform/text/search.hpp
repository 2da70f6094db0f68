// Substring search whose time is linear in haystack plus needle, for searches that may meet
// long, repetitive texts where trying each start position in turn would be quadratic.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::platform::text {

// The first occurrence of `needle` in `haystack` at or after byte `from`, or npos. An empty
// needle occurs at `from` when `from` is within the haystack.
std::size_t find_substring(std::string_view haystack, std::string_view needle, std::size_t from = 0);

}  // namespace quorvel::platform::text
