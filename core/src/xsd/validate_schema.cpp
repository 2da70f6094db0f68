// The schema step: pick the kind from the root, validate under the kind's lock,
// translate each accepted violation into a German finding, list at most 50.
#include "xsd/validate_schema.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "xsd/accepted_locations.hpp"
#include "xsd/messages.hpp"

namespace quorvel::xsd {
namespace {

struct PrefixRow {
  std::string_view ns;
  std::string_view prefix;
};

constexpr PrefixRow kSchemaPathPrefixes[] = {
    {"urn:un:unece:uncefact:data:standard:QualifiedDataType:100", "qdt"},
    {"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100", "udt"},
    {"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100", "rsm"},
    {"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100", "ram"},
    {"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2", "cbc"},
    {"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2", "cac"},
    {"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2", "ext"},
};

enum class Match { exact, prefix };

struct TranslationRow {
  Match match;
  std::string_view code;
  std::string_view must_contain;  // the text must contain this (empty: no condition)
  bool with_name;                 // the template takes the name, else the text
  std::string_view message;
};

constexpr TranslationRow kTranslations[] = {
    {Match::exact, "cvc-elt.1", "", true, messages::kUndeclared},
    {Match::exact, "cvc-complex-type.4", "", false, messages::kMissingAttribute},
    {Match::exact, "cvc-complex-type.2.4", "is not allowed", true, messages::kNotAllowedHere},
    {Match::exact, "cvc-complex-type.2.4", "", false, messages::kIncomplete},
    {Match::exact, "cvc-complex-type.3.2.2", "", true, messages::kAttributeNotAllowed},
    {Match::prefix, "cvc-datatype-valid", "", false, messages::kDatatype},
    {Match::prefix, "cvc-type", "", false, messages::kDatatype},
    {Match::prefix, "cvc-simple-type", "", false, messages::kDatatype},
    {Match::prefix, "cvc-enumeration", "", false, messages::kEnumeration},
    {Match::prefix, "cvc-pattern", "", false, messages::kPattern},
};

void push_abort(official::OfficialOutcome& outcome, std::string_view failure) {
  push_finding(outcome.findings, "error", messages::kRuleXsd, messages::kLayer, std::nullopt,
               fill(messages::kNotPossible, {failure}));
}

// Follow-up suppression, the count and the listed findings of one run. A violation
// beyond the listed ones costs at most its place in the accepted locations, and no text.
// A violation offers rule(), may_enclose() (false: no later location can begin with its
// own), node(locations), path() (shortened) and message(); the last three are asked for
// only when needed.
class ViolationRecorder {
 public:
  template <class Violation>
  void add(const Violation& violation) {
    const std::string rule = violation.rule();
    const bool undeclared = rule == "cvc-elt.1";
    if (undeclared || violation.may_enclose()) {
      AcceptedLocations::Node node = violation.node(accepted_);
      if (undeclared && accepted_.encloses(node)) return;
      if (violation.may_enclose()) accepted_.accept(node);
    }
    ++count_;
    if (count_ > max_listed_schema_errors) return;
    const std::optional<std::string> path = violation.path();
    TranslatedSchemaError translated = translate_schema_error(violation.message());
    std::optional<std::string> hint;
    if (path) hint = fill(messages::kLocation, {*path});
    push_finding(listed_, "error", translated.rule, messages::kLayer, std::nullopt, std::move(translated.message),
                 hint);
  }

  void finish(official::OfficialOutcome& outcome) {
    outcome.xsdErrors += count_;
    for (Finding& finding : listed_) outcome.findings.push_back(std::move(finding));
    if (outcome.xsdErrors > max_listed_schema_errors) {
      push_finding(outcome.findings, "error", messages::kRuleXsd, messages::kLayer, std::nullopt,
                   fill(messages::kMoreErrors, {std::to_string(outcome.xsdErrors - max_listed_schema_errors)}));
    }
  }

 private:
  AcceptedLocations accepted_;
  std::uint64_t count_ = 0;
  Findings listed_;
};

// A violation given with its texts, its location a shortened path.
struct GivenViolation {
  const SchemaViolation& violation;

  std::string rule() const { return translate_schema_error(violation.message).rule; }
  bool may_enclose() const { return true; }
  AcceptedLocations::Node node(AcceptedLocations& locations) const {
    return locations.descend(AcceptedLocations::kTop, violation.path ? *violation.path : std::string());
  }
  std::optional<std::string> path() const { return violation.path; }
  std::string message() const { return violation.message; }
};

// An error of the validator. Its location's node is found step by step, each open
// element's own node kept in its step, so that naming a deep element again costs no walk
// over its ancestors' names.
struct ReportedViolation {
  const ValidatorError& error;

  std::string rule() const {
    return error.code().empty() ? translate_schema_error(error.message()).rule : std::string(error.code());
  }
  // No step follows an attribute step, so an attribute's location encloses no later one.
  bool may_enclose() const { return !error.at_attribute(); }
  AcceptedLocations::Node node(AcceptedLocations& locations) const {
    AcceptedLocations::Node node = locations.descend(AcceptedLocations::kTop, "");
    for (const ElementStep& step : error.chain()) {
      if (step.receiver_note == 0) {
        std::string raw = "/Q{" + std::string(step.ns) + "}" + std::string(step.local) + "[" +
                          std::to_string(step.position) + "]";
        step.receiver_note = locations.descend(node, shorten_schema_path(raw));
      }
      node = step.receiver_note;
    }
    if (const std::optional<AttributeName>& attribute = error.attribute()) {
      std::string raw = "/@Q{" + std::string(attribute->ns) + "}" + std::string(attribute->local);
      node = locations.descend(node, shorten_schema_path(raw));
    }
    return node;
  }
  std::optional<std::string> path() const {
    std::optional<std::string> raw = error.path();
    if (!raw) return std::nullopt;
    return shorten_schema_path(*raw);
  }
  std::string message() const { return error.message(); }
};

class RecordingSink : public ValidatorErrorSink {
 public:
  void add(const ValidatorError& error) override { recorder_.add(ReportedViolation{error}); }
  // Only a finished stream starts over, and the tree run's steps carry no notes.
  void start_over() override { recorder_ = ViolationRecorder(); }
  void finish(official::OfficialOutcome& outcome) { recorder_.finish(outcome); }

 private:
  ViolationRecorder recorder_;
};

class IgnoringSink : public ValidatorErrorSink {
 public:
  void add(const ValidatorError&) override {}
  void start_over() override {}
};

}  // namespace

void record_schema_violations(const std::vector<SchemaViolation>& violations, official::OfficialOutcome& outcome) {
  ViolationRecorder recorder;
  for (const SchemaViolation& violation : violations) recorder.add(GivenViolation{violation});
  recorder.finish(outcome);
}

std::unique_lock<std::mutex> SchemaSetSlot::acquire() {
  std::call_once(once_, [this] { content_.emplace(build_()); });
  return std::unique_lock<std::mutex>(lock_);
}

void prepare_schema_set(SchemaKind kind) { schema_set_for(kind).acquire(); }

SchemaSetSlot& schema_set_for(SchemaKind kind) {
  // Never destroyed: freeing a schema set at exit would cost every run milliseconds for
  // nothing, and a build still running on a helper thread when the process ends must not
  // meet a destroyed slot.
  static auto* const slots = new std::array<SchemaSetSlot, 3>{
      SchemaSetSlot([] { return build_schema_set(SchemaKind::ubl_invoice); }),
      SchemaSetSlot([] { return build_schema_set(SchemaKind::ubl_credit_note); }),
      SchemaSetSlot([] { return build_schema_set(SchemaKind::cii_d16b); }),
  };
  return (*slots)[static_cast<std::size_t>(kind)];
}

TranslatedSchemaError translate_schema_error(std::string_view message) {
  std::string_view code;
  std::string_view text = message;
  if (message.starts_with("[")) {
    std::size_t close = message.find(']');
    if (close != std::string_view::npos) {
      code = message.substr(1, close - 1);
      text = platform::text::trim_white_space(message.substr(close + 1));
    }
  }
  if (text.ends_with(")")) {
    std::size_t cut = text.rfind(" (/");
    if (cut != std::string_view::npos) text = text.substr(0, cut);
  }
  std::string_view name;
  if (std::size_t first = text.find('\''); first != std::string_view::npos) {
    std::size_t second = text.find('\'', first + 1);
    name = second == std::string_view::npos ? text.substr(first + 1) : text.substr(first + 1, second - first - 1);
  }

  TranslatedSchemaError result{code.empty() ? std::string(messages::kRuleXsd) : std::string(code), std::string(text)};
  for (const TranslationRow& row : kTranslations) {
    bool code_matches = row.match == Match::exact ? code == row.code : code.starts_with(row.code);
    if (!code_matches) continue;
    if (!row.must_contain.empty() && text.find(row.must_contain) == std::string_view::npos) continue;
    result.message = fill(row.message, {row.with_name ? name : text});
    break;
  }
  return result;
}

std::string shorten_schema_path(std::string_view path) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    // A namespace between braces may itself contain "/": steps end only outside them.
    std::size_t end = pos;
    for (bool braced = false; end < path.size() && (braced || path[end] != '/'); ++end) {
      if (path[end] == '{') braced = true;
      if (path[end] == '}') braced = false;
    }
    std::string_view piece = path.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;

    bool attribute = piece.starts_with("@");
    if (attribute) piece.remove_prefix(1);
    std::string_view ns;
    std::string_view local = piece;
    if (piece.starts_with("Q{")) {
      std::size_t close = piece.find('}');
      if (close == std::string_view::npos) {
        local = piece.substr(2);
      } else {
        ns = piece.substr(2, close - 2);
        local = piece.substr(close + 1);
      }
    }
    std::string_view name = local;
    std::string_view position;
    if (std::size_t bracket = local.find('['); bracket != std::string_view::npos) {
      name = local.substr(0, bracket);
      position = local.substr(bracket);
      while (!position.empty() && (position.front() == '[' || position.front() == ']')) position.remove_prefix(1);
      while (!position.empty() && (position.back() == '[' || position.back() == ']')) position.remove_suffix(1);
    }

    out.push_back('/');
    if (attribute) out.push_back('@');
    for (const PrefixRow& row : kSchemaPathPrefixes) {
      if (row.ns == ns) {
        out.append(row.prefix).push_back(':');
        break;
      }
    }
    out.append(name);
    if (!position.empty() && position != "1") out.append("[").append(position).append("]");
  }
  return out;
}

void validate_schema_with(std::string_view text, official::OfficialOutcome& outcome,
                          const std::function<SchemaSetSlot&(SchemaKind)>& slots) {
  std::optional<SchemaKind> kind = schema_kind_of(text);
  if (!kind) return;

  RecordingSink sink;
  ValidatorRun run;
  {
    SchemaSetSlot& slot = slots(*kind);
    std::unique_lock<std::mutex> lock = slot.acquire();
    const Result<CompiledSchemaSet>& schema = slot.content();
    if (!schema) {
      std::string failure = schema.error();
      lock.unlock();
      // An unreadable text is skipped silently, whatever became of the schema set.
      IgnoringSink ignoring;
      constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
      if (run_validator(nullptr, text, ReaderLimits{kUnbounded, kUnbounded}, ignoring).end ==
          ValidatorEnd::unreadable) {
        return;
      }
      push_abort(outcome, failure);
      return;
    }
    run = run_validator(&*schema, text, ReaderLimits{}, sink);
  }

  switch (run.end) {
    case ValidatorEnd::unreadable:
      return;
    case ValidatorEnd::failed:
      push_abort(outcome, fill(messages::kAborted, {run.failure}));
      return;
    case ValidatorEnd::finished:
      outcome.xsd = std::string(schema_kind_label(*kind));
      sink.finish(outcome);
      return;
  }
}

void validate_schema(std::string_view text, official::OfficialOutcome& outcome) {
  validate_schema_with(text, outcome, schema_set_for);
}

}  // namespace quorvel::xsd
