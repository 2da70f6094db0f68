// The map: and array: functions and fn:apply. Maps keep their entries in insertion order and
// find keys by a linear search: they are small in every query this engine runs.
#include <algorithm>
#include <unordered_map>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;

// Returns a reference, not a copy, so the argument sequence must stay alive while the caller uses
// the map. array_arg below works the same way.
const FunctionItem& map_arg(const Sequence& s) {
  if (s.size() != 1 || !is_map(s[0])) raise("XPTY0004", "a map is required");
  return *s[0].as_function();
}

const FunctionItem& array_arg(const Sequence& s) {
  if (s.size() != 1 || !is_array(s[0])) raise("XPTY0004", "an array is required");
  return *s[0].as_function();
}

// Atomizes the argument, so a node can serve as a key through its value. An empty argument is an
// error, as a map entry cannot do without a key.
Item key_arg(const EvalContext& cx, const Sequence& s) {
  auto k = atomize_optional(cx, s);
  if (!k) raise("XPTY0004", "a key is required");
  return *k;
}

Sequence f_map_size(EvalContext&, std::vector<Sequence>& a) {
  return integer(static_cast<std::int64_t>(map_arg(a[0]).entries.size()));
}
Sequence f_map_keys(EvalContext&, std::vector<Sequence>& a) {
  Sequence out;
  for (const auto& e : map_arg(a[0]).entries) out.push_back(e.first);
  return out;
}
// Tells a missing key from a key whose value is the empty sequence; map:get returns () for both.
Sequence f_map_contains(EvalContext& cx, std::vector<Sequence>& a) {
  return boolean(map_get(map_arg(a[0]), key_arg(cx, a[1])) != nullptr);
}
Sequence f_map_get(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence* v = map_get(map_arg(a[0]), key_arg(cx, a[1]));
  return v ? *v : Sequence{};
}
Sequence f_map_put(EvalContext& cx, std::vector<Sequence>& a) {
  // Works on a copy, so the map passed in keeps its entries. The new pair goes last even if the
  // key is already there, which means the list given to make_map may hold the same key twice, the
  // newer value after the older.
  std::vector<std::pair<Item, Sequence>> entries = map_arg(a[0]).entries;
  entries.emplace_back(key_arg(cx, a[1]), a[2]);
  return one(make_map(std::move(entries), true));
}
Sequence f_map_remove(EvalContext& cx, std::vector<Sequence>& a) {
  // The keys are atomized once and each entry is then checked against them. Keys that the map does
  // not have are ignored, and an empty key list yields a map with the same entries.
  const Sequence keys = atomize(cx.store, a[1]);
  std::vector<std::pair<Item, Sequence>> out;
  for (const auto& e : map_arg(a[0]).entries) {
    bool drop = false;
    for (const Item& k : keys) drop = drop || same_key(e.first, k);
    if (!drop) out.push_back(e);
  }
  return one(make_map(std::move(out)));
}
Sequence f_map_entry(EvalContext& cx, std::vector<Sequence>& a) {
  std::vector<std::pair<Item, Sequence>> e;
  e.emplace_back(key_arg(cx, a[0]), a[1]);
  return one(make_map(std::move(e)));
}

Sequence f_map_merge(EvalContext& cx, std::vector<Sequence>& a) {
  std::string duplicates = "use-first";
  if (a.size() > 1) {
    const FunctionItem& options = map_arg(a[1]);
    if (const Sequence* d = map_get(options, Item::string("duplicates"))) {
      duplicates = string_or_empty(cx, *d);
      // The option is checked before any map is read, so a bad value is an error even when there
      // is nothing to merge.
      if (duplicates != "use-first" && duplicates != "use-last" && duplicates != "combine" &&
          duplicates != "reject" && duplicates != "use-any") {
        raise("FOJS0005", "invalid duplicates option '" + duplicates + "'");
      }
    }
  }
  // entries in order, duplicates resolved through a bucket index as the option says
  std::vector<std::pair<Item, Sequence>> out;
  // Maps a key's hash to its position in out. It is a multimap because different keys can share a
  // hash; same_key makes the final decision among the candidates.
  std::unordered_multimap<std::size_t, std::size_t> index;
  for (const Item& m : a[0]) {
    if (!is_map(m)) raise("XPTY0004", "map:merge takes maps");
    for (const auto& [k, v] : m.as_function()->entries) {
      const std::size_t h = bucket_hash(k);
      // out.size() serves as the "not found" mark, as no existing entry can have that position.
      std::size_t found = out.size();
      auto [lo, hi] = index.equal_range(h);
      for (auto it = lo; it != hi; ++it) {
        if (same_key(out[it->second].first, k)) found = it->second;
      }
      // Merging {a:1} with {a:2, b:3} gives a:1 under use-first, a:2 under use-last and a:(1, 2)
      // under combine, with b:3 added each time. An entry stays where its key first appeared.
      // use-first and use-any have no branch below, so the earlier value simply remains.
      if (found == out.size()) {
        // Must run before the entry is appended, while out.size() is still the position the entry
        // is about to take.
        index.emplace(h, out.size());
        out.emplace_back(k, v);
      } else if (duplicates == "reject") {
        raise("FOJS0003", "duplicate key " + atomic_string(k));
      } else if (duplicates == "use-last") {
        out[found].second = v;
      } else if (duplicates == "combine") {
        out[found].second.insert(out[found].second.end(), v.begin(), v.end());
      }
    }
  }
  // The index is handed over together with the entries, so its positions have to match out
  // exactly; reordering or erasing entries before this point would break that.
  return one(make_map_distinct(std::move(out), std::move(index)));
}

Sequence f_map_for_each(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& m = map_arg(a[0]);
  const FunctionItem& f = required_function(a[1]);
  Sequence out;
  for (const auto& [k, v] : m.entries) {
    // The key travels as a singleton and the value as a whole sequence, so f is called with two
    // arguments however many items the value has.
    std::vector<Sequence> args{Sequence{k}, v};
    Sequence r = call_function(cx, f, std::move(args));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// map:find searches maps inside the input, also inside arrays, at any depth.
void find_in(const Item& i, const Item& key, std::vector<Sequence>& found, const EvalContext& cx) {
  // The recursion goes as deep as the data is nested, so the stack is checked on every level.
  check_stack(cx);
  if (is_map(i)) {
    for (const auto& [k, v] : i.as_function()->entries) {
      // A hit does not end the descent, as the value found is searched too. Looking for a in
      // {a:{a:1}} first records the inner map and then 1, so outer hits come before the ones
      // inside them.
      if (same_key(k, key)) found.push_back(v);
      for (const Item& x : v) find_in(x, key, found, cx);
    }
  } else if (is_array(i)) {
    for (const Sequence& m : i.as_function()->members) {
      for (const Item& x : m) find_in(x, key, found, cx);
    }
  }
}

// Each hit becomes one member of the resulting array, which keeps empty and multi-item values
// apart. No hit gives an empty array.
Sequence f_map_find(EvalContext& cx, std::vector<Sequence>& a) {
  const Item key = key_arg(cx, a[1]);
  std::vector<Sequence> found;
  for (const Item& i : a[0]) find_in(i, key, found, cx);
  return one(make_array(std::move(found)));
}

// --- arrays ---

std::size_t position_arg(const EvalContext& cx, const Sequence& s, std::size_t size, bool allow_end) {
  // Turns a 1-based position into a 0-based index. With three members 1 to 3 are accepted and
  // become 0 to 2; allow_end also admits 4, which becomes 3, the place just past the last member.
  const std::int64_t p = required_int64(cx, s);
  // p < 1 is tested first, so the cast to unsigned sees positive values only.
  if (p < 1 || static_cast<std::uint64_t>(p) > size + (allow_end ? 1 : 0)) {
    raise("FOAY0001", "array position " + std::to_string(p) + " out of bounds");
  }
  return static_cast<std::size_t>(p - 1);
}

Sequence f_array_size(EvalContext&, std::vector<Sequence>& a) {
  return integer(static_cast<std::int64_t>(array_arg(a[0]).members.size()));
}
// Returns the member as it stands, which may be empty or hold several items.
Sequence f_array_get(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& arr = array_arg(a[0]);
  return arr.members[position_arg(cx, a[1], arr.members.size(), false)];
}
Sequence f_array_put(EvalContext& cx, std::vector<Sequence>& a) {
  // The members are copied and the copy is changed, so the array passed in is left as it was;
  // append and insert-before do the same.
  std::vector<Sequence> m = array_arg(a[0]).members;
  m[position_arg(cx, a[1], m.size(), false)] = a[2];
  return one(make_array(std::move(m)));
}
Sequence f_array_append(EvalContext&, std::vector<Sequence>& a) {
  std::vector<Sequence> m = array_arg(a[0]).members;
  m.push_back(a[1]);
  return one(make_array(std::move(m)));
}
Sequence f_array_subarray(EvalContext& cx, std::vector<Sequence>& a) {
  const std::vector<Sequence>& m = array_arg(a[0]).members;
  // The start may lie just past the end, which gives an empty array when no length is passed or
  // the length is 0.
  const std::size_t start = position_arg(cx, a[1], m.size(), true);
  std::size_t length = m.size() - start;
  if (a.size() > 2) {
    const std::int64_t l = required_int64(cx, a[2]);
    if (l < 0) raise("FOAY0002", "negative array length");
    // Compares with what is left after start instead of adding start and length, so a huge length
    // cannot overflow. With five members and start position 2, start is 1 and four are left:
    // length 3 takes members 2 to 4, length 5 is an error.
    if (static_cast<std::uint64_t>(l) > m.size() - start) raise("FOAY0001", "subarray beyond the end");
    length = static_cast<std::size_t>(l);
  }
  return one(make_array(std::vector<Sequence>(m.begin() + static_cast<std::ptrdiff_t>(start),
                                              m.begin() + static_cast<std::ptrdiff_t>(start + length))));
}
Sequence f_array_remove(EvalContext& cx, std::vector<Sequence>& a) {
  const std::vector<Sequence>& m = array_arg(a[0]).members;
  // Positions are marked first and the members copied afterwards, so each position refers to the
  // original array and repeats do no harm: removing (2, 3, 2) from [a, b, c, d] leaves [a, d].
  std::vector<bool> drop(m.size());
  for (const Item& p : atomize(cx.store, a[1])) drop[position_arg(cx, Sequence{p}, m.size(), false)] = true;
  std::vector<Sequence> out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (!drop[i]) out.push_back(m[i]);
  }
  return one(make_array(std::move(out)));
}
Sequence f_array_insert_before(EvalContext& cx, std::vector<Sequence>& a) {
  std::vector<Sequence> m = array_arg(a[0]).members;
  // Position size + 1 is allowed and makes the insertion an append. The new value goes in as a
  // single member, whatever its number of items.
  const std::size_t at = position_arg(cx, a[1], m.size(), true);
  m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), a[2]);
  return one(make_array(std::move(m)));
}
Sequence f_array_head(EvalContext&, std::vector<Sequence>& a) {
  const std::vector<Sequence>& m = array_arg(a[0]).members;
  // The check has to precede m[0], which does not exist in an empty array. The result is the
  // member itself, while array:tail returns an array.
  if (m.empty()) raise("FOAY0001", "head of an empty array");
  return m[0];
}
Sequence f_array_tail(EvalContext&, std::vector<Sequence>& a) {
  const std::vector<Sequence>& m = array_arg(a[0]).members;
  // Stepping past begin() below needs at least one member. An array of one member has an empty
  // array as its tail.
  if (m.empty()) raise("FOAY0001", "tail of an empty array");
  return one(make_array(std::vector<Sequence>(m.begin() + 1, m.end())));
}
Sequence f_array_reverse(EvalContext&, std::vector<Sequence>& a) {
  const std::vector<Sequence>& m = array_arg(a[0]).members;
  return one(make_array(std::vector<Sequence>(m.rbegin(), m.rend())));
}
// Joins one level only: members that are arrays themselves stay nested. An empty input gives an
// empty array.
Sequence f_array_join(EvalContext&, std::vector<Sequence>& a) {
  std::vector<Sequence> out;
  for (const Item& i : a[0]) {
    if (!is_array(i)) raise("XPTY0004", "array:join takes arrays");
    const auto& m = i.as_function()->members;
    out.insert(out.end(), m.begin(), m.end());
  }
  return one(make_array(std::move(out)));
}

// Takes arrays apart at any depth and appends the other items in order, so [1, [2, 3], ()] gives
// 1, 2, 3: an empty member leaves no trace. Maps are kept as items and not opened.
void flatten_into(const EvalContext& cx, const Item& i, Sequence& out) {
  check_stack(cx);
  if (!is_array(i)) {
    out.push_back(i);
    return;
  }
  for (const Sequence& m : i.as_function()->members) {
    for (const Item& x : m) flatten_into(cx, x, out);
  }
}
Sequence f_array_flatten(EvalContext& cx, std::vector<Sequence>& a) {
  Sequence out;
  for (const Item& i : a[0]) flatten_into(cx, i, out);
  return out;
}

// Each result becomes one member, so the array keeps its length even where f returns () or several
// items; fn:for-each would splice them.
Sequence f_array_for_each(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[1]);
  std::vector<Sequence> out;
  for (const Sequence& m : array_arg(a[0]).members) out.push_back(call_function(cx, f, {m}));
  return one(make_array(std::move(out)));
}
Sequence f_array_filter(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[1]);
  std::vector<Sequence> out;
  for (const Sequence& m : array_arg(a[0]).members) {
    const Sequence r = call_function(cx, f, {m});
    // The same strict rule as in fn:filter, but f is given a whole member, which may be empty or
    // hold several items.
    if (r.size() != 1 || !r[0].is_atomic() || r[0].type() != AtomicType::boolean) {
      raise("XPTY0004", "the filter function must return one xs:boolean");
    }
    if (r[0].as_bool()) out.push_back(m);
  }
  return one(make_array(std::move(out)));
}
Sequence f_array_fold_left(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[2]);
  Sequence acc = a[1];
  // One step per member, not per item. The old accumulator is moved into the argument list and
  // replaced by the call's result.
  for (const Sequence& m : array_arg(a[0]).members) acc = call_function(cx, f, {std::move(acc), m});
  return acc;
}
Sequence f_array_fold_right(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[2]);
  Sequence acc = a[1];
  const auto& m = array_arg(a[0]).members;
  // Starts at the last member, and the accumulator is the second argument here, where fold-left
  // passes it first.
  for (auto it = m.rbegin(); it != m.rend(); ++it) acc = call_function(cx, f, {*it, std::move(acc)});
  return acc;
}
Sequence f_array_for_each_pair(EvalContext& cx, std::vector<Sequence>& a) {
  const auto& x = array_arg(a[0]).members;
  const auto& y = array_arg(a[1]).members;
  const FunctionItem& f = required_function(a[2]);
  std::vector<Sequence> out;
  // Stops at the end of the shorter array. Each result is one member.
  for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) out.push_back(call_function(cx, f, {x[i], y[i]}));
  return one(make_array(std::move(out)));
}
Sequence f_array_sort(EvalContext& cx, std::vector<Sequence>& a) {
  // sort the members as single items of a sequence, each member standing for itself
  const auto& m = array_arg(a[0]).members;
  Sequence wrapped;
  // A bare sequence would merge the members: [(3, 1), (), 2] would turn into three unrelated
  // items. A one-member array around each makes it a single item that can be moved as a unit.
  for (const Sequence& s : m) wrapped.push_back(make_array({s}));
  std::vector<Sequence> args{wrapped};
  if (a.size() > 1) args.push_back(a[1]);
  if (a.size() > 2) args.push_back(a[2]);
  // f_sort is local to its own source file, so it is reached through the function table. args
  // holds one to three sequences, which is the range of the fn:sort row.
  const FunctionDef* sort = find_function(kFnNs, "sort", static_cast<int>(args.size()));
  Sequence sorted = sort->impl(cx, args);
  std::vector<Sequence> out;
  // Takes the wrapper off again; each one was built with exactly one member, so members[0] exists.
  for (const Item& i : sorted) out.push_back(i.as_function()->members[0]);
  return one(make_array(std::move(out)));
}

Sequence f_apply(EvalContext& cx, std::vector<Sequence>& a) {
  const FunctionItem& f = required_function(a[0]);
  const auto& m = array_arg(a[1]).members;
  // Each member becomes one argument, so an array of two members needs a function of arity 2. A
  // member with several items still counts as one argument.
  if (static_cast<int>(m.size()) != f.arity) raise("FOAP0001", "apply() with the wrong number of arguments");
  return call_function(cx, f, m);
}

// Names such as size, get and remove occur in both namespaces, so a row is identified by namespace
// and name together. Handlers for rows with a fixed count index a[] without a check; merge,
// subarray and sort test a.size() for their optional arguments.
constexpr FunctionDef kRows[] = {
    {kMapNs, "size", 1, 1, f_map_size},
    {kMapNs, "keys", 1, 1, f_map_keys},
    {kMapNs, "contains", 2, 2, f_map_contains},
    {kMapNs, "get", 2, 2, f_map_get},
    {kMapNs, "put", 3, 3, f_map_put},
    {kMapNs, "remove", 2, 2, f_map_remove},
    {kMapNs, "entry", 2, 2, f_map_entry},
    {kMapNs, "merge", 1, 2, f_map_merge},
    {kMapNs, "for-each", 2, 2, f_map_for_each},
    {kMapNs, "find", 2, 2, f_map_find},
    {kArrayNs, "size", 1, 1, f_array_size},
    {kArrayNs, "get", 2, 2, f_array_get},
    {kArrayNs, "put", 3, 3, f_array_put},
    {kArrayNs, "append", 2, 2, f_array_append},
    {kArrayNs, "subarray", 2, 3, f_array_subarray},
    {kArrayNs, "remove", 2, 2, f_array_remove},
    {kArrayNs, "insert-before", 3, 3, f_array_insert_before},
    {kArrayNs, "head", 1, 1, f_array_head},
    {kArrayNs, "tail", 1, 1, f_array_tail},
    {kArrayNs, "reverse", 1, 1, f_array_reverse},
    {kArrayNs, "join", 1, 1, f_array_join},
    {kArrayNs, "flatten", 1, 1, f_array_flatten},
    {kArrayNs, "for-each", 2, 2, f_array_for_each},
    {kArrayNs, "filter", 2, 2, f_array_filter},
    {kArrayNs, "fold-left", 3, 3, f_array_fold_left},
    {kArrayNs, "fold-right", 3, 3, f_array_fold_right},
    {kArrayNs, "for-each-pair", 3, 3, f_array_for_each_pair},
    {kArrayNs, "sort", 1, 3, f_array_sort},
    {kFnNs, "apply", 2, 2, f_apply},
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the program.
std::span<const FunctionDef> map_array_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
