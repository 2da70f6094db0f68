// The evaluator's state and the helpers that the function library shares with it:
// atomization, effective boolean value, string values, function calls, node access.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/xpath/compiler.hpp"
#include "platform/xpath/error.hpp"
#include "platform/xpath/expr.hpp"
#include "platform/xpath/functions.hpp"
#include "platform/xpath/name_predicates.hpp"
#include "platform/xpath/xpath.hpp"

namespace quorvel::platform::xpath {

struct FunctionItem {
  enum class Kind : std::uint8_t { builtin, inline_fn, partial, constructor, map, array };
  Kind kind = Kind::builtin;
  int arity = 0;
  const FunctionDef* def = nullptr;  // builtin
  const Expr* expr = nullptr;        // inline_fn: the function expression; constructor: its type
  std::shared_ptr<const CompiledQuery> owner;  // keeps expr alive
  std::vector<Sequence> captured;              // inline_fn: values of captured variables
  std::shared_ptr<const FunctionItem> target;  // partial: the function applied partially
  std::vector<Sequence> bound;                 // partial: arguments, holes empty
  std::vector<bool> hole;
  std::optional<Item> focus;  // builtin reference that read its focus
  std::size_t focus_position = 1;
  std::size_t focus_size = 1;
  AtomicType ctor_type = AtomicType::string;
  std::vector<std::pair<Item, Sequence>> entries;  // map, in insertion order
  std::unordered_multimap<std::size_t, std::size_t> index;  // map: bucket hash -> entry
  std::vector<Sequence> members;                   // array
};

// A hash bucket for atomic values: values that may compare equal (numbers after promotion,
// instants in any timezone) share it; equality inside a bucket is decided by comparing.
std::string atomic_bucket(const Item& v, int implicit_tz);
inline std::size_t bucket_hash(const Item& v) { return std::hash<std::string>()(atomic_bucket(v, 0)); }

// Maps and arrays (function items of arity one). make_map keeps the first of duplicate keys
// unless `last_wins`.
Item make_map(std::vector<std::pair<Item, Sequence>> entries, bool last_wins = false);
// A map from entries whose keys are known to be distinct, with their bucket index.
Item make_map_distinct(std::vector<std::pair<Item, Sequence>> entries,
                       std::unordered_multimap<std::size_t, std::size_t> index);
Item make_array(std::vector<Sequence> members);
bool is_map(const Item& i);
bool is_array(const Item& i);
// op:same-key: keys are equal as values of one comparable kind, NaN equal to NaN.
bool same_key(const Item& a, const Item& b);
const Sequence* map_get(const FunctionItem& map, const Item& key);
// The member at a 1-based xs:integer position, or FOAY0001.
const Sequence& array_member(const FunctionItem& array, const Item& position);

struct EvalContext {
  // `o` must outlive the evaluation (the caller's query, or a function item being called).
  EvalContext(const DocumentStore& s, const std::shared_ptr<const CompiledQuery>& o) : store(s), owner(&o) {}
  const DocumentStore& store;
  // The query whose expressions run: pointed to, not shared, so that runs of one query on
  // several threads do not contend for its reference count.
  const std::shared_ptr<const CompiledQuery>* owner;
  std::vector<Sequence>* frame = nullptr;
  // the focus: item (nullptr when absent), position and size (1-based)
  const Item* item = nullptr;
  std::size_t position = 0;
  std::size_t size = 0;
  const char* stack_limit = nullptr;  // recursion stops with an error below this address
  std::optional<DateTime> now;        // current dateTime, taken at its first use in the run
  int implicit_tz = 0;                // minutes
  std::string base_uri;
  NameValues name_values;
};

// Keeps the focus of its creation and puts it back when it ends, also when an error
// unwinds through (a caught error must never leave the focus pointing into a temporary).
class FocusScope {
 public:
  explicit FocusScope(EvalContext& cx) : cx_(cx), item_(cx.item), position_(cx.position), size_(cx.size) {}
  ~FocusScope() {
    cx_.item = item_;
    cx_.position = position_;
    cx_.size = size_;
  }
  FocusScope(const FocusScope&) = delete;
  FocusScope& operator=(const FocusScope&) = delete;
  void set(const Item* item, std::size_t position, std::size_t size) {
    cx_.item = item;
    cx_.position = position;
    cx_.size = size;
  }

 private:
  EvalContext& cx_;
  const Item* item_;
  std::size_t position_;
  std::size_t size_;
};

Sequence eval(const Expr& e, EvalContext& cx);
Sequence call_function(EvalContext& cx, const FunctionItem& f, std::vector<Sequence> args,
                       std::size_t pos = kNoPosition);
void check_stack(const EvalContext& cx);

// --- shared helpers ---
const xmltree::Document& tree_of(const EvalContext& cx, const NodeRef& n);
xmltree::NodeKind kind_of(const DocumentStore& store, const NodeRef& n);
std::string node_string(const DocumentStore& store, const NodeRef& n);
Item atomize_item(const DocumentStore& store, const Item& item);
Sequence atomize(const DocumentStore& store, const Sequence& seq);
// Atomizes a sequence that must hold at most one item; nullopt for empty.
std::optional<Item> atomize_optional(const EvalContext& cx, const Sequence& seq);
bool ebv(const DocumentStore& store, const Sequence& seq);
std::string item_string(const DocumentStore& store, const Item& item);
// fn:string semantics of an argument: empty -> "", else the string value of its one item.
std::string string_arg(const EvalContext& cx, const Sequence& arg);
std::optional<std::string> optional_string_arg(const EvalContext& cx, const Sequence& arg);
// The focus item or XPDY0002.
const Item& context_item(const EvalContext& cx);
NodeRef context_node(const EvalContext& cx);
// Sorts nodes into document order and drops duplicates.
void sort_nodes(Sequence& nodes);
bool matches_type(const EvalContext& cx, const Sequence& seq, const SequenceType& type);
bool matches_item(const EvalContext& cx, const Item& item, const ItemTest& test);
// Function conversion rules (atomize, cast untyped, promote numerics), then a type check.
Sequence coerce(const EvalContext& cx, Sequence seq, const SequenceType& type,
                const char* code = "XPTY0004");
Item make_function_item(FunctionItem f);

}  // namespace quorvel::platform::xpath
