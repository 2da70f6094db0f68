// Argument conversions shared by the function library: each applies the function
// conversion rules for one declared parameter type and raises XPTY0004 on a mismatch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xpath/atomic.hpp"
#include "platform/xpath/eval.hpp"

namespace quorvel::platform::xpath::fn {

inline Sequence one(Item i) { return Sequence{std::move(i)}; }
inline Sequence boolean(bool b) { return one(Item::boolean(b)); }
inline Sequence string(std::string s) { return one(Item::string(std::move(s))); }
inline Sequence integer(std::int64_t v) { return one(Item::integer(v)); }

// xs:string? : empty gives none; untypedAtomic and anyURI are accepted.
std::optional<std::string> opt_string(const EvalContext& cx, const Sequence& arg);
// The same as an item of type xs:string holding the argument's own text (a view into the
// document or a shared string), so that a function handing a text on unchanged copies nothing.
std::optional<Item> opt_string_item(const EvalContext& cx, const Sequence& arg);
// xs:string? with empty as "".
std::string string_or_empty(const EvalContext& cx, const Sequence& arg);
// The same as an item holding the text without a copy.
Item string_item_or_empty(const EvalContext& cx, const Sequence& arg);
// xs:string (exactly one)
std::string required_string(const EvalContext& cx, const Sequence& arg);
// xs:numeric? : untypedAtomic becomes xs:double.
std::optional<Item> opt_numeric(const EvalContext& cx, const Sequence& arg);
// xs:double (exactly one; numerics promoted)
double required_double(const EvalContext& cx, const Sequence& arg);
// xs:integer (exactly one)
Integer required_integer(const EvalContext& cx, const Sequence& arg);
std::int64_t required_int64(const EvalContext& cx, const Sequence& arg);
bool required_boolean(const EvalContext& cx, const Sequence& arg);
// node()? : none for empty.
std::optional<NodeRef> opt_node(const EvalContext& cx, const Sequence& arg);
// One function item.
const FunctionItem& required_function(const Sequence& arg);
// The argument, or the context item when the function was called without it.
const Sequence& arg_or_context(const EvalContext& cx, std::vector<Sequence>& args, std::size_t i,
                               Sequence& holder);
// The collation argument: only the Unicode codepoint collation is supported (FOCH0002).
void check_collation(const EvalContext& cx, const Sequence& arg);

// fn:normalize-space of a text: blanks trimmed and runs of blanks made one space.
std::string normalize_space(std::string_view s);
// Whether normalize_space would give the text unchanged.
bool is_space_normalized(std::string_view s);

// UTF-8 <-> code points
std::u32string to_code_points(std::string_view s);
std::string from_code_points(std::u32string_view s);

}  // namespace quorvel::platform::xpath::fn
