// The XML Schema step of the official check: validates an invoice text against the
// compiled-in schema set of its kind and turns the violations into German findings.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "official/outcome.hpp"
#include "xsd/schema_set.hpp"
#include "xsd/validator.hpp"

namespace quorvel::xsd {

inline constexpr std::size_t max_listed_schema_errors = 50;

// One error of the validator as the step keeps it.
struct SchemaViolation {
  std::string message;
  std::optional<std::string> path;  // already shortened
};

// A process-wide slot: built once on first use (a failure is kept as its text and
// never retried) and used under its own lock.
class SchemaSetSlot {
 public:
  explicit SchemaSetSlot(std::function<Result<CompiledSchemaSet>()> build) : build_(std::move(build)) {}

  // Builds on first use; the returned lock guards the slot while the validator runs.
  std::unique_lock<std::mutex> acquire();
  // Valid while the lock of acquire() is held.
  const Result<CompiledSchemaSet>& content() const { return *content_; }

 private:
  std::function<Result<CompiledSchemaSet>()> build_;
  std::once_flag once_;
  std::mutex lock_;
  std::optional<Result<CompiledSchemaSet>> content_;
};

SchemaSetSlot& schema_set_for(SchemaKind kind);

// Builds the schema set of a kind now, if no one has yet, so that the first validation
// of that kind finds it ready. Safe from any thread; a failure is kept as on first use.
void prepare_schema_set(SchemaKind kind);

struct TranslatedSchemaError {
  std::string rule;
  std::string message;
};

TranslatedSchemaError translate_schema_error(std::string_view message);
std::string shorten_schema_path(std::string_view path);

// Turns the violations of one finished run into findings: follow-up suppression of
// "cvc-elt.1" below an accepted location, the count, at most 50 listed, the overflow.
void record_schema_violations(const std::vector<SchemaViolation>& violations, official::OfficialOutcome& outcome);

// Sets `xsd` when the validation ran, sets `xsdErrors`, appends the schema findings.
void validate_schema(std::string_view text, official::OfficialOutcome& outcome);

// The same with another table of slots (tests give it one whose build fails).
void validate_schema_with(std::string_view text, official::OfficialOutcome& outcome,
                          const std::function<SchemaSetSlot&(SchemaKind)>& slots);

}  // namespace quorvel::xsd
