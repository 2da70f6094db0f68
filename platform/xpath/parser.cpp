// Recursive-descent parser for the XPath 3.1 grammar, reading characters directly (XPath's
// tokens depend on where they stand: "div" is an operator only after an operand). Builds
// the unresolved tree of expr.hpp; all names stay as written for the compiler.
#include "platform/xpath/parser.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text/utf8.hpp"
#include "platform/xpath/error.hpp"

namespace quorvel::platform::xpath {

namespace {

// Turns XPath text into a tree of Expr nodes without a separate token stage. parse_expression()
// makes a Parser, whose parse_all() descends from the comma operator through one method per
// precedence level down to paths, steps and primary expressions; a level calls the next tighter
// one and wraps its result only if its own operator follows. The methods share the cursor p_: at()
// only skips space before it looks, while accept() also moves past the symbol. Errors leave
// through fail() or raise(), so a tree comes back only for text read to its end.
bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
// A hyphen continues a name, so a-b is one name, and a subtraction of b from a needs a space
// before the minus.
bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Without a prefix these names cannot be called or referenced as functions, because the grammar
// gives them another meaning in front of a parenthesis.
constexpr const char* kReservedFunctionNames[] = {
    "array",   "attribute",  "comment",     "document-node", "element",
    "empty-sequence", "function", "if",     "item",          "map",
    "namespace-node", "node",     "processing-instruction",  "schema-attribute",
    "schema-element", "switch",   "text",   "typeswitch"};

bool is_reserved_function_name(std::string_view name) {
  for (const char* r : kReservedFunctionNames) {
    if (name == r) return true;
  }
  return false;
}

// Shorter than the reserved list: item, map or if may not name a function, yet they are no node
// tests in a path step either.
bool is_kind_test_name(std::string_view name) {
  return name == "node" || name == "text" || name == "comment" || name == "attribute" ||
         name == "element" || name == "document-node" || name == "processing-instruction" ||
         name == "schema-attribute" || name == "schema-element" || name == "namespace-node";
}

struct AxisName {
  const char* name;
  Axis axis;
};
constexpr AxisName kAxes[] = {
    {"child", Axis::child},
    {"descendant", Axis::descendant},
    {"attribute", Axis::attribute},
    {"self", Axis::self},
    {"descendant-or-self", Axis::descendant_or_self},
    {"following-sibling", Axis::following_sibling},
    {"following", Axis::following},
    {"namespace", Axis::namespace_},
    {"parent", Axis::parent},
    {"ancestor", Axis::ancestor},
    {"preceding-sibling", Axis::preceding_sibling},
    {"preceding", Axis::preceding},
    {"ancestor-or-self", Axis::ancestor_or_self},
};

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  ExprPtr parse_all() {
    ExprPtr e = parse_expr();
    skip_ws();
    // The whole text must be used up: "1 2" parses the 1 and then fails here at the 2.
    if (p_ < s_.size()) fail("unexpected text");
    return e;
  }

 private:
  // ---- characters ----
  [[noreturn]] void fail(const std::string& what, std::size_t at = kNoPosition) {
    // Callers pass a position when the trouble began earlier than p_, as with a string literal
    // that never ends; otherwise the cursor itself is reported.
    const std::size_t where = at == kNoPosition ? p_ : at;
    // the excerpt ends on a character boundary: diagnostics reach the JSON report
    const std::string near(text::cut_code_points(s_.substr(std::min(where, s_.size())), 20));
    raise("XPST0003", what + (where < s_.size() ? " near '" + near + "'" : " at the end"), where);
  }

  // Whether `text` is written at `at`; a plain loop, as most probes fail at the first character.
  bool text_at(std::size_t at, std::string_view text) const {
    // min() keeps the subtraction from wrapping round when at lies past the end, and the length
    // test keeps s_[at + i] inside the text.
    if (s_.size() - std::min(at, s_.size()) < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (s_[at + i] != text[i]) return false;
    }
    return true;
  }

  // Every operator probe skips white space first, so most calls start where the last one
  // ended: that position is remembered and not scanned again.
  void skip_ws() {
    if (p_ != skipped_to_) skip_ws_from_here();
  }
  void skip_ws_from_here() {
    // Space and comments may alternate, so the loop runs until neither starts at p_.
    for (;;) {
      while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
      if (!text_at(p_, "(:")) break;
      const std::size_t start = p_;
      // Comments nest, and depth counts the open ones: in (: a (: b :) c :) it goes 1, 2, 1, 0.
      // Both characters of a mark are consumed together, so (:) opens a comment and does not close
      // it.
      int depth = 0;
      while (p_ < s_.size()) {
        if (text_at(p_, "(:")) {
          ++depth;
          p_ += 2;
        } else if (text_at(p_, ":)")) {
          p_ += 2;
          if (--depth == 0) break;
        } else {
          ++p_;
        }
      }
      // By now p_ is at the end of the text, so the error points at the opening mark instead.
      if (depth != 0) fail("unterminated comment", start);
    }
    skipped_to_ = p_;
  }

  char peek_char(std::size_t ahead = 0) {
    // Gives a NUL past the end, which lets callers test for a character without a bounds check of
    // their own.
    return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0';
  }

  // Symbol at the current position (after white space), not consumed.
  bool at(std::string_view sym) {
    skip_ws();
    // This matches a prefix: at("|") is true on "||" as well. A caller whose symbol begins a
    // longer one has to rule that one out itself.
    return text_at(p_, sym);
  }
  bool accept(std::string_view sym) {
    if (!at(sym)) return false;
    p_ += sym.size();
    return true;
  }
  void expect(std::string_view sym) {
    if (!accept(sym)) fail("expected '" + std::string(sym) + "'");
  }

  std::size_t ncname_length(std::size_t from) const {
    // A result of 0 means that no name starts here, and callers use it as a test. Bytes from 0x80
    // up all count as name characters, so a multi-byte character is not split.
    if (from >= s_.size() || !is_name_start(static_cast<unsigned char>(s_[from]))) return 0;
    std::size_t q = from + 1;
    while (q < s_.size() && is_name_char(static_cast<unsigned char>(s_[q]))) ++q;
    return q - from;
  }

  // The keyword (an NCName equal to word) at the current position, not consumed.
  bool at_keyword(std::string_view word) {
    skip_ws();
    // Comparing lengths demands the whole name: "order" and "or-else" begin with "or" but are not
    // that keyword.
    return text_at(p_, word) && ncname_length(p_) == word.size();
  }
  bool accept_keyword(std::string_view word) {
    if (!at_keyword(word)) return false;
    p_ += word.size();
    return true;
  }
  // keyword followed (after white space) by the symbol `next`
  bool at_keyword_then(std::string_view word, std::string_view next) {
    if (!at_keyword(word)) return false;
    // The cursor is put back whatever the answer, so the caller still has to consume the word.
    const std::size_t save = p_;
    p_ += word.size();
    const bool ok = at(next);
    p_ = save;
    return ok;
  }

  // EQName: Q{uri}local, prefix:local or local. Returned as written (URIQualifiedName kept
  // as "Q{uri}local"). Empty when there is none.
  std::string scan_eqname() {
    skip_ws();
    if (s_.substr(p_, 2) == "Q{") {
      const std::size_t close = s_.find('}', p_ + 2);
      if (close == std::string_view::npos) fail("unterminated Q{");
      // The local name must follow the closing brace directly; a space between them gives 0 here
      // and an error.
      const std::size_t n = ncname_length(close + 1);
      if (n == 0) fail("expected a local name after Q{...}");
      std::string out(s_.substr(p_, close + 1 + n - p_));
      p_ = close + 1 + n;
      return out;
    }
    const std::size_t n = ncname_length(p_);
    if (n == 0) return {};
    std::size_t end = p_ + n;
    // The colon belongs to the name only if another name follows at once. For "p:*" and "child::a"
    // the result is "p" and "child", and p_ stays on the colon for the caller to look at.
    if (end < s_.size() && s_[end] == ':') {
      const std::size_t m = ncname_length(end + 1);
      if (m > 0) end = end + 1 + m;
    }
    std::string out(s_.substr(p_, end - p_));
    p_ = end;
    return out;
  }

  // ---- nesting bound ----
  struct Depth {
    // A guard holds one level for as long as it lives, so the level is given back when the parsing
    // method returns. Without the limit, a long run of opening parentheses could use up the call
    // stack.
    explicit Depth(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxNesting) parser.fail("expression nested too deeply");
    }
    ~Depth() { --parser.depth_; }
    Parser& parser;
  };

  std::uint32_t here() {
    // Space is skipped first, so a recorded position points at the token and not at the blank
    // before it.
    skip_ws();
    return static_cast<std::uint32_t>(p_);
  }

  // ---- expressions ----
  ExprPtr parse_expr() {
    const std::uint32_t pos = here();
    ExprPtr first = parse_expr_single();
    // A sequence node exists only where a comma was written; a lone expression is returned as it
    // is.
    if (!at(",")) return first;
    ExprPtr seq = make_expr(Op::sequence, pos);
    seq->kids.push_back(std::move(first));
    while (accept(",")) seq->kids.push_back(parse_expr_single());
    return seq;
  }

  ExprPtr parse_expr_single() {
    Depth guard(*this);
    // The symbol after the word is tested too, because these words are also valid element names:
    // for/x is a path, and only "for $" begins a loop.
    if (at_keyword_then("for", "$")) return parse_binding(Op::for_, "in", "return");
    if (at_keyword_then("let", "$")) return parse_binding(Op::let, ":=", "return");
    if (at_keyword_then("some", "$")) return parse_binding(Op::some, "in", "satisfies");
    if (at_keyword_then("every", "$")) return parse_binding(Op::every, "in", "satisfies");
    if (at_keyword_then("if", "(")) return parse_if();
    return parse_or();
  }

  // for/let/some/every with several bindings become nested single bindings.
  ExprPtr parse_binding(Op op, std::string_view binder, std::string_view closer) {
    const std::uint32_t pos = here();
    // Steps over the keyword that parse_expr_single() has already recognised: three letters for
    // for and let, four for some, five for every.
    p_ += op == Op::for_ || op == Op::let ? 3 : (op == Op::some ? 4 : 5);
    struct Binding {
      std::uint32_t pos;
      std::string name;
      ExprPtr value;
    };
    std::vector<Binding> bindings;
    do {
      const std::uint32_t bpos = here();
      expect("$");
      std::string name = scan_eqname();
      if (name.empty()) fail("expected a variable name");
      // := is a symbol, while in must stand as a whole word, so the two need different checks.
      if (binder == ":=") {
        expect(":=");
      } else if (!accept_keyword(binder)) {
        fail("expected '" + std::string(binder) + "'");
      }
      // The value is a single expression, so a comma after it starts the next binding and does not
      // extend the value.
      bindings.push_back({bpos, std::move(name), parse_expr_single()});
    } while (accept(","));
    if (!accept_keyword(closer)) fail("expected '" + std::string(closer) + "'");
    ExprPtr body = parse_expr_single();
    // Builds from the last binding outwards, so a later binding lies inside the scope of the
    // earlier ones. "for $a in X, $b in Y return Z" first gives b(Y, Z) and then a(X, b(Y, Z)),
    // where kids[0] is the value and kids[1] the body. The outermost node gets the position of the
    // keyword, the inner ones that of their own variable.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
      ExprPtr e = make_expr(op, it == bindings.rend() - 1 ? pos : it->pos);
      e->name = std::move(it->name);
      e->kids.push_back(std::move(it->value));
      e->kids.push_back(std::move(body));
      body = std::move(e);
    }
    return body;
  }

  ExprPtr parse_if() {
    ExprPtr e = make_expr(Op::if_, here());
    p_ += 2;
    expect("(");
    // The condition may contain commas, but a branch is a single expression: in "if (a) then b
    // else c, d" the d lies outside the conditional.
    e->kids.push_back(parse_expr());
    expect(")");
    if (!accept_keyword("then")) fail("expected 'then'");
    e->kids.push_back(parse_expr_single());
    if (!accept_keyword("else")) fail("expected 'else'");
    e->kids.push_back(parse_expr_single());
    return e;
  }

  ExprPtr parse_or() {
    const std::uint32_t pos = here();
    ExprPtr first = parse_and();
    if (!at_keyword("or")) return first;
    // One node takes all the operands, so "a or b or c" has three kids and adds one level to the
    // tree, where a chain of pairs would add two.
    ExprPtr e = make_expr(Op::or_, pos);
    e->kids.push_back(std::move(first));
    while (accept_keyword("or")) e->kids.push_back(parse_and());
    return e;
  }

  ExprPtr parse_and() {
    const std::uint32_t pos = here();
    ExprPtr first = parse_comparison();
    if (!at_keyword("and")) return first;
    ExprPtr e = make_expr(Op::and_, pos);
    e->kids.push_back(std::move(first));
    while (accept_keyword("and")) e->kids.push_back(parse_comparison());
    return e;
  }

  ExprPtr parse_comparison() {
    ExprPtr left = parse_concat();
    skip_ws();
    // Here pos is the place of the operator, whereas parse_or() and parse_and() record the start
    // of their first operand.
    const std::uint32_t pos = here();
    struct Cmp {
      const char* sym;
      Op op;
      CmpOp cmp;
      bool word;
    };
    // The order matters: a symbol that begins with another stands before it. If < were tried
    // before <=, "a <= b" would take the < and then fail on the =.
    static constexpr Cmp kCmps[] = {
        {"!=", Op::general_cmp, CmpOp::ne, false}, {"<=", Op::general_cmp, CmpOp::le, false},
        {">=", Op::general_cmp, CmpOp::ge, false}, {"<<", Op::node_cmp, CmpOp::precedes, false},
        {">>", Op::node_cmp, CmpOp::follows, false}, {"=", Op::general_cmp, CmpOp::eq, false},
        {"<", Op::general_cmp, CmpOp::lt, false},   {">", Op::general_cmp, CmpOp::gt, false},
        {"eq", Op::value_cmp, CmpOp::eq, true},     {"ne", Op::value_cmp, CmpOp::ne, true},
        {"lt", Op::value_cmp, CmpOp::lt, true},     {"le", Op::value_cmp, CmpOp::le, true},
        {"gt", Op::value_cmp, CmpOp::gt, true},     {"ge", Op::value_cmp, CmpOp::ge, true},
        {"is", Op::node_cmp, CmpOp::is, true},
    };
    for (const Cmp& c : kCmps) {
      if (c.word ? accept_keyword(c.sym) : (at(c.sym) && !at("=>") && accept(c.sym))) {
        ExprPtr e = make_expr(c.op, pos);
        e->cmp = c.cmp;
        e->kids.push_back(std::move(left));
        e->kids.push_back(parse_concat());
        // Returning after one comparison means that comparisons do not chain: in "a = b = c" the
        // second = is left over and ends in an error.
        return e;
      }
    }
    return left;
  }

  ExprPtr parse_concat() {
    const std::uint32_t pos = here();
    ExprPtr first = parse_range();
    if (!at("||")) return first;
    ExprPtr e = make_expr(Op::concat, pos);
    e->kids.push_back(std::move(first));
    while (accept("||")) e->kids.push_back(parse_range());
    return e;
  }

  ExprPtr parse_range() {
    const std::uint32_t pos = here();
    ExprPtr left = parse_additive();
    // At most one to is taken, so "1 to 2 to 3" is not a range of ranges but an error.
    if (!accept_keyword("to")) return left;
    ExprPtr e = make_expr(Op::range, pos);
    e->kids.push_back(std::move(left));
    e->kids.push_back(parse_additive());
    return e;
  }

  ExprPtr binary(Op op, ArithOp a, ExprPtr left, ExprPtr right, std::uint32_t pos) {
    ExprPtr e = make_expr(op, pos);
    e->arith = a;
    e->kids.push_back(std::move(left));
    e->kids.push_back(std::move(right));
    return e;
  }

  // Left-associative chains deepen the tree by one level per operator.
  void count_chain(int& links) {
    // These chains are built in loops that no Depth guard counts, yet a recursive walk over the
    // tree, such as mark() in name_predicates.cpp, goes one call deeper per operator. The sum of
    // the operators in this chain and the current nesting may reach four times kMaxNesting.
    if (++links + depth_ > kMaxNesting * 4) fail("expression nested too deeply");
  }

  ExprPtr parse_additive() {
    ExprPtr left = parse_multiplicative();
    int links = 0;
    for (;;) {
      const std::uint32_t pos = here();
      if (accept("+")) {
        count_chain(links);
        left = binary(Op::arith, ArithOp::add, std::move(left), parse_multiplicative(), pos);
      } else if (at("-")) {
        ++p_;
        count_chain(links);
        // The tree so far becomes the left kid, so "9 - 4 - 3" is (9 - 4) - 3 and gives 2.
        left = binary(Op::arith, ArithOp::sub, std::move(left), parse_multiplicative(), pos);
      } else {
        return left;
      }
    }
  }

  ExprPtr parse_multiplicative() {
    ExprPtr left = parse_union();
    int links = 0;
    for (;;) {
      const std::uint32_t pos = here();
      ArithOp op;
      // A star that follows a complete operand multiplies; at the start of an operand parse_step()
      // reads it as a wildcard. So "* * *" multiplies the results of two wildcard steps.
      if (accept("*")) {
        op = ArithOp::mul;
      } else if (accept_keyword("div")) {
        op = ArithOp::div;
      } else if (accept_keyword("idiv")) {
        op = ArithOp::idiv;
      } else if (accept_keyword("mod")) {
        op = ArithOp::mod;
      } else {
        return left;
      }
      count_chain(links);
      left = binary(Op::arith, op, std::move(left), parse_union(), pos);
    }
  }

  ExprPtr parse_union() {
    const std::uint32_t pos = here();
    ExprPtr first = parse_intersect();
    // A single | must not be the first half of ||, which parse_concat() handles further up;
    // without that test "a || b" would start a union and fail on the second bar.
    auto at_union = [&] { return accept_keyword("union") || (at("|") && !at("||") && accept("|")); };
    if (!at_union()) return first;
    ExprPtr e = make_expr(Op::union_, pos);
    e->kids.push_back(std::move(first));
    do {
      e->kids.push_back(parse_intersect());
    } while (at_union());
    return e;
  }

  ExprPtr parse_intersect() {
    ExprPtr left = parse_instance_of();
    int links = 0;
    for (;;) {
      const std::uint32_t pos = here();
      Op op;
      if (accept_keyword("intersect")) {
        op = Op::intersect;
      } else if (accept_keyword("except")) {
        op = Op::except;
      } else {
        return left;
      }
      count_chain(links);
      // binary() wants an arithmetic operator, but op alone tells intersect from except, so add is
      // merely a filler.
      left = binary(op, ArithOp::add, std::move(left), parse_instance_of(), pos);
    }
  }

  ExprPtr parse_instance_of() {
    const std::uint32_t pos = here();
    // From this method down to parse_cast() the four type operators bind tighter step by step: "a
    // cast as xs:integer instance of xs:integer" casts first and then tests the result.
    ExprPtr left = parse_treat();
    if (at_keyword_then("instance", "of")) {
      accept_keyword("instance");
      accept_keyword("of");
      ExprPtr e = make_expr(Op::instance_of, pos);
      e->kids.push_back(std::move(left));
      e->type = parse_sequence_type();
      return e;
    }
    return left;
  }

  ExprPtr parse_treat() {
    const std::uint32_t pos = here();
    ExprPtr left = parse_castable();
    if (at_keyword_then("treat", "as")) {
      accept_keyword("treat");
      accept_keyword("as");
      ExprPtr e = make_expr(Op::treat, pos);
      e->kids.push_back(std::move(left));
      e->type = parse_sequence_type();
      return e;
    }
    return left;
  }

  ExprPtr parse_castable() {
    const std::uint32_t pos = here();
    ExprPtr left = parse_cast();
    if (at_keyword_then("castable", "as")) {
      accept_keyword("castable");
      accept_keyword("as");
      ExprPtr e = make_expr(Op::castable, pos);
      e->kids.push_back(std::move(left));
      e->type = parse_single_type();
      return e;
    }
    return left;
  }

  ExprPtr parse_cast() {
    const std::uint32_t pos = here();
    ExprPtr left = parse_arrow();
    if (at_keyword_then("cast", "as")) {
      accept_keyword("cast");
      accept_keyword("as");
      ExprPtr e = make_expr(Op::cast, pos);
      e->kids.push_back(std::move(left));
      e->type = parse_single_type();
      return e;
    }
    return left;
  }

  SequenceType parse_single_type() {
    SequenceType t;
    t.item.kind = ItemTest::Kind::atomic;
    t.item.lexical_name = scan_eqname();
    if (t.item.lexical_name.empty()) fail("expected a type name");
    skip_ws();
    // A question mark is the only occurrence sign read here. In "a cast as xs:integer * 2" the
    // star is therefore left for parse_multiplicative() and multiplies.
    if (peek_char() == '?') {
      ++p_;
      t.occurrence = Occurrence::optional;
    }
    return t;
  }

  ExprPtr parse_arrow() {
    ExprPtr left = parse_unary();
    int links = 0;
    while (at("=>")) {
      const std::uint32_t pos = here();
      p_ += 2;
      count_chain(links);
      skip_ws();
      ExprPtr call;
      // A variable or a parenthesised expression supplies the function at run time and gives a
      // dyn_call; a plain name gives an ordinary call.
      if (peek_char() == '$') {
        call = make_expr(Op::dyn_call, here());
        call->kids.push_back(parse_var_ref());
      } else if (peek_char() == '(') {
        call = make_expr(Op::dyn_call, here());
        ++p_;
        call->kids.push_back(parse_expr());
        expect(")");
      } else {
        call = make_expr(Op::call, here());
        call->name = scan_eqname();
        if (call->name.empty()) fail("expected a function after '=>'");
      }
      // The node is reported at the arrow, not at the function name read just above.
      call->pos = pos;
      // The left operand becomes the first argument: "$x => f(2)" has the kids of f($x, 2). In a
      // dyn_call kids[0] is the function itself, so the operand goes to index 1. This comes before
      // parse_arguments(), which appends the written arguments behind it.
      call->kids.insert(call->kids.begin() + (call->op == Op::dyn_call ? 1 : 0), std::move(left));
      parse_arguments(*call);
      left = std::move(call);
    }
    return left;
  }

  ExprPtr parse_unary() {
    const std::uint32_t pos = here();
    int minus = 0;
    bool any = false;
    for (;;) {
      if (at("-")) {
        ++p_;
        ++minus;
        any = true;
      } else if (at("+")) {
        ++p_;
        any = true;
      } else {
        break;
      }
    }
    ExprPtr operand = parse_simple_map();
    if (!any) return operand;
    // Any run of signs folds into one node: "- - 5" has two minuses and gives unary_plus, "- + 5"
    // has one and gives negate. The bare operand comes back only when no sign was written.
    ExprPtr e = make_expr(minus % 2 ? Op::negate : Op::unary_plus, pos);
    e->kids.push_back(std::move(operand));
    return e;
  }

  ExprPtr parse_simple_map() {
    ExprPtr left = parse_path();
    int links = 0;
    // The second test leaves != to parse_comparison(), which runs further up and sees the operator
    // after this method has returned.
    while (at("!") && !at("!=")) {
      const std::uint32_t pos = here();
      ++p_;
      count_chain(links);
      ExprPtr e = make_expr(Op::simple_map, pos);
      e->kids.push_back(std::move(left));
      e->kids.push_back(parse_path());
      left = std::move(e);
    }
    return left;
  }

  // ---- paths ----
  bool at_step_start() {
    skip_ws();
    const char c = peek_char();
    if (c == '\0') return false;
    // Tells a lone / from the start of a path. The star counts as a step, so in "/ * 2" it is a
    // wildcard and not a multiplication.
    return is_name_start(static_cast<unsigned char>(c)) || c == '*' || c == '@' || c == '.' ||
           c == '$' || c == '(' || c == '"' || c == '\'' || is_digit(c);
  }

  ExprPtr descendant_or_self_step(std::uint32_t pos) {
    ExprPtr step = make_expr(Op::step, pos);
    step->axis = Axis::descendant_or_self;
    step->test.kind = ItemTest::Kind::any_node;
    return step;
  }

  ExprPtr slash(ExprPtr left, ExprPtr right, std::uint32_t pos) {
    ExprPtr e = make_expr(Op::slash, pos);
    e->kids.push_back(std::move(left));
    e->kids.push_back(std::move(right));
    return e;
  }

  ExprPtr parse_path() {
    const std::uint32_t pos = here();
    if (at("//")) {
      p_ += 2;
      ExprPtr root = make_expr(Op::root, pos);
      // // stands for /descendant-or-self::node()/, so //a becomes slash(slash(root,
      // descendant-or-self::node()), a). parse_relative() expands a // inside a path in the same
      // way.
      ExprPtr left = slash(std::move(root), descendant_or_self_step(pos), pos);
      return parse_relative(slash(std::move(left), parse_step(), pos));
    }
    if (at("/")) {
      ++p_;
      ExprPtr root = make_expr(Op::root, pos);
      // With no step behind it, / alone is the root and the path ends here.
      if (!at_step_start()) return root;
      return parse_relative(slash(std::move(root), parse_step(), pos));
    }
    return parse_relative(parse_step());
  }

  ExprPtr parse_relative(ExprPtr left) {
    int links = 0;
    for (;;) {
      const std::uint32_t pos = here();
      if (at("//")) {
        p_ += 2;
        count_chain(links);
        // A // adds two slash nodes but counts as one link of the chain.
        left = slash(std::move(left), descendant_or_self_step(pos), pos);
        left = slash(std::move(left), parse_step(), pos);
      } else if (at("/")) {
        ++p_;
        count_chain(links);
        left = slash(std::move(left), parse_step(), pos);
      } else {
        return left;
      }
    }
  }

  void parse_predicates(std::vector<ExprPtr>& preds) {
    // Takes a whole run of predicates and keeps their order, which matters: a[@x][1] and a[1][@x]
    // select different nodes.
    while (accept("[")) {
      Depth guard(*this);
      preds.push_back(parse_expr());
      expect("]");
    }
  }

  ExprPtr parse_step() {
    skip_ws();
    const std::uint32_t pos = here();
    // Tested before anything else that begins with a full stop, because parse_primary() would take
    // the first one as the context item.
    if (s_.substr(p_, 2) == "..") {
      p_ += 2;
      ExprPtr step = make_expr(Op::step, pos);
      step->axis = Axis::parent;
      step->test.kind = ItemTest::Kind::any_node;
      parse_predicates(step->preds);
      return step;
    }
    if (peek_char() == '@') {
      ++p_;
      ExprPtr step = make_expr(Op::step, pos);
      step->axis = Axis::attribute;
      parse_node_test(*step);
      parse_predicates(step->preds);
      return step;
    }
    // axis::
    const std::size_t n = ncname_length(p_);
    if (n > 0) {
      // Looks past the name for :: with a cursor of its own, so p_ is still at the name if there
      // is none and the branches below start afresh.
      std::size_t q = p_ + n;
      while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\t' || s_[q] == '\n' || s_[q] == '\r')) ++q;
      if (s_.substr(q, 2) == "::") {
        const std::string_view axis_name = s_.substr(p_, n);
        for (const AxisName& a : kAxes) {
          if (axis_name == a.name) {
            p_ = q + 2;
            ExprPtr step = make_expr(Op::step, pos);
            step->axis = a.axis;
            parse_node_test(*step);
            parse_predicates(step->preds);
            return step;
          }
        }
        // Nothing but an axis can stand before ::, so a name missing from kAxes is an error and
        // not a child step.
        fail("unknown axis '" + std::string(axis_name) + "'");
      }
    }
    if (starts_name_test()) {
      ExprPtr step = make_expr(Op::step, pos);
      step->axis = Axis::child;
      parse_node_test(*step);
      // attribute() and namespace-node() can match nothing on the child axis, so a step without a
      // written axis moves to the axis where such nodes are found.
      if (step->test.kind == ItemTest::Kind::attribute) step->axis = Axis::attribute;
      if (step->test.kind == ItemTest::Kind::namespace_node) step->axis = Axis::namespace_;
      parse_predicates(step->preds);
      return step;
    }
    return parse_postfix();
  }

  // Whether a node test (not a primary expression) starts here: a wildcard, a kind test,
  // or a name that is followed neither by "(" nor by "#".
  bool starts_name_test() {
    const char c = peek_char();
    if (c == '*') return true;
    if (s_.substr(p_, 2) == "Q{") {
      const std::size_t close = s_.find('}', p_);
      if (close != std::string_view::npos && peek_at(close + 1) == '*') return true;
    }
    // The name is read only to see what follows it; p_ returns to its start before any answer is
    // given.
    const std::size_t save = p_;
    std::string name = scan_eqname();
    if (name.empty()) {
      p_ = save;
      return false;
    }
    if (peek_char() == ':' && peek_char(1) == '*') {
      p_ = save;
      return true;
    }
    skip_ws();
    const char next = peek_char();
    p_ = save;
    // In front of a parenthesis only the kind tests are steps: text() is a node test, while
    // count() is left to parse_primary() as a call.
    if (next == '(') return is_kind_test_name(name);
    if (next == '#') return false;
    // "map {" and "array {" are constructors, not steps named map or array.
    if (next == '{' && (name == "map" || name == "array" || name == "function")) return false;
    if (next == '[' && name == "array") return false;
    return true;
  }

  char peek_at(std::size_t at_pos) const { return at_pos < s_.size() ? s_[at_pos] : '\0'; }

  void parse_node_test(Expr& step) {
    skip_ws();
    ItemTest& t = step.test;
    if (peek_char() == '*') {
      ++p_;
      // *:a leaves only the namespace open, while a plain * leaves both parts open. The kind
      // element stands for a name test on whichever axis the caller has set: @* passes through
      // here as well.
      if (peek_char() == ':' && ncname_length(p_ + 1) > 0) {
        ++p_;
        const std::size_t n = ncname_length(p_);
        step.any_ns = true;
        step.name = std::string(s_.substr(p_, n));
        p_ += n;
      } else {
        step.any_ns = true;
        step.any_local = true;
      }
      t.kind = ItemTest::Kind::element;
      return;
    }
    if (s_.substr(p_, 2) == "Q{") {
      const std::size_t close = s_.find('}', p_);
      // Handles Q{uri}* only. For Q{uri}a control falls through to scan_eqname(), which keeps the
      // URI as part of step.name.
      if (close != std::string_view::npos && peek_at(close + 1) == '*') {
        step.test_has_uri = true;
        step.test_uri = std::string(s_.substr(p_ + 2, close - p_ - 2));
        step.any_local = true;
        p_ = close + 2;
        t.kind = ItemTest::Kind::element;
        return;
      }
    }
    const std::uint32_t pos = here();
    std::string name = scan_eqname();
    if (name.empty()) fail("expected a node test");
    if (peek_char() == ':' && peek_char(1) == '*') {
      p_ += 2;
      // scan_eqname() has stopped at the colon of p:*, so name holds the prefix alone.
      step.test_prefix = name;
      step.any_local = true;
      t.kind = ItemTest::Kind::element;
      return;
    }
    if (at("(") && is_kind_test_name(name)) {
      // Goes back to the start of the name, because parse_item_type() reads the name again
      // together with its parentheses.
      p_ = pos;
      t = parse_item_type();
      return;
    }
    t.kind = ItemTest::Kind::element;
    step.name = std::move(name);
  }

  // ---- primary expressions ----
  ExprPtr parse_postfix() {
    ExprPtr e = parse_primary();
    int links = 0;
    for (;;) {
      skip_ws();
      const std::uint32_t pos = here();
      if (peek_char() == '[') {
        // One filter node collects the predicates that follow each other. A filter that is already
        // there, such as the one parse_primary() makes for a parenthesised step, is extended and
        // not wrapped again.
        if (e->op != Op::filter) {
          ExprPtr f = make_expr(Op::filter, pos);
          f->kids.push_back(std::move(e));
          e = std::move(f);
        }
        parse_predicates(e->preds);
      } else if (peek_char() == '(') {
        count_chain(links);
        ExprPtr call = make_expr(Op::dyn_call, pos);
        call->kids.push_back(std::move(e));
        parse_arguments(*call);
        e = std::move(call);
      } else if (peek_char() == '?' && peek_char(1) != '?') {
        count_chain(links);
        ++p_;
        e = parse_key_specifier(std::move(e), pos);
      } else {
        return e;
      }
    }
  }

  // After "?": NCName, integer, parenthesised expression or "*". The lookup's arity says
  // which: 0 name, 1 integer (both in value), 2 expression (kids[1]), 3 wildcard.
  ExprPtr parse_key_specifier(ExprPtr base, std::uint32_t pos) {
    ExprPtr e = make_expr(Op::lookup, pos);
    e->kids.push_back(std::move(base));
    skip_ws();
    const char c = peek_char();
    if (c == '*') {
      ++p_;
      e->arity = 3;
    } else if (c == '(') {
      ++p_;
      e->arity = 2;
      if (accept(")")) {
        // An empty key expression still gets a kid, so a lookup of arity 2 has its key in kids[1]
        // in either case.
        e->kids.push_back(make_expr(Op::empty, pos));
      } else {
        e->kids.push_back(parse_expr());
        expect(")");
      }
    } else if (is_digit(c)) {
      const std::size_t start = p_;
      while (is_digit(peek_char())) ++p_;
      auto v = Integer::parse(s_.substr(start, p_ - start));
      if (!v) fail("key too large", start);
      e->arity = 1;
      e->value = Item::integer(*v);
    } else {
      const std::size_t n = ncname_length(p_);
      if (n == 0) fail("expected a key after '?'");
      e->arity = 0;
      e->value = Item::string(std::string(s_.substr(p_, n)));
      p_ += n;
    }
    return e;
  }

  void parse_arguments(Expr& call) {
    expect("(");
    if (accept(")")) return;
    do {
      skip_ws();
      // A ? directly followed by a name is a lookup in the context item, as in f(?name), and goes
      // to parse_expr_single() at once.
      if (peek_char() == '?' && !is_name_start(static_cast<unsigned char>(peek_char(1)))) {
        const std::uint32_t pos = here();
        ++p_;
        skip_ws();
        if (peek_char() == ',' || peek_char() == ')') {
          call.kids.push_back(make_expr(Op::placeholder, pos));
          // In a do-while loop continue jumps to the condition, so the comma after the placeholder
          // is still consumed.
          continue;
        }
        // Neither a comma nor a parenthesis followed, as in f(?1), so the argument is a lookup
        // after all and is parsed again from the question mark.
        p_ = pos;
      }
      call.kids.push_back(parse_expr_single());
    } while (accept(","));
    expect(")");
  }

  ExprPtr parse_var_ref() {
    const std::uint32_t pos = here();
    expect("$");
    ExprPtr e = make_expr(Op::var, pos);
    e->name = scan_eqname();
    if (e->name.empty()) fail("expected a variable name");
    return e;
  }

  ExprPtr parse_primary() {
    skip_ws();
    const std::uint32_t pos = here();
    const char c = peek_char();
    if (c == '"' || c == '\'') return parse_string();
    // A full stop begins a number only if a digit follows, so .5 is a literal; otherwise it
    // reaches the context item branch below.
    if (is_digit(c) || (c == '.' && is_digit(peek_char(1)))) return parse_number();
    if (c == '$') return parse_var_ref();
    if (c == '(') {
      Depth guard(*this);
      ++p_;
      if (accept(")")) return make_expr(Op::empty, pos);
      ExprPtr e = parse_expr();
      expect(")");
      // keep a parenthesised expression distinct from a bare step for predicate semantics
      if (e->op == Op::step) {
        // parse_postfix() adds the [1] of (a)[1] to this filter, so it picks from the whole
        // result. In a[1] the predicate belongs to the step and counts anew for each parent.
        ExprPtr f = make_expr(Op::filter, pos);
        f->kids.push_back(std::move(e));
        return f;
      }
      return e;
    }
    if (c == '.') {
      ++p_;
      return make_expr(Op::context_item, pos);
    }
    if (c == '?') {
      ++p_;
      // With nothing in front of the ?, the lookup applies to the context item.
      return parse_key_specifier(make_expr(Op::context_item, pos), pos);
    }
    if (c == '[') {
      Depth guard(*this);
      ++p_;
      ExprPtr e = make_expr(Op::array_ctor, pos);
      if (!accept("]")) {
        do {
          // A kid here is one member whatever its length: [(1, 2), 3] has two members, while the
          // curly form with the same content has three.
          e->kids.push_back(parse_expr_single());
        } while (accept(","));
        expect("]");
      }
      return e;
    }
    if (at_keyword_then("function", "(")) return parse_inline_function();
    if (at_keyword_then("map", "{")) {
      Depth guard(*this);
      accept_keyword("map");
      expect("{");
      ExprPtr e = make_expr(Op::map_ctor, pos);
      if (!accept("}")) {
        do {
          // Keys and values alternate in kids: entry i, counted from 0, has its key at 2i and its
          // value at 2i + 1.
          e->kids.push_back(parse_expr_single());
          expect(":");
          e->kids.push_back(parse_expr_single());
        } while (accept(","));
        expect("}");
      }
      return e;
    }
    if (at_keyword_then("array", "{")) {
      Depth guard(*this);
      accept_keyword("array");
      expect("{");
      ExprPtr e = make_expr(Op::array_ctor, pos);
      e->arity = 1;  // curly: every item of the content is a member
      if (accept("}")) {
        e->kids.push_back(make_expr(Op::empty, pos));
      } else {
        e->kids.push_back(parse_expr());
        expect("}");
      }
      return e;
    }
    std::string name = scan_eqname();
    if (name.empty()) fail("expected an expression");
    skip_ws();
    if (peek_char() == '#') {
      // Only a name written without a prefix is refused, so p:map#1 passes this check.
      if (name.find(':') == std::string::npos && is_reserved_function_name(name)) {
        fail("'" + name + "' cannot name a function", pos);
      }
      ++p_;
      skip_ws();
      const std::size_t start = p_;
      while (is_digit(peek_char())) ++p_;
      if (start == p_) fail("expected an arity after '#'");
      ExprPtr e = make_expr(Op::fn_ref, pos);
      e->name = std::move(name);
      // Six digits give at most 999999, which fits an int, so the conversion below cannot
      // overflow.
      if (p_ - start > 6) fail("arity too large", start);
      e->arity = std::atoi(std::string(s_.substr(start, p_ - start)).c_str());
      return e;
    }
    if (peek_char() == '(') {
      if (name.find(':') == std::string::npos && is_reserved_function_name(name)) {
        fail("'" + name + "' cannot be called as a function", pos);
      }
      ExprPtr e = make_expr(Op::call, pos);
      e->name = std::move(name);
      parse_arguments(*e);
      return e;
    }
    // A name followed by neither # nor ( is no primary expression. fail() does not return, so the
    // method needs no value here.
    fail("expected an expression", pos);
  }

  ExprPtr parse_inline_function() {
    const std::uint32_t pos = here();
    // parse_primary() has seen the word function, which is eight letters long, and a parenthesis
    // after it.
    p_ += 8;
    expect("(");
    ExprPtr e = make_expr(Op::inline_fn, pos);
    e->function = std::make_unique<InlineFunction>();
    if (!accept(")")) {
      do {
        expect("$");
        std::string name = scan_eqname();
        if (name.empty()) fail("expected a parameter name");
        e->function->param_names.push_back(std::move(name));
        // One entry goes into each list per parameter, so the same index finds a name and its
        // type. A parameter without as gets the type that allows any sequence.
        e->function->param_types.push_back(accept_keyword("as") ? parse_sequence_type() : any_sequence_type());
      } while (accept(","));
      expect(")");
    }
    e->function->result_type = accept_keyword("as") ? parse_sequence_type() : any_sequence_type();
    expect("{");
    if (accept("}")) {
      // An empty body still becomes a node, so kids[0] is the body in either case.
      e->kids.push_back(make_expr(Op::empty, here()));
      return e;
    }
    e->kids.push_back(parse_expr());
    expect("}");
    return e;
  }

  ExprPtr parse_string() {
    const std::uint32_t pos = here();
    const char q = s_[p_++];
    std::string out;
    for (;;) {
      if (p_ >= s_.size()) fail("unterminated string literal", pos);
      const char c = s_[p_++];
      if (c == q) {
        // A doubled quote stands for the quote itself and does not end the literal: 'it''s' gives
        // it's. The other kind of quote needs no doubling.
        if (peek_char() == q) {
          out += q;
          ++p_;
          continue;
        }
        break;
      }
      out += c;
    }
    ExprPtr e = make_expr(Op::literal, pos);
    e->value = Item::string(std::move(out));
    return e;
  }

  ExprPtr parse_number() {
    const std::uint32_t pos = here();
    const std::size_t start = p_;
    while (is_digit(peek_char())) ++p_;
    bool is_decimal = false;
    bool is_double = false;
    if (peek_char() == '.') {
      // Digits are needed on one side of the point only: 1. and .5 are both decimals.
      is_decimal = true;
      ++p_;
      while (is_digit(peek_char())) ++p_;
    }
    if (peek_char() == 'e' || peek_char() == 'E') {
      std::size_t q = p_ + 1;
      if (peek_at(q) == '+' || peek_at(q) == '-') ++q;
      // An e right behind the digits has to begin an exponent, so "1e" and "1eq 1" are malformed
      // numbers.
      if (!is_digit(peek_at(q))) fail("malformed number", pos);
      p_ = q;
      while (is_digit(peek_char())) ++p_;
      is_double = true;
    }
    // Keeps "10div 2" from being read as a division; a space must end the number.
    if (is_name_start(static_cast<unsigned char>(peek_char()))) {
      fail("a number must not be followed by a name character", pos);
    }
    const std::string text(s_.substr(start, p_ - start));
    ExprPtr e = make_expr(Op::literal, pos);
    // Tested before the decimal case, because 1.5e3 sets both flags and is a double.
    if (is_double) {
      e->value = Item::dbl(std::strtod(text.c_str(), nullptr));
    } else if (is_decimal) {
      auto d = Decimal::parse(text);
      if (!d) raise("FOAR0002", "numeric literal too large", pos);
      e->value = Item::decimal(*d);
    } else {
      auto i = Integer::parse(text);
      if (!i) raise("FOAR0002", "numeric literal too large", pos);
      e->value = Item::integer(*i);
    }
    return e;
  }

  // ---- sequence types ----
  SequenceType parse_sequence_type() {
    Depth guard(*this);
    SequenceType t;
    skip_ws();
    if (at_keyword_then("empty-sequence", "(")) {
      accept_keyword("empty-sequence");
      expect("(");
      expect(")");
      // empty-sequence() names no item type, so the item test is left as it was made and no
      // occurrence sign is looked for.
      t.empty = true;
      t.occurrence = Occurrence::optional;
      return t;
    }
    t.item = parse_item_type();
    // An occurrence indicator binds to the type directly.
    if (p_ < s_.size()) {
      const char c = s_[p_];
      if (c == '?') {
        t.occurrence = Occurrence::optional;
        ++p_;
      } else if (c == '*') {
        t.occurrence = Occurrence::zero_or_more;
        ++p_;
      } else if (c == '+') {
        t.occurrence = Occurrence::one_or_more;
        ++p_;
      }
    }
    return t;
  }

  // Name or wildcard inside element(...) / attribute(...).
  std::string parse_name_or_wildcard() {
    if (accept("*")) return "*";
    std::string n = scan_eqname();
    if (n.empty()) fail("expected a name or '*'");
    return n;
  }

  ItemTest parse_item_type() {
    Depth guard(*this);
    skip_ws();
    ItemTest t;
    // Parentheses let an occurrence sign apply to a function type as a whole: in
    // (function(xs:string) as xs:string)* the star repeats the function, while without the outer
    // pair it would belong to the result type.
    if (accept("(")) {
      t = parse_item_type();
      expect(")");
      return t;
    }
    const std::size_t save = p_;
    std::string name = scan_eqname();
    if (name.empty()) fail("expected a type");
    // A name without a parenthesis is an atomic type and is kept as written.
    if (!at("(")) {
      t.kind = ItemTest::Kind::atomic;
      t.lexical_name = std::move(name);
      return t;
    }
    ++p_;  // "("
    using K = ItemTest::Kind;
    if (name == "item") {
      t.kind = K::item;
    } else if (name == "node") {
      t.kind = K::any_node;
    } else if (name == "text") {
      t.kind = K::text;
    } else if (name == "comment") {
      t.kind = K::comment;
    } else if (name == "namespace-node") {
      t.kind = K::namespace_node;
    } else if (name == "processing-instruction") {
      t.kind = K::processing_instruction;
      skip_ws();
      if (peek_char() == '"' || peek_char() == '\'') {
        ExprPtr lit = parse_string();
        t.pi_target = lit->value.as_string();
        // the literal's value is normalised as an NCName
        const auto b = t.pi_target.find_first_not_of(" \t\n\r");
        const auto e = t.pi_target.find_last_not_of(" \t\n\r");
        t.pi_target = b == std::string::npos ? "" : t.pi_target.substr(b, e - b + 1);
      } else if (!at(")")) {
        t.pi_target = scan_eqname();
      }
    } else if (name == "element" || name == "attribute" || name == "schema-element" ||
               name == "schema-attribute") {
      t.kind = name == "element" || name == "schema-element" ? K::element : K::attribute;
      t.schema_test = name.starts_with("schema-");
      // The schema forms must name a declaration, while element() and attribute() may stand empty.
      if (t.schema_test && at(")")) fail(name + "() needs a name");
      if (!at(")")) {
        t.lexical_name = parse_name_or_wildcard();
        // element(*) keeps the star in lexical_name but sets no has_name, so the two fields have
        // to be read together.
        t.has_name = t.lexical_name != "*";
        if (accept(",")) {
          std::string type = scan_eqname();
          if (type.empty()) fail("expected a type name");
          accept("?");
        }
      }
    } else if (name == "document-node") {
      t.kind = K::document;
      if (!at(")")) {
        auto inner = std::make_shared<ItemTest>(parse_item_type());
        // schema-element() passes this test too, as it has been given the kind element above.
        if (inner->kind != K::element) fail("document-node() takes an element test");
        t.document_element = std::move(inner);
      }
    } else if (name == "function") {
      // function(*) leaves its closing parenthesis to the common expect() at the end. The typed
      // form must consume its own, because as and the result type come after it, and therefore
      // returns early.
      if (accept("*")) {
        t.kind = K::any_function;
      } else {
        t.kind = K::function;
        if (!at(")")) {
          do {
            t.params.push_back(parse_sequence_type());
          } while (accept(","));
        }
        expect(")");
        if (!accept_keyword("as")) fail("expected 'as' in a function test");
        t.result = std::make_shared<SequenceType>(parse_sequence_type());
        return t;
      }
    } else if (name == "map" || name == "array") {
      t.kind = name == "map" ? K::map : K::array;
      int depth = 1;
      while (p_ < s_.size() && depth > 0) {
        if (s_[p_] == '(') ++depth;
        if (s_[p_] == ')') --depth;
        ++p_;
      }
      return t;
    } else {
      // Going back to the name makes the excerpt in the error show the unknown type and not what
      // follows its parenthesis.
      p_ = save;
      fail("unknown item type '" + name + "'");
    }
    expect(")");
    return t;
  }

  std::string_view s_;
  std::size_t p_ = 0;
  // The text does not change, so a position once found to have nothing to skip stays that way,
  // even after p_ has moved back and forth. The start value equals no real position, so the first
  // skip_ws() scans from 0.
  std::size_t skipped_to_ = std::string_view::npos;  // a position with nothing to skip
  int depth_ = 0;
};

}  // namespace

// The parser keeps only a view of text, so text has to stay alive during this call. Names and
// literal values are copied into the nodes, so the tree does not refer back to it.
ExprPtr parse_expression(std::string_view text) { return Parser(text).parse_all(); }

}  // namespace quorvel::platform::xpath
