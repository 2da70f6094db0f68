// The marking pass for document constants: one walk that tells for each subexpression what
// it reads (the focus, variables bound per item, things that change between runs) and
// marks the outermost subexpressions that read none of them.
#include "platform/xpath/constant.hpp"

#include <algorithm>
#include <climits>

#include "platform/xpath/atomic.hpp"
#include "platform/xpath/compiler.hpp"
#include "platform/xpath/functions.hpp"

namespace quorvel::platform::xpath {

namespace {

constexpr int kNoSlot = INT_MAX;

// What a subexpression's value depends on besides the document.
struct Reads {
  bool focus = false;   // the context item (beyond its document), position or size
  bool varies = false;  // the clock, output, function items
  int slot = kNoSlot;   // the lowest slot of a variable bound per item that it reads
  bool constant() const { return !focus && !varies && slot == kNoSlot; }
  void add(const Reads& r) {
    focus = focus || r.focus;
    varies = varies || r.varies;
    slot = std::min(slot, r.slot);
  }
  // The same, read inside a construct that sets its own focus.
  void add_under_own_focus(const Reads& r) {
    varies = varies || r.varies;
    slot = std::min(slot, r.slot);
  }
};

bool worth_keeping(const Expr& e) {
  switch (e.op) {
    case Op::literal:
    case Op::empty:
    case Op::var:
    case Op::root:
      return false;
    default:
      return true;
  }
}

bool varies_between_runs(const FunctionDef& f) {
  return f.ns == kFnNs && (f.local.starts_with("current-") || f.local == "trace" || f.local == "function-lookup");
}

bool same_test(const ItemTest& a, const ItemTest& b) {
  return a.kind == b.kind && a.atomic == b.atomic && a.has_name == b.has_name && a.schema_test == b.schema_test &&
         a.local == b.local && a.ns == b.ns && a.pi_target == b.pi_target && a.lexical_name == b.lexical_name &&
         !a.document_element && !b.document_element && a.params.empty() && b.params.empty() && !a.result &&
         !b.result;
}

bool same_type(const SequenceType& a, const SequenceType& b) {
  return a.empty == b.empty && a.occurrence == b.occurrence && same_test(a.item, b.item);
}

bool same_literal(const Item& a, const Item& b) {
  return a.is_atomic() && b.is_atomic() && a.type() == b.type() && atomic_string(a) == atomic_string(b);
}

bool same_exprs(const std::vector<ExprPtr>& a, const std::vector<ExprPtr>& b);

// Whether two resolved subexpressions are written alike, and so have the same value in the
// same document; anything not compared here (function expressions, typed function tests)
// counts as different.
bool same_expr(const Expr& a, const Expr& b) {
  return a.op == b.op && a.slot == b.slot && a.arith == b.arith && a.cmp == b.cmp && a.axis == b.axis &&
         a.any_local == b.any_local && a.any_ns == b.any_ns && a.fn == b.fn && a.arity == b.arity &&
         a.needs_focus_positional == b.needs_focus_positional && a.by_name_only == b.by_name_only &&
         !a.function && !b.function && (a.op != Op::literal || same_literal(a.value, b.value)) &&
         same_test(a.test, b.test) && same_type(a.type, b.type) && same_exprs(a.kids, b.kids) &&
         same_exprs(a.preds, b.preds);
}

bool same_exprs(const std::vector<ExprPtr>& a, const std::vector<ExprPtr>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_expr(*a[i], *b[i])) return false;
  }
  return true;
}

class Marker {
 public:
  explicit Marker(CompiledQuery& q) : q_(q), let_constant_(static_cast<std::size_t>(std::max(q.frame_size, 1))) {}

  void run() {
    if (visit(*q_.root).constant()) mark(*q_.root);
    q_.constants.resize(static_cast<std::size_t>(next_));
  }

 private:
  // A constant written twice in the query (a path tested with exists() and with not())
  // shares one kept value.
  void mark(Expr& e) {
    if (!worth_keeping(e)) return;
    for (const Expr* m : marked_) {
      if (same_expr(*m, e)) {
        e.constant_slot = m->constant_slot;
        return;
      }
    }
    e.constant_slot = next_++;
    marked_.push_back(&e);
  }

  // Visits a child and notes it when it is constant: if its parent is not, the child is an
  // outermost constant and keeps its value.
  Reads child(ExprPtr& k, std::vector<Expr*>& constants) {
    Reads r = visit(*k);
    if (r.constant()) constants.push_back(k.get());
    return r;
  }

  Reads visit(Expr& e) {
    Reads own;
    std::vector<Expr*> constant_kids;
    switch (e.op) {
      case Op::literal:
      case Op::empty:
      case Op::root:
        return own;
      case Op::var:
        if (!let_constant_[static_cast<std::size_t>(e.slot)]) own.slot = e.slot;
        return own;
      case Op::context_item:
        own.focus = true;
        return own;
      case Op::inline_fn:
      case Op::fn_ref:
      case Op::placeholder:
      case Op::map_ctor:
      case Op::array_ctor:
      case Op::lookup:
        // function items keep their query alive and hold frames: never kept, not looked into
        own.varies = true;
        return own;
      case Op::step:
        own.focus = true;
        for (ExprPtr& p : e.preds) own.add_under_own_focus(child(p, constant_kids));
        break;
      case Op::slash:
      case Op::simple_map:
        own.add(child(e.kids[0], constant_kids));
        own.add_under_own_focus(child(e.kids[1], constant_kids));
        break;
      case Op::filter:
        own.add(child(e.kids[0], constant_kids));
        for (ExprPtr& p : e.preds) own.add_under_own_focus(child(p, constant_kids));
        break;
      case Op::let: {
        const Reads value = child(e.kids[0], constant_kids);
        let_constant_[static_cast<std::size_t>(e.slot)] = value.constant();
        own.add(value);
        own.add(child(e.kids[1], constant_kids));
        break;
      }
      case Op::for_:
      case Op::some:
      case Op::every: {
        own.add(child(e.kids[0], constant_kids));
        Reads body = child(e.kids[1], constant_kids);
        // slots are handed out in binding order and never reused: the body's own variable
        // and those bound inside it have this slot or higher
        if (body.slot >= e.slot) body.slot = kNoSlot;
        own.add(body);
        break;
      }
      case Op::call:
        if (e.fn != nullptr) {
          own.focus = e.fn->focus && (e.fn->max_arity == 0 || static_cast<int>(e.kids.size()) < e.fn->max_arity);
          own.varies = varies_between_runs(*e.fn);
        }
        for (ExprPtr& k : e.kids) own.add(child(k, constant_kids));
        break;
      case Op::dyn_call:
        own.varies = true;
        for (ExprPtr& k : e.kids) own.add(child(k, constant_kids));
        break;
      default:
        for (ExprPtr& k : e.kids) own.add(child(k, constant_kids));
        for (ExprPtr& p : e.preds) own.add(child(p, constant_kids));
        break;
    }
    if (!own.constant()) {
      for (Expr* k : constant_kids) mark(*k);
    }
    return own;
  }

  CompiledQuery& q_;
  std::vector<bool> let_constant_;
  std::vector<const Expr*> marked_;
  int next_ = 0;
};

}  // namespace

void mark_document_constants(CompiledQuery& query) { Marker(query).run();
}

}  // namespace quorvel::platform::xpath
