// Fills the "{}" places of a fixed message template with values, in one pass from left
// to right: a value is copied as it is and never read as a template itself.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel {

// "{}" without a value left for it stays as written; values without a place are dropped.
inline std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(tmpl.size() + 32);
  auto next = values.begin();
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    std::size_t at = tmpl.find("{}", pos);
    if (at == std::string_view::npos || next == values.end()) {
      out.append(tmpl.substr(pos));
      break;
    }
    out.append(tmpl.substr(pos, at - pos));
    out.append(*next++);
    pos = at + 2;
  }
  return out;
}

}  // namespace quorvel
