// The schema step: pick the kind from the root, validate under the kind's lock,
// translate each accepted violation into a German finding, list at most 50.
#include "xsd/validate_schema.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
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

// Locations of accepted violations. "Is an earlier location this one or one of its
// ancestors" is asked of whole steps: an earlier location counts when it is a prefix of
// this one followed by "/" or by the end. One walk along the new location hashes its
// prefixes and looks up those that end a step; only a hash hit compares texts. The
// locations sit in one text, so that each costs its bytes and one slot of the table.
class AcceptedLocations {
 public:
  bool has_prefix_of(std::string_view location) const {
    std::uint64_t hash = 0;
    for (std::size_t length = 0;; ++length) {
      if ((length == location.size() || location[length] == '/') && contains(hash, location.substr(0, length))) {
        return true;
      }
      if (length == location.size()) return false;
      hash = step(hash, location[length]);
    }
  }
  void insert(std::string_view location) {
    std::uint64_t hash = 0;
    for (char c : location) hash = step(hash, c);
    if (contains(hash, location)) return;
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    entries_.push_back(Entry{hash, text_.size(), location.size()});
    text_.append(location);
    place(entries_.size() - 1);
  }

 private:
  struct Entry {
    std::uint64_t hash;
    std::size_t offset;
    std::size_t length;
  };
  static constexpr std::uint32_t kEmpty = 0xFFFF'FFFFu;

  bool contains(std::uint64_t hash, std::string_view location) const {
    if (slots_.empty()) return false;
    for (std::size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == kEmpty) return false;
      const Entry& entry = entries_[slots_[slot]];
      if (entry.hash == hash && std::string_view(text_).substr(entry.offset, entry.length) == location) return true;
    }
  }
  void place(std::size_t index) {
    std::size_t slot = entries_[index].hash & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = static_cast<std::uint32_t>(index);
  }
  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kEmpty);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
  }

  // Two polynomial hashes modulo primes below 2^31, side by side in one key; a byte
  // counts as its value + 1, so that prefixes of different lengths differ.
  static std::uint64_t step(std::uint64_t hash, char c) {
    constexpr std::uint64_t kPrimeHigh = 2'147'483'647;
    constexpr std::uint64_t kPrimeLow = 2'147'483'629;
    constexpr std::uint64_t kBase = 1'000'003;
    const std::uint64_t byte = static_cast<unsigned char>(c) + 1;
    const std::uint64_t high = ((hash >> 32) * kBase + byte) % kPrimeHigh;
    const std::uint64_t low = ((hash & 0xFFFF'FFFF) * kBase + byte) % kPrimeLow;
    return (high << 32) | low;
  }

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // indices into entries_, open addressing
};

void push_abort(official::OfficialOutcome& outcome, std::string_view failure) {
  push_finding(outcome.findings, "error", messages::kRuleXsd, messages::kLayer, std::nullopt,
               fill(messages::kNotPossible, {failure}));
}

// Follow-up suppression, the count and the listed findings of one run. A violation
// beyond the listed ones costs its location and no text.
class ViolationRecorder {
 public:
  // `rule` is the one translate_schema_error gives for the violation's message. The
  // shortened location and the message are asked for only when needed: the location for
  // the suppression and for a listed finding, the message for a listed finding.
  // `may_enclose` false says that no later location can begin with this one.
  template <class Path, class Message>
  void add(std::string_view rule, bool may_enclose, const Path& path_of, const Message& message_of) {
    const bool undeclared = rule == "cvc-elt.1";
    if (!undeclared && !may_enclose && count_ >= max_listed_schema_errors) {
      ++count_;
      return;
    }
    const std::optional<std::string> path = path_of();
    std::string_view location = path ? std::string_view(*path) : std::string_view();
    if (undeclared && accepted_.has_prefix_of(location)) return;
    if (may_enclose) accepted_.insert(location);
    ++count_;
    if (count_ > max_listed_schema_errors) return;
    TranslatedSchemaError translated = translate_schema_error(message_of());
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

class RecordingSink : public ValidatorErrorSink {
 public:
  void add(const ValidatorError& error) override {
    std::string_view code = error.code();
    std::string rule = code.empty() ? translate_schema_error(error.message()).rule : std::string(code);
    auto path_of = [&error]() -> std::optional<std::string> {
      std::optional<std::string> raw = error.path();
      if (!raw) return std::nullopt;
      return shorten_schema_path(*raw);
    };
    // No step follows an attribute step in the validator's locations, so an attribute's
    // location encloses no later one.
    recorder_.add(rule, !error.at_attribute(), path_of, [&error] { return error.message(); });
  }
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
  for (const SchemaViolation& violation : violations) {
    recorder.add(
        translate_schema_error(violation.message).rule, true, [&violation] { return violation.path; },
        [&violation] { return violation.message; });
  }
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
