// Higher-order functions: for-each, filter, the folds, for-each-pair, sort, and the
// function-item accessors function-arity, function-name and function-lookup.
#include <algorithm>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;

// Shared by for-each, filter and the sort key: wraps the item in a singleton sequence, because
// call_function takes one Sequence for each argument.
Sequence call1(EvalContext& cx, const FunctionItem& f, const Item& i) {
  std::vector<Sequence> args;
  args.push_back(Sequence{i});
  return call_function(cx, f, std::move(args));
}

// Results are spliced into one flat sequence in input order, so an item may add nothing or several
// items: if f gives () for 1 and (7, 8) for 2, the input (1, 2) gives (7, 8).
Sequence f_for_each(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[1]);
  Sequence out;
  for (const Item& i : a[0]) {
    Sequence r = call1(cx, f, i);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

Sequence f_filter(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[1]);
  Sequence out;
  for (const Item& i : a[0]) {
    Sequence r = call1(cx, f, i);
    // The size test must come first, since r[0] does not exist for an empty result. No effective
    // boolean value is taken: a string, a node or an empty result is an error, not false.
    if (r.size() != 1 || r[0].type() != AtomicType::boolean || !r[0].is_atomic()) {
      raise("XPTY0004", "the filter function must return one xs:boolean");
    }
    if (r[0].as_bool()) out.push_back(i);
  }
  return out;
}

// Calls f(acc, item) from the left, so with subtraction, a start of 0 and (1, 2, 3) the result is
// ((0-1)-2)-3 = -6. An empty input returns the start value unchanged.
Sequence f_fold_left(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[2]);
  Sequence acc = std::move(a[1]);
  for (const Item& i : a[0]) {
    std::vector<Sequence> args;
    // acc is moved from here and holds a usable value again once the call's result is assigned to
    // it.
    args.push_back(std::move(acc));
    args.push_back(Sequence{i});
    acc = call_function(cx, f, std::move(args));
  }
  return acc;
}

// Walks from the last item and calls f(item, acc), the reverse argument order of fold-left:
// subtraction over (1, 2, 3) from 0 gives 1-(2-(3-0)) = 2.
Sequence f_fold_right(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[2]);
  Sequence acc = std::move(a[1]);
  for (auto it = a[0].rbegin(); it != a[0].rend(); ++it) {
    std::vector<Sequence> args;
    args.push_back(Sequence{*it});
    args.push_back(std::move(acc));
    acc = call_function(cx, f, std::move(args));
  }
  return acc;
}

Sequence f_for_each_pair(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[2]);
  Sequence out;
  // The surplus items of the longer sequence are ignored, so three items paired with two make two
  // calls.
  const std::size_t n = std::min(a[0].size(), a[1].size());
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Sequence> args;
    args.push_back(Sequence{a[0][i]});
    args.push_back(Sequence{a[1][i]});
    Sequence r = call_function(cx, f, std::move(args));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Compares two sort keys (sequences of atomic values) as fn:sort does.
int compare_keys(const EvalContext& cx, const Sequence& x, const Sequence& y) {
  // The first position that differs decides the order; later positions are not looked at.
  for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
    Item a = x[i], b = y[i];
    if (a.type() == AtomicType::untyped_atomic) a = a.relabel(AtomicType::string);
    if (b.type() == AtomicType::untyped_atomic) b = b.relabel(AtomicType::string);
    // A value that differs from itself is NaN. The storage test precedes as_double(), so it is
    // asked only of values held as doubles.
    const bool na = is_numeric(a.type()) && type_info(a.type()).storage == Storage::dbl && a.as_double() != a.as_double();
    const bool nb = is_numeric(b.type()) && type_info(b.type()).storage == Storage::dbl && b.as_double() != b.as_double();
    if (na || nb) {
      // NaN counts as equal to NaN and below any other value. Without this, its failed comparisons
      // would break the consistent ordering that std::stable_sort requires.
      if (na && nb) continue;
      return na ? -1 : 1;
    }
    if (atomic_equal(a, b, cx.implicit_tz, true)) continue;
    return atomic_order(a, b, cx.implicit_tz);
  }
  // When the shared positions are all equal the shorter key sorts first, so () comes before (1),
  // and (1) before (1, 2).
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

Sequence f_sort(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 1 && !a[1].empty()) check_collation(cx, a[1]);
  const FunctionItem* key = a.size() > 2 ? &required_function(a[2]) : nullptr;
  std::vector<std::pair<Sequence, std::size_t>> keys;
  keys.reserve(a[0].size());
  // Each key is computed once, before sorting, so the key function runs once per item and not once
  // per comparison. The index stored beside it leads back to the original item.
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    Sequence k = key ? call1(cx, *key, a[0][i]) : Sequence{a[0][i]};
    keys.emplace_back(atomize(cx.store, k), i);
  }
  // Stability keeps items with equal keys in their input order.
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
    return compare_keys(cx, x.first, y.first) < 0;
  });
  Sequence out;
  for (const auto& k : keys) out.push_back(a[0][k.second]);
  return out;
}

Sequence f_function_arity(EvalContext&, std::vector<Sequence>& a) {
  return integer(required_function(a[0]).arity);
}

// Builtins and constructors have a name to report; other kinds of function item give the empty
// sequence.
Sequence f_function_name(EvalContext&, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[0]);
  if (f.kind == FunctionItem::Kind::builtin) {
    return one(Item::qname({std::string(f.def->ns), f.def->ns == kFnNs ? "fn" : "math", std::string(f.def->local)}));
  }
  if (f.kind == FunctionItem::Kind::constructor) {
    return one(Item::qname({std::string(kXsNs), "xs", std::string(type_name(f.ctor_type))}));
  }
  return {};
}

Sequence f_function_lookup(EvalContext& cx, std::vector<Sequence>& a) {
  auto q = atomize_optional(cx, a[0]);
  if (!q || q->type() != AtomicType::qname) raise("XPTY0004", "function-lookup() takes a QName");
  const std::int64_t arity = required_int64(cx, a[1]);
  const QNameValue& name = q->as_qname();
  FunctionItem f;
  f.arity = static_cast<int>(arity);
  // One-argument constructors are settled here without consulting the function table. An unknown
  // type name, or one of the three types excluded below, gives the empty sequence, not an error.
  if (name.uri == kXsNs && arity == 1) {
    auto t = atomic_type_by_name(name.local);
    if (!t || *t == AtomicType::any_atomic || *t == AtomicType::notation || *t == AtomicType::numeric) return {};
    f.kind = FunctionItem::Kind::constructor;
    f.ctor_type = *t;
    return one(make_function_item(std::move(f)));
  }
  const FunctionDef* def = find_function(name.uri, name.local, static_cast<int>(arity));
  if (def == nullptr) return {};
  f.kind = FunctionItem::Kind::builtin;
  f.def = def;
  // A function that reads the context keeps the item, position and size in force at lookup time,
  // so the function item carries its own focus when it is called later.
  if (def->focus && cx.item != nullptr) {
      f.focus = *cx.item;
      f.focus_position = cx.position;
      f.focus_size = cx.size;
    }
  return one(make_function_item(std::move(f)));
}

// The two numbers are the least and greatest argument count. Handlers index a[] on the strength of
// them; sort alone has a range here, so f_sort alone tests a.size(). The trailing true sets the
// focus flag that f_function_lookup reads.
constexpr FunctionDef kRows[] = {
    {kFnNs, "for-each", 2, 2, f_for_each},
    {kFnNs, "filter", 2, 2, f_filter},
    {kFnNs, "fold-left", 3, 3, f_fold_left},
    {kFnNs, "fold-right", 3, 3, f_fold_right},
    {kFnNs, "for-each-pair", 3, 3, f_for_each_pair},
    {kFnNs, "sort", 1, 3, f_sort},
    {kFnNs, "function-arity", 1, 1, f_function_arity},
    {kFnNs, "function-name", 1, 1, f_function_name},
    {kFnNs, "function-lookup", 2, 2, f_function_lookup, true},
};

}  // namespace

std::span<const FunctionDef> higher_order_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
