// The compiler pass: one walk over the parsed tree that binds every name, and the rewrite of
// "//name" (descendant-or-self::node()/child::name) into one descendant step where the
// predicates do not depend on position.
#include "platform/xpath/compiler.hpp"

#include <algorithm>

#include "platform/xpath/atomic.hpp"
#include "platform/xpath/error.hpp"
#include "platform/xpath/functions.hpp"

namespace quorvel::platform::xpath {

namespace {

// The walk changes the tree in place, starting from run, which first gives the external variables
// their slots in the outermost frame. Scopes form a stack with one entry per function body being
// compiled, and variables are looked up by expanded name, so two prefixes for one URI name the
// same variable. Predicates and operands are compiled before their parent judges them: the test
// for positional predicates needs bound function entries, and the rewrite of // needs the flag
// that test leaves on steps. An error leaves by exception in mid-walk, so a tree that failed to
// resolve is partly changed.
struct QName {
  std::string uri;
  std::string local;
};

// One object serves one run, since run leaves the outermost scope on the stack. The name table and
// the context are held by reference and must outlive it.
class Compiler {
 public:
  Compiler(xmltree::NameTable& names, const StaticContext& context, std::vector<xmltree::NameId*>* name_fields)
      : names_(names), sc_(context), name_fields_(name_fields) {}

  // With external variables $a and $b, they take slots 0 and 1, external_count is 2, and the
  // query's own variables start at slot 2. The slots follow the order of variables().
  void run(CompiledQuery& q) {
    scopes_.push_back({});
    for (const std::string& v : sc_.variables()) {
      const QName name = resolve_qname(v, 0, false, true);
      bind(expanded(name));
    }
    q.external_count = static_cast<int>(sc_.variables().size());
    compile(*q.root);
    q.frame_size = scopes_.back().max_slots;
    q.base_uri = sc_.base_uri();
  }

 private:
  struct Scope {
    // Null in the outermost scope only, which has no function that could capture.
    Expr* fn = nullptr;
    // The innermost binding stands last, captured names stand first; lookup and unbind both rely
    // on this order.
    std::vector<std::pair<std::string, int>> bindings;
    int next_slot = 0;
    int max_slots = 0;
  };

  // Every name id goes into the tree through here, so that the fields can be listed.
  void set_name(xmltree::NameId& field, std::string_view text) {
    field = names_.intern(text);
    // The address is listed, not the id, so the object holding the field must stay where it is for
    // as long as the list is used.
    if (name_fields_ != nullptr) name_fields_->push_back(&field);
  }

  // A name without a namespace becomes Q{}x, which cannot be confused with an x in some namespace.
  static std::string expanded(const QName& n) { return "Q{" + n.uri + "}" + n.local; }

  int bind(std::string name) {
    Scope& s = scopes_.back();
    const int slot = s.next_slot++;
    s.max_slots = std::max(s.max_slots, s.next_slot);
    s.bindings.emplace_back(std::move(name), slot);
    return slot;
  }
  // Slots are never reused within a frame: a capture may have taken the next one meanwhile.
  void unbind() { scopes_.back().bindings.pop_back(); }

  // The slot of a variable in scope `level`, adding captures through every inline function
  // between its binding and that level.
  int lookup(std::size_t level, const std::string& name) {
    Scope& s = scopes_[level];
    // Searching from the back lets an inner binding hide an outer one of the same name.
    for (auto it = s.bindings.rbegin(); it != s.bindings.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    if (level == 0) return -1;
    // The outer level is settled first, so a variable used two functions deep is captured by the
    // outer function and then by the inner one. If $x has slot 0 in the query and the inner
    // function is the first to use it, the outer function captures it from 0 into its own next
    // slot, and the inner function captures it from that slot.
    const int outer = lookup(level - 1, name);
    if (outer < 0) return -1;
    // captured: give it a slot of its own behind the parameters, visible to the whole body
    const int slot = s.next_slot++;
    s.max_slots = std::max(s.max_slots, s.next_slot);
    // Inserted at the front, not appended: unbind drops the last binding, and an appended capture
    // would be dropped in place of the variable going out of scope. Later uses in the same body
    // find this entry and add no second capture.
    s.bindings.insert(s.bindings.begin(), {name, slot});
    s.fn->function->captures.emplace_back(outer, slot);
    return slot;
  }

  // The URI of a braced URI literal has its white space collapsed; it may not hold "{".
  static std::string collapse_uri(const std::string& raw, std::uint32_t pos) {
    if (raw.find('{') != std::string::npos) raise("XPST0003", "'{' inside Q{...}", pos);
    std::string out;
    bool space = false;
    for (char c : raw) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        // A space is only noted here and written before the next other character, so leading and
        // trailing white space vanishes: "  a \n b " becomes "a b".
        space = !out.empty();
        continue;
      }
      if (space) out += ' ';
      space = false;
      out += c;
    }
    return out;
  }

  std::string namespace_of_prefix(const std::string& prefix, std::uint32_t pos) {
    auto it = sc_.namespaces().find(prefix);
    if (it == sc_.namespaces().end()) {
      raise("XPST0081", "the prefix '" + prefix + "' is not declared", pos);
    }
    return it->second;
  }

  // Lexical QName or Q{uri}local. use_default: the default element namespace applies to an
  // unprefixed name; function names default to the fn namespace.
  QName resolve_qname(const std::string& lexical, std::uint32_t pos, bool element_default,
                      bool no_default = false, bool function_default = false) {
    // This form is tested before the colon, because a URI in braces may itself hold colons.
    if (lexical.starts_with("Q{")) {
      const std::size_t close = lexical.find('}');
      return {collapse_uri(lexical.substr(2, close - 2), pos), lexical.substr(close + 1)};
    }
    const std::size_t colon = lexical.find(':');
    if (colon != std::string::npos) {
      return {namespace_of_prefix(lexical.substr(0, colon), pos), lexical.substr(colon + 1)};
    }
    if (function_default) return {std::string(kFnNs), lexical};
    if (element_default && !no_default) return {sc_.default_element_namespace(), lexical};
    return {"", lexical};
  }

  AtomicType resolve_atomic(const std::string& lexical, std::uint32_t pos) {
    const QName q = resolve_qname(lexical, pos, false, false);
    if (q.uri == kXsNs) {
      if (auto t = atomic_type_by_name(q.local)) return *t;
    }
    raise("XPST0051", "unknown atomic type '" + lexical + "'", pos);
  }

  void resolve_item_test(ItemTest& t, std::uint32_t pos) {
    using K = ItemTest::Kind;
    switch (t.kind) {
      case K::atomic:
        t.atomic = resolve_atomic(t.lexical_name, pos);
        break;
      case K::element:
      case K::attribute:
        if (t.schema_test) {
          // Called for its errors alone: an undeclared prefix is reported as XPST0081 before the
          // missing schema declaration is.
          if (t.has_name) resolve_qname(t.lexical_name, pos, t.kind == K::element);
          raise("XPST0008", "no schema declaration for " + t.lexical_name, pos);
        }
        if (t.has_name) {
          const QName q = resolve_qname(t.lexical_name, pos, t.kind == K::element);
          set_name(t.local, q.local);
          set_name(t.ns, q.uri);
        }
        break;
      case K::document:
        if (t.document_element) {
          // The nested test is resolved in a copy that then replaces the original, so other
          // holders of the original see no change. The copy lives on the heap, so field addresses
          // listed by set_name stay valid when the pointer is moved.
          auto inner = std::make_shared<ItemTest>(*t.document_element);
          resolve_item_test(*inner, pos);
          t.document_element = std::move(inner);
        }
        break;
      case K::function:
        for (SequenceType& p : t.params) resolve_item_test(p.item, pos);
        if (t.result) {
          auto r = std::make_shared<SequenceType>(*t.result);
          resolve_item_test(r->item, pos);
          t.result = std::move(r);
        }
        break;
      default:
        break;
    }
  }

  // Needs compiled expressions, as it looks at the bound function entry and not at the written
  // name. It also counts calls inside nested predicates, which may refer to another focus; that
  // only costs a rewrite and never changes a result.
  static bool mentions_position(const Expr& e) {
    if (e.op == Op::call && e.fn != nullptr && e.fn->ns == kFnNs &&
        (e.fn->local == "position" || e.fn->local == "last")) {
      return true;
    }
    for (const ExprPtr& k : e.kids) {
      if (mentions_position(*k)) return true;
    }
    for (const ExprPtr& k : e.preds) {
      if (mentions_position(*k)) return true;
    }
    return false;
  }

  // A predicate whose value can never be a number and that never asks for position() or
  // last(): its outcome for a node does not depend on where the node stands.
  static bool is_positional(const Expr& p) {
    // This comes first because a comparison is not enough by itself: [position() = 2] is a
    // comparison and still depends on the place of the node.
    if (mentions_position(p)) return true;
    switch (p.op) {
      case Op::general_cmp:
      case Op::value_cmp:
      case Op::node_cmp:
      case Op::and_:
      case Op::or_:
      case Op::instance_of:
      case Op::castable:
      case Op::some:
      case Op::every:
        return false;
      // A step yields nodes, so as a predicate it asks only whether there are some.
      case Op::step:
        return false;
      case Op::slash:
        // The last part decides the type of the value: [a/b] gives nodes, while
        // [a/string-length()] may give a number and counts as positional.
        return is_positional(*p.kids[1]);
      case Op::call:
        // The listed functions return booleans. Other calls, such as count(a), count as
        // positional, since a number in a predicate is compared with the position.
        return !(p.fn != nullptr && p.fn->ns == kFnNs &&
                 (p.fn->local == "not" || p.fn->local == "exists" || p.fn->local == "empty" ||
                  p.fn->local == "boolean" || p.fn->local == "contains" ||
                  p.fn->local == "starts-with" || p.fn->local == "ends-with" ||
                  p.fn->local == "matches" || p.fn->local == "true" || p.fn->local == "false"));
      default:
        // Literals, variables and arithmetic end here: [3] selects by position, and [$n] does so
        // if $n holds a number.
        return true;
    }
  }

  void compile_list(std::vector<ExprPtr>& list) {
    for (ExprPtr& k : list) compile(*k);
  }

  void compile(Expr& e) {
    switch (e.op) {
      case Op::var: {
        const QName q = resolve_qname(e.name, e.pos, false, true);
        e.slot = lookup(scopes_.size() - 1, expanded(q));
        if (e.slot < 0) raise("XPST0008", "the variable $" + e.name + " is not declared", e.pos);
        return;
      }
      case Op::for_:
      case Op::let:
      case Op::some:
      case Op::every: {
        // The variable is bound only after its own value is compiled, so in let $x := $x + 1 the
        // right-hand $x is an outer one.
        compile(*e.kids[0]);
        e.slot = bind(expanded(resolve_qname(e.name, e.pos, false, true)));
        compile(*e.kids[1]);
        unbind();
        return;
      }
      case Op::inline_fn: {
        InlineFunction& f = *e.function;
        for (SequenceType& t : f.param_types) resolve_item_test(t.item, e.pos);
        resolve_item_test(f.result_type.item, e.pos);
        scopes_.push_back({});
        // lookup adds captures through this pointer, so it must be set before the body is
        // compiled.
        scopes_.back().fn = &e;
        for (std::size_t i = 0; i < f.param_names.size(); ++i) {
          const std::string name = expanded(resolve_qname(f.param_names[i], e.pos, false, true));
          for (std::size_t j = 0; j < i; ++j) {
            // Expanded names are compared, so $p:x and $q:x clash when both prefixes stand for one
            // URI.
            if (expanded(resolve_qname(f.param_names[j], e.pos, false, true)) == name) {
              raise("XQST0039", "duplicate parameter $" + f.param_names[i], e.pos);
            }
          }
          // Parameters are bound before the body is compiled and so hold slots 0 to n-1 in order;
          // captures and local variables follow.
          bind(name);
        }
        compile(*e.kids[0]);
        f.frame_size = scopes_.back().max_slots;
        scopes_.pop_back();
        return;
      }
      case Op::call:
        compile_call(e);
        return;
      case Op::fn_ref: {
        const QName q = resolve_qname(e.name, e.pos, false, false, true);
        // A constructor such as xs:integer#1 has no function entry: fn stays null and the target
        // type is kept in e.type. The excluded types go on to the table lookup below.
        if (q.uri == kXsNs && e.arity == 1) {
          if (auto t = atomic_type_by_name(q.local); t && *t != AtomicType::any_atomic &&
                                                     *t != AtomicType::notation &&
                                                     *t != AtomicType::numeric) {
            e.type.item.kind = ItemTest::Kind::atomic;
            e.type.item.atomic = *t;
            e.type.occurrence = Occurrence::optional;
            e.fn = nullptr;
            e.name = q.local;
            return;
          }
        }
        e.fn = find_function(q.uri, q.local, e.arity);
        if (e.fn == nullptr) {
          raise("XPST0017", "no function " + e.name + "#" + std::to_string(e.arity), e.pos);
        }
        return;
      }
      case Op::step:
        compile_step(e);
        return;
      case Op::instance_of:
      case Op::treat:
        compile_list(e.kids);
        resolve_item_test(e.type.item, e.pos);
        return;
      case Op::cast:
      case Op::castable:
        compile_list(e.kids);
        resolve_item_test(e.type.item, e.pos);
        // Checked before folding, so that a string literal cast to one of these types is still
        // refused.
        if (e.type.item.atomic == AtomicType::any_atomic ||
            e.type.item.atomic == AtomicType::notation || e.type.item.atomic == AtomicType::numeric) {
          raise("XPST0080", "cannot cast to " + e.type.item.lexical_name, e.pos);
        }
        fold_qname_literal(e);
        return;
      case Op::slash:
        compile_list(e.kids);
        // Must follow the compilation of both operands, because the rewrite reads
        // needs_focus_positional, which compile_step sets.
        rewrite_descendant(e);
        return;
      default:
        compile_list(e.kids);
        compile_list(e.preds);
        return;
    }
  }

  // A string literal cast to xs:QName is resolved against the static prefixes, the only
  // place where they are known.
  void fold_qname_literal(Expr& e) {
    if (e.type.item.atomic != AtomicType::qname || e.kids[0]->op != Op::literal ||
        e.kids[0]->value.type() != AtomicType::string) {
      return;
    }
    std::string text(e.kids[0]->value.as_string());
    const auto b = text.find_first_not_of(" \t\n\r");
    text = b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(" \t\n\r") - b + 1);
    const std::size_t colon = text.find(':');
    QNameValue q;
    // The split is at the first colon: "p:a" gives prefix p and local name a, while "a:b:c" leaves
    // "b:c", which is no NCName and is refused.
    q.local = colon == std::string::npos ? text : text.substr(colon + 1);
    if (!castable_atomic(Item::string(q.local), AtomicType::ncname) ||
        (colon != std::string::npos && !castable_atomic(Item::string(text.substr(0, colon)), AtomicType::ncname))) {
      // For castable a malformed name is an answer, not an error, so the node is left for
      // evaluation.
      if (e.op == Op::castable) return;
      raise("FORG0001", "'" + text + "' is not a lexical QName", e.pos);
    }
    if (colon == std::string::npos) q.uri = sc_.default_element_namespace();
    if (colon != std::string::npos) {
      q.prefix = text.substr(0, colon);
      auto it = sc_.namespaces().find(q.prefix);
      if (it == sc_.namespaces().end()) raise("FONS0004", "no namespace is bound to the prefix '" + q.prefix + "'", e.pos);
      q.uri = it->second;
    }
    if (e.op == Op::castable) return;
    // The cast node itself becomes the literal, so its parent's pointer to it stays valid.
    e.op = Op::literal;
    e.value = Item::qname(std::move(q));
    e.kids.clear();
  }

  void compile_call(Expr& e) {
    // Placeholder arguments count too, so a partial application is looked up under the function's
    // full arity.
    const int arity = static_cast<int>(e.kids.size());
    const QName q = resolve_qname(e.name, e.pos, false, false, true);
    compile_list(e.kids);
    if (q.uri == kXsNs) {
      auto t = atomic_type_by_name(q.local);
      if (!t || *t == AtomicType::numeric) {
        raise("XPST0017", "unknown constructor function " + e.name, e.pos);
      }
      if (*t == AtomicType::any_atomic || *t == AtomicType::notation) {
        raise("XPST0017", "no constructor function for " + e.name, e.pos);
      }
      if (arity != 1) raise("XPST0017", "a constructor function takes one argument", e.pos);
      if (e.kids[0]->op == Op::placeholder) {
        // xs:type(?) is the constructor as a function item
        e.op = Op::fn_ref;
        e.arity = 1;
        e.kids.clear();
        e.type.item.kind = ItemTest::Kind::atomic;
        e.type.item.atomic = *t;
        e.type.occurrence = Occurrence::optional;
        return;
      }
      // xs:integer($v) is turned into $v cast as xs:integer?, the optional type letting an empty
      // argument through.
      e.op = Op::cast;
      e.type.item.kind = ItemTest::Kind::atomic;
      e.type.item.atomic = *t;
      e.type.occurrence = Occurrence::optional;
      fold_qname_literal(e);
      return;
    }
    e.fn = find_function(q.uri, q.local, arity);
    if (e.fn == nullptr) {
      // Both cases raise XPST0017; the second lookup only chooses the clearer message.
      if (function_name_exists(q.uri, q.local)) {
        raise("XPST0017", "function " + e.name + " does not take " + std::to_string(arity) +
                              " arguments", e.pos);
      }
      raise("XPST0017", "unknown function " + e.name + "()", e.pos);
    }
  }

  void compile_step(Expr& e) {
    compile_list(e.preds);
    ItemTest& t = e.test;
    using K = ItemTest::Kind;
    const bool principal_attribute = e.axis == Axis::attribute;
    // Tells a name test such as a or * from a kind test such as element(), which has the same kind
    // but sets none of these fields.
    if (t.kind == K::element && (e.any_local || e.any_ns || !e.name.empty() || e.test_has_uri)) {
      // a name test
      if (principal_attribute) t.kind = K::attribute;
      if (e.test_has_uri) {
        set_name(t.ns, collapse_uri(e.test_uri, e.pos));
      } else if (!e.test_prefix.empty()) {
        set_name(t.ns, namespace_of_prefix(e.test_prefix, e.pos));
      } else if (!e.any_ns) {
        // An unprefixed name takes the default element namespace, but not on the attribute axis,
        // where it has no namespace.
        const QName q = resolve_qname(e.name, e.pos, !principal_attribute);
        set_name(t.ns, q.uri);
        set_name(t.local, q.local);
      }
      if (e.any_ns && !e.any_local) set_name(t.local, e.name);
      t.has_name = !(e.any_local && e.any_ns);
    } else {
      resolve_item_test(t, e.pos);
      if (t.kind == K::element || t.kind == K::attribute) {
        // Kind tests get the same two flags as name tests: element() matches any name, element(a)
        // neither flag.
        e.any_local = !t.has_name;
        e.any_ns = !t.has_name;
      }
    }
    e.needs_focus_positional =
        std::any_of(e.preds.begin(), e.preds.end(), [](const ExprPtr& p) { return is_positional(*p); });
  }

  // Whether the first step that P applies to its context is a child step by name whose
  // predicates ignore position, in every branch of a union.
  static bool starts_with_child_step(const Expr& p) {
    switch (p.op) {
      case Op::step:
        // Only the axis and the predicates matter, so child::text() qualifies like child::a.
        return p.axis == Axis::child && !p.needs_focus_positional;
      case Op::slash:
        return starts_with_child_step(*p.kids[0]);
      case Op::filter:
        return p.preds.empty() && starts_with_child_step(*p.kids[0]);
      case Op::union_:
        return std::all_of(p.kids.begin(), p.kids.end(),
                           [](const ExprPtr& k) { return starts_with_child_step(*k); });
      default:
        return false;
    }
  }
  // Call this only after starts_with_child_step has said yes. That check covers all branches of a
  // union before the first one is changed, and it leaves just slash and filter for the last case
  // here.
  static void lead_with_descendant(Expr& p) {
    if (p.op == Op::step) {
      p.axis = Axis::descendant;
    } else if (p.op == Op::union_) {
      for (ExprPtr& k : p.kids) lead_with_descendant(*k);
    } else {
      lead_with_descendant(*p.kids[0]);
    }
  }

  // E//P, that is slash(slash(E, descendant-or-self::node()), P), becomes slash(E, P') with
  // P's first child step turned into a descendant step, when that step ignores position:
  // the union over all descendants d of d/child::a is descendant::a. Rule contexts are
  // written //(a/b | c), which so scans no node twice.
  static void rewrite_descendant(Expr& e) {
    Expr& left = *e.kids[0];
    Expr& right = *e.kids[1];
    // a//b[c] becomes a/descendant::b[c]. a//b[1] stays as it is: it means the first b child of
    // each node, whereas descendant::b[1] would give only the first b below a.
    if (left.op != Op::slash || !starts_with_child_step(right)) return;
    Expr& dos = *left.kids[1];
    if (dos.op != Op::step || dos.axis != Axis::descendant_or_self ||
        dos.test.kind != ItemTest::Kind::any_node || !dos.preds.empty()) {
      return;
    }
    lead_with_descendant(right);
    // E is taken out before the old left slash is freed together with its descendant-or-self step.
    // That step is a node() test without predicates, so none of its fields are in the list of name
    // addresses.
    ExprPtr base = std::move(left.kids[0]);
    e.kids[0] = std::move(base);
  }

  xmltree::NameTable& names_;
  const StaticContext& sc_;
  std::vector<xmltree::NameId*>* name_fields_;
  std::vector<Scope> scopes_;
};

}  // namespace

void resolve(CompiledQuery& query, xmltree::NameTable& names, const StaticContext& context,
             std::vector<xmltree::NameId*>* name_fields) {
  Compiler(names, context, name_fields).run(query);
}

}  // namespace quorvel::platform::xpath
