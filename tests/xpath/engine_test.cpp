// The engine end to end: expressions over a small invoice-like document, with their results
// rendered as the string values joined by "|" or as the error code.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.hpp"
#include "platform/xpath/xpath.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

// The indentation is part of the test data. The root has six child elements and seven whitespace
// texts between them, and with the nodes further down /descendant::node() counts 30, attributes
// left out. Adding or removing an element, a comment or a line break changes counts, positions and
// paths expected below.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<inv:Invoice xmlns:inv="urn:inv" xmlns:cbc="urn:cbc" xmlns:cac="urn:cac">
  <cbc:ID>R-1</cbc:ID>
  <cbc:IssueDate>2024-03-01</cbc:IssueDate>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:LineExtensionAmount currencyID="EUR">10.50</cbc:LineExtensionAmount></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:LineExtensionAmount currencyID="EUR">4.25</cbc:LineExtensionAmount></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>3</cbc:ID><cbc:LineExtensionAmount currencyID="USD">0.25</cbc:LineExtensionAmount><!--c--></cac:InvoiceLine>
  <cbc:Note>  a  b </cbc:Note>
</inv:Invoice>)";

// GoogleTest builds a new fixture for each test, so a variable or default namespace that one test
// declares in sc does not reach the next. The tests compile against store and start their runs at
// the document node of doc.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = store.add_document(kDoc);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
    // initial doc value.
    ASSERT_TRUE(d.ok()) << d.error();
    doc = *d;
    sc.declare_namespace("inv", "urn:inv");
    sc.declare_namespace("cbc", "urn:cbc");
    sc.declare_namespace("cac", "urn:cac");
  }

  // The result as "v1|v2|..." or "error CODE@position".
  std::string eval(const std::string& text) {
    // sc is read at this point, so a test that changes the declarations must do so before calling
    // eval. Static errors such as an undeclared variable return here with their position.
    auto q = xp::compile(store, sc, text);
    if (!q) return "error " + q.error().code + "@" + std::to_string(q.error().position);
    // The document node is the context item, which is why both "/" and "//" in the expressions
    // have a tree to start from.
    auto r = xp::run(store, *q, store.document_node(doc));
    if (!r) return "error " + r.error().code + "@" + std::to_string(r.error().position);
    std::string out;
    for (std::size_t i = 0; i < r->size(); ++i) {
      if (i) out += "|";
      // An item without a string value shows its code in angle brackets and the remaining items
      // are still rendered. In for-each([3, 4], ...) the array is a single item that the function
      // hands back unchanged, hence "<FOTY0014>".
      auto s = xp::string_value(store, (*r)[i]);
      out += s ? *s : "<" + s.error().code + ">";
    }
    return out;
  }

  xp::DocumentStore store;
  xp::StaticContext sc;
  xp::DocId doc = 0;
};

// expected is compared with the complete output of eval, so for a failing expression it holds the
// code and the position.
struct Case {
  const char* expr;
  const char* expected;
};

// Node results come without duplicates and in document order. The four cbc:ID elements have the
// root and three lines as ancestors, so ancestor::* counts 4, not 7. (//cbc:ID)[2] takes the
// second of the joined list, the ID "1" of the first line, while the predicate in
// //cac:InvoiceLine[2] counts among siblings and leads to "2".
TEST_F(Engine, EvaluatesExpressions) {
  // Some rows turn on rules that are easy to misremember. round(-2.5) gives -2 because halves go
  // towards positive infinity, while round-half-to-even(2.5) gives 2. substring('12345', 0, 3)
  // covers positions 0, 1 and 2, of which the text has two, hence "12". distinct-values keeps one
  // of 1 and 1.0 but also the string '1'. The February date difference is 29 days since 2024 is a
  // leap year.
  const Case cases[] = {
      {"1 + 2", "3"},
      {"count(//cac:InvoiceLine)", "3"},
      {"//cac:InvoiceLine[2]/cbc:ID", "2"},
      {"(//cbc:ID)[2]", "1"},
      {"//cac:InvoiceLine[last()]/cbc:ID/string()", "3"},
      {"sum(//cbc:LineExtensionAmount/xs:decimal(.))", "15"},
      {"sum(//cbc:LineExtensionAmount)", "15"},
      {"//cbc:LineExtensionAmount[@currencyID='USD']/../cbc:ID", "3"},
      {"normalize-space(//cbc:Note)", "a b"},
      {"string-length(normalize-space(//cbc:Note))", "3"},
      {"upper-case('straße')", "STRASSE"},
      // texts a string function leaves unchanged, and those it changes, from nodes and strings
      {"upper-case(//cac:InvoiceLine[1]/cbc:LineExtensionAmount/@currencyID), lower-case('R-1é'), upper-case('r-1')",
       "EUR|r-1é|R-1"},
      {"lower-case((//cbc:ID)[1]) || '/' || upper-case('ÄÖÜ, äöü') || '/' || lower-case('')", "r-1/ÄÖÜ, ÄÖÜ/"},
      {"normalize-space((//cbc:ID)[1]) = 'R-1', normalize-space(' a'), normalize-space('a	b'), "
       "normalize-space('a  b '), normalize-space('a b')",
       "true|a|a b|a b|a b"},
      {"//cac:InvoiceLine[normalize-space(upper-case(cbc:LineExtensionAmount/@currencyID)) = 'EUR']/cbc:ID",
       "1|2"},
      // comparisons with variables of atomic values and of nodes
      {"(for $i in (1, 2) return $i = (1, 3)), (let $v := //cbc:ID return ($v = '2', $v = 'R-2')), "
       "some $x in //cbc:LineExtensionAmount/xs:decimal(.) satisfies $x > 10",
       "true|false|true|false|true"},
      {"contains(//cbc:Note, 'a  b'), starts-with(//cbc:Note, '  a'), ends-with(//cbc:Note, 'b '), contains('', ''), contains('', 'a'), "
       "contains(' EUR USD ', concat(' ', (//@currencyID)[3], ' ')), substring-after((//cbc:ID)[1], '-'), "
       "substring-before('a-b-c', '-c'), substring-after('abc', 'x')",
       "true|true|true|true|false|true|1|a-b|"},
      {"xs:decimal('1.50') * 2", "3"},
      {"10 div 4", "2.5"},
      {"1 div 3", "0.333333333333333333"},
      {"7 idiv 2, -7 mod 2", "3|-1"},
      {"1e0 div 0", "INF"},
      {"0.1e0 + 0.2e0", "0.30000000000000004"},
      {"1.0e7, 1.5e-7, 123456.5e0", "1.0E7|1.5E-7|123456.5"},
      {"round(2.5), round(-2.5), round(1.235, 2)", "3|-2|1.24"},
      {"round-half-to-even(2.5), round-half-to-even(3.5)", "2|4"},
      {"xs:integer('123456789012345678901234567890') mod 97", "52"},
      {"string-join(for $i in 1 to 3 return $i * 2, ',')", "2,4,6"},
      {"some $l in //cac:InvoiceLine satisfies $l/cbc:ID = '2'", "true"},
      {"every $l in //cac:InvoiceLine satisfies $l/cbc:ID = '2'", "false"},
      {"let $a := 2, $b := $a + 1 return $a * $b", "6"},
      {"if (//cbc:ID = 'R-1') then 'yes' else 'no'", "yes"},
      {"matches('DE123', '^[A-Z]{2}\\d+$')", "true"},
      {"replace('a-b-c', '-', '+')", "a+b+c"},
      {"tokenize('a, b,c', ',\\s*')", "a|b|c"},
      {"substring('12345', 2, 3), substring('12345', 0, 3)", "234|12"},
      {"substring-after('1.50', '.'), substring-before('1.50', '.')", "50|1"},
      {"translate('abc', 'ab', 'A')", "Ac"},
      {"string-to-codepoints('AB'), codepoints-to-string((72, 105))", "65|66|Hi"},
      {"reverse((1, 2, 3))", "3|2|1"},
      {"distinct-values((1, 1.0, '1', 2))", "1|1|2"},
      {"xs:date('2024-03-01') + xs:dayTimeDuration('P1D')", "2024-03-02"},
      {"xs:date('2024-03-01') - xs:date('2024-02-01')", "P29D"},
      {"xs:date(//cbc:IssueDate) lt xs:date('2025-01-01')", "true"},
      {"'5' castable as xs:integer, 'x' castable as xs:integer", "true|false"},
      {"(1, 2) instance of xs:integer+", "true"},
      {"function($x) { $x + 1 }(41)", "42"},
      {"let $f := function($x, $y) { $x * $y } return $f(6, 7)", "42"},
      {"let $n := 10, $f := function($x) { $x + $n } return $f(1)", "11"},
      {"let $fact := function($n, $self) { if ($n le 1) then 1 else $n * $self($n - 1, $self) } "
       "return $fact(20, $fact)", "2432902008176640000"},
      {"(1 to 5)[. mod 2 = 0]", "2|4"},
      {"(1 to 5) ! (. * .)", "1|4|9|16|25"},
      {"sum((1 to 4) ! .)", "10"},
      {"'a' || 'b' || 1", "ab1"},
      {"concat('a', (), 'b', 1)", "ab1"},
      {"abs(-3.5), floor(2.7), ceiling(2.1)", "3.5|2|3"},
      {"number('x')", "NaN"},
      {"boolean(''), boolean('0'), boolean(0), not(())", "false|true|false|true"},
      {"name(/*), local-name(/*), namespace-uri(/*)", "inv:Invoice|Invoice|urn:inv"},
      {"path(//cac:InvoiceLine[2]/cbc:LineExtensionAmount/@currencyID)",
       "/Q{urn:inv}Invoice[1]/Q{urn:cac}InvoiceLine[2]/Q{urn:cbc}LineExtensionAmount[1]/@currencyID"},
      {"path(/)", "/"},
      {"path(//comment())", "/Q{urn:inv}Invoice[1]/Q{urn:cac}InvoiceLine[3]/comment()[1]"},
      {"path((//text())[1])", "/Q{urn:inv}Invoice[1]/text()[1]"},
      {"count(//cac:InvoiceLine/following-sibling::*)", "3"},
      {"//cac:InvoiceLine[3]/preceding-sibling::cac:InvoiceLine[1]/cbc:ID", "2"},
      {"count(//cbc:ID/ancestor::*)", "4"},
      {"count(/descendant::node())", "30"},
      {"(//cbc:ID)[1] is (//cbc:ID)[1], (//cbc:ID)[1] << (//cbc:ID)[2]", "true|true"},
      {"count(//cbc:ID | //cac:InvoiceLine), count(//cbc:ID except //cac:InvoiceLine/cbc:ID)", "7|1"},
      {"for-each((1, 2), function($x) { $x * 10 })", "10|20"},
      {"filter(1 to 6, function($x) { $x mod 3 = 0 })", "3|6"},
      {"fold-left(1 to 4, 0, function($a, $b) { $a + $b })", "10"},
      {"sort((3, 1, 2))", "1|2|3"},
      {"let $f := substring#2 return $f('abc', 2)", "bc"},
      {"let $f := substring(?, 1, 1) return $f('xyz')", "x"},
      {"'abc' => upper-case()", "ABC"},
      {"max((1, 2.5, 2)), min(('b', 'a'))", "2.5|a"},
      {"avg((1, 2, 3, 4))", "2.5"},
      {"exists(//cbc:Missing), empty(//cbc:Missing)", "false|true"},
      {"(: comment (: nested :) :) 1", "1"},
      {"xs:integer(12.9), xs:string(1.0), xs:double('1e3')", "12|1|1000"},
      {"xs:boolean('1'), xs:decimal(1.5e0)", "true|1.5"},
      {"current-date() instance of xs:date", "true"},
      {"head((4, 5)), tail((4, 5, 6))", "4|5|6"},
      {"subsequence((1, 2, 3, 4), 2, 2)", "2|3"},
      {"index-of((1, 2, 1), 1)", "1|3"},
      {"deep-equal((1, 'a'), (1, 'a'))", "true"},
      {"contains-token('a b  c', 'b')", "true"},
      {"//cac:InvoiceLine[cbc:ID = '2']/cbc:LineExtensionAmount/@currencyID/string()", "EUR"},
      {"count(//*[starts-with(local-name(), 'Invoice')])", "4"},
      {"map{'a': 1, 'b': (2, 3)}?b", "2|3"},
      {"[1, (2, 3), 4]?2, array:size([1, (2, 3)])", "2|3|2"},
      {"map:merge((map{1: 'a'}, map{1: 'b'}))(1), map:size(map:merge(for $i in 1 to 100 return map{$i: $i}))", "a|100"},
      {"sum([1, [2, 3]]), deep-equal([1, map{'k': 2}], [1, map{'k': 2}])", "6|true"},
      {"for-each([3, 4], function($x) { $x })", "<FOTY0014>"},
  };
  // The rows share one store, so names brought in by earlier expressions are there when later ones
  // compile and must not change their results.
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
}

TEST_F(Engine, ReportsErrorCodesAndPositions) {
  // Positions are offsets from 0. A text that breaks off is reported at its end, as "1 +" at 3; an
  // operator that fails is reported at itself, as in "1 div 0" at 2 and "(1, //cbc:ID)/." at 13,
  // where the slash stands.
  const Case cases[] = {
      {"1 +", "error XPST0003@3"},
      {"count(", "error XPST0003@6"},
      {"$undeclared", "error XPST0008@0"},
      {"1 + $nope", "error XPST0008@4"},
      {"unknown-fn(1)", "error XPST0017@0"},
      {"count(1, 2)", "error XPST0017@0"},
      {"zz:x", "error XPST0081@0"},
      {"'a' + 1", "error XPTY0004@4"},
      {"xs:integer('x')", "error FORG0001@0"},
      {"1 div 0", "error FOAR0001@2"},
      {"1 idiv 0", "error FOAR0001@2"},
      {"(1, 2) + 1", "error XPTY0004@7"},
      {"boolean((1, 2))", "error FORG0006@0"},
      {"matches('a', '(')", "error FORX0002@0"},
      {"matches('a', 'a', 'z')", "error FORX0001@0"},
      {"error()", "error FOER0000@0"},
      {"(1, //cbc:ID)/.", "error XPTY0019@13"},
      {"let $f := function($n, $self) { $self($n + 1, $self) } return $f(1, $f)", "error XPDY0130@0"},
      {"xs:date('2024-02-30')", "error FORG0001@0"},
      {"exactly-one(())", "error FORG0005@0"},
      {"1 to 10000000000", "error XPDY0130@0"},
  };
  for (const Case& c : cases) {
    const std::string got = eval(c.expr);
    // positions of dynamic errors are those of the innermost expression that raised them
    EXPECT_EQ(got.substr(0, got.find('@')), std::string(c.expected).substr(0, std::string(c.expected).find('@')))
        << c.expr;
    // Rows whose text contains "function" skip the position check. That is the endless recursion,
    // where the place at which the limit strikes depends on the depth reached.
    if (std::string(c.expr).find("function") == std::string::npos) {
      EXPECT_EQ(got, c.expected) << c.expr;
    }
  }
}

TEST_F(Engine, HostileNestingIsRefusedWithAnError) {
  // Fourteen characters are "error " and the eight-character code; the position is left open, as
  // it depends on where the nesting limit takes hold.
  const std::string deep_parens = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(eval(deep_parens).substr(0, 14), "error XPST0003");
  std::string long_sum = "1";
  // The text has no brackets, yet 100000 additions group to the left, so a tree of them would be
  // as deep as the sum is long. It has to be refused like the nested parentheses.
  for (int i = 0; i < 100000; ++i) long_sum += "+1";
  EXPECT_EQ(eval(long_sum).substr(0, 14), "error XPST0003");
  std::string deep_preds = "1";
  // Each round wraps the previous text once more, giving "(1)[1]", then "((1)[1])[1]", so
  // parentheses and predicates nest together.
  for (int i = 0; i < 5000; ++i) deep_preds = "(" + deep_preds + ")[1]";
  EXPECT_EQ(eval(deep_preds).substr(0, 14), "error XPST0003");
  // a long but flat expression is fine
  std::string many = "count((1";
  // The text opens with two parentheses: the inner one makes the 10001 ones a single sequence
  // argument. With one parenthesis they would be 10001 arguments to count, which is an error of
  // its own.
  for (int i = 0; i < 10000; ++i) many += ",1";
  EXPECT_EQ(eval(many + "))"), "10001");
}

TEST_F(Engine, DiagnosticsStayValidUtf8) {
  // The first text fails while parsing, the second when its string is cast. Both carry long runs
  // of two-byte letters, so a message shortened at a byte count could end in half a character.
  for (const char* text : {"1 + ) 'äöüäöüäöüäöüäöüäöüäöüäöü'", "xs:integer('ääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää')"}) {
    auto q = xp::compile(store, sc, text);
    std::string diagnostic;
    if (!q) {
      diagnostic = q.error().diagnostic();
    } else {
      // If the expression compiles, the run has to fail, since otherwise there would be no
      // diagnostic to look at.
      auto r = xp::run(store, *q, store.document_node(doc));
      ASSERT_FALSE(r.ok());
      diagnostic = r.error().diagnostic();
    }
    EXPECT_TRUE(quorvel::platform::text::is_valid_utf8(diagnostic)) << diagnostic;
  }
}

TEST_F(Engine, EffectiveBooleanValueFailsOnSequencesOfAtomics) {
  // A sequence of two integers is a valid result, so compiling and running must succeed. The
  // failure belongs to the conversion to a boolean, which has no value for several items that
  // start with an atomic one.
  auto q = xp::compile(store, sc, "(1, 2)");
  ASSERT_TRUE(q.ok());
  auto r = xp::run(store, *q, store.document_node(doc));
  ASSERT_TRUE(r.ok());
  auto b = xp::effective_boolean_value(store, *r);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().code, "FORG0006");
  EXPECT_NE(b.error().diagnostic().find("FORG0006"), std::string::npos);
}

TEST_F(Engine, NodesHaveIdentityAndPaths) {
  // The comma joins the two lists without removing duplicates. [1] applies within each parent, and
  // each cbc:ID is the first in its own parent, so the second list has the same four nodes and the
  // total is 8.
  auto q = xp::compile(store, sc, "//cbc:ID, //cbc:ID[1]");
  ASSERT_TRUE(q.ok());
  auto r = xp::run(store, *q, store.document_node(doc));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 8u);
  EXPECT_TRUE((*r)[0].is_node());
  // Items 0 and 4 are the same R-1 element reached by two paths. Equal nodes must also hash alike,
  // or a hash set would keep both.
  EXPECT_EQ((*r)[0].as_node(), (*r)[4].as_node());
  EXPECT_EQ(xp::NodeRefHash()((*r)[0].as_node()), xp::NodeRefHash()((*r)[4].as_node()));
  EXPECT_EQ(xp::node_path(store, (*r)[1].as_node()),
            "/Q{urn:inv}Invoice[1]/Q{urn:cac}InvoiceLine[1]/Q{urn:cbc}ID[1]");
}

// Positions in a path count only the preceding siblings of the same kind and name: a
// namespace, a processing-instruction target or another kind in between starts its own count.
TEST(NodePath, CountsSiblingsOfTheSameKindAndName) {
  xp::DocumentStore store;
  auto doc = store.add_document(
      "<r xmlns:x=\"urn:x\"><a/><x:a/>t<a/><?p?><!--c--><?q?><?p?><x:a/>u<a><a/></a></r>");
  ASSERT_TRUE(doc.ok()) << doc.error();
  xp::StaticContext sc;
  sc.declare_namespace("x", "urn:x");
  // The first part yields the eleven children of r in document order, the second the a inside the
  // last a. Both parts return nodes only, which as_node below relies on.
  auto q = xp::compile(store, sc, "/r/node(), //a/a");
  ASSERT_TRUE(q.ok());
  auto r = xp::run(store, *q, store.document_node(*doc));
  ASSERT_TRUE(r.ok());
  std::string paths;
  for (const xp::Item& item : *r) paths += xp::node_path(store, item.as_node()) + " ";
  // Q{} stands for no namespace, so a and x:a count separately and the third plain a is a[3]. The
  // texts t and u are numbered 1 and 2 although other nodes lie between them, and the second p
  // instruction is 2 despite q before it.
  EXPECT_EQ(paths,
            "/Q{}r[1]/Q{}a[1] /Q{}r[1]/Q{urn:x}a[1] /Q{}r[1]/text()[1] /Q{}r[1]/Q{}a[2] "
            "/Q{}r[1]/processing-instruction(p)[1] /Q{}r[1]/comment()[1] "
            "/Q{}r[1]/processing-instruction(q)[1] /Q{}r[1]/processing-instruction(p)[2] "
            "/Q{}r[1]/Q{urn:x}a[2] /Q{}r[1]/text()[2] /Q{}r[1]/Q{}a[3] /Q{}r[1]/Q{}a[3]/Q{}a[1] ");
}

// Parts that read only the document keep their value between runs; parts that read an
// external variable are computed for each run's value.
TEST_F(Engine, ExternalVariablesChangeBetweenRunsBesideKeptDocumentParts) {
  // The declaration has to come before compile, which would otherwise report $v as undeclared.
  sc.declare_variable("v");
  // The comparison looks just at the IDs inside invoice lines, which are numeric. "R-1" would not
  // convert to a number when compared with an integer.
  auto q = xp::compile(store, sc, "count(//cbc:ID) + count(//cac:InvoiceLine[cbc:ID = $v]) * 10 + $v");
  ASSERT_TRUE(q.ok());
  // One compiled query serves the three runs. 7 matches no line, so a count kept from the run
  // before would show.
  for (int v : {1, 2, 7}) {
    const xp::Sequence value = {xp::Item::integer(v)};
    // The span passes one sequence for the one declared variable, and value stays alive until the
    // run is over.
    auto r = xp::run(store, *q, store.document_node(doc), std::span<const xp::Sequence>(&value, 1));
    ASSERT_TRUE(r.ok());
    // The four IDs are the constant part: 2 gives 4 + 10 + 2 = 16, and 7 gives 4 + 0 + 7 = 11.
    EXPECT_EQ(*xp::string_value(store, r->front()), std::to_string(4 + (v <= 3 ? 10 : 0) + v)) << v;
  }
}

TEST_F(Engine, DefaultElementNamespaceAppliesToUnprefixedNames) {
  // An empty prefix sets the namespace for unprefixed element names. Without it //ID would look
  // for elements in no namespace and count 0.
  sc.declare_namespace("", "urn:cbc");
  EXPECT_EQ(eval("count(//ID)"), "4");
}

}  // namespace

// A store over a tree parsed elsewhere reads it as its own and leaves its name table as it
// was: the queries' new names go to the store's extension.
TEST(SharedTree, IsReadWithoutChangingItsNames) {
  auto parsed = quorvel::platform::xmltree::parse(kDoc);
  ASSERT_TRUE(parsed.ok());
  auto tree = std::make_shared<const quorvel::platform::xmltree::Document>(std::move(parsed).value());
  // Taken before the store exists, so that names added while building the store would be noticed
  // as well as those added by compiling.
  const std::size_t names_before = tree->names().size();
  xp::DocumentStore store(tree);
  xp::StaticContext sc;
  sc.declare_namespace("cbc", "urn:cbc");
  sc.declare_namespace("cac", "urn:cac");
  // cac:Missing occurs nowhere in the tree, so compiling brings in a new name while its count is
  // 0. The other parts read names and texts that the tree already holds.
  auto q = xp::compile(store, sc, "string-join((//cbc:ID, count(//cac:Missing), local-name(/*)), ',')");
  ASSERT_TRUE(q.ok());
  // The shared tree is document 0 of the store, without a call to add_document.
  auto r = xp::run(store, *q, store.document_node(0));
  ASSERT_TRUE(r.ok() && r->size() == 1);
  EXPECT_EQ(*xp::string_value(store, (*r)[0]), "R-1,1,2,3,0,Invoice");
  EXPECT_EQ(tree->names().size(), names_before);
  EXPECT_GT(store.names().size(), names_before);
}
