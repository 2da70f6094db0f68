// Fills message templates. Values are inserted as they stand; a "{}" inside a value is
// not filled again.
#include "xml/fill.hpp"

namespace quorvel::xml {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (next != values.end() && pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace quorvel::xml
