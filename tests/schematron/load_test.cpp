// Schematron loading: the compiled-in rule sets, includes, lets, rules, assertions and
// the xsl:function bodies, each with the failure that ends a load.
#include <gtest/gtest.h>

#include "lib/artefacts.hpp"
#include "schematron/evaluate.hpp"
#include "schematron/load.hpp"

namespace quorvel::schematron {
namespace {

// Feeds short schema texts and the compiled-in rule sets through load_schema and checks the
// namespaces, variables, functions and patterns that come out, or the message that ended the load.
// Most cases write only the inside of a schema: load_body puts the root around it, load_text
// parses and loads it, and the test reads schema and error from one Loaded. The last suites enter
// one level higher, through prepare_rule_set with a whole schema text and run_rule_sets with rule
// set names and a channel for the results. Apart from the DTD refusal, messages are compared word
// for word, so a new wording must be changed here too.
constexpr std::string_view kOpen =
    "<schema xmlns='http://purl.oclc.org/dsdl/schematron' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";

// load_schema fills the schema through a reference and returns the error on its own, so both are
// kept; an empty error means the load went through.
struct Loaded {
  CompiledSchema schema;
  LoadError error;
};

// The parsed document dies when this function returns, while the tests read the schema afterwards.
// Nothing in a CompiledSchema may therefore point into the tree it was loaded from.
Loaded load_text(std::string_view text) {
  Result<Document> doc = platform::xmltree::parse(text);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
  Loaded loaded;
  loaded.error = load_schema(loaded.schema, *doc, doc->document_element());
  return loaded;
}

// The root from kOpen makes Schematron the default namespace and binds xsl, so a body can write
// plain rule or let elements and xsl:function without declaring anything.
Loaded load_body(std::string_view body) { return load_text(std::string(kOpen) + std::string(body) + "</schema>"); }

std::size_t rule_count(const CompiledSchema& s) {
  std::size_t n = 0;
  for (const Pattern& p : s.patterns) n += p.size();
  return n;
}

// Counts asserts and reports alike, since a report is stored in the same list with its test
// negated.
std::size_t assertion_count(const CompiledSchema& s) {
  std::size_t n = 0;
  for (const Pattern& p : s.patterns)
    for (const SchematronRule& r : p) n += r.assertions.size();
  return n;
}

// The counts are exact, so replacing a bundled rule set means updating its row. They also show a
// load that silently drops rules without reporting an error.
TEST(SchematronLoading, CompiledInRuleSetsLoadWithTheirCounts) {
  struct Expected {
    const char* name;
    std::size_t variables, functions, rules, assertions;
  };
  // The bundled versions (see the artefacts' README): EN 16931 1.3.16 and XRechnung 2.5.1-SNAPSHOT.
  for (const Expected& e : {Expected{"xrechnung-ubl", 32, 13, 38, 76}, Expected{"xrechnung-cii", 26, 13, 42, 71},
                            Expected{"en16931-ubl", 0, 0, 104, 979}, Expected{"en16931-cii", 0, 0, 113, 806}}) {
    Loaded loaded = load_text(*artefacts::rule_text(e.name));
    // Asserted before the counts, so a set that fails to load shows its message and not four
    // misleading numbers.
    ASSERT_FALSE(loaded.error) << e.name << ": " << *loaded.error;
    EXPECT_EQ(loaded.schema.variables.size(), e.variables) << e.name;
    EXPECT_EQ(loaded.schema.functions.size(), e.functions) << e.name;
    EXPECT_EQ(rule_count(loaded.schema), e.rules) << e.name;
    EXPECT_EQ(assertion_count(loaded.schema), e.assertions) << e.name;
  }
}

// kOpen declares two namespaces on the root, yet the list stays empty: load_schema itself takes
// only ns elements. The root's own prefixes appear in the prepare_rule_set test below.
TEST(SchematronLoading, AnEmptyRootAddsNothing) {
  Loaded loaded = load_body("");
  EXPECT_FALSE(loaded.error);
  EXPECT_TRUE(loaded.schema.variables.empty() && loaded.schema.patterns.empty() && loaded.schema.namespaces.empty());
}

// The href is judged by its ending alone and with case: X-common.sch is accepted, Common.sch and
// common.sch.xml are not. What comes in is a list of variables without any pattern.
TEST(SchematronLoading, IncludesEndingInCommonSchGetTheVariablePattern) {
  for (const char* href : {"../common.sch", "common.sch", "X-common.sch"}) {
    Loaded loaded = load_body(std::string("<include href='") + href + "'/>");
    ASSERT_FALSE(loaded.error) << href;
    EXPECT_EQ(loaded.schema.variables.size(), 19u) << href;  // bundled common.sch
    EXPECT_EQ(loaded.schema.variables.front().name, "XR-MAJOR-MINOR-VERSION");
    EXPECT_TRUE(loaded.schema.patterns.empty());
  }
  // A missing href counts as an empty one, which leaves two spaces in the last message.
  const std::pair<const char*, const char*> refused[] = {
      {"<include href='../Common.sch'/>", "include ../Common.sch nicht gefunden"},
      {"<include href='common.sch.xml'/>", "include common.sch.xml nicht gefunden"},
      {"<include/>", "include  nicht gefunden"},
  };
  for (const auto& [body, message] : refused) EXPECT_EQ(load_body(body).error, message) << body;
}

// Of the three patterns one survives. The first holds just a let and the second just an abstract
// rule, so neither has a rule to run; the third keeps both of its rules.
TEST(SchematronLoading, PatternsKeepTheirRulesAndGlobalLets) {
  Loaded loaded = load_body(
      "<ns prefix='cbc' uri='urn:cbc'/><ns/>"
      "<pattern><let name='only' value='1'/></pattern>"
      "<pattern><rule abstract='true' context='x'><assert test='a'/></rule></pattern>"
      "<pattern><let name='g' value='2'/>"
      "<rule abstract='false' context='a'><let name='g' value='3'/><assert test='t1' id='A-1' flag='warning'>"
      "  Line one\n\t and  <name/> two  <emph>emph</emph><value-of select='x'/></assert>"
      "<report test='a = b'/><report/><assert/><p>ignored</p></rule>"
      "<rule/></pattern>"
      "<title>t</title><phase id='p'/><other:x xmlns:other='urn:o'/>");
  ASSERT_FALSE(loaded.error) << *loaded.error;
  const CompiledSchema& s = loaded.schema;
  // An ns element without attributes is still kept, with an empty prefix.
  ASSERT_EQ(s.namespaces.size(), 2u);
  EXPECT_EQ(s.namespaces[0].prefix, "cbc");
  EXPECT_EQ(s.namespaces[1].prefix, "");
  // A let directly under a pattern becomes global even if its pattern is dropped, as with $only.
  // The second $g stands inside a rule and stays there with value 3, so it does not clash with the
  // global value 2.
  ASSERT_EQ(s.variables.size(), 2u);
  EXPECT_EQ(s.variables[0].name, "only");
  EXPECT_EQ(s.variables[1].value, "2");
  ASSERT_EQ(s.patterns.size(), 1u);
  ASSERT_EQ(s.patterns[0].size(), 2u);
  const SchematronRule& rule = s.patterns[0][0];
  EXPECT_EQ(rule.context, "a");
  ASSERT_EQ(rule.lets.size(), 1u);
  EXPECT_EQ(rule.lets[0].value, "3");
  ASSERT_EQ(rule.assertions.size(), 4u);
  EXPECT_EQ(rule.assertions[0].id, "A-1");
  EXPECT_EQ(rule.assertions[0].flag, "warning");
  // Runs of blanks, tabs and line breaks shrink to one space, name becomes a fixed placeholder,
  // emph gives its text and value-of gives nothing.
  EXPECT_EQ(rule.assertions[0].message, "Line one and [Element] two emph");
  // A report fires when its test is true, an assertion when its test is false, so the negation
  // lets one evaluation serve both. A missing test reads as true(): the empty report becomes
  // not(true()) and the empty assert becomes true().
  EXPECT_EQ(rule.assertions[1].test, "not(a = b)");
  EXPECT_EQ(rule.assertions[1].flag, "fatal");
  EXPECT_EQ(rule.assertions[2].test, "not(true())");
  EXPECT_EQ(rule.assertions[3].test, "true()");
  EXPECT_EQ(rule.assertions[3].message, "");
  // A rule without a context falls back to the document root.
  EXPECT_EQ(s.patterns[0][1].context, "/");
}

// A repeated global name is accepted while the values are equal; 1 against 2 ends the load. A let
// without a value is bound to the empty sequence.
TEST(SchematronLoading, GlobalLetsMayRepeatOnlyWithTheSameValue) {
  EXPECT_FALSE(load_body("<let name='a' value='1'/><pattern><let name='a' value='1'/></pattern>").error);
  EXPECT_EQ(load_body("<let name='a' value='1'/><pattern><let name='a' value='2'/></pattern>").error,
            "Variable $a ist mehrfach mit unterschiedlichem Wert definiert");
  Loaded absent = load_body("<let name='b'/>");
  EXPECT_EQ(absent.schema.variables.at(0).value, "()");
}

// Abstract rules are otherwise left out of the result, so the check for extends has to come before
// they are skipped.
TEST(SchematronLoading, ExtendsEndsTheLoadEvenInAnAbstractRule) {
  EXPECT_EQ(load_body("<pattern><rule abstract='true'><extends rule='x'/></rule></pattern>").error,
            "Regeln mit sch:extends werden nicht unterstützt");
}

// The item name is fn- plus the function name with each colon turned into a dash. Variables become
// one let chain, the sequence its return value, and choose a nested if.
TEST(SchematronLoading, FunctionsBecomeOneExpression) {
  Loaded loaded = load_body(
      "<xsl:function name='u:a:b' as='xs:boolean'><xsl:param name='p' as='xs:string?'/><xsl:param name='q'/>"
      "<xsl:variable name='v' select='E'/><xsl:variable><x/></xsl:variable><xsl:sequence select='R'/>"
      "</xsl:function>"
      "<xsl:function name='u:c'><xsl:choose><xsl:when test='T'><xsl:sequence select='A'/></xsl:when>"
      "<xsl:when><xsl:sequence select='C'/></xsl:when>"
      "<xsl:otherwise><xsl:sequence select='B'/></xsl:otherwise></xsl:choose></xsl:function>"
      "<xsl:function name='u:d'><xsl:choose><xsl:when test='T'/></xsl:choose></xsl:function>"
      "<xsl:function name='u:e'/>"
      "<xsl:function name='u:f'><xsl:variable name='w' select='1'/></xsl:function>");
  ASSERT_FALSE(loaded.error) << *loaded.error;
  const std::vector<SchemaFunction>& f = loaded.schema.functions;
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].item_name, "fn-u-a-b");
  EXPECT_EQ(f[0].as_type, "xs:boolean");
  ASSERT_EQ(f[0].params.size(), 2u);
  EXPECT_EQ(f[0].params[0].as_type, "xs:string?");
  EXPECT_FALSE(f[0].params[1].as_type.has_value());
  // Each value gets its own parentheses, so a select containing commas or operators stays one
  // operand. The variable without a name is bound as $_, and without a select its value is empty.
  EXPECT_EQ(f[0].body, "let $v := (E), $_ := (()) return (R)");
  // A when without a test becomes false(): its branch is still written but cannot be taken.
  EXPECT_EQ(f[1].body, "(if (T) then ((A)) else if (false()) then ((C)) else ((B)))");
  // XPath requires an else, so a choose without otherwise ends in the empty sequence.
  EXPECT_EQ(f[2].body, "(if (T) then (()) else (()))");
  EXPECT_EQ(f[3].body, "()");
  EXPECT_FALSE(f[3].as_type.has_value());
  EXPECT_EQ(f[4].body, "let $w := (1) return ()");
}

// The refusal also reaches elements nested inside a sequence. Skipping them would change what the
// function returns without anyone noticing.
TEST(SchematronLoading, UnsupportedXsltEndsTheLoad) {
  EXPECT_EQ(load_body("<xsl:function name='u:x'><xsl:if test='1'/></xsl:function>").error,
            "Funktion u:x: XSLT-Element xsl:if wird nicht unterstützt");
  EXPECT_EQ(load_body("<xsl:function name='u:y'><xsl:sequence><xsl:value-of/></xsl:sequence></xsl:function>").error,
            "Funktion u:y: XSLT-Element xsl:value-of wird nicht unterstützt");
}

TEST(SchematronLoading, ElementKindTestsCompareTheNamespace) {
  Result<Document> doc = platform::xmltree::parse(
      "<r><rule/><s:rule xmlns:s='http://purl.oclc.org/dsdl/schematron'/>"
      "<x:function xmlns:x='http://www.w3.org/1999/XSL/Transform'/>text</r>");
  ASSERT_TRUE(doc.ok());
  // The elements are written without blanks between them, so each next_sibling lands on the next
  // element and finally on the text node.
  NodeId plain = doc->first_child(doc->document_element());
  NodeId sch = doc->next_sibling(plain);
  NodeId xsl = doc->next_sibling(sch);
  NodeId text = doc->next_sibling(xsl);
  EXPECT_FALSE(is_schematron_element(*doc, plain, "rule"));
  EXPECT_TRUE(is_schematron_element(*doc, sch, "rule"));
  EXPECT_FALSE(is_schematron_element(*doc, sch, "pattern"));
  EXPECT_TRUE(is_xslt_element(*doc, xsl, "function"));
  EXPECT_FALSE(is_xslt_element(*doc, text, "function"));
}

}  // namespace
}  // namespace quorvel::schematron

namespace quorvel::schematron {
namespace {

// The first cbc entry is the root's and the second the ns element's; both are kept, in that order.
// The default namespace has no prefix and is not listed.
TEST(RuleSetPreparation, TakesTheRootsPrefixesFirstAndRefusesADtd) {
  Result<CompiledSchema> schema = prepare_rule_set(
      "<schema xmlns='http://purl.oclc.org/dsdl/schematron' xmlns:u='utils' xmlns:cbc='urn:root'>"
      "<ns prefix='cbc' uri='urn:own'/></schema>");
  ASSERT_TRUE(schema.ok()) << schema.error();
  ASSERT_EQ(schema->namespaces.size(), 3u);
  EXPECT_EQ(schema->namespaces[0].prefix, "u");
  EXPECT_EQ(schema->namespaces[1].uri, "urn:root");
  EXPECT_EQ(schema->namespaces[2].uri, "urn:own");

  // The declaration alone is enough for the refusal; the entity is never used.
  Result<CompiledSchema> with_dtd = prepare_rule_set(
      "<!DOCTYPE schema [<!ENTITY e 'x'>]><schema xmlns='http://purl.oclc.org/dsdl/schematron'/>");
  ASSERT_FALSE(with_dtd.ok());
  EXPECT_NE(with_dtd.error().find("DTD"), std::string::npos) << with_dtd.error();

  // A load error comes back unchanged as the error of the Result.
  Result<CompiledSchema> missing = prepare_rule_set(
      "<schema xmlns='http://purl.oclc.org/dsdl/schematron'><include href='rules.sch'/></schema>");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "include rules.sch nicht gefunden");
}

TEST(RuleSetRun, AnUnknownNameLeavesTheOtherResultsInPlace) {
  auto [sender, receiver] = make_channel<RuleSetResults>();
  run_rule_sets({"en16931-xyz", "variable-pattern"}, "<x/>", sender);
  RuleSetResults results;
  // The deadline is the present moment, so the results must already be in the channel when
  // run_rule_sets returns.
  ASSERT_EQ(receiver.receive_until(std::chrono::steady_clock::now(), results), ReceiveStatus::received);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].name, "en16931-xyz");
  // Each requested name keeps its place in the list, and a failed one carries its message as a
  // string where the outcome would stand.
  EXPECT_EQ(std::get<std::string>(results[0].outcome), "unbekanntes Regelwerk en16931-xyz");
  EXPECT_EQ(std::get<std::string>(results[1].outcome), "unbekanntes Regelwerk variable-pattern");
}

}  // namespace
}  // namespace quorvel::schematron
