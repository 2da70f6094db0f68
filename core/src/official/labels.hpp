// The texts that name the official rule sets: each takes its version from the compiled-in
// rule text, so the report names the version that ran and follows the artefacts.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::official {

// The display label of a rule set by its artefact key ("en16931-cii", "xrechnung-ubl").
const std::string& rule_set_label(std::string_view key);

// Whether a label is one of the XRechnung rule sets'.
bool is_xrechnung_label(std::string_view label);

// The scope text of the applied checks, naming the EN 16931 and XRechnung versions.
const std::string& scope_text();

}  // namespace quorvel::official
