// The libxml2 side of the schema step: reading an invoice text into a tree for
// validation, and one validation run with reader limits whose errors come out as
// "[code] English text (/Q{ns}local[n]/...)".
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xsd/schema_set.hpp"

struct _xmlDoc;

namespace quorvel::xsd {

struct DocDeleter {
  void operator()(_xmlDoc* doc) const;
};
using ParsedDocument = std::unique_ptr<_xmlDoc, DocDeleter>;

// Parses a decoded invoice text (UTF-8, whatever its declaration says) for the schema
// step: no DTD, no entity loading, no network. Nothing on failure.
std::optional<ParsedDocument> parse_for_validation(std::string_view text);

// The kind by the root element's namespace and local name; nothing for any other root.
std::optional<SchemaKind> schema_kind_of(const ParsedDocument& doc);

struct ReaderLimits {
  std::size_t max_depth = 256;
  std::size_t max_nodes = 2'000'000;
};

// One error of the validator as it reports it: the text and, when it names a node,
// the node's location as an unshortened chain of steps.
struct RawSchemaError {
  std::string message;
  std::optional<std::string> path;
};

struct ValidatorRun {
  bool finished = false;              // false: the run failed, see `failure`
  std::string failure;                // why the run failed (German)
  std::vector<RawSchemaError> errors;  // in the order found
};

// Validates the document against a compiled set. The limits are checked first; a
// document beyond them is not validated at all.
ValidatorRun run_validator(const CompiledSchemaSet& schema, const ParsedDocument& doc, const ReaderLimits& limits);

// The W3C constraint code of a libxml2 validity error code; empty when it has none.
std::string_view w3c_constraint_code(int libxml_code);

}  // namespace quorvel::xsd
