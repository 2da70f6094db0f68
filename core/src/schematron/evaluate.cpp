// Rule-set evaluation on the XPath engine.
#include "schematron/evaluate.hpp"

namespace quorvel::schematron {

Result<SchematronReport> evaluate_schema(const CompiledSchema& /*schema*/, std::string_view /*xml*/) {
  // Transitional until the XPath engine is on main: every rule set reports that it
  // could not be evaluated, so that no invoice passes the official rules unseen.
  return make_error("XPath-Auswertung noch nicht verfügbar");
}

}  // namespace quorvel::schematron
