// The expression rewrites and the let prefix of a query.
#include <gtest/gtest.h>

#include "lib/artefacts.hpp"
#include "schematron/load.hpp"
#include "schematron/query.hpp"
#include "schematron/rewrite.hpp"

namespace quorvel::schematron {
namespace {

// Checks the text rewrites that make loaded expressions runnable, and the let prefix that
// build_query puts in front of them. Schema functions become function items bound to variables, so
// calls turn into dynamic calls, and a recursive function receives itself as an argument. The
// prefix then binds just the variables and functions that the given expressions reach, directly or
// through each other.
TEST(ContextCalls, GetTheContextItemOutsideLiterals) {
  // Only the exact text with nothing between the parentheses is replaced, so a blank inside them
  // prevents it. A doubled quote does not end a literal, and an unclosed one runs to the end of
  // the text.
  const std::pair<const char*, const char*> cases[] = {
      {"normalize-space()", "normalize-space(string(.))"},
      {"'normalize-space()'", "'normalize-space()'"},
      {"normalize-space(.) and normalize-space( )", "normalize-space(.) and normalize-space( )"},
      {"string-length() > 0 and normalize-space() = \"normalize-space()\"",
       "string-length(string(.)) > 0 and normalize-space(string(.)) = \"normalize-space()\""},
      {"'it''s' = normalize-space()", "'it''s' = normalize-space(string(.))"},
      {"'open normalize-space()", "'open normalize-space()"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_context_calls(in), out) << in;
}

// Builds the item names by the loader's scheme, u:mod11 giving fn-u-mod11.
std::vector<SchemaFunction> functions(std::initializer_list<const char*> names) {
  std::vector<SchemaFunction> list;
  for (const char* name : names) {
    std::string item = name;
    std::replace(item.begin(), item.end(), ':', '-');
    list.push_back(SchemaFunction{name, "fn-" + item, {}, "()", std::nullopt});
  }
  return list;
}

// A match must not start inside a longer name or after a dollar sign, and the parenthesis must
// follow at once. The bytes of ä count as part of a name too.
TEST(FunctionCalls, BecomeDynamicCallsAtNameBoundaries) {
  std::vector<SchemaFunction> mod11 = functions({"u:mod11"});
  const std::pair<const char*, const char*> cases[] = {
      {"u:mod11(x)", "$fn-u-mod11(x)"},
      {"not(u:mod11(x))", "not($fn-u-mod11(x))"},
      {"xu:mod11(x)", "xu:mod11(x)"},
      {"$u:mod11(x)", "$u:mod11(x)"},
      {"'u:mod11(x)'", "'u:mod11(x)'"},
      {"u:mod11 (x)", "u:mod11 (x)"},
      {"äu:mod11(x) or (u:mod11(y))", "äu:mod11(x) or ($fn-u-mod11(y))"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite_function_calls(in, mod11), out) << in;
  // The shorter name is listed first and must still not match the start of the longer one.
  EXPECT_EQ(rewrite_function_calls("u:checkCF16(x) and u:checkCF(y)", functions({"u:checkCF", "u:checkCF16"})),
            "$fn-u-checkCF16(x) and $fn-u-checkCF(y)");
}

// A let binding is not visible in its own value, so the item travels along as the last argument. A
// parenthesis in a literal does not close the call, and a call left open is closed at the end of
// the text.
TEST(SelfCalls, PassTheFunctionItemAlong) {
  EXPECT_EQ(rewrite_self_calls("$fn-u-addPIVA(A, B)", "fn-u-addPIVA"), "$self(A, B, $self)");
  EXPECT_EQ(rewrite_self_calls("1 + $fn-u-f($fn-u-f(a), ')')", "fn-u-f"), "1 + $self($self(a, $self), ')', $self)");
  EXPECT_EQ(rewrite_self_calls("$fn-u-f()", "fn-u-f"), "$self($self)");
  EXPECT_EQ(rewrite_self_calls("$fn-u-f(a", "fn-u-f"), "$self(a, $self)");
  EXPECT_EQ(rewrite_self_calls("no call", "fn-u-f"), "no call");
}

TEST(Preparation, OnlyTheRecursiveFunctionOfEachXRechnungSetGetsSelf) {
  for (const char* name : {"xrechnung-ubl", "xrechnung-cii"}) {
    Result<Document> doc = platform::xmltree::parse(*artefacts::rule_text(name));
    ASSERT_TRUE(doc.ok());
    CompiledSchema schema;
    ASSERT_FALSE(load_schema(schema, *doc, doc->document_element()));
    prepare_expressions(schema);
    std::vector<std::string> with_self;
    // The extra parameter is appended last, matching the place of the extra argument.
    for (const SchemaFunction& f : schema.functions) {
      if (!f.params.empty() && f.params.back().name == "self") with_self.push_back(f.name);
    }
    EXPECT_EQ(with_self, std::vector<std::string>{"u:addPIVA"}) << name;
  }
}

CompiledSchema schema_with(std::vector<SchemaVariable> variables, std::vector<SchemaFunction> fns = {}) {
  CompiledSchema schema;
  schema.variables = std::move(variables);
  schema.functions = std::move(fns);
  return schema;
}

// The scan does not skip literals, so $x inside quotes counts as well. A dollar without an ASCII
// name yields the empty name, which binds nothing in a prefix.
TEST(VariableReferences, TakeTheAsciiNameRunAfterEachDollar) {
  using Set = std::unordered_set<std::string>;
  EXPECT_EQ(variable_references("$a + $b:c.d_e-1 and '$x' $"), (Set{"a", "b:c.d_e-1", "x", ""}));
  EXPECT_EQ(variable_references("$ä"), (Set{""}));
  EXPECT_TRUE(variable_references("none").empty());
}

// $a needs $b, so both are bound, each once and in the order of the list; $c is left out until
// something asks for it.
TEST(QueryPrefix, BindsWhatIsReachedInListOrder) {
  CompiledSchema unused = schema_with({{"a", "1"}});
  EXPECT_EQ(build_query(unused, {"count(x)"}), "");

  CompiledSchema chain = schema_with({{"b", "2"}, {"a", "$b + 1"}, {"c", "3"}});
  EXPECT_EQ(build_query(chain, {"$a = $a and $a"}), "let $b := (2), $a := ($b + 1) return ");
  EXPECT_EQ(build_query(chain, {"x", "$c"}), "let $c := (3) return ");
  EXPECT_EQ(build_query(chain, {"$ and $ "}), "");
}

// u:outer comes first in the list but calls u:inner, so u:inner is bound before it. Parameters
// typed xs:string? and xs:decimal are converted item by item, which leaves an empty argument
// empty; item()* and missing types are passed through.
TEST(QueryPrefix, FunctionsFollowVariablesAndTheFunctionsTheyCall) {
  std::vector<SchemaFunction> fns = {
      SchemaFunction{"u:outer", "fn-u-outer", {{"p", "xs:string?"}, {"q", std::nullopt}}, "$fn-u-inner($p) and $g",
                     std::nullopt},
      SchemaFunction{"u:inner", "fn-u-inner", {{"x", "xs:decimal"}, {"y", "item()*"}, {"z", ""}}, "$x > 0",
                     std::nullopt},
      SchemaFunction{"u:rec", "fn-u-rec", {{"a", std::nullopt}, {"self", std::nullopt}}, "$self($a, $self)",
                     std::nullopt},
  };
  CompiledSchema schema = schema_with({{"g", "true()"}}, fns);
  EXPECT_EQ(build_query(schema, {"$fn-u-outer(1, 2)"}),
            "let $g := (true()), "
            "$fn-u-inner := function($x, $y, $z) { let $x := (for $x in data($x) return xs:decimal($x)) return ($x > 0) }, "
            "$fn-u-outer := function($p, $q) { let $p := (for $x in data($p) return xs:string($x)) return "
            "($fn-u-inner($p) and $g) }"
            " return ");
  EXPECT_EQ(build_query(schema, {"$fn-u-rec(1)"}), "let $fn-u-rec := function($a, $self) { $self($a, $self) } return ");
}

// Following the calls from u:a reaches u:b and then u:a again, where the walk must stop or it
// would not end. u:b is completed first and therefore stands first.
TEST(QueryPrefix, MutuallyCallingFunctionsAreEachBoundOnce) {
  std::vector<SchemaFunction> fns = {
      SchemaFunction{"u:a", "fn-u-a", {}, "$fn-u-b()", std::nullopt},
      SchemaFunction{"u:b", "fn-u-b", {}, "$fn-u-a()", std::nullopt},
  };
  EXPECT_EQ(build_query(schema_with({}, fns), {"$fn-u-a()"}),
            "let $fn-u-b := function() { $fn-u-a() }, $fn-u-a := function() { $fn-u-b() } return ");
}

}  // namespace
}  // namespace quorvel::schematron
