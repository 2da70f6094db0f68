// The text-only parts of rule evaluation: a rule context joined into one query, and
// the readable form of an engine path.
#include <vector>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "schematron/evaluate.hpp"

namespace quorvel::schematron {

std::string join_rule_context(std::string_view context) {
  std::vector<std::string_view> parts;
  auto take = [&parts](std::string_view part) {
    part = platform::text::trim_white_space(part);
    if (!part.empty()) parts.push_back(part);
  };
  char quote = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < context.size(); ++i) {
    char c = context[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == '|' && depth == 0) {
      take(context.substr(start, i - start));
      start = i + 1;
    }
  }
  take(context.substr(start));
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += " | ";
    // A relative part matches anywhere, as an XSLT match pattern would.
    joined += part.starts_with("/") ? std::string(part) : fill("//({})", {part});
  }
  return joined;
}

std::string readable_location(std::string_view path) {
  std::string copied;
  copied.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '{') {
      std::size_t close = path.find('}', i);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (path[i] != '}') {
      copied.push_back(path[i]);
    }
  }
  std::string out;
  out.reserve(copied.size());
  for (std::size_t i = 0; i < copied.size(); ++i) {
    if (copied.compare(i, 2, "/Q") == 0) {
      out.push_back('/');
      ++i;
    } else if (copied.compare(i, 3, "[1]") == 0) {
      i += 2;
    } else {
      out.push_back(copied[i]);
    }
  }
  return out;
}

}  // namespace quorvel::schematron
