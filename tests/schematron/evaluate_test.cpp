// Rule-set evaluation with Schematron semantics on the XPath engine: first matching rule
// per pattern, counts, findings in node order, technical texts for engine errors.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "platform/base/panic.hpp"
#include "schematron/evaluate.hpp"

namespace quorvel::schematron {
namespace {

// Covers rule evaluation at three levels: one schema against one invoice, several named rule sets
// whose results travel through a channel, and the guard around the rule thread's work. Most tests
// hand patterns to evaluate, which wraps them in a schema, runs them in three ways and returns the
// report of the first run. This invoice is their shared input. Its five lines hold 1, 2, abc, 4
// and 5; the third makes number() give NaN and a cast to integer fail on exactly one node.
constexpr std::string_view kInvoice =
    "<inv xmlns='urn:inv' xmlns:c='urn:c'>"
    "<c:line><c:n>1</c:n></c:line><c:line><c:n>2</c:n></c:line><c:line><c:n>abc</c:n></c:line>"
    "<c:line><c:n>4</c:n></c:line><c:line><c:n>5</c:n></c:line></inv>";

// Flattens a report into one text, with evaluations and assertions first, so that a single string
// comparison covers counts, order, messages and errors. Every finding must have its message set,
// since it is dereferenced here.
std::string rendered(const SchematronReport& report) {
  std::string out = std::to_string(report.evaluations) + "/" + std::to_string(report.assertions) + "\n";
  for (const SchematronFinding& f : report.findings) out += f.id + " " + f.flag + " " + *f.message + " @" + f.location + "\n";
  for (const std::string& error : report.errors) out += error + "\n";
  return out;
}

// Evaluated as the rule thread does it with the queries compiled on the spot, and also with
// them compiled ahead, attached to a store whose names begin with theirs or not: all three
// must give the same report.
SchematronReport evaluate(std::string_view body, std::string_view xml = kInvoice) {
  std::string text =
      "<schema xmlns='http://purl.oclc.org/dsdl/schematron' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
      "xmlns:u='utils'><ns prefix='i' uri='urn:inv'/><ns prefix='c' uri='urn:c'/>" +
      std::string(body) + "</schema>";
  Result<CompiledSchema> schema = prepare_rule_set(text);
  EXPECT_TRUE(schema.ok()) << (schema.ok() ? "" : schema.error());
  Result<SchematronReport> report = evaluate_schema(*schema, xml);
  EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error());
  // ASSERT macros cannot be used in a function that returns a value, so a failed run is recorded
  // above and an empty report returned.
  if (!report.ok()) return SchematronReport{};
  auto shared = std::make_shared<const CompiledSchema>(*schema);
  for (bool names_first : {true, false}) {
    PreparedRuleSet rules = prepare_queries(shared);
    compile_ahead(rules, std::atomic<bool>(false));
    // The invoice receives a raw pointer to the name store of the rules. Since rules is declared
    // first it is destroyed last, so the store outlives the document.
    ParsedInvoice invoice(xml, names_first ? rules.names.get() : nullptr);
    Result<SchematronReport> ahead = evaluate_schema(rules, invoice);
    // If the run compiled ahead fails, its error text is compared instead, which fails the check
    // and shows the reason.
    EXPECT_EQ(ahead.ok() ? rendered(*ahead) : ahead.error(), rendered(*report)) << "names first: " << names_first;
  }
  return *report;
}

TEST(RuleEvaluation, FirstMatchingRuleOfAPatternTakesTheNode) {
  SchematronReport report = evaluate(
      "<pattern><rule context='c:line'><assert id='A' test='false()'>first</assert></rule>"
      "<rule context='c:line[1]'><assert id='B' test='false()'>second</assert></rule></pattern>"
      "<pattern><rule context='/i:inv/c:line[1]'><assert id='C' test='false()'>other pattern</assert></rule></pattern>");
  ASSERT_EQ(report.findings.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(report.findings[i].id, "A");
  EXPECT_EQ(report.findings[5].id, "C");
  EXPECT_EQ(report.evaluations, 6u);
  EXPECT_EQ(report.assertions, 3u);
  EXPECT_TRUE(report.errors.empty());
}

TEST(RuleEvaluation, ARuleWithoutRemainingNodesCompilesNothing) {
  // The tests of B and C are not valid XPath, yet no error may appear: B's line was taken by the
  // first rule and C's context matches nothing. This must also hold when queries are compiled
  // ahead, because evaluate compares those reports.
  SchematronReport report = evaluate(
      "<pattern><rule context='c:line'><assert id='A' test='true()'/></rule>"
      "<rule context='c:line[2]'><assert id='B' test='this is ( not xpath'/></rule>"
      "<rule context='c:nothing'><assert id='C' test='(('/></rule></pattern>");
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(report.findings.empty());
  EXPECT_EQ(report.evaluations, 5u);
  EXPECT_EQ(report.assertions, 3u);
}

TEST(RuleEvaluation, FindingsFollowTheNodesInDocumentOrder) {
  SchematronReport report =
      evaluate("<pattern><rule context='c:line'><assert id='odd' flag='warning' test='number(c:n) mod 2 = 0'>"
               "  Line <name/> is odd </assert></rule></pattern>");
  ASSERT_EQ(report.findings.size(), 3u);  // 1, abc (NaN) and 5
  // A location drops the prefix and gives the first of several siblings no index; later ones are
  // numbered from 1, as in line[3]. The lines with 2 and 4 pass. NaN is never equal to 0, so abc
  // counts as a finding, not an error.
  EXPECT_EQ(report.findings[0].location, "/inv/line");
  EXPECT_EQ(report.findings[1].location, "/inv/line[3]");
  EXPECT_EQ(report.findings[2].location, "/inv/line[5]");
  EXPECT_EQ(report.findings[0].flag, "warning");
  // The name element in the message becomes the fixed text "[Element]", and the spaces around the
  // whole message are trimmed.
  EXPECT_EQ(*report.findings[0].message, "Line [Element] is odd");
}

// A large invoice (over 2,000 nodes) is tested in pieces on several threads; the findings
// still follow the rule set's order and, within an assertion, the nodes' order.
TEST(RuleEvaluation, FindingsOfManyNodesKeepTheirOrder) {
  std::string xml = "<inv xmlns='urn:inv' xmlns:c='urn:c'>";
  for (int i = 1; i <= 7000; ++i) xml += "<c:line><c:n>" + std::to_string(i) + "</c:n></c:line>";
  xml += "</inv>";
  SchematronReport report = evaluate(
      "<pattern><rule context='c:line'><assert id='A' test='number(c:n) mod 3000 != 0'/>"
      "<assert id='B' test='number(c:n) mod 2500 != 0'/></rule></pattern>"
      "<pattern><rule context='c:line'><let name='n' value='number(c:n)'/>"
      "<assert id='C' test='$n mod 2000 != 0'/><assert id='D' test='$n != 6999'/></rule></pattern>",
      xml);
  // Two patterns with two assertions each visit all 7000 lines: 4 × 7000.
  EXPECT_EQ(report.evaluations, 28000u);
  std::string seen;
  for (const SchematronFinding& f : report.findings) seen += f.id + f.location + " ";
  EXPECT_EQ(seen,
            "A/inv/line[3000] A/inv/line[6000] B/inv/line[2500] B/inv/line[5000] "
            "C/inv/line[2000] C/inv/line[4000] C/inv/line[6000] D/inv/line[6999] ");
}

TEST(RuleEvaluation, ADynamicErrorOnOneNodeOfFiveIsOneTechnicalText) {
  SchematronReport report =
      evaluate("<pattern><rule context='c:line'><assert id='INT' test='xs:integer(c:n) gt 0'/></rule></pattern>");
  // The failing node still counts as an evaluation. It yields a technical text in place of a
  // finding, and the other four lines are tested as usual.
  EXPECT_EQ(report.evaluations, 5u);
  EXPECT_TRUE(report.findings.empty());
  ASSERT_EQ(report.errors.size(), 1u);
  const std::string& text = report.errors[0];
  EXPECT_TRUE(text.starts_with("INT: FORG0001")) << text;
  // The query is quoted as it was run, with the test wrapped in boolean().
  EXPECT_NE(text.find(" @ /inv/line[3] in boolean(xs:integer(c:n) gt 0)"), std::string::npos) << text;
}

TEST(RuleEvaluation, CompileErrorsNameTheAssertionOrTheContext) {
  SchematronReport report = evaluate(
      "<pattern><rule context='c:line[1]'><assert id='BAD' test='1 +'/><assert id='OK' test='true()'/></rule>"
      "</pattern><pattern><rule context='c:line['><assert id='X' test='true()'/></rule></pattern>");
  // A compile error is reported once, without a location, since no single node caused it. A broken
  // test is named by its assertion's id, a broken context by its own text.
  ASSERT_EQ(report.errors.size(), 2u);
  EXPECT_TRUE(report.errors[0].starts_with("BAD: XPST0003")) << report.errors[0];
  EXPECT_TRUE(report.errors[0].ends_with(" in boolean(1 +)")) << report.errors[0];
  EXPECT_EQ(report.errors[0].find(" @ "), std::string::npos);
  EXPECT_TRUE(report.errors[1].starts_with("Kontext c:line[: XPST0003")) << report.errors[1];
  // Only OK is counted: BAD never compiled, and the second rule had no usable context to select
  // nodes.
  EXPECT_EQ(report.evaluations, 1u);
}

TEST(RuleEvaluation, QueriesCarryLetsGlobalsAndFunctions) {
  SchematronReport report = evaluate(
      "<let name='limit' value='3'/>"
      "<xsl:function name='u:big' as='xs:boolean'><xsl:param name='v' as='xs:decimal'/>"
      "<xsl:sequence select='$v &gt; $limit'/></xsl:function>"
      "<pattern><rule context='c:line[c:n castable as xs:decimal]'><let name='n' value='c:n'/>"
      "<assert id='BIG' test='not(u:big($n))'/></rule></pattern>");
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  // The context keeps the four lines that can be cast to a decimal. Of 1, 2, 4 and 5, the last two
  // exceed the global limit of 3, which the function reads from outside its own parameters.
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(report.findings[0].location, "/inv/line[4]");
}

// A rule's lets are computed once per node for all its assertions; where that fails, each
// assertion reports the error as its whole query (lets included) gives it, and a let that
// shadows a global keeps its own value.
TEST(RuleEvaluation, SharedLetsGiveTheResultsAndErrorsOfTheWholeQuery) {
  SchematronReport report = evaluate(
      "<let name='limit' value='10'/>"
      "<pattern><rule context='c:line'><let name='i' value='xs:integer(c:n)'/><let name='twice' value='$i * 2'/>"
      "<assert id='A' test='$twice gt 2'/><assert id='B' test='true()'/></rule></pattern>"
      "<pattern><rule context='c:line[1]'><let name='limit' value='1'/>"
      "<assert id='C' test='$limit = 1'/></rule></pattern>");
  EXPECT_EQ(report.evaluations, 11u);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].id, "A");
  EXPECT_EQ(report.findings[0].location, "/inv/line");
  // B does not use the lets, yet it reports the failed cast too, as its whole query would. Errors
  // follow the assertions, A before B.
  ASSERT_EQ(report.errors.size(), 2u);
  const std::string whole = "let $i := (xs:integer(c:n)), $twice := ($i * 2) return boolean(";
  // The position refers to the whole query including its lets: the eleven characters "let $i := ("
  // stand before the cast.
  EXPECT_TRUE(report.errors[0].starts_with("A: FORG0001 at position 11: ")) << report.errors[0];
  EXPECT_TRUE(report.errors[0].ends_with(" @ /inv/line[3] in " + whole + "$twice gt 2)")) << report.errors[0];
  EXPECT_TRUE(report.errors[1].starts_with("B: FORG0001 at position 11: ")) << report.errors[1];
  EXPECT_TRUE(report.errors[1].ends_with(" @ /inv/line[3] in " + whole + "true())")) << report.errors[1];
}

TEST(RuleEvaluation, TheRootsPrefixesAreBoundInEveryQuery) {
  // u is declared only on the rule set's root element; the test compiles only with it bound.
  SchematronReport report = evaluate("<pattern><rule context='/'><assert id='U' test='empty(//u:x)'/></rule></pattern>");
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.evaluations, 1u);
}

TEST(RuleEvaluation, AnUnreadableInvoiceEndsTheRuleSet) {
  // The schema has no patterns, so the error can only come from reading the invoice. It ends the
  // evaluation as a failed result, not as an entry in a report's error list.
  Result<CompiledSchema> schema = prepare_rule_set("<schema xmlns='http://purl.oclc.org/dsdl/schematron'/>");
  ASSERT_TRUE(schema.ok());
  Result<SchematronReport> report = evaluate_schema(*schema, "<inv>");
  ASSERT_FALSE(report.ok());
  EXPECT_TRUE(report.error().starts_with("XML für Regelprüfung nicht lesbar: ")) << report.error();
}

// The one message of the rule thread's work on these rule sets.
RuleSetResults run_on(const std::vector<std::string>& names, std::string_view xml) {
  auto [sender, receiver] = make_channel<RuleSetResults>();
  run_rule_sets(names, xml, sender);
  RuleSetResults results;
  // The rule sets run on the calling thread, so their message is already waiting once
  // run_rule_sets returns. That is why a deadline of now is enough.
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now(), results), ReceiveStatus::received);
  return results;
}

TEST(RuleSetRun, ANameRequestedTwiceIsEvaluatedTwice) {
  // Results keep the order and number of the requested names. The unknown name in the middle still
  // takes a slot, so the repeated set is found at index 2.
  RuleSetResults results = run_on({"en16931-ubl", "nope", "en16931-ubl"},
                                  "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>");
  ASSERT_EQ(results.size(), 3u);
  const auto& first = std::get<SchematronReport>(results[0].outcome);
  const auto& again = std::get<SchematronReport>(results[2].outcome);
  // This is the number of assertions in the whole rule set, whatever the invoice contains, so it
  // has to be updated when the rule set changes.
  EXPECT_EQ(first.assertions, 979u);
  EXPECT_EQ(first.evaluations, again.evaluations);
  EXPECT_EQ(first.findings.size(), again.findings.size());
  // The bare root element must violate some rules; otherwise the equal sizes above would compare
  // nothing.
  EXPECT_FALSE(first.findings.empty());
}


TEST(RuleSetRun, AnUnreadableInvoiceIsReportedByEveryRuleSet) {
  RuleSetResults results = run_on({"en16931-ubl", "xrechnung-ubl"}, "<Invoice");
  ASSERT_EQ(results.size(), 2u);
  // A failure to read the invoice fills each requested slot with its own error text, so no rule
  // set goes without an answer.
  for (const RuleSetResult& result : results) {
    ASSERT_TRUE(std::holds_alternative<std::string>(result.outcome)) << result.name;
    EXPECT_TRUE(std::get<std::string>(result.outcome).starts_with("XML für Regelprüfung nicht lesbar: "));
  }
}

TEST(RuleThreadGuard, NoDefectEscapesAndEachLeavesOnePanicLine) {
  struct Case {
    const char* name;
    std::function<void()> work;
    std::vector<std::string> lines;  // what stderr must contain
  };
  const Case cases[] = {
      {"finishes", [] {}, {}},
      {"panic", [] { panic("kaputt"); }, {"quorvel: panicked at ", "\nkaputt\n"}},
      {"library exception", [] { throw std::length_error("zu lang"); }, {"quorvel: panicked at ", "\nzu lang\n"}},
      {"anything else", [] { throw 7; }, {"quorvel: panicked at "}},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // The guard runs the work on this thread, so an exception that got past it would fail the test
    // directly.
    guard_rule_thread(c.work);
    std::string written = testing::internal::GetCapturedStderr();
    if (c.lines.empty()) {
      EXPECT_EQ(written, "") << c.name;
    }
    for (const std::string& line : c.lines) EXPECT_NE(written.find(line), std::string::npos) << c.name << ": " << written;
    // One line per defect: a panic is not written a second time by the guard.
    std::size_t first = written.find("quorvel: panicked at ");
    // Searches for a second panic line behind the first. If there is no first one, the result is
    // taken as it is, because adding 1 to npos would wrap to 0 and restart the search at the
    // beginning.
    EXPECT_EQ(first == std::string::npos ? first : written.find("quorvel: panicked at ", first + 1),
              std::string::npos)
        << c.name;
  }
}

}  // namespace
}  // namespace quorvel::schematron
