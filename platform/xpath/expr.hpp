// The expression tree. The parser builds it with names as written; the compiler resolves
// it in place (prefixes to URIs, names to interned ids, variables to frame slots, function
// calls to table entries), after which the evaluator never looks at names again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xpath/types.hpp"
#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

struct FunctionDef;

enum class Op : std::uint8_t {
  literal,
  empty,
  var,           // slot
  context_item,  // .
  root,          // the root of the context node (a leading "/")
  slash,         // kids[0] / kids[1]
  step,          // axis::test[preds]
  filter,        // kids[0][preds]
  simple_map,    // kids[0] ! kids[1]
  sequence,      // kids, concatenated
  range,         // kids[0] to kids[1]
  arith,         // arith_op
  negate,        // unary minus
  unary_plus,
  concat,  // ||
  general_cmp,
  value_cmp,
  node_cmp,
  and_,
  or_,
  if_,
  for_,  // for $slot in kids[0] return kids[1]
  let,   // let $slot := kids[0] return kids[1]
  some,
  every,
  union_,
  intersect,
  except,
  instance_of,
  treat,
  castable,
  cast,
  call,       // static call of fn with kids as arguments (placeholders: partial application)
  dyn_call,   // kids[0](kids[1..])
  inline_fn,  // function ($p...) { kids[0] }
  fn_ref,     // name#arity
  placeholder,  // "?" argument
  map_ctor,     // unsupported constructs are kept to report them
  array_ctor,
  lookup,
};

enum class ArithOp : std::uint8_t { add, sub, mul, div, idiv, mod };
enum class CmpOp : std::uint8_t { eq, ne, lt, le, gt, ge, is, precedes, follows };

enum class Axis : std::uint8_t {
  child,
  descendant,
  attribute,
  self,
  descendant_or_self,
  following_sibling,
  following,
  namespace_,
  parent,
  ancestor,
  preceding_sibling,
  preceding,
  ancestor_or_self,
};
inline bool is_reverse(Axis a) { return a >= Axis::parent; }

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// The parts of an inline function expression.
struct InlineFunction {
  std::vector<std::string> param_names;
  std::vector<SequenceType> param_types;
  SequenceType result_type;
  std::vector<std::pair<int, int>> captures;  // (slot in enclosing frame, slot in own frame)
  int frame_size = 0;
};

struct Expr {
  Op op;
  std::uint32_t pos = 0;  // byte offset in the query text
  std::vector<ExprPtr> kids;
  std::vector<ExprPtr> preds;  // step and filter predicates
  Item value;                  // literal
  std::string name;            // as written: variable, function, type or step name
  int slot = -1;               // variable slot / binding slot
  ArithOp arith = ArithOp::add;
  CmpOp cmp = CmpOp::eq;
  Axis axis = Axis::child;
  ItemTest test;            // step node test (has_name false with wildcards below)
  bool any_local = false;   // *:local / prefix:* / *
  bool any_ns = false;
  std::string test_prefix;  // prefix as written; resolved into test.ns
  std::string test_uri;     // Q{uri}... as written
  bool test_has_uri = false;
  SequenceType type;  // instance of, treat, cast (single type: occurrence one/optional)
  const FunctionDef* fn = nullptr;       // call, fn_ref
  int arity = 0;                         // fn_ref
  bool needs_focus_positional = false;   // predicate uses position()/last() or is numeric
  // a predicate, or an operand of a predicate's connectives, whose value depends on nothing
  // but the focus's name
  bool by_name_only = false;
  int constant_slot = -1;  // a document constant: its index in the query's kept values
  std::unique_ptr<InlineFunction> function;  // inline_fn only, so that other nodes stay small
  Expr(Op o, std::uint32_t p) : op(o), pos(p) {}
};

inline ExprPtr make_expr(Op op, std::uint32_t pos) { return std::make_unique<Expr>(op, pos); }

}  // namespace quorvel::platform::xpath
