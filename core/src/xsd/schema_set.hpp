// The compiled-in XML Schema catalogue, the resolver that serves it to the validator,
// and the building of one compiled schema set per document kind.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"

struct _xmlSchema;

namespace quorvel::xsd {

// The three document kinds of the schema step.
enum class SchemaKind { ubl_invoice = 0, ubl_credit_note = 1, cii_d16b = 2 };

inline constexpr std::array<SchemaKind, 3> kAllSchemaKinds = {SchemaKind::ubl_invoice, SchemaKind::ubl_credit_note,
                                                              SchemaKind::cii_d16b};

std::string_view schema_kind_label(SchemaKind kind);
std::string_view schema_kind_root_path(SchemaKind kind);

// The own location scheme under which every schema document is served.
inline constexpr std::string_view kSchemaLocationPrefix = "plax-xsd://";

// The catalogue: file name and text of each of the 20 compiled-in schema documents.
struct EmbeddedSchema {
  std::string_view file_name;
  std::string_view text;
};
std::span<const EmbeddedSchema> embedded_schemas();

// Serves schema locations from the catalogue by file name alone; refuses everything else.
struct Embedded {
  static constexpr std::string_view debug_name = "Embedded";
  Result<std::string> resolve(std::string_view location) const;
};

// A compiled schema set, owned for the life of the process.
struct SchemaSetDeleter {
  void operator()(_xmlSchema* schema) const;
};
using CompiledSchemaSet = std::unique_ptr<_xmlSchema, SchemaSetDeleter>;

// Builds and compiles the schema set of a kind through Embedded. Failure text:
// "Schema {label} konnte nicht geladen werden: {validator text}".
Result<CompiledSchemaSet> build_schema_set(SchemaKind kind);

// Installs the resolver as libxml2's external-entity loader (idempotent). From then on
// libxml2 opens no file or network location for anybody in the process.
void install_schema_resolver();

}  // namespace quorvel::xsd
