// Linear substring search over glibc's memmem: the two-way algorithm for needles over 256 bytes,
// and for shorter ones a shifting search whose worst case is bounded by the needle's length.
#include "platform/text/search.hpp"

#include <string.h>

namespace quorvel::platform::text {

std::size_t find_substring(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* hit = ::memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
}

}  // namespace quorvel::platform::text
