// Placeholder of the CII mapping: maps nothing yet. The CII mapping replaces this body.
#include "ubl/cii_mapping.hpp"

namespace quorvel::ubl {

void extract_cii(xml::Node /*root*/, FieldList& /*fields*/, Invoice& /*invoice*/) {}

}  // namespace quorvel::ubl
