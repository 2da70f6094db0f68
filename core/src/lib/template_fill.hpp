// Fills the "{}" places of a fixed message template with values, in one pass from left
// to right: a value is copied as it is and never read as a template itself.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel {

// "{}" without a value left for it stays as written; values without a place are dropped.
// Appends to `out`, so that a loop can fill many lines into one reused text.
inline void fill_to(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> values) {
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
}

inline std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(tmpl.size() + 32);
  fill_to(out, tmpl, values);
  return out;
}

}  // namespace quorvel
