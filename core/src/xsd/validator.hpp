// The libxml2 side of the schema step: one validation run that reads the invoice text as
// a stream, applies the reader limits while reading, and hands each error to the caller
// as it is found, with its text "[code] English text (/Q{ns}local[n]/...)" built on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "xsd/schema_set.hpp"

namespace quorvel::xsd {

// The kind by the root element's namespace and local name; nothing for any other root,
// for a text with a document type declaration and for a text unreadable up to its root.
// Reads no further than the root's start tag.
std::optional<SchemaKind> schema_kind_of(std::string_view text);

struct ReaderLimits {
  std::size_t max_depth = 256;
  std::size_t max_nodes = 2'000'000;
};

// One element on the way from the root to an error's node.
struct ElementStep {
  std::string_view ns;
  std::string_view local;
  std::string_view prefix;
  std::size_t position = 1;  // among the parent's element children of the same name
  // Free for the receiver of the errors, zero when the element opens: what it derived from
  // the element's location, kept while the element stays open.
  mutable std::uint32_t receiver_note = 0;
};

struct AttributeName {
  std::string_view ns;
  std::string_view local;
};

// One error of the validator, valid only during the call that hands it over.
class ValidatorError {
 public:
  ValidatorError(std::string_view code, std::string_view text, std::span<const ElementStep> chain,
                 std::optional<AttributeName> attribute)
      : code_(code), text_(text), chain_(chain), attribute_(attribute) {}

  // The W3C constraint code; empty when it has none.
  std::string_view code() const { return code_; }
  // "[code] English text", then " (" location ")" when the error names a node.
  std::string message() const;
  // The node's location as an unshortened chain of steps; nothing when it names none.
  std::optional<std::string> path() const;
  // The location ends in an attribute step.
  bool at_attribute() const { return attribute_.has_value(); }
  // The elements from the root to the one the error names (empty: it names none), and the
  // attribute it names.
  std::span<const ElementStep> chain() const { return chain_; }
  const std::optional<AttributeName>& attribute() const { return attribute_; }

 private:
  std::string_view code_;
  std::string_view text_;  // libxml2's text after its "Element '…': " head
  std::span<const ElementStep> chain_;
  std::optional<AttributeName> attribute_;
};

// Receives the errors of a run. A run may start over (see run_validator); the sink then
// forgets what it received so far.
class ValidatorErrorSink {
 public:
  virtual ~ValidatorErrorSink() = default;
  virtual void add(const ValidatorError& error) = 0;
  virtual void start_over() = 0;
};

enum class ValidatorEnd {
  finished,    // every error was handed over
  unreadable,  // the text is not a readable document (the errors handed over do not count)
  failed,      // see `failure`: a reader limit or an internal error of the validator
};

struct ValidatorRun {
  ValidatorEnd end = ValidatorEnd::failed;
  std::string failure;  // German, for `failed`
};

// Validates the decoded text (UTF-8, whatever its declaration says) against a compiled
// set, handing each error to `sink` in the order found. Without a schema the text is only
// read, with the limits. No DTD, no entity loading, no network.
// The stream cannot tell xs:ID values apart from other values, so libxml2 checks their
// uniqueness only on a tree: a text that repeats an "Id" attribute value is validated once
// more on a libxml2 tree after the stream has shown it to be within the limits.
ValidatorRun run_validator(const CompiledSchemaSet* schema, std::string_view text, const ReaderLimits& limits,
                           ValidatorErrorSink& sink);

// The W3C constraint code of a libxml2 validity error code; empty when it has none.
std::string_view w3c_constraint_code(int libxml_code);

}  // namespace quorvel::xsd
