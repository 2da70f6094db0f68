// Sequence functions: tests of emptiness and cardinality, positional edits, distinct
// values, deep equality, the aggregates count/sum/avg/min/max, position/last, error/trace.
#include <cmath>
#include <unordered_map>

#include "platform/xpath/datetime.hpp"
#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;

Sequence f_empty(EvalContext&, std::vector<Sequence>& a) { return boolean(a[0].empty()); }
Sequence f_exists(EvalContext&, std::vector<Sequence>& a) { return boolean(!a[0].empty()); }
Sequence f_count(EvalContext&, std::vector<Sequence>& a) { return integer(static_cast<std::int64_t>(a[0].size())); }

Sequence f_head(EvalContext&, std::vector<Sequence>& a) {
  if (a[0].empty()) return {};
  return one(a[0][0]);
}
Sequence f_tail(EvalContext&, std::vector<Sequence>& a) {
  if (a[0].empty()) return {};
  // The emptiness test above is needed, since begin() + 1 is not valid on an empty sequence.
  return Sequence(a[0].begin() + 1, a[0].end());
}
Sequence f_reverse(EvalContext&, std::vector<Sequence>& a) { return Sequence(a[0].rbegin(), a[0].rend()); }
// The argument is moved out, not copied; a[0] must not be read afterwards. Several functions below
// return their argument in this way.
Sequence f_unordered(EvalContext&, std::vector<Sequence>& a) { return std::move(a[0]); }

Sequence f_insert_before(EvalContext& cx, std::vector<Sequence>& a) {
  std::int64_t pos = required_int64(cx, a[1]);
  Sequence& s = a[0];
  // Low positions are raised to 1 before the subtraction and the cast, because 0 - 1 would turn
  // into a huge unsigned index.
  if (pos < 1) pos = 1;
  // A position past the end appends. Inserting x at 2 into (a, b) gives (a, x, b), and at 9 it
  // gives (a, b, x).
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(pos - 1), s.size());
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), a[2].begin(), a[2].end());
  return std::move(s);
}

Sequence f_remove(EvalContext& cx, std::vector<Sequence>& a) {
  const std::int64_t pos = required_int64(cx, a[1]);
  Sequence& s = a[0];
  // A position outside the sequence leaves it unchanged. The lower bound is tested first, so the
  // cast to unsigned never sees a negative number.
  if (pos >= 1 && static_cast<std::size_t>(pos) <= s.size()) s.erase(s.begin() + (pos - 1));
  return std::move(s);
}

// Selects the positions p with start <= p < end, worked out in doubles so that infinite bounds are
// possible. Start 0 with length 3 gives end 3, and so positions 1 and 2: the part before the first
// item still uses up length.
Sequence f_subsequence(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence& s = a[0];
  // Halves go upward, so 2.5 becomes 3 and -2.5 becomes -2.
  auto xround = [](double d) { return std::floor(d + 0.5); };
  const double start = xround(required_double(cx, a[1]));
  const double end = a.size() > 2 ? start + xround(required_double(cx, a[2])) : INFINITY;
  Sequence out;
  // NaN comes from a NaN argument or from adding opposite infinities, as with start -INF and
  // length INF. It must be caught before the conversion to an index below.
  if (std::isnan(start) || std::isnan(end)) return out;
  const double lo = std::max(start, 1.0);
  // The minimum with size + 1 keeps the double in range for the cast. Start 2 gives index 1, and
  // an infinite start gives index s.size(), so the loop does not run.
  for (std::size_t i = static_cast<std::size_t>(std::min(lo, static_cast<double>(s.size()) + 1)) - 1; i < s.size(); ++i) {
    const double p = static_cast<double>(i + 1);
    if (p >= end) break;
    if (p >= start) out.push_back(s[i]);
  }
  return out;
}

Sequence f_zero_or_one(EvalContext&, std::vector<Sequence>& a) {
  if (a[0].size() > 1) raise("FORG0003", "zero-or-one() got more than one item");
  return std::move(a[0]);
}
Sequence f_one_or_more(EvalContext&, std::vector<Sequence>& a) {
  if (a[0].empty()) raise("FORG0004", "one-or-more() got an empty sequence");
  return std::move(a[0]);
}
Sequence f_exactly_one(EvalContext&, std::vector<Sequence>& a) {
  if (a[0].size() != 1) raise("FORG0005", "exactly-one() did not get exactly one item");
  return std::move(a[0]);
}

// Keeps the first of each group of equal values, atomized and in input order. Values are sorted
// into buckets, and just the members of one bucket are compared, so atomic_bucket must give equal
// values the same key or duplicates would get through.
Sequence f_distinct_values(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 1) check_collation(cx, a[1]);
  Sequence out;
  // Buckets hold indexes into out, which stay valid when out grows and moves its items.
  std::unordered_map<std::string, std::vector<std::size_t>> seen;
  for (const Item& i : a[0]) {
    const Item v = atomize_item(cx.store, i);
    auto& bucket = seen[atomic_bucket(v, cx.implicit_tz)];
    bool dup = false;
    for (std::size_t k : bucket) {
      if (atomic_equal(out[k], v, cx.implicit_tz, true)) {
        dup = true;
        break;
      }
    }
    if (!dup) {
      bucket.push_back(out.size());
      out.push_back(v);
    }
  }
  return out;
}

Sequence f_index_of(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 2) check_collation(cx, a[2]);
  // The value searched for must be exactly one item; an empty sequence is an error here too.
  if (a[1].size() != 1) raise("XPTY0004", "index-of() searches for one value");
  const Item target = atomize_item(cx.store, a[1][0]);
  Sequence out;
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    if (atomic_equal(atomize_item(cx.store, a[0][i]), target, cx.implicit_tz, false)) {
      // Positions count from 1, and each match is reported, so searching (5, 7, 5) for 5 gives (1,
      // 3). Without a match the result is empty.
      out.push_back(Item::integer(static_cast<std::int64_t>(i + 1)));
    }
  }
  return out;
}

// Declared ahead because the comparison is recursive: items lead to nodes or to maps and arrays,
// whose values are sequences of items again.
bool deep_equal_nodes(const EvalContext& cx, const NodeRef& x, const NodeRef& y);

bool deep_equal_sequences(const EvalContext& cx, const Sequence& a, const Sequence& b);

// Maps are equal with the same keys and deep-equal values, arrays member by member.
bool deep_equal_functions(const EvalContext& cx, const Item& x, const Item& y) {
  // The recursion is as deep as the maps and arrays are nested, so the stack is checked at each
  // level.
  check_stack(cx);
  if (is_map(x) && is_map(y)) {
    const FunctionItem& a = *x.as_function();
    const FunctionItem& b = *y.as_function();
    // With equal sizes, finding each key of a in b is enough; the loop need not run the other way,
    // and the order of entries does not matter.
    if (a.entries.size() != b.entries.size()) return false;
    for (const auto& [k, v] : a.entries) {
      const Sequence* w = map_get(b, k);
      if (w == nullptr || !deep_equal_sequences(cx, v, *w)) return false;
    }
    return true;
  }
  if (is_array(x) && is_array(y)) {
    const auto& a = x.as_function()->members;
    const auto& b = y.as_function()->members;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!deep_equal_sequences(cx, a[i], b[i])) return false;
    }
    return true;
  }
  // A map against an array, or either against another kind of function, is simply unequal. Two
  // functions that are neither map nor array fall through to the error.
  if (is_map(x) || is_map(y) || is_array(x) || is_array(y)) return false;
  raise("FOTY0015", "deep-equal() of function items");
}

bool deep_equal_items(const EvalContext& cx, const Item& x, const Item& y) {
  if (x.is_function() || y.is_function()) {
    if (x.is_function() != y.is_function()) {
      // One side is a function item and the other is not. A plain function raises an error, while
      // a map or an array compared with, say, the number 5 is just unequal.
      if ((x.is_function() && !is_map(x) && !is_array(x)) || (y.is_function() && !is_map(y) && !is_array(y))) {
        raise("FOTY0015", "deep-equal() of function items");
      }
      return false;
    }
    return deep_equal_functions(cx, x, y);
  }
  if (x.is_atomic() != y.is_atomic()) return false;
  if (x.is_atomic()) return atomic_equal(x, y, cx.implicit_tz, true);
  return deep_equal_nodes(cx, x.as_node(), y.as_node());
}

// The children that take part in deep equality: elements and texts.
std::vector<xmltree::NodeId> significant_children(const xmltree::Document& d, xmltree::NodeId n) {
  std::vector<xmltree::NodeId> out;
  for (xmltree::NodeId c = d.first_child(n); c != xmltree::kNoNode; c = d.next_sibling(c)) {
    const auto k = d.kind(c);
    // Comments and processing instructions are skipped, but the texts around them are not joined:
    // "x", a comment and "y" count as two texts and so differ from the single text "xy".
    if (k == xmltree::NodeKind::element || k == xmltree::NodeKind::text) out.push_back(c);
  }
  return out;
}

bool deep_equal_nodes(const EvalContext& cx, const NodeRef& x, const NodeRef& y) {
  // This recursion follows the depth of the tree, so it has a stack check of its own.
  check_stack(cx);
  const xmltree::Document& dx = cx.store.tree(x.doc);
  const xmltree::Document& dy = cx.store.tree(y.doc);
  if (x.is_attribute() != y.is_attribute()) return false;
  if (x.is_attribute()) {
    // The attribute number in a NodeRef counts from 1; the calls for child nodes below pass 0 for
    // a node that is not an attribute.
    const auto& ax = dx.attributes_all()[x.attr - 1];
    const auto& ay = dy.attributes_all()[y.attr - 1];
    // The two nodes may come from different documents, each with its own name table, so names are
    // compared by their text and not by their ids.
    return dx.names().text(ax.local) == dy.names().text(ay.local) &&
           dx.names().text(ax.ns) == dy.names().text(ay.ns) && dx.value(ax) == dy.value(ay);
  }
  const auto k = dx.kind(x.node);
  if (k != dy.kind(y.node)) return false;
  using K = xmltree::NodeKind;
  // Texts and comments are settled by their content. Comments are left out as children but can
  // still be compared as items of the argument sequences.
  if (k == K::text || k == K::comment) return dx.text(x.node) == dy.text(y.node);
  if (k == K::processing_instruction) {
    return dx.local_name(x.node) == dy.local_name(y.node) && dx.text(x.node) == dy.text(y.node);
  }
  if (k == K::element) {
    if (dx.local_name(x.node) != dy.local_name(y.node) || dx.namespace_uri(x.node) != dy.namespace_uri(y.node)) {
      return false;
    }
    const auto ax = dx.attributes(x.node);
    const auto ay = dy.attributes(y.node);
    // Equal counts, together with a partner for each attribute of x, make the two sets equal
    // whatever their order.
    if (ax.size() != ay.size()) return false;
    for (const auto& a1 : ax) {
      bool found = false;
      for (const auto& a2 : ay) {
        if (dx.names().text(a1.local) == dy.names().text(a2.local) &&
            dx.names().text(a1.ns) == dy.names().text(a2.ns)) {
          // An element has at most one attribute of a given name, so the search stops at the first
          // match of the name, whether or not the values agree.
          found = dx.value(a1) == dy.value(a2);
          break;
        }
      }
      if (!found) return false;
    }
  }
  // Elements whose names and attributes agree arrive here, as do nodes with no special case above,
  // such as documents. Their children must agree pairwise and in order.
  const auto cx1 = significant_children(dx, x.node);
  const auto cy1 = significant_children(dy, y.node);
  if (cx1.size() != cy1.size()) return false;
  for (std::size_t i = 0; i < cx1.size(); ++i) {
    if (!deep_equal_nodes(cx, {x.doc, cx1[i], 0}, {y.doc, cy1[i], 0})) return false;
  }
  return true;
}

bool deep_equal_sequences(const EvalContext& cx, const Sequence& a, const Sequence& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!deep_equal_items(cx, a[i], b[i])) return false;
  }
  return true;
}

Sequence f_deep_equal(EvalContext& cx, std::vector<Sequence>& a) {
  if (a.size() > 2) check_collation(cx, a[2]);
  return boolean(deep_equal_sequences(cx, a[0], a[1]));
}

// Atomized values for sum/avg/min/max: untypedAtomic becomes xs:double.
Sequence aggregate_values(const EvalContext& cx, const Sequence& s) {
  Sequence out = atomize(cx.store, s);
  for (Item& v : out) {
    // A text that is not a number makes this cast raise an error, so untyped input to an aggregate
    // must be numeric.
    if (v.type() == AtomicType::untyped_atomic) v = cast_atomic(v, AtomicType::double_);
  }
  return out;
}

// Adds the values from left to right. The sequence must not be empty, which f_sum and f_avg make
// sure of, because the first value sets the kind that the others are held to.
Item total(const EvalContext& cx, const Sequence& values) {
  Item acc = values[0];
  const bool numeric = is_numeric(acc.type());
  const bool ymd = acc.type() == AtomicType::year_month_duration;
  const bool dtd = acc.type() == AtomicType::day_time_duration;
  if (!numeric && !ymd && !dtd) raise("FORG0006", "sum() and avg() take numbers or durations");
  for (std::size_t i = 1; i < values.size(); ++i) {
    const Item& v = values[i];
    // Numeric types may be mixed, and the addition settles the type of the result. Durations must
    // have the same type throughout, so months are not added to seconds.
    const bool ok = numeric ? is_numeric(v.type()) : v.type() == acc.type();
    if (!ok) raise("FORG0006", "sum() and avg() take values of one kind");
    acc = arithmetic(ArithOp::add, acc, v, cx.implicit_tz);
  }
  return acc;
}

Sequence f_sum(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence v = aggregate_values(cx, a[0]);
  if (v.empty()) {
    // The second argument matters just for an empty input. It is returned atomized but otherwise
    // as given, and if it is empty itself, so is the result. Without it the sum is the integer 0.
    if (a.size() > 1) {
      if (a[1].size() > 1) raise("XPTY0004", "the zero value of sum() must be one item");
      return a[1].empty() ? Sequence{} : Sequence{atomize_item(cx.store, a[1][0])};
    }
    return integer(0);
  }
  return one(total(cx, v));
}

Sequence f_avg(EvalContext& cx, std::vector<Sequence>& a) {
  const Sequence v = aggregate_values(cx, a[0]);
  // An empty input has no average, so the result is empty and there is no division by a count of
  // 0.
  if (v.empty()) return {};
  const Item sum = total(cx, v);
  return one(arithmetic(ArithOp::div, sum, Item::integer(static_cast<std::int64_t>(v.size())), cx.implicit_tz));
}

// Shared body of f_max and f_min. One pass finds the types present, later passes convert the
// values to a common type, and a linear scan then picks the winner. The winner is returned after
// conversion, so the maximum of the integer 3 and the double 1.5 is 3 as a double.
Sequence extreme(EvalContext& cx, std::vector<Sequence>& a, bool want_max) {
  if (a.size() > 1) check_collation(cx, a[1]);
  Sequence v = aggregate_values(cx, a[0]);
  if (v.empty()) return {};
  // numeric promotion to the widest type in the sequence; integer subtypes meet in their
  // nearest common type; anyURI mixed with strings compares as string
  bool has_double = false, has_float = false, has_decimal = false, all_numeric = true;
  bool all_uri = true;
  // Starts at the type of the first value and climbs to the base type until each numeric value
  // derives from it. A byte and a short meet at short, a short and an unsignedByte at integer. The
  // result is used just when the values are all integers.
  AtomicType common_integer = v[0].type();
  for (Item& i : v) {
    const AtomicType t = i.type();
    all_uri = all_uri && t == AtomicType::any_uri;
    if (!is_numeric(t)) {
      all_numeric = false;
      continue;
    }
    has_double |= t == AtomicType::double_;
    has_float |= t == AtomicType::float_;
    has_decimal |= type_info(t).storage == Storage::decimal;
    while (!derives_from(t, common_integer)) common_integer = type_info(common_integer).base;
  }
  // Relabelling is left out when the values are all URIs, so that the result keeps the type
  // anyURI.
  if (!all_uri) {
    for (Item& i : v) {
      if (i.type() == AtomicType::any_uri) i = i.relabel(AtomicType::string);
    }
  }
  if (all_numeric) {
    for (Item& i : v) {
      // The widest type wins, in the order double, float, decimal. The flags were gathered over
      // the whole sequence beforehand, so the first value is already converted to the final type.
      if (has_double) {
        i = cast_atomic(i, AtomicType::double_);
      } else if (has_float) {
        i = cast_atomic(i, AtomicType::float_);
      } else if (has_decimal && type_info(i.type()).storage == Storage::integer) {
        i = Item::decimal(Decimal(i.as_integer()));
      } else if (type_info(i.type()).storage == Storage::integer) {
        i = i.relabel(common_integer);
      }
      // A NaN anywhere decides the result at once. It has to be caught before the scan, which
      // depends on an order that NaN does not have.
      if (type_info(i.type()).storage == Storage::dbl && std::isnan(i.as_double())) return one(i);
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    int c;
    try {
      // Whatever error the comparison raises, such as for a string against a number, is reported
      // as FORG0006.
      c = atomic_order(v[i], v[best], cx.implicit_tz);
    } catch (const XPathError&) {
      raise("FORG0006", "min() and max() take values of one comparable kind");
    }
    // The comparison is strict, so the earliest of several equal values is kept.
    if (want_max ? c > 0 : c < 0) best = i;
  }
  if (!all_numeric) {
    // a single value must still be of an ordered type
    try {
      // With one value the scan above compares nothing, so the value is compared with itself to
      // find out whether its type has an order. Numbers always pass and skip this step.
      atomic_order(v[best], v[best], cx.implicit_tz);
    } catch (const XPathError&) {
      raise("FORG0006", "min() and max() take values of an ordered type");
    }
  }
  return one(v[best]);
}

Sequence f_max(EvalContext& cx, std::vector<Sequence>& a) { return extreme(cx, a, true); }
Sequence f_min(EvalContext& cx, std::vector<Sequence>& a) { return extreme(cx, a, false); }

Sequence f_position(EvalContext& cx, std::vector<Sequence>&) {
  // A null item means there is no focus, and then neither the position nor the size has a meaning.
  if (cx.item == nullptr) raise("XPDY0002", "position() without a focus");
  return integer(static_cast<std::int64_t>(cx.position));
}
Sequence f_last(EvalContext& cx, std::vector<Sequence>&) {
  if (cx.item == nullptr) raise("XPDY0002", "last() without a focus");
  return integer(static_cast<std::int64_t>(cx.size));
}

Sequence f_error(EvalContext& cx, std::vector<Sequence>& a) {
  // Default code for a call with no arguments or with an empty first argument.
  std::string code = "FOER0000";
  if (!a.empty() && !a[0].empty()) {
    const Item& q = a[0][0];
    if (!q.is_atomic() || q.type() != AtomicType::qname) raise("XPTY0004", "error() takes a QName");
    // Just the local part of the name becomes the error code; the namespace is not carried along.
    code = q.as_qname().local;
  }
  // An empty second argument gives an empty message; the default text is for calls that leave it
  // out.
  std::string message = a.size() > 1 ? string_or_empty(cx, a[1]) : "error() was called";
  raise(code, message);
}

Sequence f_trace(EvalContext&, std::vector<Sequence>& a) { return std::move(a[0]); }

// The argument counts let the bodies index a[0] and, where the minimum allows, a[1] and a[2]
// unchecked; optional arguments are tested with a.size(). The trailing true stands on the two
// functions that read the focus.
constexpr FunctionDef kRows[] = {
    {kFnNs, "empty", 1, 1, f_empty},
    {kFnNs, "exists", 1, 1, f_exists},
    {kFnNs, "count", 1, 1, f_count},
    {kFnNs, "head", 1, 1, f_head},
    {kFnNs, "tail", 1, 1, f_tail},
    {kFnNs, "reverse", 1, 1, f_reverse},
    {kFnNs, "unordered", 1, 1, f_unordered},
    {kFnNs, "insert-before", 3, 3, f_insert_before},
    {kFnNs, "remove", 2, 2, f_remove},
    {kFnNs, "subsequence", 2, 3, f_subsequence},
    {kFnNs, "zero-or-one", 1, 1, f_zero_or_one},
    {kFnNs, "one-or-more", 1, 1, f_one_or_more},
    {kFnNs, "exactly-one", 1, 1, f_exactly_one},
    {kFnNs, "distinct-values", 1, 2, f_distinct_values},
    {kFnNs, "index-of", 2, 3, f_index_of},
    {kFnNs, "deep-equal", 2, 3, f_deep_equal},
    {kFnNs, "sum", 1, 2, f_sum},
    {kFnNs, "avg", 1, 1, f_avg},
    {kFnNs, "max", 1, 2, f_max},
    {kFnNs, "min", 1, 2, f_min},
    {kFnNs, "position", 0, 0, f_position, true},
    {kFnNs, "last", 0, 0, f_last, true},
    {kFnNs, "error", 0, 3, f_error},
    {kFnNs, "trace", 1, 2, f_trace},
};

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run of the
// program.
std::span<const FunctionDef> sequence_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
