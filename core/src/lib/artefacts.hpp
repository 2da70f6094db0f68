// The official schemas and rule sets, compiled into the program: a read-only
// catalogue of embedded texts. Nothing here reads a file at run time.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quorvel::artefacts {

enum class ArtefactKind { rules, schemas };

struct Artefact {
  ArtefactKind kind;
  std::string_view key;     // schema: its file name; rule set: "en16931-ubl", ..., "variable-pattern"
  std::string_view source;  // path below the artefacts folder it was built from
  std::string_view bytes;   // the file's bytes (a NUL follows them in memory)
  std::string_view sha256;  // as listed in the manifest
  std::string_view version;  // rule set: its version as the manifest names it; schema: empty
};

std::span<const Artefact> all();

// A schema document by its file name, e.g. "UBL-Invoice-2.1.xsd".
std::optional<std::string_view> schema_file(std::string_view file_name);

// A rule text: "en16931-ubl", "en16931-cii", "xrechnung-ubl", "xrechnung-cii", "variable-pattern".
std::optional<std::string_view> rule_text(std::string_view key);

// The version of a compiled-in rule text ("1.3.16"); empty for an unknown key.
std::string_view rule_text_version(std::string_view key);

}  // namespace quorvel::artefacts
