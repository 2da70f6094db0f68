// Argument conversions of the function library and the lookup table over all its rows.
#include "platform/xpath/functions/common.hpp"

#include <unordered_map>

#include "platform/text/utf8.hpp"

namespace quorvel::platform::xpath {

namespace fn {

namespace {

// Every atomic conversion below gets its single value here. The item count is checked before
// atomizing, so zero or several items raise XPTY0004, and callers that accept an empty sequence
// must test for it first.
Item one_atomic(const EvalContext& cx, const Sequence& arg) {
  if (arg.size() != 1) {
    raise("XPTY0004", arg.empty() ? "an empty sequence is not allowed here"
                                  : "a sequence of more than one item is not allowed here");
  }
  return atomize_item(cx.store, arg[0]);
}

}  // namespace

// No cast happens: a number or a boolean raises XPTY0004 instead of being turned into text. An
// accepted value only has its type label changed, so an untyped node value and a subtype of
// xs:string both come out as plain xs:string.
std::optional<Item> opt_string_item(const EvalContext& cx, const Sequence& arg) {
  if (arg.empty()) return std::nullopt;
  const Item v = one_atomic(cx, arg);
  if (!is_string_like(v.type())) {
    raise("XPTY0004", "xs:string expected, not xs:" + std::string(type_name(v.type())));
  }
  return v.relabel(AtomicType::string);
}

// Copies the text out of the item, so the result stays valid after the argument is gone.
std::optional<std::string> opt_string(const EvalContext& cx, const Sequence& arg) {
  const std::optional<Item> v = opt_string_item(cx, arg);
  if (!v) return std::nullopt;
  return std::string(v->as_string());
}

Item string_item_or_empty(const EvalContext& cx, const Sequence& arg) {
  std::optional<Item> v = opt_string_item(cx, arg);
  return v ? std::move(*v) : Item::text_view({}, AtomicType::string);
}

std::string string_or_empty(const EvalContext& cx, const Sequence& arg) {
  auto s = opt_string(cx, arg);
  return s ? std::move(*s) : std::string();
}

// Only the empty case needs a test here, because the conversion it delegates to already refuses
// more than one item.
std::string required_string(const EvalContext& cx, const Sequence& arg) {
  if (arg.empty()) raise("XPTY0004", "an empty sequence is not allowed here");
  return string_or_empty(cx, arg);
}

// Untyped content is cast to xs:double, while a typed number keeps its own type, so an xs:integer
// argument is still an xs:integer for the caller.
std::optional<Item> opt_numeric(const EvalContext& cx, const Sequence& arg) {
  if (arg.empty()) return std::nullopt;
  Item v = one_atomic(cx, arg);
  if (v.type() == AtomicType::untyped_atomic) return cast_atomic(v, AtomicType::double_);
  if (!is_numeric(v.type())) raise("XPTY0004", "a number is required, not xs:" + std::string(type_name(v.type())));
  return v;
}

double required_double(const EvalContext& cx, const Sequence& arg) {
  auto v = opt_numeric(cx, arg);
  if (!v) raise("XPTY0004", "an empty sequence is not allowed here");
  return numeric_to_double(*v);
}

// The test is on storage rather than on the exact type, so types derived from xs:integer pass. An
// xs:decimal or xs:double is refused even when its value is whole, since nothing is rounded here.
Integer required_integer(const EvalContext& cx, const Sequence& arg) {
  Item v = one_atomic(cx, arg);
  if (v.type() == AtomicType::untyped_atomic) v = cast_atomic(v, AtomicType::integer);
  if (type_info(v.type()).storage != Storage::integer) {
    raise("XPTY0004", "xs:integer expected, not xs:" + std::string(type_name(v.type())));
  }
  return v.as_integer();
}

// Integers are unbounded, so a value outside 64 bits is clamped to the nearest limit by its sign:
// 10^30 becomes INT64_MAX and -10^30 becomes INT64_MIN. Callers that add to the result must allow
// for those extremes.
std::int64_t required_int64(const EvalContext& cx, const Sequence& arg) {
  const Integer v = required_integer(cx, arg);
  auto x = v.to_int64();
  if (!x) return v.sign() < 0 ? INT64_MIN : INT64_MAX;
  return *x;
}

// This is a conversion, not the effective boolean value: a number or a typed string raises
// XPTY0004, and only untyped content is cast.
bool required_boolean(const EvalContext& cx, const Sequence& arg) {
  Item v = one_atomic(cx, arg);
  if (v.type() == AtomicType::untyped_atomic) v = cast_atomic(v, AtomicType::boolean);
  if (v.type() != AtomicType::boolean) raise("XPTY0004", "xs:boolean expected");
  return v.as_bool();
}

// Nodes are taken as they are, without atomization, so an atomic value is an error here.
std::optional<NodeRef> opt_node(const EvalContext&, const Sequence& arg) {
  if (arg.empty()) return std::nullopt;
  if (arg.size() > 1) raise("XPTY0004", "a sequence of more than one node is not allowed here");
  if (!arg[0].is_node()) raise("XPTY0004", "a node is required");
  return arg[0].as_node();
}

// The reference points into the item held by the argument, so the argument must outlive its use.
const FunctionItem& required_function(const Sequence& arg) {
  if (arg.size() != 1 || !arg[0].is_function()) raise("XPTY0004", "a function item is required");
  return *arg[0].as_function();
}

// Only a missing argument falls back to the focus; an empty sequence passed explicitly is returned
// as it is. The result refers either to args or to the caller's holder, so both must stay alive
// and unchanged while it is used. With no focus, context_item raises XPDY0002.
const Sequence& arg_or_context(const EvalContext& cx, std::vector<Sequence>& args, std::size_t i,
                               Sequence& holder) {
  if (i < args.size()) return args[i];
  holder = Sequence{context_item(cx)};
  return holder;
}

void check_collation(const EvalContext& cx, const Sequence& arg) {
  const std::string c = required_string(cx, arg);
  if (c != "http://www.w3.org/2005/xpath-functions/collation/codepoint") {
    raise("FOCH0002", "unsupported collation '" + c + "'");
  }
}

std::string normalize_space(std::string_view s) {
  std::string out;
  bool pending = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A blank is only remembered, and only once some text has been written, which drops leading
      // blanks. It is written out when the next other character arrives, so trailing blanks
      // vanish: "  a \t b " gives "a b".
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

bool is_space_normalized(std::string_view s) {
  // The ends are tested for spaces only, because the loop rejects tabs and line breaks wherever
  // they stand.
  if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) return false;
  char before = 'x';
  for (char c : s) {
    if (c == '\t' || c == '\n' || c == '\r' || (c == ' ' && before == ' ')) return false;
    before = c;
  }
  return true;
}

std::u32string to_code_points(std::string_view s) {
  std::u32string out;
  // UTF-8 uses at least one byte per code point, so the byte count is an upper bound.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const text::Utf8Step step = text::decode_utf8_at(s, i);
    out += step.cp;
    // A step of length 0 still moves on by one byte; without that the loop would never end.
    i += step.length == 0 ? 1 : step.length;
  }
  return out;
}

std::string from_code_points(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) text::append_utf8(out, c);
  return out;
}

}  // namespace fn

namespace {

// Holds views, not copies: the keys stored in the table refer to the names in the rows, and a
// lookup key only has to live for the call.
struct Key {
  std::string_view ns;
  std::string_view local;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    // The factor makes the two parts count differently, so swapping name and namespace does not by
    // design give the same hash.
    return std::hash<std::string_view>()(k.local) * 31 + std::hash<std::string_view>()(k.ns);
  }
};

// Built once at the first lookup, which the language makes safe across threads, and never freed,
// so it remains usable during program shutdown. It stores the addresses of the rows, so each area
// must return a span over storage that lasts as long as the program.
const std::unordered_multimap<Key, const FunctionDef*, KeyHash>& table() {
  static const auto* t = [] {
    auto* m = new std::unordered_multimap<Key, const FunctionDef*, KeyHash>();
    for (auto area : {string_functions(), numeric_functions(), sequence_functions(), node_functions(),
                      datetime_functions(), regex_functions(), higher_order_functions(),
                      map_array_functions()}) {
      for (const FunctionDef& d : area) m->emplace(Key{d.ns, d.local}, &d);
    }
    return m;
  }();
  return *t;
}

}  // namespace

const FunctionDef* find_function(std::string_view ns, std::string_view local, int arity) {
  // One name may have several rows with different arity ranges. The first row that admits the
  // arity wins, and equal keys have no order to rely on, so the ranges of one name should not
  // overlap.
  auto [a, b] = table().equal_range(Key{ns, local});
  for (auto it = a; it != b; ++it) {
    const FunctionDef* d = it->second;
    if (arity >= d->min_arity && (d->max_arity < 0 || arity <= d->max_arity)) return d;
  }
  return nullptr;
}

bool function_name_exists(std::string_view ns, std::string_view local) {
  return table().count(Key{ns, local}) > 0;
}

}  // namespace quorvel::platform::xpath
