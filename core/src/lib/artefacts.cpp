// Lookup in the catalogue of embedded official texts.
#include "lib/artefacts.hpp"

namespace quorvel::artefacts {
namespace {

// Scans the catalogue in order, so the first entry with this kind and key wins. The kind is part
// of the match: a schema's file name passed to rule_text finds nothing.
const Artefact* find(ArtefactKind kind, std::string_view key) {
  for (const Artefact& artefact : all()) {
    if (artefact.kind == kind && artefact.key == key) return &artefact;
  }
  return nullptr;
}

// Keeps a missing entry (no value) apart from an entry whose bytes are empty.
std::optional<std::string_view> bytes_of(const Artefact* artefact) {
  if (artefact == nullptr) return std::nullopt;
  return artefact->bytes;
}

}  // namespace

std::optional<std::string_view> schema_file(std::string_view file_name) {
  return bytes_of(find(ArtefactKind::schemas, file_name));
}

std::optional<std::string_view> rule_text(std::string_view key) { return bytes_of(find(ArtefactKind::rules, key)); }

std::string_view rule_text_version(std::string_view key) {
  const Artefact* artefact = find(ArtefactKind::rules, key);
  return artefact == nullptr ? std::string_view() : artefact->version;
}

}  // namespace quorvel::artefacts
