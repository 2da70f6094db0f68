// Maps and arrays as values: construction, key equality, member access, and the lookup
// operator "?" over them.
#include <cmath>

#include "platform/xpath/atomic.hpp"
#include "platform/xpath/datetime.hpp"
#include "platform/xpath/eval.hpp"

namespace quorvel::platform::xpath {

// The leading tag keeps kinds apart: the number 1 gives "n:1" and the string "1" gives "s:1".
// Equal text only nominates candidates, since unequal numbers can meet after float rounding.
std::string atomic_bucket(const Item& v, int implicit_tz) {
  if (is_numeric(v.type())) {
    // float precision: values that compare equal after promotion share the bucket
    const double d = numeric_to_double(v);
    if (std::isnan(d)) return "n:NaN";
    // Negative zero equals zero but would print differently, so both are written as 0.0.
    return "n:" + double_string(d == 0 ? 0.0 : d, true);
  }
  if (type_info(v.type()).storage == Storage::date_time) {
    return "t:" + date_time_seconds(v.as_date_time(), implicit_tz).normalized().to_canonical();
  }
  if (type_info(v.type()).storage == Storage::duration) {
    // Months and seconds stay separate because neither converts to the other: one month gives
    // "d:1:0", thirty days "d:0:2592000".
    return "d:" + std::to_string(v.as_duration().months) + ":" + v.as_duration().seconds.normalized().to_canonical();
  }
  if (is_string_like(v.type())) return "s:" + std::string(v.as_string());
  return std::string(type_name(primitive(v.type()))) + ":" + atomic_string(v);
}

namespace {

// Maps of a few entries are searched directly; larger ones get a bucket index.
constexpr std::size_t kIndexFrom = 8;

}  // namespace

// On a duplicate key, last_wins replaces the earlier entry in place, keeping its position;
// otherwise the first entry stays.
Item make_map(std::vector<std::pair<Item, Sequence>> entries, bool last_wins) {
  FunctionItem f;
  f.kind = FunctionItem::Kind::map;
  f.arity = 1;
  // The count includes duplicates, so eight equal keys still build an index, holding one entry.
  const bool indexed = entries.size() >= kIndexFrom;
  if (indexed) f.index.reserve(entries.size());
  for (auto& [key, value] : entries) {
    const std::size_t h = indexed ? bucket_hash(key) : 0;
    std::size_t found = f.entries.size();
    if (indexed) {
      auto [lo, hi] = f.index.equal_range(h);
      for (auto it = lo; it != hi; ++it) {
        // A shared hash does not prove equality, so the key itself is compared.
        if (same_key(f.entries[it->second].first, key)) found = it->second;
      }
    } else {
      for (std::size_t k = 0; k < f.entries.size(); ++k) {
        if (same_key(f.entries[k].first, key)) found = k;
      }
    }
    if (found != f.entries.size()) {
      // The index needs no update: the position is unchanged and the new key was found under the
      // same hash.
      if (last_wins) f.entries[found] = {std::move(key), std::move(value)};
      continue;
    }
    // Must precede the append, while size() is still the new entry's position.
    if (indexed) f.index.emplace(h, f.entries.size());
    f.entries.emplace_back(std::move(key), std::move(value));
  }
  return make_function_item(std::move(f));
}

// Keys must already be distinct, as nothing here checks them. The index must map each key's
// bucket_hash to its position in entries; for under eight entries it is dropped and map_get scans.
Item make_map_distinct(std::vector<std::pair<Item, Sequence>> entries,
                       std::unordered_multimap<std::size_t, std::size_t> index) {
  FunctionItem f;
  f.kind = FunctionItem::Kind::map;
  f.arity = 1;
  f.entries = std::move(entries);
  if (f.entries.size() >= kIndexFrom) f.index = std::move(index);
  return make_function_item(std::move(f));
}

Item make_array(std::vector<Sequence> members) {
  FunctionItem f;
  f.kind = FunctionItem::Kind::array;
  f.arity = 1;
  f.members = std::move(members);
  return make_function_item(std::move(f));
}

bool is_map(const Item& i) { return i.is_function() && i.as_function()->kind == FunctionItem::Kind::map; }
bool is_array(const Item& i) { return i.is_function() && i.as_function()->kind == FunctionItem::Kind::array; }

// Untyped and URI keys compare as strings, and NaN matches itself. The fixed zero timezone keeps
// key equality independent of the caller's context.
bool same_key(const Item& a, const Item& b) {
  auto as_key = [](const Item& v) {
    return v.type() == AtomicType::untyped_atomic || v.type() == AtomicType::any_uri ? v.relabel(AtomicType::string) : v;
  };
  return atomic_equal(as_key(a), as_key(b), 0, true);
}

// Null means the key is absent, whereas a present key may hold an empty sequence. The pointer
// refers into the map's own entries.
const Sequence* map_get(const FunctionItem& map, const Item& key) {
  if (map.index.empty()) {
    for (const auto& [k, v] : map.entries) {
      if (same_key(k, key)) return &v;
    }
    return nullptr;
  }
  auto [lo, hi] = map.index.equal_range(bucket_hash(key));
  for (auto it = lo; it != hi; ++it) {
    if (same_key(map.entries[it->second].first, key)) return &map.entries[it->second].second;
  }
  return nullptr;
}

const Sequence& array_member(const FunctionItem& array, const Item& position) {
  if (type_info(position.type()).storage != Storage::integer) raise("XPTY0004", "an array is indexed by xs:integer");
  const auto i = position.as_integer().to_int64();
  // Positions start at 1: with three members, 0 and 4 both raise. The lower bound is tested before
  // the unsigned cast, which would wrap negatives.
  if (!i || *i < 1 || static_cast<std::size_t>(*i) > array.members.size()) {
    raise("FOAY0001", "array index " + position.as_integer().to_string() + " out of bounds");
  }
  return array.members[static_cast<std::size_t>(*i - 1)];
}

}  // namespace quorvel::platform::xpath
