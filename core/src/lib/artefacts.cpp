// Lookup in the catalogue of embedded official texts.
#include "lib/artefacts.hpp"

namespace quorvel::artefacts {
namespace {

std::optional<std::string_view> find(ArtefactKind kind, std::string_view key) {
  for (const Artefact& artefact : all()) {
    if (artefact.kind == kind && artefact.key == key) return artefact.bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> schema_file(std::string_view file_name) {
  return find(ArtefactKind::schemas, file_name);
}

std::optional<std::string_view> rule_text(std::string_view key) { return find(ArtefactKind::rules, key); }

}  // namespace quorvel::artefacts
