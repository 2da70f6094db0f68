// The evaluator: walks the resolved expression tree with a focus and a frame of variable
// slots. Paths scan the tree arrays directly; dynamic errors unwind as XPathError and get
// the position of the innermost expression that raised them.
#include "platform/xpath/eval.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>

#include "platform/xpath/atomic.hpp"

namespace quorvel::platform::xpath {

using xmltree::NodeId;
using xmltree::NodeKind;

// ---------------------------------------------------------------- helpers

void check_stack(const EvalContext& cx) {
  // The address of a local variable stands for the current stack depth. The comparison assumes a
  // stack that grows downwards, so a marker below the limit means too little room is left. A null
  // limit turns the check off.
  char marker;
  if (cx.stack_limit != nullptr && &marker < cx.stack_limit) {
    raise("XPDY0130", "expression or recursion too deep");
  }
}

const xmltree::Document& tree_of(const EvalContext& cx, const NodeRef& n) {
  return cx.store.tree(n.doc);
}

NodeKind kind_of(const DocumentStore& store, const NodeRef& n) {
  return store.tree(n.doc).kind(n.node);
}

// The attr member of a NodeRef is a 1-based index into the document's whole attribute array, and 0
// marks a tree node. That is why 1 is subtracted here and why the attribute axis adds 1 when it
// makes such a reference.
std::string node_string(const DocumentStore& store, const NodeRef& n) {
  const xmltree::Document& t = store.tree(n.doc);
  if (n.is_attribute()) return std::string(t.value(t.attributes_all()[n.attr - 1]));
  return t.string_value(n.node);
}

// Gives exactly one atomic item or raises. Comments and processing instructions become xs:string
// and the other tree nodes untypedAtomic, which matters later: comparisons and arithmetic convert
// untypedAtomic operands to fit the other side, but leave a string as it is. Arrays count as
// functions here and raise, so callers that accept arrays go through atomize().
Item atomize_item(const DocumentStore& store, const Item& item) {
  if (item.is_atomic()) return item;
  if (item.is_function()) raise("FOTY0013", "a function item has no typed value");
  const NodeRef& n = item.as_node();
  const xmltree::Document& t = store.tree(n.doc);
  if (n.is_attribute()) return Item::text_view(t.value(t.attributes_all()[n.attr - 1]));
  const NodeKind k = t.kind(n.node);
  const AtomicType type =
      k == NodeKind::comment || k == NodeKind::processing_instruction ? AtomicType::string : AtomicType::untyped_atomic;
  // most values are one text: read in place instead of copied
  if (std::optional<std::string_view> view = t.contiguous_string_value(n.node)) return Item::text_view(*view, type);
  return Item::string(t.string_value(n.node), type);
}

namespace {

// Arrays atomize to the atomized values of their members, in order.
void atomize_into(const DocumentStore& store, const Item& i, Sequence& out) {
  // Recursion flattens nested arrays: [1, [2, 3]] gives 1, 2, 3, and an empty array gives nothing.
  // Maps and other functions are not unpacked; they reach atomize_item(), which raises FOTY0013.
  if (i.is_function() && i.as_function()->kind == FunctionItem::Kind::array) {
    for (const Sequence& m : i.as_function()->members) {
      for (const Item& x : m) atomize_into(store, x, out);
    }
    return;
  }
  out.push_back(atomize_item(store, i));
}

}  // namespace

Sequence atomize(const DocumentStore& store, const Sequence& seq) {
  Sequence out;
  // The size is a guess that fits sequences without arrays. An array may add more items than one,
  // or none.
  out.reserve(seq.size());
  for (const Item& i : seq) atomize_into(store, i, out);
  return out;
}

// The limit of one item applies after atomizing, not before. So [5] gives 5 and ([], 5) gives 5 as
// well, while the single array [1, 2] raises XPTY0004. The first line takes the usual case of one
// plain item without building a second sequence.
std::optional<Item> atomize_optional(const EvalContext& cx, const Sequence& seq) {
  if (seq.size() == 1 && !seq[0].is_function()) return atomize_item(cx.store, seq[0]);
  const Sequence flat = atomize(cx.store, seq);
  if (flat.empty()) return std::nullopt;
  if (flat.size() > 1) raise("XPTY0004", "a sequence of more than one item is not allowed here");
  return flat[0];
}

// The order of the tests is the rule itself: a leading node gives true whatever follows it, so
// that test must come before the one on size. Without a leading node, a second item is an error,
// even in (1, 2).
bool ebv(const DocumentStore&, const Sequence& seq) {
  if (seq.empty()) return false;
  const Item& first = seq[0];
  if (first.is_node()) return true;
  if (seq.size() > 1) {
    raise("FORG0006", "effective boolean value of a sequence of several items that does not start with a node");
  }
  if (first.is_function()) raise("FORG0006", "effective boolean value of a function item");
  const AtomicType t = first.type();
  if (t == AtomicType::boolean) return first.as_bool();
  if (is_string_like(t)) return !first.as_string().empty();
  switch (type_info(t).storage) {
    case Storage::integer:
      return first.as_integer().sign() != 0;
    case Storage::decimal:
      return !first.as_decimal().is_zero();
    case Storage::dbl:
      // NaN is the one double unequal to itself, so the second comparison makes NaN false, as zero
      // is.
      return first.as_double() != 0 && first.as_double() == first.as_double();
    default:
      raise("FORG0006", "no effective boolean value for a value of type xs:" +
                            std::string(type_name(t)));
  }
}

std::string item_string(const DocumentStore& store, const Item& item) {
  if (item.is_node()) return node_string(store, item.as_node());
  if (item.is_function()) raise("FOTY0014", "a function item has no string value");
  return atomic_string(item);
}

std::string string_arg(const EvalContext& cx, const Sequence& arg) {
  if (arg.empty()) return {};
  if (arg.size() > 1) raise("XPTY0004", "a sequence of more than one item is not allowed here");
  const Item v = atomize_item(cx.store, arg[0]);
  return atomic_string(v);
}

// Keeps an absent argument apart from an empty string, which string_arg() would both return as the
// same empty text.
std::optional<std::string> optional_string_arg(const EvalContext& cx, const Sequence& arg) {
  if (arg.empty()) return std::nullopt;
  return string_arg(cx, arg);
}

// The reference points at the focus item itself, so it holds only as long as the sequence or
// holder that the focus was set from.
const Item& context_item(const EvalContext& cx) {
  if (cx.item == nullptr) raise("XPDY0002", "the context item is absent");
  return *cx.item;
}

NodeRef context_node(const EvalContext& cx) {
  const Item& i = context_item(cx);
  if (!i.is_node()) raise("XPTY0004", "the context item is not a node");
  return i.as_node();
}

// Document order without duplicates. The linear check first avoids a sort for input that is in
// order already. Removing duplicates must follow the sort because std::unique compares neighbours
// only. Each item has to be a node, as as_node() is called without a test.
void sort_nodes(Sequence& nodes) {
  const bool sorted = std::is_sorted(nodes.begin(), nodes.end(), [](const Item& a, const Item& b) {
    return a.as_node() < b.as_node();
  });
  if (!sorted) {
    std::sort(nodes.begin(), nodes.end(),
              [](const Item& a, const Item& b) { return a.as_node() < b.as_node(); });
  }
  nodes.erase(std::unique(nodes.begin(), nodes.end(),
                          [](const Item& a, const Item& b) { return a.as_node() == b.as_node(); }),
              nodes.end());
}

Item make_function_item(FunctionItem f) {
  return Item::function(std::make_shared<const FunctionItem>(std::move(f)));
}

// The atomic type given to the constructor is only a filler, and the kind is set right after. Code
// must therefore ask is_function() before it looks at the type of an item.
Item Item::function(std::shared_ptr<const FunctionItem> f) {
  Item i(AtomicType::any_atomic, std::move(f));
  i.kind_ = Kind::function;
  return i;
}

// ---------------------------------------------------------------- node tests

namespace {

// The two wildcards are separate so that a path step can leave just the local name or just the
// namespace open. An ItemTest has a single has_name flag, so name_match_of() opens or closes both
// together.
struct NameMatch {
  bool any_local;
  bool any_ns;
  xmltree::NameId local;
  xmltree::NameId ns;
};

NameMatch name_match_of(const ItemTest& t) { return {!t.has_name, !t.has_name, t.local, t.ns}; }

// Tests a tree node only; attributes live in an array of their own and go through
// attribute_matches(). An attribute test, like any kind not listed here, therefore fails for a
// tree node.
bool tree_node_matches(const xmltree::Document& d, NodeId n, const ItemTest& t, const NameMatch& m) {
  using K = ItemTest::Kind;
  const NodeKind k = d.kind(n);
  switch (t.kind) {
    case K::any_node:
    case K::item:
      return true;
    case K::element:
      return k == NodeKind::element && (m.any_local || d.local_name_id(n) == m.local) &&
             (m.any_ns || d.namespace_id(n) == m.ns);
    case K::text:
      return k == NodeKind::text;
    case K::comment:
      return k == NodeKind::comment;
    case K::processing_instruction:
      return k == NodeKind::processing_instruction &&
             (t.pi_target.empty() || d.local_name(n) == t.pi_target);
    case K::document:
      if (k != NodeKind::document) return false;
      // A document test with an inner element test looks at the document element alone, by one
      // recursive call. A document that has no such element does not match.
      if (t.document_element) {
        const NodeId e = d.document_element();
        return e != xmltree::kNoNode &&
               tree_node_matches(d, e, *t.document_element, name_match_of(*t.document_element));
      }
      return true;
    default:
      return false;
  }
}

bool attribute_matches(const xmltree::Attribute& a, const ItemTest& t, const NameMatch& m) {
  using K = ItemTest::Kind;
  if (t.kind == K::any_node || t.kind == K::item) return true;
  if (t.kind != K::attribute) return false;
  return (m.any_local || a.local == m.local) && (m.any_ns || a.ns == m.ns);
}

bool occurrence_within(Occurrence a, Occurrence b) {
  // Occurrences are compared as ranges, with 2 standing for many. "One" is 1..1 and "optional" is
  // 0..1, so one fits within optional (1 >= 0 and 1 <= 1). "One or more" is 1..2 and does not fit,
  // since 2 > 1.
  auto min = [](Occurrence o) { return o == Occurrence::one || o == Occurrence::one_or_more ? 1 : 0; };
  auto max = [](Occurrence o) { return o == Occurrence::one || o == Occurrence::optional ? 1 : 2; };
  return min(a) >= min(b) && max(a) <= max(b);
}

bool sequence_subtype(const SequenceType& a, const SequenceType& b);

// Answers whether each item that a admits is admitted by b, from the two tests alone and without
// an item. It calls sequence_subtype() for function signatures, which calls back here for their
// item types.
bool item_subtype(const ItemTest& a, const ItemTest& b) {
  using K = ItemTest::Kind;
  auto is_node_kind = [](K k) {
    return k == K::any_node || k == K::element || k == K::attribute || k == K::text || k == K::comment ||
           k == K::processing_instruction || k == K::document || k == K::namespace_node;
  };
  switch (b.kind) {
    case K::item:
      return true;
    case K::atomic:
      return a.kind == K::atomic && derives_from(a.atomic, b.atomic);
    case K::any_node:
      return is_node_kind(a.kind);
    case K::element:
    case K::attribute:
      return a.kind == b.kind && (!b.has_name || (a.has_name && a.local == b.local && a.ns == b.ns));
    case K::any_function:
      return a.kind == K::function || a.kind == K::any_function;
    case K::function:
      if (a.kind != K::function || a.params.size() != b.params.size()) return false;
      for (std::size_t i = 0; i < a.params.size(); ++i) {
        // The arguments are swapped on purpose: a function may stand in for another if it accepts
        // at least what the other accepts. One taking xs:decimal fits where a function taking
        // xs:integer is wanted, but not the other way round.
        if (!sequence_subtype(b.params[i], a.params[i])) return false;
      }
      return !b.result || (a.result && sequence_subtype(*a.result, *b.result));
    default:
      return a.kind == b.kind;
  }
}

bool sequence_subtype(const SequenceType& a, const SequenceType& b) {
  // The type that admits only the empty sequence fits wherever zero items are allowed, so the item
  // test of b plays no part. This has to be settled before the occurrences are compared.
  if (a.empty) return b.empty || b.occurrence == Occurrence::optional || b.occurrence == Occurrence::zero_or_more;
  if (b.empty) return false;
  return occurrence_within(a.occurrence, b.occurrence) && item_subtype(a.item, b.item);
}

// An inline function item's own signature against a typed function test (parameters
// contravariant, result covariant); other function items are judged by arity.
bool function_matches(const FunctionItem& f, const ItemTest& t) {
  if (f.arity != static_cast<int>(t.params.size())) return false;
  if (f.kind != FunctionItem::Kind::inline_fn) return true;
  // The declared signature is dressed up as a function test so that item_subtype() can do the
  // comparison. The return above has already settled that the arities agree.
  ItemTest own;
  own.kind = ItemTest::Kind::function;
  own.params = f.expr->function->param_types;
  own.result = std::make_shared<SequenceType>(f.expr->function->result_type);
  return item_subtype(own, t);
}

}  // namespace

// The first switch settles the tests that need no tree. The node tests leave it by the default
// branch, and only then is the document looked up, once the item is known to be a node.
bool matches_item(const EvalContext& cx, const Item& item, const ItemTest& t) {
  using K = ItemTest::Kind;
  switch (t.kind) {
    case K::item:
      return true;
    case K::atomic:
      return item.is_atomic() && derives_from(item.type(), t.atomic);
    case K::any_function:
      return item.is_function();
    case K::function:
      return item.is_function() && function_matches(*item.as_function(), t);
    case K::map:
      return is_map(item);
    case K::array:
      return is_array(item);
    case K::namespace_node:
      return false;
    default:
      break;
  }
  if (!item.is_node()) return false;
  const NodeRef& n = item.as_node();
  const xmltree::Document& d = tree_of(cx, n);
  if (n.is_attribute()) return attribute_matches(d.attributes_all()[n.attr - 1], t, name_match_of(t));
  return tree_node_matches(d, n.node, t, name_match_of(t));
}

bool matches_type(const EvalContext& cx, const Sequence& seq, const SequenceType& type) {
  // An empty-sequence type is decided by size alone, before its occurrence or item test is read.
  if (type.empty) return seq.empty();
  switch (type.occurrence) {
    case Occurrence::one:
      if (seq.size() != 1) return false;
      break;
    case Occurrence::optional:
      if (seq.size() > 1) return false;
      break;
    case Occurrence::one_or_more:
      if (seq.empty()) return false;
      break;
    case Occurrence::zero_or_more:
      break;
  }
  for (const Item& i : seq) {
    if (!matches_item(cx, i, type.item)) return false;
  }
  return true;
}

// Converts what the conversion rules allow and leaves the rest alone; the final matches_type()
// then decides. A value with no conversion thus fails there with the caller's error code, as does
// a wrong number of items, because the atomic branch turns each item into exactly one.
Sequence coerce(const EvalContext& cx, Sequence seq, const SequenceType& type, const char* code) {
  if (type.item.kind == ItemTest::Kind::atomic) {
    const AtomicType want = type.item.atomic;
    for (Item& i : seq) {
      i = atomize_item(cx.store, i);
      const AtomicType have = i.type();
      if (have == AtomicType::untyped_atomic) {
        // An untyped value takes the wanted type. For "numeric" it becomes a double, and for any
        // atomic type it stays untyped, since neither of those names one concrete type to cast to.
        i = cast_atomic(i, want == AtomicType::numeric || want == AtomicType::any_atomic
                               ? (want == AtomicType::numeric ? AtomicType::double_ : AtomicType::untyped_atomic)
                               : want);
      } else if (!derives_from(have, want)) {
        // Numeric promotion goes upwards only. Integer 3 passed for xs:double becomes the double
        // 3, but a double passed for xs:float is left unconverted and then fails the check at the
        // end.
        if ((want == AtomicType::double_ || want == AtomicType::float_) && is_numeric(have) &&
            !(want == AtomicType::float_ && have == AtomicType::double_)) {
          i = cast_atomic(i, want);
        } else if (want == AtomicType::decimal && derives_from(have, AtomicType::decimal)) {
          // already a decimal
        } else if (want == AtomicType::string && have == AtomicType::any_uri) {
          i = i.relabel(AtomicType::string);
        }
      }
    }
  }
  if (type.item.kind == ItemTest::Kind::function && !type.empty) {
    // function coercion: the arity must fit; argument types are checked when it is called
    SequenceType any_function = type;
    // Widening the item test to any function lets matches_type() check the occurrence and that the
    // items are functions, without comparing signatures. The arity is then tested item by item,
    // and as_function() may be called there because && has already ruled out other items.
    any_function.item = ItemTest{};
    any_function.item.kind = ItemTest::Kind::any_function;
    const bool ok = matches_type(cx, seq, any_function) &&
                    std::all_of(seq.begin(), seq.end(), [&](const Item& i) {
                      return i.as_function()->arity == static_cast<int>(type.item.params.size());
                    });
    if (!ok) raise(code, "the value does not match the required function type");
    return seq;
  }
  if (!matches_type(cx, seq, type)) {
    raise(code, "the value does not match the required type");
  }
  return seq;
}

// ---------------------------------------------------------------- axes

namespace {

// Runs f as the evaluation of e: with the stack check, and with e's position on an error
// raised without one.
template <class F>
auto guarded(const Expr& e, EvalContext& cx, F f) {
  // The stack check stands outside the try block, so when it fails here the error leaves without
  // this expression's position and takes that of the nearest enclosing guarded() call.
  check_stack(cx);
  try {
    return f();
  } catch (XPathError& err) {
    // Only an error without a position is filled in. As the error unwinds through nested calls,
    // the innermost one sets it and the outer ones leave it. The exception is caught by reference
    // and rethrown with a bare throw, so the change travels on.
    if (err.error.position == kNoPosition) err.error.position = e.pos;
    throw;
  }
}

// Hands the nodes of one axis step from n that pass the test to `add`, in axis order
// (reverse axes nearest first).
template <class Add>
void axis_step(const EvalContext& cx, const NodeRef& from, const Expr& step, Add add) {
  // Node ids follow document order, and the descendants of a node fill the ids from node + 1 up
  // to, but not including, subtree_end(node). Most axes below rely on this, as do the binary
  // searches in the per-name lists.
  const xmltree::Document& d = tree_of(cx, from);
  const ItemTest& t = step.test;
  const NameMatch match{step.any_local, step.any_ns, t.local, t.ns};
  const std::uint32_t doc = from.doc;
  // an element name test compares the interned local name first: most nodes fail there
  const bool by_name = t.kind == ItemTest::Kind::element && !match.any_local;
  auto push = [&](NodeId n) {
    if (by_name) {
      // The kind must still be tested after the name, because a processing instruction has a local
      // name too.
      if (d.local_name_id(n) == match.local && d.kind(n) == NodeKind::element &&
          (match.any_ns || d.namespace_id(n) == match.ns)) {
        add({doc, n, 0});
      }
    } else if (tree_node_matches(d, n, t, match)) {
      add({doc, n, 0});
    }
  };
  const bool is_attr = from.is_attribute();
  const NodeId node = from.node;  // for an attribute: its owner element
  switch (step.axis) {
    case Axis::child: {
      if (is_attr) return;
      if (by_name) {
        // Few elements of that name below the node: find the children among them instead of
        // walking what may be thousands of siblings (a path from the root under many lines).
        constexpr std::ptrdiff_t kFew = 16;
        // The list for a name has to hold element nodes only, by ascending id: the search depends
        // on the order, and the entries found are not tested for their kind again. upper_bound
        // skips the context node itself when it has the same name.
        const std::vector<NodeId>& named = cx.store.elements_by_local_name(doc, match.local);
        const auto lo = std::upper_bound(named.begin(), named.end(), node);
        const NodeId end = d.subtree_end(node);
        auto hi = lo;
        while (hi != named.end() && *hi < end && hi - lo <= kFew) ++hi;
        // The scan stops once it has counted 17 descendants of that name, and then the children
        // are walked instead. For node 5 with subtree end 40 and the list 5, 9, 22, 51, it covers
        // 9 and 22, and each is given only if its parent is 5.
        if (hi - lo <= kFew) {
          for (auto it = lo; it != hi; ++it) {
            if (d.parent(*it) == node && (match.any_ns || d.namespace_id(*it) == match.ns)) {
              add({doc, *it, 0});
            }
          }
          return;
        }
      }
      for (NodeId c = d.first_child(node); c != xmltree::kNoNode; c = d.next_sibling(c)) push(c);
      return;
    }
    case Axis::descendant:
    case Axis::descendant_or_self: {
      if (step.axis == Axis::descendant_or_self) {
        // An attribute has no descendants, so only the self part can give anything. It needs the
        // attribute test, because push() would test the owner element in its place.
        if (is_attr) {
          if (attribute_matches(d.attributes_all()[from.attr - 1], t, match)) add(from);
          return;
        }
        push(node);
      }
      if (is_attr) return;
      const NodeId end = d.subtree_end(node);
      if (t.kind == ItemTest::Kind::element && !match.any_local) {
        const std::vector<NodeId>& named = cx.store.elements_by_local_name(doc, match.local);
        // Unlike the child axis, no limit is needed: each listed element inside the subtree is a
        // descendant, so the search costs only as much as there are names to give.
        for (auto it = std::upper_bound(named.begin(), named.end(), node); it != named.end() && *it < end; ++it) {
          if (match.any_ns || d.namespace_id(*it) == match.ns) add({doc, *it, 0});
        }
      } else {
        for (NodeId c = node + 1; c < end; ++c) push(c);
      }
      return;
    }
    case Axis::attribute: {
      if (is_attr || d.kind(node) != NodeKind::element) return;
      for (const xmltree::Attribute& a : d.attributes(node)) {
        if (attribute_matches(a, t, match)) add({doc, node, d.attribute_index(a) + 1});
      }
      return;
    }
    case Axis::self:
      if (is_attr) {
        if (attribute_matches(d.attributes_all()[from.attr - 1], t, match)) add(from);
      } else {
        push(node);
      }
      return;
    case Axis::parent:
      // For an attribute, `node` is already its owner element, which is also its parent. Calling
      // parent() here would go one level too far.
      if (is_attr) {
        push(node);
      } else if (d.parent(node) != xmltree::kNoNode) {
        push(d.parent(node));
      }
      return;
    case Axis::ancestor:
    case Axis::ancestor_or_self: {
      if (step.axis == Axis::ancestor_or_self) {
        if (is_attr) {
          if (attribute_matches(d.attributes_all()[from.attr - 1], t, match)) add(from);
        } else {
          push(node);
        }
      }
      // The walk starts at the owner element for an attribute and at the parent for a tree node,
      // then climbs. That gives the nearest ancestor first, the order in which predicates count on
      // this axis.
      for (NodeId a = is_attr ? node : d.parent(node); a != xmltree::kNoNode; a = d.parent(a)) push(a);
      return;
    }
    case Axis::following_sibling:
      if (is_attr) return;
      for (NodeId s = d.next_sibling(node); s != xmltree::kNoNode; s = d.next_sibling(s)) push(s);
      return;
    case Axis::preceding_sibling: {
      if (is_attr || d.parent(node) == xmltree::kNoNode) return;
      // The siblings are collected from the first child forwards and then handed out backwards, so
      // that the nearest comes first. The loop needs no end test for a missing sibling because
      // `node` is itself among its parent's children.
      std::vector<NodeId> before;
      for (NodeId s = d.first_child(d.parent(node)); s != node; s = d.next_sibling(s)) before.push_back(s);
      for (auto it = before.rbegin(); it != before.rend(); ++it) push(*it);
      return;
    }
    case Axis::following: {
      // An attribute comes before its owner's children in document order, so those children follow
      // it. With owner 5 and subtree end 9, an attribute starts at 6, while the element itself
      // skips its subtree and starts at 9.
      const NodeId start = is_attr ? node + 1 : d.subtree_end(node);
      for (NodeId c = start; c < d.size(); ++c) push(c);
      return;
    }
    case Axis::preceding: {
      // every node before, except the ancestors
      NodeId next_ancestor = d.parent(node);
      // Ids run down from node - 1 to 0, and the test before the decrement ends the loop without
      // going below zero. Ancestors are met from the nearest up, so one variable is enough to skip
      // them. For node 7 with parent 4, whose own parent is 0, the axis gives 6, 5, 3, 2, 1.
      for (NodeId c = node; c-- > 0;) {
        if (c == next_ancestor) {
          next_ancestor = d.parent(c);
          continue;
        }
        push(c);
      }
      return;
    }
    case Axis::namespace_:
      raise("XPST0010", "the namespace axis is not supported", step.pos);
  }
}

// ---------------------------------------------------------------- plain paths

// A path of steps without predicates ("cbc:ID", "cac:Item/cbc:Name"), its steps in order.
// From a node such a path cannot raise an error, so whether it reaches any node is known
// at the first one found, and no sequence of its nodes need be built.
struct PlainPath {
  // A longer path is not an error: it is no plain path then, and ordinary evaluation takes it.
  static constexpr std::size_t kMaxSteps = 8;
  std::array<const Expr*, kMaxSteps> steps{};
  std::size_t size = 0;
};

// Slashes nest to the left, so the left side is flattened first: a/b/c, stored as slash(slash(a,
// b), c), gives a, b, c. A part with a constant slot is refused, since its value is kept and need
// not be searched for again. After a false result the steps may be partly filled and must not be
// used.
bool flatten_plain_path(const Expr& e, PlainPath& path) {
  if (e.constant_slot >= 0) return false;
  if (e.op == Op::step) {
    if (!e.preds.empty() || e.axis == Axis::namespace_ || path.size == PlainPath::kMaxSteps) return false;
    path.steps[path.size++] = &e;
    return true;
  }
  return e.op == Op::slash && e.kids[1]->op == Op::step && flatten_plain_path(*e.kids[0], path) &&
         flatten_plain_path(*e.kids[1], path);
}

// Searches depth first, one step per level. axis_step() cannot be stopped early, so after a hit
// the callback merely skips the nodes that still come, and no deeper search starts. Order and
// duplicates do not matter for a yes or no.
bool reaches(std::span<const Expr* const> steps, const NodeRef& from, const EvalContext& cx) {
  bool found = false;
  axis_step(cx, from, *steps[0], [&](const NodeRef& n) {
    if (!found) found = steps.size() == 1 || reaches(steps.subspan(1), n, cx);
  });
  return found;
}

// Whether e, a plain path, gives any node from `from`; nothing when e is no plain path.
std::optional<bool> plain_path_reaches(const Expr& e, const NodeRef& from, EvalContext& cx) {
  if (e.op != Op::step && e.op != Op::slash) return std::nullopt;
  PlainPath path;
  if (!flatten_plain_path(e, path)) return std::nullopt;
  // The search does not pass through guarded(), so it needs its own stack check.
  check_stack(cx);
  return reaches(std::span<const Expr* const>(path.steps.data(), path.size), from, cx);
}

// The same from the context item, when that is a node.
std::optional<bool> plain_path_reaches(const Expr& e, EvalContext& cx) {
  // Without a node in focus no answer is given, which leaves it to ordinary evaluation to raise
  // the proper error for a missing or atomic context item.
  if (cx.item == nullptr || !cx.item->is_node()) return std::nullopt;
  return plain_path_reaches(e, cx.item->as_node(), cx);
}

Sequence eval_guarded(const Expr& e, EvalContext& cx);
bool ebv_of(const Expr& e, EvalContext& cx);
std::optional<bool> boolean_value(const Expr& e, EvalContext& cx);
const ConstantValue* kept_value(const Expr& e, EvalContext& cx, Sequence& fresh);
Sequence value_of(const ConstantValue& c);

// The focus item for a member of a sequence being filtered: the item itself, or a node
// made an item in `holder`.
const Item& focus_item(const Item& i, Item&) { return i; }
// The reference is to `holder`, so the next call with the same holder overwrites the item. A
// predicate must be finished with one node before the next is wrapped.
const Item& focus_item(const NodeRef& n, Item& holder) {
  holder = Item::node(n);
  return holder;
}

// Whether predicate p keeps `item`, standing at `position` of `size` (1-based) in the
// sequence being filtered; `focus` is set to it while p runs.
bool predicate_keeps(const Expr& p, const Item& item, std::size_t position, std::size_t size, FocusScope& focus,
                     EvalContext& cx) {
  // a comparison or connective gives a boolean, never a position
  if (!p.by_name_only && p.constant_slot < 0 &&
      (p.op == Op::general_cmp || p.op == Op::and_ || p.op == Op::or_)) {
    focus.set(&item, position, size);
    // boolean_value() has a result for these three operators in each case, so value() does not
    // throw.
    return boolean_value(p, cx).value();
  }
  if (!p.by_name_only && item.is_node()) {
    // A path gives nodes, never a number, so [a/b] can only ask whether something is there. The
    // search starts from the item directly, which is why the focus need not be set.
    if (std::optional<bool> reached = plain_path_reaches(p, item.as_node(), cx)) return *reached;
  }
  // Values of such predicates are looked up in the name_values store before anything is evaluated.
  // A computed result is handed to keep(), and if that gives no pointer, `fresh` is used for this
  // item.
  const Sequence* known = p.by_name_only ? cx.name_values.find(cx.store, p, item) : nullptr;
  Sequence fresh;
  if (known == nullptr) {
    focus.set(&item, position, size);
    fresh = eval_guarded(p, cx);
    if (p.by_name_only) known = cx.name_values.keep(cx.store, p, item, fresh);
  }
  const Sequence& r = known != nullptr ? *known : fresh;
  // A single number is a position, not a truth value, so this must come before ebv(): [2] keeps
  // the second item only, whereas the effective boolean value of 2 would keep them all. An integer
  // too large for 64 bits equals no position.
  if (r.size() == 1 && r[0].is_atomic() && is_numeric(r[0].type())) {
    const Item& v = r[0];
    if (v.type() == AtomicType::integer || type_info(v.type()).storage == Storage::integer) {
      const auto k = v.as_integer().to_int64();
      return k && *k == static_cast<std::int64_t>(position);
    }
    // Other numbers are compared as doubles, so 2.0 selects the second item and 1.5 selects none.
    return numeric_to_double(v) == static_cast<double>(position);
  }
  return ebv(cx.store, r);
}

// Applies predicates in turn to the items from `first` on, which are in the order positions
// count; the items that pass stay, in their order.
template <class T>
void apply_predicates(std::span<const ExprPtr> preds, std::vector<T>& items, std::size_t first, EvalContext& cx) {
  // Each predicate counts only what the one before it left. With five items, if the first
  // predicate keeps items 2 and 4, then [2] after it selects item 4, and last() is 2. Entries
  // before `first` belong to earlier calls and are not touched.
  for (const ExprPtr& p : preds) {
    const std::size_t n = items.size() - first;
    // a numeric literal predicate selects by position directly
    if (p->op == Op::literal && p->value.type() == AtomicType::integer) {
      const auto want = p->value.as_integer().to_int64();
      if (want && *want >= 1 && static_cast<std::size_t>(*want) <= n) {
        // For [3] over five items, the item at first + 2 moves to first and the rest is cut off.
        // [0] or [9] leaves nothing. The guard avoids moving an item onto itself.
        if (*want > 1) items[first] = std::move(items[first + static_cast<std::size_t>(*want) - 1]);
        items.resize(first + 1);
      } else {
        items.resize(first);
      }
      continue;
    }
    FocusScope focus(cx);
    std::size_t kept = first;
    Item holder;
    for (std::size_t i = 0; i < n; ++i) {
      if (predicate_keeps(*p, focus_item(items[first + i], holder), i + 1, n, focus, cx)) {
        // Survivors are packed towards the front in place. `kept` never passes the index being
        // tested, so only slots already dealt with are overwritten. The vector is resized after
        // the loop, which keeps the reference in the focus valid while a predicate runs.
        if (kept != first + i) items[kept] = std::move(items[first + i]);
        ++kept;
      }
    }
    items.resize(kept);
  }
}

// Buffers of this thread that keep their capacity: each evaluation that needs one takes it
// (predicates and arguments run evaluations themselves, so several may be in use) and gives
// it back, emptied, at its end.
template <class T>
class Scratch {
 public:
  Scratch() {
    // Taking the buffer out of the pool makes it this object's alone. A nested evaluation that
    // needs one finds another in the pool or starts with an empty vector.
    if (!pool().empty()) {
      buffer_ = std::move(pool().back());
      pool().pop_back();
    }
  }
  ~Scratch() {
    // clear() destroys the elements but keeps the capacity, which is the point of the pool. As
    // each object returns its buffer exactly once, copying is disabled below.
    buffer_.clear();
    pool().push_back(std::move(buffer_));
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::vector<T>& operator*() { return buffer_; }

 private:
  static std::vector<std::vector<T>>& pool() {
    // One pool per thread, so taking and returning buffers needs no lock.
    thread_local std::vector<std::vector<T>> buffers;
    return buffers;
  }
  std::vector<T> buffer_;
};
using ScratchNodes = Scratch<NodeRef>;

Sequence items_of(const std::vector<NodeRef>& nodes) {
  Sequence items;
  items.reserve(nodes.size());
  for (const NodeRef& n : nodes) items.push_back(Item::node(n));
  return items;
}

// Appends the nodes of an axis step from one node, filtered by its predicates, in document
// order. Errors get the step's position, as when it runs as an expression of its own.
void step_nodes(const Expr& step, const NodeRef& from, EvalContext& cx, std::vector<NodeRef>& out) {
  guarded(step, cx, [&] {
    // The buffer may already hold nodes from earlier context nodes. Filtering and reversing start
    // at this mark, so positions count within this step alone.
    const std::size_t first = out.size();
    std::span<const ExprPtr> preds(step.preds);
    // A predicate that asks for position or size needs the complete list first, since last() is
    // unknown until the axis has ended.
    if (preds.empty() || step.needs_focus_positional) {
      axis_step(cx, from, step, [&](const NodeRef& n) { out.push_back(n); });
    } else {
      // No predicate asks where a node stands: the first one tests each node as the axis
      // gives it, so that a step over every node of a large tree holds only those that
      // pass, not all of them at once; none reads the size, which is not known yet. The
      // other predicates then filter those in turn.
      FocusScope focus(cx);
      Item holder;
      std::size_t position = 0;
      axis_step(cx, from, step, [&](const NodeRef& n) {
        ++position;
        if (predicate_keeps(*preds[0], focus_item(n, holder), position, position, focus, cx)) out.push_back(n);
      });
      // The first predicate has been applied while the axis ran, so it is dropped here to keep it
      // from running twice.
      preds = preds.subspan(1);
    }
    apply_predicates(preds, out, first, cx);
    // Predicates must see a reverse axis nearest first, so the reversal comes after them. In
    // ancestor::*[1] the nearest ancestor is chosen; reversing earlier would choose the outermost
    // one.
    if (is_reverse(step.axis)) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  });
}

Sequence eval_step(const Expr& e, EvalContext& cx) {
  const Item& ci = context_item(cx);
  if (!ci.is_node()) raise("XPTY0020", "an axis step needs a node as context item", e.pos);
  ScratchNodes nodes;
  step_nodes(e, ci.as_node(), cx, *nodes);
  return items_of(*nodes);
}

void sort_node_refs(std::vector<NodeRef>& nodes) {
  if (!std::is_sorted(nodes.begin(), nodes.end())) std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// E//@name, that is slash(slash(E, descendant-or-self::node()), attribute step): the
// attributes of the elements below E's nodes read in one walk, instead of one attribute
// step with its own sequence per node. False (nothing done) when the shape differs, when
// the step's predicates ask for position, or when E gives other items than nodes (the
// general path then raises the error).
bool descendant_attributes(const Expr& e, EvalContext& cx, Sequence& out) {
  const Expr& left = *e.kids[0];
  const Expr& step = *e.kids[1];
  // The shape is checked completely before anything is evaluated. A left side with a constant slot
  // is left to the general path, which can use its kept value.
  if (step.op != Op::step || step.axis != Axis::attribute || step.needs_focus_positional ||
      left.op != Op::slash || left.constant_slot >= 0) {
    return false;
  }
  const Expr& all = *left.kids[1];
  if (all.op != Op::step || all.axis != Axis::descendant_or_self || all.test.kind != ItemTest::Kind::any_node ||
      !all.preds.empty()) {
    return false;
  }
  const Sequence base = eval_guarded(*left.kids[0], cx);
  if (!std::all_of(base.begin(), base.end(), [](const Item& i) { return i.is_node(); })) return false;
  const ItemTest& t = step.test;
  const NameMatch match{step.any_local, step.any_ns, t.local, t.ns};
  for (const Item& i : base) {
    const NodeRef& from = i.as_node();
    if (from.is_attribute()) continue;  // an attribute has no attributes
    const xmltree::Document& d = tree_of(cx, from);
    // The walk starts at the node itself, the "or-self" part, and covers its subtree by
    // consecutive ids.
    for (NodeId c = from.node, end = d.subtree_end(from.node); c < end; ++c) {
      if (d.kind(c) != NodeKind::element) continue;
      for (const xmltree::Attribute& a : d.attributes(c)) {
        if (attribute_matches(a, t, match)) out.push_back(Item::node({from.doc, c, d.attribute_index(a) + 1}));
      }
    }
  }
  // Predicates run here over the attributes of many elements at once, although their positions
  // should count per element. That is harmless only because steps that ask for position were
  // turned away above.
  if (!step.preds.empty()) apply_predicates(step.preds, out, 0, cx);
  // From one base node the walk already gives document order without repeats. Several base nodes
  // may lie inside one another, as in (a, a/b)//@id, and then the inner attributes are found
  // twice.
  if (base.size() > 1) sort_nodes(out);
  return true;
}

// E1/E2
Sequence eval_slash(const Expr& e, EvalContext& cx) {
  if (Sequence found; descendant_attributes(e, cx, found)) return found;
  Sequence left = eval_guarded(*e.kids[0], cx);
  const Expr& right = *e.kids[1];
  Sequence out;
  FocusScope focus(cx);
  bool nodes = false;
  bool atomics = false;
  const std::size_t n = left.size();
  // E/C with C a document constant of nodes (a rule context "//(/a/b)"): every node of E
  // gives the same nodes, so the union is that value once, not n copies to sort.
  if (right.constant_slot >= 0 && n > 0 && left[0].is_node()) {
    focus.set(&left[0], 1, n);
    Sequence fresh;
    const ConstantValue* c = kept_value(right, cx, fresh);
    if (c != nullptr && c->nodes_only) {
      // The shortcut evaluates the right side once, so the other items on the left have to be
      // checked here, or a non-node among them would go unnoticed.
      for (std::size_t i = 1; i < n; ++i) {
        if (!left[i].is_node()) raise("XPTY0019", "the left side of '/' must give nodes", e.pos);
      }
      out = value_of(*c);
      if (n > 1) sort_nodes(out);
      return out;
    }
  }
  // E/step: the step's nodes from all of E's nodes gathered in one buffer, sorted once
  if (right.op == Op::step && right.constant_slot < 0) {
    ScratchNodes found;
    for (std::size_t i = 0; i < n; ++i) {
      if (!left[i].is_node()) raise("XPTY0019", "the left side of '/' must give nodes", e.pos);
      focus.set(&left[i], i + 1, n);
      step_nodes(right, left[i].as_node(), cx, *found);
    }
    // One context node gives its nodes in order and without repeats, so only the results of
    // several need sorting. ("a", "b" may share a parent, so that parent:: from both gives it
    // twice.)
    if (n > 1) sort_node_refs(*found);
    return items_of(*found);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!left[i].is_node()) raise("XPTY0019", "the left side of '/' must give nodes", e.pos);
    focus.set(&left[i], i + 1, n);
    Sequence r = eval_guarded(right, cx);
    // Records which kinds of items have come up over all context nodes, because a mixture is an
    // error even if each single result was uniform. Atomic results keep their order and repeats,
    // as sorting applies to nodes only.
    for (const Item& it : r) (it.is_node() ? nodes : atomics) = true;
    if (n == 1) {
      out = std::move(r);
    } else {
      out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    }
  }
  if (nodes && atomics) raise("XPTY0018", "a path step gives both nodes and other items", e.pos);
  if (nodes && n > 1) sort_nodes(out);
  return out;
}

Sequence eval_set_op(const Expr& e, EvalContext& cx) {
  auto nodes_of = [&](const Expr& k) {
    Sequence s = eval_guarded(k, cx);
    for (const Item& i : s) {
      if (!i.is_node()) raise("XPTY0004", "union, intersect and except take nodes only", e.pos);
    }
    return s;
  };
  if (e.op == Op::union_) {
    Sequence out;
    for (const ExprPtr& k : e.kids) {
      Sequence s = nodes_of(*k);
      out.insert(out.end(), s.begin(), s.end());
    }
    // Plain concatenation is enough for a union, because this call both orders the nodes and
    // removes the ones that several operands share.
    sort_nodes(out);
    return out;
  }
  Sequence a = nodes_of(*e.kids[0]);
  Sequence b = nodes_of(*e.kids[1]);
  sort_nodes(a);
  sort_nodes(b);
  Sequence out;
  for (const Item& i : a) {
    const bool in_b = std::binary_search(b.begin(), b.end(), i, [](const Item& x, const Item& y) {
      return x.as_node() < y.as_node();
    });
    // One comparison serves both operators: intersect keeps nodes found in b, except keeps those
    // not found. With a = 1, 2, 3 and b = 2, they give 2 and 1, 3. Walking the sorted a keeps the
    // result in document order, and sorting b is what allows the binary search.
    if (in_b == (e.op == Op::intersect)) out.push_back(i);
  }
  return out;
}

// Converts the untypedAtomic operands of a general comparison.
std::pair<Item, Item> general_operands(const Item& a, const Item& b) {
  const bool ua = a.type() == AtomicType::untyped_atomic;
  const bool ub = b.type() == AtomicType::untyped_atomic;
  // Two untyped values compare as strings, so "10" is less than "9". Against a number the untyped
  // side becomes a double instead, and "10" is greater than 9.
  if (ua && ub) return {a.relabel(AtomicType::string), b.relabel(AtomicType::string)};
  if (ua) {
    if (is_numeric(b.type())) return {cast_atomic(a, AtomicType::double_), b};
    if (is_string_like(b.type())) return {a.relabel(AtomicType::string), b};
    return {cast_atomic(a, primitive(b.type()) == AtomicType::integer ? AtomicType::decimal : primitive(b.type())), b};
  }
  if (ub) {
    // The mirrored case calls itself with the operands swapped and swaps the result back. The
    // order must be restored, because operators such as less-than depend on which side is which.
    auto [y, x] = general_operands(b, a);
    return {x, y};
  }
  return {a, b};
}

// The atomized values of an operand: a literal's and a variable's atomic values read in
// place (no evaluation rebinds a variable in scope), others atomized in the sequence that
// `holder` keeps.
std::span<const Item> operand_values(const Expr& k, EvalContext& cx, Sequence& holder) {
  // The span returned may point into the expression, into the frame or into `holder`, so it must
  // not outlive any of them. The caller gives each operand a holder of its own.
  if (k.constant_slot < 0 && k.op == Op::literal && k.value.is_atomic()) return {&k.value, 1};
  if (k.constant_slot < 0 && k.op == Op::var) {
    const Sequence& value = (*cx.frame)[static_cast<std::size_t>(k.slot)];
    if (std::all_of(value.begin(), value.end(), [](const Item& i) { return i.is_atomic(); })) return value;
  }
  holder = eval_guarded(k, cx);
  // An array may turn into any number of values, so its presence forces a new sequence. Nodes give
  // one value each and can be replaced where they stand.
  if (std::any_of(holder.begin(), holder.end(), [](const Item& i) { return i.is_function(); })) {
    holder = atomize(cx.store, holder);
  } else {
    for (Item& i : holder) {
      if (i.is_node()) i = atomize_item(cx.store, i);
    }
  }
  return holder;
}

bool general_cmp_holds(const Expr& e, EvalContext& cx) {
  Sequence left;
  const std::span<const Item> a = operand_values(*e.kids[0], cx, left);
  // With nothing on the left no pair can match, so the right side is not evaluated at all.
  if (a.empty()) return false;
  Sequence right;
  const std::span<const Item> b = operand_values(*e.kids[1], cx, right);
  // One matching pair is enough. Hence (1, 2) = (2, 3) holds through the 2, and (1, 2) != (1, 2)
  // holds as well, through 1 and 2.
  for (const Item& x : a) {
    for (const Item& y : b) {
      auto [l, r] = general_operands(x, y);
      if (compare_values(l, r, e.cmp, cx.implicit_tz)) return true;
    }
  }
  return false;
}

Sequence eval_value_cmp(const Expr& e, EvalContext& cx) {
  auto a = atomize_optional(cx, eval_guarded(*e.kids[0], cx));
  // An empty operand gives an empty sequence, not false, and an empty left side also leaves the
  // right one unevaluated.
  if (!a) return {};
  auto b = atomize_optional(cx, eval_guarded(*e.kids[1], cx));
  if (!b) return {};
  // Untyped values are taken as strings whatever the other side is, unlike in a general
  // comparison, where a number on the other side turns them into doubles.
  Item l = a->type() == AtomicType::untyped_atomic ? a->relabel(AtomicType::string) : *a;
  Item r = b->type() == AtomicType::untyped_atomic ? b->relabel(AtomicType::string) : *b;
  return {Item::boolean(compare_values(l, r, e.cmp, cx.implicit_tz))};
}

Sequence eval_node_cmp(const Expr& e, EvalContext& cx) {
  const Sequence a = eval_guarded(*e.kids[0], cx);
  const Sequence b = eval_guarded(*e.kids[1], cx);
  // Emptiness is tested first, so an empty side gives an empty result even when the other side
  // holds several items or no node.
  if (a.empty() || b.empty()) return {};
  if (a.size() > 1 || b.size() > 1 || !a[0].is_node() || !b[0].is_node()) {
    raise("XPTY0004", "a node comparison takes two single nodes", e.pos);
  }
  const NodeRef& x = a[0].as_node();
  const NodeRef& y = b[0].as_node();
  switch (e.cmp) {
    case CmpOp::is:
      return {Item::boolean(x == y)};
    case CmpOp::precedes:
      return {Item::boolean(x < y)};
    default:
      return {Item::boolean(y < x)};
  }
}

Sequence eval_arith(const Expr& e, EvalContext& cx) {
  auto a = atomize_optional(cx, eval_guarded(*e.kids[0], cx));
  auto b = atomize_optional(cx, eval_guarded(*e.kids[1], cx));
  // Both operands have been evaluated by now, so an error in the right one is raised even if the
  // left is empty. An untyped operand counts as a double: untyped "3" plus 1 is computed as a
  // double addition.
  if (!a || !b) return {};
  Item l = a->type() == AtomicType::untyped_atomic ? cast_atomic(*a, AtomicType::double_) : *a;
  Item r = b->type() == AtomicType::untyped_atomic ? cast_atomic(*b, AtomicType::double_) : *b;
  return {arithmetic(e.arith, l, r, cx.implicit_tz)};
}

Sequence eval_unary(const Expr& e, EvalContext& cx) {
  auto a = atomize_optional(cx, eval_guarded(*e.kids[0], cx));
  if (!a) return {};
  Item v = a->type() == AtomicType::untyped_atomic ? cast_atomic(*a, AtomicType::double_) : *a;
  if (!is_numeric(v.type())) raise("XPTY0004", "unary minus or plus needs a number", e.pos);
  if (e.op == Op::unary_plus) return {v};
  return {negate_value(v)};
}

Sequence eval_range(const Expr& e, EvalContext& cx) {
  auto a = atomize_optional(cx, eval_guarded(*e.kids[0], cx));
  auto b = atomize_optional(cx, eval_guarded(*e.kids[1], cx));
  if (!a || !b) return {};
  auto as_int = [&](const Item& v) {
    // Only untyped values are cast to integer. A double such as 3.0 is refused rather than
    // rounded, and an integer that does not fit in 64 bits raises XPDY0130.
    const Item i = v.type() == AtomicType::untyped_atomic ? cast_atomic(v, AtomicType::integer) : v;
    if (type_info(i.type()).storage != Storage::integer) raise("XPTY0004", "'to' takes integers", e.pos);
    auto x = i.as_integer().to_int64();
    if (!x) raise("XPDY0130", "range bound too large", e.pos);
    return *x;
  };
  const std::int64_t from = as_int(*a);
  const std::int64_t to = as_int(*b);
  if (from > to) return {};
  constexpr std::int64_t kMaxRange = 10'000'000;
  if (to - from >= kMaxRange) raise("XPDY0130", "range too large to build", e.pos);
  Sequence out;
  out.reserve(static_cast<std::size_t>(to - from + 1));
  for (std::int64_t i = from; i <= to; ++i) out.push_back(Item::integer(i));
  return out;
}

Sequence eval_cast(const Expr& e, EvalContext& cx) {
  const Sequence s = atomize(cx.store, eval_guarded(*e.kids[0], cx));
  if (s.size() > 1) raise("XPTY0004", "cast of a sequence of several items", e.pos);
  if (s.empty()) {
    // An empty operand is accepted only when the target type was written with "?", which the
    // occurrence records.
    if (e.type.occurrence == Occurrence::optional) return {};
    raise("XPTY0004", "cast of an empty sequence", e.pos);
  }
  return {cast_atomic(s[0], e.type.item.atomic)};
}

Sequence eval_castable(const Expr& e, EvalContext& cx) {
  Sequence s;
  try {
    s = atomize(cx.store, eval_guarded(*e.kids[0], cx));
  } catch (const XPathError& err) {
    // A function item among the operand's values cannot be atomized, so it cannot be cast either,
    // and the answer is false. Other errors raised while evaluating the operand pass through.
    if (err.error.code == "FOTY0013") return {Item::boolean(false)};
    throw;
  }
  if (s.size() > 1) return {Item::boolean(false)};
  if (s.empty()) return {Item::boolean(e.type.occurrence == Occurrence::optional)};
  return {Item::boolean(castable_atomic(s[0], e.type.item.atomic))};
}

Sequence eval_quantified(const Expr& e, EvalContext& cx) {
  const Sequence domain = eval_guarded(*e.kids[0], cx);
  const bool some = e.op == Op::some;
  for (const Item& i : domain) {
    (*cx.frame)[static_cast<std::size_t>(e.slot)] = Sequence{i};
    // "Some" stops at the first true and "every" at the first false. If the loop runs out, the
    // opposite is returned, so over an empty domain "some" is false and "every" is true.
    if (ebv_of(*e.kids[1], cx) == some) return {Item::boolean(some)};
  }
  return {Item::boolean(!some)};
}

// boolean() and not() are the effective boolean value of their argument, read without a
// sequence made for it where ebv_of() can; exists() and empty() of a document constant read
// its kept value without copying it.
std::optional<bool> boolean_call(const Expr& e, EvalContext& cx) {
  // A call with a placeholder must produce a function item, not a boolean, so it is left to
  // eval_call().
  if (e.kids.size() != 1 || e.kids[0]->op == Op::placeholder) return std::nullopt;
  // The definitions are looked up once, on first use, and then compared by pointer with the call's
  // own, which avoids comparing names at each call.
  static const FunctionDef* const kBoolean = find_function(kFnNs, "boolean", 1);
  static const FunctionDef* const kNot = find_function(kFnNs, "not", 1);
  static const FunctionDef* const kExists = find_function(kFnNs, "exists", 1);
  static const FunctionDef* const kEmpty = find_function(kFnNs, "empty", 1);
  if (e.fn == kBoolean) return ebv_of(*e.kids[0], cx);
  if (e.fn == kNot) return !ebv_of(*e.kids[0], cx);
  if (e.fn != kExists && e.fn != kEmpty) return std::nullopt;
  if (e.kids[0]->constant_slot < 0) {
    const std::optional<bool> reached = plain_path_reaches(*e.kids[0], cx);
    // Nothing has been evaluated when this gives up, so the ordinary call that follows does not
    // repeat any work.
    if (!reached) return std::nullopt;
    return e.fn == kExists ? *reached : !*reached;
  }
  Sequence fresh;
  const ConstantValue* c = kept_value(*e.kids[0], cx, fresh);
  const bool any = c == nullptr ? !fresh.empty() : c->nodes_only ? !c->nodes.empty() : !c->items.empty();
  return e.fn == kExists ? any : !any;
}

Sequence eval_call(const Expr& e, EvalContext& cx) {
  if (std::optional<bool> b = boolean_call(e, cx)) return {Item::boolean(*b)};
  const bool partial = std::any_of(e.kids.begin(), e.kids.end(),
                                   [](const ExprPtr& k) { return k->op == Op::placeholder; });
  Scratch<Sequence> scratch;
  std::vector<Sequence>& args = *scratch;
  // Placeholders add an empty sequence so that the arguments keep the same indices as the
  // operands.
  for (const ExprPtr& k : e.kids) args.push_back(k->op == Op::placeholder ? Sequence{} : eval_guarded(*k, cx));
  if (partial) {
    FunctionItem target;
    target.kind = FunctionItem::Kind::builtin;
    target.def = e.fn;
    target.arity = static_cast<int>(e.kids.size());
    // The function item may be called later, when another item is in focus. A function that reads
    // the focus therefore takes a copy of it now, and call_function() sets it again for the call.
    if (e.fn->focus && cx.item != nullptr) {
      target.focus = *cx.item;
      target.focus_position = cx.position;
      target.focus_size = cx.size;
    }
    FunctionItem f;
    f.kind = FunctionItem::Kind::partial;
    f.target = std::make_shared<const FunctionItem>(std::move(target));
    for (std::size_t i = 0; i < e.kids.size(); ++i) {
      // `hole` and `bound` run in parallel over the parameters, and the arity counts the holes.
      // f(?, 2, ?) gives holes true, false, true, the value 2 at index 1 and arity 2.
      const bool hole = e.kids[i]->op == Op::placeholder;
      f.hole.push_back(hole);
      if (hole) ++f.arity;
      f.bound.push_back(std::move(args[i]));
    }
    return {make_function_item(std::move(f))};
  }
  return e.fn->impl(cx, args);
}

Sequence eval_dyn_call(const Expr& e, EvalContext& cx) {
  const Sequence callee = eval_guarded(*e.kids[0], cx);
  if (callee.size() != 1 || !callee[0].is_function()) {
    raise("XPTY0004", "a dynamic call needs exactly one function item", e.pos);
  }
  const auto& fn = callee[0].as_function();
  // The first operand is the function itself, so the arguments start at 1 and are stored one index
  // lower.
  const bool partial = std::any_of(e.kids.begin() + 1, e.kids.end(),
                                   [](const ExprPtr& k) { return k->op == Op::placeholder; });
  std::vector<Sequence> args;
  for (std::size_t i = 1; i < e.kids.size(); ++i) {
    args.push_back(e.kids[i]->op == Op::placeholder ? Sequence{} : eval_guarded(*e.kids[i], cx));
  }
  // Placeholders are counted too: the full list has to fit the function, even if part of it is
  // still open.
  if (static_cast<int>(args.size()) != fn->arity) {
    raise("XPTY0004", "the function takes " + std::to_string(fn->arity) + " arguments, not " +
                          std::to_string(args.size()), e.pos);
  }
  if (partial) {
    FunctionItem f;
    f.kind = FunctionItem::Kind::partial;
    // The target may be a partial application itself. call_function() then fills in one layer
    // after another until it reaches a function that can run.
    f.target = fn;
    for (std::size_t i = 1; i < e.kids.size(); ++i) {
      const bool hole = e.kids[i]->op == Op::placeholder;
      f.hole.push_back(hole);
      if (hole) ++f.arity;
      f.bound.push_back(std::move(args[i - 1]));
    }
    return {make_function_item(std::move(f))};
  }
  return call_function(cx, *fn, std::move(args), e.pos);
}

Sequence eval_inline_fn(const Expr& e, EvalContext& cx) {
  FunctionItem f;
  f.kind = FunctionItem::Kind::inline_fn;
  f.arity = static_cast<int>(e.function->param_names.size());
  f.expr = &e;
  // The item holds a pointer into the expression tree, so it shares ownership of the compiled
  // query. It can then be called after the query that created it is otherwise gone.
  f.owner = *cx.owner;
  f.captured.reserve(e.function->captures.size());
  for (const auto& [outer, inner] : e.function->captures) {
    // Captured variables are copied now, since the slots may be rebound by the next turn of a
    // loop. Their order follows the capture list, which call_function() walks again to put each
    // into its inner slot.
    f.captured.push_back((*cx.frame)[static_cast<std::size_t>(outer)]);
  }
  return {make_function_item(std::move(f))};
}

Sequence eval_fn_ref(const Expr& e, EvalContext& cx) {
  FunctionItem f;
  f.arity = e.arity;
  // A reference without a function definition stands for a type constructor, which later casts its
  // one argument to the type stored here.
  if (e.fn == nullptr) {
    f.kind = FunctionItem::Kind::constructor;
    f.ctor_type = e.type.item.atomic;
  } else {
    f.kind = FunctionItem::Kind::builtin;
    f.def = e.fn;
    if (e.fn->focus && cx.item != nullptr) {
      f.focus = *cx.item;
      f.focus_position = cx.position;
      f.focus_size = cx.size;
    }
  }
  return {make_function_item(std::move(f))};
}

Sequence eval_node(const Expr& e, EvalContext& cx);

// The value of a comparison or connective as a bool, evaluated as eval() would; nullopt for
// other expressions.
std::optional<bool> boolean_value(const Expr& e, EvalContext& cx) {
  switch (e.op) {
    case Op::general_cmp:
      return guarded(e, cx, [&] { return general_cmp_holds(e, cx); });
    case Op::and_:
    case Op::or_: {
      const bool is_and = e.op == Op::and_;
      return guarded(e, cx, [&] {
        for (const ExprPtr& k : e.kids) {
          // One test covers both operators by stopping at the first operand that differs from
          // is_and. "And" over true, false stops at the false and returns false; "or" over false,
          // true stops at the true and returns true. Later operands are not evaluated.
          if (ebv_of(*k, cx) != is_and) return !is_and;
        }
        return is_and;
      });
    }
    case Op::call:
      return guarded(e, cx, [&] { return boolean_call(e, cx); });
    default:
      return std::nullopt;
  }
}

// The value of a document constant for the document in focus, computed on its first use
// there. nullptr when the value holds function items, which are never kept: then `fresh`
// has the value.
const ConstantValue* kept_value_unguarded(const Expr& e, EvalContext& cx, Sequence& fresh) {
  ConstantValue& c = (*cx.owner)->constants[static_cast<std::size_t>(e.constant_slot)];
  // The slot remembers which document its value was computed for. A missing or atomic context item
  // has its own marker, so that case is kept too.
  const std::uint32_t doc =
      cx.item != nullptr && cx.item->is_node() ? cx.item->as_node().doc : ConstantValue::kNoDocument;
  auto computed_anew = [&] {
    fresh = eval_node(e, cx);
    return nullptr;
  };
  if (c.never.load(std::memory_order_acquire)) return computed_anew();
  // Reading without the lock works because the document number is stored last, with release order:
  // a thread that sees its own number here also sees the nodes and items written before it. The
  // pointer leads to the slot itself, which a fill for another document overwrites.
  if (c.doc.load(std::memory_order_acquire) == doc) return &c;
  // The mutex is recursive because computing this value may need another constant of the same
  // query in the same thread. Both tests are repeated under the lock, as another thread may have
  // filled the slot during the wait.
  std::unique_lock<std::recursive_mutex> lock((*cx.owner)->constants_lock);
  if (c.never.load(std::memory_order_acquire)) {
    // A value that is not kept needs no lock, so it is released before the evaluation.
    lock.unlock();
    return computed_anew();
  }
  if (c.doc.load(std::memory_order_acquire) == doc) return &c;
  // Evaluation comes before the slot is touched, so an error thrown here leaves the previous
  // document's value in place.
  Sequence value = eval_node(e, cx);
  // The slot is marked unset before it is cleared, so that the unlocked test above does not match
  // while the contents are being replaced.
  c.doc.store(ConstantValue::kUnset, std::memory_order_release);
  c.nodes.clear();
  c.items.clear();
  if (std::any_of(value.begin(), value.end(), [](const Item& i) { return i.is_function(); })) {
    c.never.store(true, std::memory_order_release);
    fresh = std::move(value);
    return nullptr;
  }
  // An empty value counts as nodes only, with an empty node list. Readers can therefore take "has
  // nodes" as the whole truth value in that case.
  c.nodes_only = std::all_of(value.begin(), value.end(), [](const Item& i) { return i.is_node(); });
  if (c.nodes_only) {
    c.nodes.reserve(value.size());
    for (const Item& i : value) c.nodes.push_back(i.as_node());
  } else {
    c.items = std::move(value);
  }
  c.doc.store(doc, std::memory_order_release);
  return &c;
}

Sequence value_of(const ConstantValue& c) {
  if (!c.nodes_only) return c.items;
  Sequence out;
  out.reserve(c.nodes.size());
  for (const NodeRef& n : c.nodes) out.push_back(Item::node(n));
  return out;
}

Sequence eval_map(const Expr& e, EvalContext& cx) {
  std::vector<std::pair<Item, Sequence>> entries;
  for (std::size_t i = 0; i + 1 < e.kids.size(); i += 2) {
    const Sequence key = atomize(cx.store, eval_guarded(*e.kids[i], cx));
    // Keys and values alternate among the operands. The check follows atomizing, so an array with
    // one value is a valid key; the error takes the key's own position rather than the map's.
    if (key.size() != 1) raise("XPTY0004", "a map key must be one atomic value", e.kids[i]->pos);
    entries.emplace_back(key[0], eval_guarded(*e.kids[i + 1], cx));
  }
  Item map = make_map(std::move(entries));
  // Duplicates show in the count: three pairs are six operands, so a finished map with two entries
  // gives 4 instead of 6.
  if (map.as_function()->entries.size() * 2 != e.kids.size()) {
    raise("XQDY0137", "a map constructor with duplicate keys", e.pos);
  }
  return {map};
}

Sequence eval_array(const Expr& e, EvalContext& cx) {
  std::vector<Sequence> members;
  // Arity 1 marks the form that splits a sequence: 1, 2, 3 becomes three members. In the other
  // form each operand is one member whatever its length, so [1, (2, 3)] has two.
  if (e.arity == 1) {
    for (Item& i : eval_guarded(*e.kids[0], cx)) members.push_back(Sequence{std::move(i)});
  } else {
    for (const ExprPtr& k : e.kids) members.push_back(eval_guarded(*k, cx));
  }
  return {make_array(std::move(members))};
}

// E?key over maps and arrays: 0 name, 1 integer, 2 expression, 3 wildcard.
Sequence eval_lookup(const Expr& e, EvalContext& cx) {
  const Sequence base = eval_guarded(*e.kids[0], cx);
  Sequence keys;
  if (e.arity == 0 || e.arity == 1) {
    keys.push_back(e.value);
  } else if (e.arity == 2) {
    // The key expression is evaluated once, before the loop and in the outer focus, and its keys
    // are then applied to each map or array in turn.
    keys = atomize(cx.store, eval_guarded(*e.kids[1], cx));
  }
  Sequence out;
  auto append = [&](const Sequence& s) { out.insert(out.end(), s.begin(), s.end()); };
  for (const Item& b : base) {
    if (!is_map(b) && !is_array(b)) raise("XPTY0004", "'?' needs a map or an array", e.pos);
    const FunctionItem& f = *b.as_function();
    if (e.arity == 3) {
      if (is_map(b)) {
        for (const auto& entry : f.entries) append(entry.second);
      } else {
        for (const Sequence& m : f.members) append(m);
      }
      continue;
    }
    for (const Item& k : keys) {
      if (is_map(b)) {
        // A key missing from a map adds nothing to the result and is not an error.
        if (const Sequence* v = map_get(f, k)) append(*v);
      } else {
        append(array_member(f, k));
      }
    }
  }
  return out;
}

// Computes the value afresh and does not look at the expression's own constant slot.
// kept_value_unguarded() relies on this when it fills the slot; going through eval() there would
// lead back to the slot. Other callers should use eval(), which also adds the stack check and the
// position.
Sequence eval_node(const Expr& e, EvalContext& cx) {
  switch (e.op) {
    case Op::literal:
      return {e.value};
    case Op::empty:
      return {};
    case Op::var:
      return (*cx.frame)[static_cast<std::size_t>(e.slot)];
    case Op::context_item:
      return {context_item(cx)};
    case Op::root: {
      const Item& ci = context_item(cx);
      if (!ci.is_node()) raise("XPDY0050", "'/' needs a node as context item", e.pos);
      // Node 0 is the root of its tree, and this works for an attribute in focus as well, since it
      // carries its document's number.
      return {Item::node({ci.as_node().doc, 0, 0})};
    }
    case Op::slash:
      return eval_slash(e, cx);
    case Op::step:
      return eval_step(e, cx);
    case Op::filter: {
      Sequence items = eval_guarded(*e.kids[0], cx);
      // Positions count in the order of the finished sequence. (ancestor::*)[1] therefore gives
      // the outermost ancestor, because the step has already been put into document order, unlike
      // ancestor::*[1].
      apply_predicates(e.preds, items, 0, cx);
      return items;
    }
    case Op::simple_map: {
      Sequence left = eval_guarded(*e.kids[0], cx);
      Sequence out;
      FocusScope focus(cx);
      for (std::size_t i = 0; i < left.size(); ++i) {
        focus.set(&left[i], i + 1, left.size());
        Sequence r = eval_guarded(*e.kids[1], cx);
        // Results are only joined together: there is no sorting, no removal of repeats and no
        // demand for nodes on the left, which sets this apart from a path.
        out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
      }
      return out;
    }
    case Op::sequence: {
      Sequence out;
      for (const ExprPtr& k : e.kids) {
        Sequence r = eval_guarded(*k, cx);
        out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
      }
      return out;
    }
    case Op::range:
      return eval_range(e, cx);
    case Op::arith:
      return eval_arith(e, cx);
    case Op::negate:
    case Op::unary_plus:
      return eval_unary(e, cx);
    case Op::concat: {
      std::string out;
      for (const ExprPtr& k : e.kids) out += string_arg(cx, eval_guarded(*k, cx));
      return {Item::string(std::move(out))};
    }
    case Op::general_cmp:
      return {Item::boolean(general_cmp_holds(e, cx))};
    case Op::value_cmp:
      return eval_value_cmp(e, cx);
    case Op::node_cmp:
      return eval_node_cmp(e, cx);
    case Op::and_:
    case Op::or_:
      return {Item::boolean(*boolean_value(e, cx))};
    case Op::if_:
      // Only the chosen branch is evaluated, so an error in the other one never shows.
      return eval_guarded(ebv_of(*e.kids[0], cx) ? *e.kids[1] : *e.kids[2], cx);
    case Op::for_: {
      const Sequence domain = eval_guarded(*e.kids[0], cx);
      Sequence out;
      for (const Item& i : domain) {
        (*cx.frame)[static_cast<std::size_t>(e.slot)] = Sequence{i};
        // The loop variable changes but the focus does not, so a context item in the body still
        // means the one outside the loop.
        Sequence r = eval_guarded(*e.kids[1], cx);
        out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
      }
      return out;
    }
    case Op::let:
      (*cx.frame)[static_cast<std::size_t>(e.slot)] = eval_guarded(*e.kids[0], cx);
      // The variable's slot has been filled by the statement above, which must come first because
      // the body reads it.
      return eval_guarded(*e.kids[1], cx);
    case Op::some:
    case Op::every:
      return eval_quantified(e, cx);
    case Op::union_:
    case Op::intersect:
    case Op::except:
      return eval_set_op(e, cx);
    case Op::instance_of:
      return {Item::boolean(matches_type(cx, eval_guarded(*e.kids[0], cx), e.type))};
    case Op::treat: {
      Sequence s = eval_guarded(*e.kids[0], cx);
      if (!matches_type(cx, s, e.type)) raise("XPDY0050", "treat as: the value does not match the type", e.pos);
      return s;
    }
    case Op::castable:
      return eval_castable(e, cx);
    case Op::cast:
      return eval_cast(e, cx);
    case Op::call:
      return eval_call(e, cx);
    case Op::dyn_call:
      return eval_dyn_call(e, cx);
    case Op::inline_fn:
      return eval_inline_fn(e, cx);
    case Op::fn_ref:
      return eval_fn_ref(e, cx);
    case Op::map_ctor:
      return eval_map(e, cx);
    case Op::array_ctor:
      return eval_array(e, cx);
    case Op::lookup:
      return eval_lookup(e, cx);
    case Op::placeholder:
      // A placeholder has no value of its own. The two kinds of call consume it while building a
      // partial application, so evaluating one directly is an error.
      break;
  }
  raise("XPST0003", "unsupported expression", e.pos);
}

Sequence eval_guarded(const Expr& e, EvalContext& cx) { return eval(e, cx); }

// Kept value with the stack check and error position of eval().
const ConstantValue* kept_value(const Expr& e, EvalContext& cx, Sequence& fresh) {
  return guarded(e, cx, [&] { return kept_value_unguarded(e, cx, fresh); });
}

// The effective boolean value of a subexpression; a document constant's from its kept value,
// a comparison's or a connective's without a sequence made for it.
bool ebv_of(const Expr& e, EvalContext& cx) {
  if (e.by_name_only && cx.item != nullptr && cx.item->is_node()) {
    const Sequence* known = cx.name_values.find(cx.store, e, *cx.item);
    // The value is computed through eval() once for this expression and item, then read from the
    // store without a copy.
    if (known == nullptr) known = cx.name_values.keep(cx.store, e, *cx.item, eval(e, cx));
    return ebv(cx.store, *known);
  }
  if (e.constant_slot < 0) {
    // The cheaper ways come first. Each of them gives up before evaluating anything, so falling
    // through to eval() does not run part of the expression twice.
    if (std::optional<bool> b = boolean_value(e, cx)) return *b;
    if (std::optional<bool> reached = plain_path_reaches(e, cx)) return *reached;
    return ebv(cx.store, eval(e, cx));
  }
  Sequence fresh;
  const ConstantValue* c = kept_value(e, cx, fresh);
  if (c == nullptr) return ebv(cx.store, fresh);
  // A nonempty list of nodes is true by definition, so no items have to be built for ebv().
  return c->nodes_only ? !c->nodes.empty() : ebv(cx.store, c->items);
}

}  // namespace

Sequence eval(const Expr& e, EvalContext& cx) {
  return guarded(e, cx, [&] {
    if (e.constant_slot >= 0) {
      Sequence fresh;
      // The unguarded variant is enough here, since this call already runs inside guarded().
      const ConstantValue* c = kept_value_unguarded(e, cx, fresh);
      return c == nullptr ? fresh : value_of(*c);
    }
    return eval_node(e, cx);
  });
}

Sequence call_function(EvalContext& cx, const FunctionItem& f, std::vector<Sequence> args,
                       std::size_t pos) {
  // Recursion through function items passes here, and the builtin and map branches below may not
  // go through eval() at all.
  check_stack(cx);
  if (static_cast<int>(args.size()) != f.arity) {
    raise("XPTY0004", "the function takes " + std::to_string(f.arity) + " arguments", pos);
  }
  switch (f.kind) {
    case FunctionItem::Kind::builtin: {
      // Without a captured focus the function sees the one in force at the call. With one, the
      // copy inside the function item is set for the call and the scope object puts the old focus
      // back.
      if (!f.focus) return f.def->impl(cx, args);
      FocusScope focus(cx);
      focus.set(&*f.focus, f.focus_position, f.focus_size);
      return f.def->impl(cx, args);
    }
    case FunctionItem::Kind::constructor: {
      auto v = atomize_optional(cx, args[0]);
      if (!v) return {};
      return {cast_atomic(*v, f.ctor_type)};
    }
    case FunctionItem::Kind::partial: {
      std::vector<Sequence> full;
      std::size_t next = 0;
      for (std::size_t i = 0; i < f.bound.size(); ++i) {
        // Holes take the call's arguments in turn, and the other places take the bound values.
        // f(?, 2, ?) called with 1 and 3 becomes f(1, 2, 3). Bound values are copied, not moved,
        // because the function item may be called again. The arity check ensures there is an
        // argument for each hole.
        full.push_back(f.hole[i] ? std::move(args[next++]) : f.bound[i]);
      }
      return call_function(cx, *f.target, std::move(full), pos);
    }
    case FunctionItem::Kind::map: {
      auto key = atomize_optional(cx, args[0]);
      if (!key) raise("XPTY0004", "a map is called with one key", pos);
      const Sequence* v = map_get(f, *key);
      // An absent key gives the empty sequence, whereas calling a map with no key at all is an
      // error.
      return v ? *v : Sequence{};
    }
    case FunctionItem::Kind::array: {
      auto index = atomize_optional(cx, args[0]);
      if (!index) raise("XPTY0004", "an array is called with one position", pos);
      return array_member(f, *index);
    }
    case FunctionItem::Kind::inline_fn:
      break;
  }
  const Expr& fn = *f.expr;
  const InlineFunction& parts = *fn.function;
  // Parameters take the first slots in order, captured values go to the slots named in the capture
  // list, and the remaining ones are for variables bound in the body. Each call has a new frame,
  // so recursive calls do not share variables.
  std::vector<Sequence> frame(static_cast<std::size_t>(std::max(parts.frame_size, 1)));
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Arguments are converted while the caller's frame and owner are still current, so a type
    // error leaves nothing to restore.
    frame[i] = coerce(cx, std::move(args[i]), parts.param_types[i]);
  }
  for (std::size_t i = 0; i < parts.captures.size(); ++i) {
    frame[static_cast<std::size_t>(parts.captures[i].second)] = f.captured[i];
  }
  // the body runs in its own frame, without a focus, owned by the query that made it
  struct FrameScope {
    EvalContext& cx;
    std::vector<Sequence>* frame;
    const std::shared_ptr<const CompiledQuery>* owner;
    // A destructor restores the caller's frame and owner, so this also happens when the body
    // throws. It is declared after the local frame and therefore runs before that frame is
    // destroyed.
    ~FrameScope() {
      cx.frame = frame;
      cx.owner = owner;
    }
  } frame_scope{cx, cx.frame, cx.owner};
  FocusScope focus(cx);
  // With no item set, a body that reads the context item raises XPDY0002 instead of seeing the
  // caller's.
  focus.set(nullptr, 0, 0);
  cx.frame = &frame;
  // Constant slots are indices into the owner's table, so the body needs the query it was compiled
  // in, which may differ from the caller's.
  if (f.owner) cx.owner = &f.owner;
  Sequence result = eval(*fn.kids[0], cx);
  return coerce(cx, std::move(result), parts.result_type);
}

}  // namespace quorvel::platform::xpath
