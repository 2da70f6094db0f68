// Rule-set evaluation on the XPath engine, and the readable form of an engine path.
#include "schematron/evaluate.hpp"

namespace quorvel::schematron {

Result<SchematronReport> evaluate_schema(const CompiledSchema& /*schema*/, std::string_view /*xml*/) {
  // Transitional until the XPath engine is on main: every rule set reports that it
  // could not be evaluated, so that no invoice passes the official rules unseen.
  return make_error("XPath-Auswertung noch nicht verfügbar");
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
