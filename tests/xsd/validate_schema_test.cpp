// The schema step: kinds, translated findings with shortened locations, follow-up
// suppression, the 50-finding cap, reader limits and a failed schema build.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "xsd/validate_schema.hpp"

namespace quorvel::xsd {
namespace {

// The root tag is left open on purpose: whoever uses this head must append the children and
// "</Invoice>". Its length doubles as an insertion offset, since text put at
// std::string(kUblHead).size() in a finished invoice becomes the first child of the root.
constexpr std::string_view kUblHead =
    "<?xml version='1.0' encoding='ISO-8859-1'?>"
    "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
    "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' "
    "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>";

// Builds a schema-valid invoice when both text arguments are empty, so a test breaks exactly what
// it adds. The schema fixes the order of the children: `before_line` lands between IssueDate and
// the parties, `line_extra` inside each InvoiceLine between the amount and cac:Item. Content that
// is legal elsewhere can therefore still be a violation at these two places.
std::string ubl(std::string_view before_line, std::string_view line_extra = "", int lines = 1) {
  std::string text(kUblHead);
  text += "<cbc:ID>1</cbc:ID><cbc:IssueDate>2024-01-31</cbc:IssueDate>";
  text += before_line;
  text +=
      "<cac:AccountingSupplierParty/><cac:AccountingCustomerParty/>"
      "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID='EUR'>1.00</cbc:PayableAmount></cac:LegalMonetaryTotal>";
  for (int i = 0; i < lines; ++i) {
    // `line_extra` is repeated per line, so one bad element with `lines` = 2 yields two
    // violations, at InvoiceLine and InvoiceLine[2].
    text += "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:LineExtensionAmount currencyID='EUR'>1.00</cbc:LineExtensionAmount>";
    text += line_extra;
    text += "<cac:Item/></cac:InvoiceLine>";
  }
  return text + "</Invoice>";
}

// Starts from a fresh outcome on each call, so counts and findings of one document cannot leak
// into the next check.
official::OfficialOutcome run(std::string_view text) {
  official::OfficialOutcome outcome;
  validate_schema(text, outcome);
  return outcome;
}

TEST(SchemaStep, ValidInvoiceGivesTheLabelAndNoFinding) {
  official::OfficialOutcome outcome = run(ubl(""));
  EXPECT_EQ(outcome.xsd, "UBL 2.1 Invoice");
  EXPECT_EQ(outcome.xsdErrors, 0u);
  // GoogleTest evaluates the streamed text only when the check fails, so front() is not reached on
  // an empty list.
  EXPECT_TRUE(outcome.findings.empty()) << outcome.findings.front().message;
}

// The kind follows from the root element and its namespace alone; these roots have no content, yet
// each still gets its label.
TEST(SchemaStep, EachKindHasItsLabel) {
  official::OfficialOutcome credit =
      run("<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>");
  EXPECT_EQ(credit.xsd, "UBL 2.1 CreditNote");
  // The label says which schema was applied, not that the document passed: here it stands beside a
  // count above zero.
  EXPECT_GT(credit.xsdErrors, 0u);
  official::OfficialOutcome cii =
      run("<rsm:CrossIndustryInvoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'/>");
  EXPECT_EQ(cii.xsd, "UN/CEFACT CII D16B");
}

// Four ways to end without a label, a count or a finding: a tag that never closes, a root that
// belongs to none of the kinds, a DOCTYPE, and a root name in the wrong case. This silence differs
// from the reader limits and a failed schema build, which leave the label unset too but report one
// finding.
TEST(SchemaStep, SkipsSilentlyWhatItCannotRead) {
  for (const char* text : {"<Invoice", "<CrossIndustryDocument xmlns='urn:ferd:CrossIndustryDocument:invoice:1p0'/>",
                           "<!DOCTYPE Invoice [<!ENTITY a 'b'>]><Invoice "
                           "xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>",
                           "<invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>"}) {
    official::OfficialOutcome outcome = run(text);
    EXPECT_FALSE(outcome.xsd.has_value()) << text;
    EXPECT_EQ(outcome.xsdErrors, 0u);
    EXPECT_TRUE(outcome.findings.empty()) << text;
  }
}

// One document with exactly one violation and the finding expected from it. `text` owns its string
// because the cases assemble it at run time, while the other members point to literals. `name`
// also becomes part of the test's name.
struct ViolationCase {
  const char* name;
  std::string text;
  const char* rule;
  const char* message_start;
  const char* hint;
};

class SchemaViolations : public testing::TestWithParam<ViolationCase> {};

TEST_P(SchemaViolations, BecomeTranslatedFindings) {
  const ViolationCase& c = GetParam();
  official::OfficialOutcome outcome = run(c.text);
  // Both size checks are ASSERTs because findings[0] is read next; with an EXPECT, an empty list
  // would be indexed.
  ASSERT_EQ(outcome.xsdErrors, 1u);
  ASSERT_EQ(outcome.findings.size(), 1u);
  const Finding& f = outcome.findings[0];
  EXPECT_EQ(f.severity, "error");
  EXPECT_EQ(f.layer, "XML-Schema (XSD)");
  EXPECT_EQ(f.rule, c.rule);
  // Only the start is compared, so a case can stop at a telling point such as "Missing child" and
  // leave out the rest of the message.
  EXPECT_TRUE(f.message.starts_with(c.message_start)) << f.message;
  // Wrapping the expected text in an optional makes an unset hint fail the comparison instead of
  // being dereferenced.
  EXPECT_EQ(f.hint, std::optional<std::string>(c.hint));
}

// The location names the element the rule was broken on: a missing child is reported at its parent
// /Invoice, and a Note inside a Note at the outer Note. In the last case 17 is the length of "
// currencyID='EUR'" with its leading space; the first match sits in PayableAmount, because the
// totals come before the lines, so that is the element named. The same ubl() call is made twice so
// that the offset found in one string fits the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaViolations,
    testing::Values(
        ViolationCase{"unexpected", ubl("", "<cbc:Foo>x</cbc:Foo>"), "cvc-complex-type.2.4",
                      "Element „cbc:Foo“ ist an dieser Stelle nicht erlaubt",
                      "Fundstelle: /Invoice/cac:InvoiceLine/cbc:Foo"},
        ViolationCase{"missing", std::string(kUblHead) + "<cbc:ID>1</cbc:ID></Invoice>", "cvc-complex-type.2.4",
                      "Ein Pflichtelement fehlt oder der Inhalt ist unvollständig: Element 'Invoice': Missing child",
                      "Fundstelle: /Invoice"},
        ViolationCase{"attribute", ubl("<cbc:Note foo='1'>x</cbc:Note>"), "cvc-complex-type.3.2.2",
                      "Attribut „foo“ ist hier nicht erlaubt.", "Fundstelle: /Invoice/cbc:Note/@foo"},
        ViolationCase{"element inside a same-named element", ubl("<cbc:Note><cbc:Note>a</cbc:Note></cbc:Note>"),
                      "cvc-complex-type.2.2", "Element 'cbc:Note': Element content is not allowed",
                      "Fundstelle: /Invoice/cbc:Note"},
        ViolationCase{"datatype", ubl("<cbc:DueDate>morgen</cbc:DueDate>"), "cvc-datatype-valid.1.2.1",
                      "Ungültiger Wert für den Datentyp: Element 'cbc:DueDate'", "Fundstelle: /Invoice/cbc:DueDate"},
        ViolationCase{"required attribute",
                      ubl("<cbc:Note>x</cbc:Note>").replace(ubl("<cbc:Note>x</cbc:Note>").find(" currencyID='EUR'"),
                                                            17, ""),
                      "cvc-complex-type.4", "Pflichtattribut fehlt: Element 'cbc:PayableAmount'",
                      "Fundstelle: /Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount"}),
    [](const testing::TestParamInfo<ViolationCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterised test name, and
      // the names must differ. "required attribute" becomes "required_attribute".
      std::string name = info.param.name;
      // The cast matters because std::isalnum is undefined for a negative char value.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace quorvel::xsd

namespace quorvel::xsd {
namespace {

TEST(SchemaStep, ReadsTheDecodedTextWhateverItsDeclarationSays) {
  // kUblHead declares ISO-8859-1; the text given to the step is UTF-8 already.
  official::OfficialOutcome outcome = run(ubl("<cbc:Note>Grüße</cbc:Note>"));
  EXPECT_EQ(outcome.xsd, "UBL 2.1 Invoice");
  EXPECT_TRUE(outcome.findings.empty());
}

// Both lines carry the same unknown element, so only the position tells the two findings apart.
// Position 1 is left out of the text and position 2 is kept, which makes a step without a number
// mean the first such element.
TEST(SchemaStep, EachLineKeepsItsPositionInTheLocation) {
  official::OfficialOutcome outcome = run(ubl("", "<cbc:Foo>x</cbc:Foo>", 2));
  ASSERT_EQ(outcome.findings.size(), 2u);
  EXPECT_EQ(outcome.findings[0].hint, "Fundstelle: /Invoice/cac:InvoiceLine/cbc:Foo");
  EXPECT_EQ(outcome.findings[1].hint, "Fundstelle: /Invoice/cac:InvoiceLine[2]/cbc:Foo");
}

// The root is a level too, so `depth` notes give depth + 1 levels: 255 notes reach 256 and 256
// notes reach 257. `after` replaces the closing root tag, which lets a caller end the document
// malformed.
std::string nested_notes(int depth, std::string_view after = "</Invoice>") {
  std::string text(kUblHead);
  for (int i = 0; i < depth; ++i) text += "<cbc:Note>";
  for (int i = 0; i < depth; ++i) text += "</cbc:Note>";
  return text += after;
}

// With the root, `nodes` nodes: empty elements, each followed by one text node that the
// reader gets in three pieces.
std::string wide(std::size_t nodes) {
  // A pair of nodes takes 11 characters, 5.5 per node, so 7 per node leaves room for the head and
  // the closing tag at the sizes used here and the string does not regrow.
  std::string text(kUblHead);
  text.reserve(nodes * 7 + 200);
  // Counting starts at 1 for the root and each round adds an element and a text node. For
  // 2,000,001 that is 1,000,000 rounds plus the root. For 2,000,000 it is 999,999 rounds plus the
  // root, 1,999,999 nodes, and the line below adds the one still lacking.
  for (std::size_t i = 1; i + 2 <= nodes; i += 2) text += "<a/>x&amp;y";
  if (nodes % 2 == 0) text += "<a/>";
  return text += "</Invoice>";
}

// Pairs of documents sit right at and right above each limit, so a limit that is off by one fails
// here.
TEST(SchemaStep, DocumentsBeyondTheReaderLimitsAreNotValidated) {
  struct Case {
    const char* name;
    std::string text;
    const char* failure;  // empty: within the limits
  };
  // The document broken at its end shows that the depth check comes first: were the whole text
  // parsed before, it would count as unreadable and be skipped without a finding.
  const Case cases[] = {
      {"256 levels", nested_notes(255), ""},
      {"257 levels", nested_notes(256), "Elemente tiefer als 256 verschachtelt"},
      // The reader stops at the first element beyond the limit and never sees the rest.
      {"deep, broken later", nested_notes(300, "</Invoice"), "Elemente tiefer als 256 verschachtelt"},
      {"2,000,000 nodes", wide(2'000'000), ""},
      {"2,000,001 nodes", wide(2'000'001), "mehr als 2000000 Knoten"},
  };
  for (const Case& c : cases) {
    official::OfficialOutcome outcome = run(c.text);
    // The view compares the text, not the pointer. Documents within the limits still break the
    // schema, for example by a Note inside a Note, so the label is the only thing checked for
    // them.
    if (std::string_view(c.failure).empty()) {
      EXPECT_EQ(outcome.xsd, "UBL 2.1 Invoice") << c.name;
      continue;
    }
    EXPECT_FALSE(outcome.xsd.has_value()) << c.name;
    // Passing a limit is not a schema violation, so the count stays 0 although a finding is
    // listed.
    EXPECT_EQ(outcome.xsdErrors, 0u);
    ASSERT_EQ(outcome.findings.size(), 1u) << c.name;
    EXPECT_EQ(outcome.findings[0].rule, "XSD");
    EXPECT_EQ(outcome.findings[0].message,
              std::string("Schemaprüfung nicht möglich: Schemaprüfung abgebrochen: ") + c.failure);
    EXPECT_FALSE(outcome.findings[0].hint.has_value());
  }
}

TEST(SchemaStep, ARepeatedSignatureIdIsAViolation) {
  // Inserts the extensions directly after the root tag, where the schema expects them as first
  // child. replace() returns a reference into the temporary string; the lambda's deduced return
  // type is a plain std::string, so the result is copied out before the temporary dies.
  auto signed_invoice = [](std::string_view second_id) {
    return ubl("").replace(
        std::string(kUblHead).size(), 0,
        "<ext:UBLExtensions xmlns:ext='urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2'>"
        "<ext:UBLExtension><ext:ExtensionContent>"
        "<ds:Signature xmlns:ds='http://www.w3.org/2000/09/xmldsig#' Id='s1'><ds:SignedInfo Id='" +
            std::string(second_id) +
            "'/></ds:Signature></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>");
  };
  // Both: the signature's own missing children.
  official::OfficialOutcome distinct = run(signed_invoice("s2"));
  EXPECT_EQ(distinct.xsdErrors, 2u);
  official::OfficialOutcome repeated = run(signed_invoice("s1"));
  // The two violations of the distinct case plus the repeated Id. The repeated Id is listed first,
  // ahead of the missing children.
  ASSERT_EQ(repeated.xsdErrors, 3u);
  EXPECT_EQ(repeated.findings[0].message,
            "Ungültiger Wert für den Datentyp: Attribute 'Id' of element 'ds:SignedInfo': 's1' is not a valid value "
            "of the atomic type 'xs:ID'.");
  // Signature and SignedInfo appear without "ds:" because their namespace has no known prefix in
  // shortened locations, while the message keeps the prefix the document used.
  EXPECT_EQ(repeated.findings[0].hint,
            "Fundstelle: /Invoice/ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/Signature/SignedInfo/@Id");
}

TEST(SchemaStep, AnUndeclaredElementInALaterSiblingIsCounted) {
  // xmllint counts two violations: the empty first extension, the unknown element of the second.
  std::string text = ubl("").replace(
      std::string(kUblHead).size(), 0,
      "<ext:UBLExtensions xmlns:ext='urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2'>"
      "<ext:UBLExtension/><ext:UBLExtension><ext:ExtensionContent>"
      "<ds:CanonicalizationMethod xmlns:ds='http://www.w3.org/2000/09/xmldsig#' Algorithm='urn:a'>"
      "<x:Foo xmlns:x='http://example.com/ns/v1'/></ds:CanonicalizationMethod>"
      "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>");
  official::OfficialOutcome outcome = run(text);
  ASSERT_EQ(outcome.xsdErrors, 2u);
  EXPECT_EQ(outcome.findings[0].hint, "Fundstelle: /Invoice/ext:UBLExtensions/ext:UBLExtension");
  // An undeclared element is dropped only below an earlier violation's location. The earlier one
  // is ".../ext:UBLExtension" and this one lies under ".../ext:UBLExtension[2]", a different step,
  // so it must be kept.
  EXPECT_EQ(outcome.findings[1].rule, "cvc-elt.1");
  EXPECT_EQ(outcome.findings[1].hint,
            "Fundstelle: /Invoice/ext:UBLExtensions/ext:UBLExtension[2]/ext:ExtensionContent/CanonicalizationMethod/Foo");
}

// The step runs while the helper may still be preparing the same sets, so whichever thread comes
// first, both must end up with a usable set. Only the credit note is left entirely to the helper
// until it has been joined.
TEST(SchemaStep, SchemaSetsPreparedOnAnotherThreadServeTheStep) {
  std::thread helper([] {
    for (SchemaKind kind : kAllSchemaKinds) prepare_schema_set(kind);
  });
  official::OfficialOutcome ubl_outcome = run(ubl(""));
  official::OfficialOutcome cii_outcome =
      run("<rsm:CrossIndustryInvoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'/>");
  // No ASSERT may stand between the thread's start and this join: it would return early and
  // destroy a joinable thread, which terminates the program.
  helper.join();
  EXPECT_EQ(ubl_outcome.xsd, "UBL 2.1 Invoice");
  EXPECT_TRUE(ubl_outcome.findings.empty());
  EXPECT_EQ(cii_outcome.xsd, "UN/CEFACT CII D16B");
  SchemaSetSlot& credit_note = schema_set_for(SchemaKind::ubl_credit_note);
  // content() is read while the lock from acquire() is held, so the lock has to live until the end
  // of the test.
  std::unique_lock<std::mutex> lock = credit_note.acquire();
  EXPECT_TRUE(credit_note.content().ok());
}

// The slot is validated against twice, and the second pass must get the stored error without
// calling the builder again. A retry would show up as `builds` = 2.
TEST(SchemaStep, AFailedBuildIsRememberedAndReported) {
  int builds = 0;
  // The builder keeps a reference to `builds`, so the counter is declared before the slot and
  // outlives it.
  SchemaSetSlot failing([&builds]() -> Result<CompiledSchemaSet> {
    ++builds;
    return make_error("Schema UBL 2.1 Invoice konnte nicht geladen werden: kaputt");
  });
  for (int i = 0; i < 2; ++i) {
    official::OfficialOutcome outcome;
    // The explicit reference return type is needed: a deduced one would try to copy the slot, and
    // the two passes would no longer share its state.
    validate_schema_with(ubl(""), outcome, [&failing](SchemaKind) -> SchemaSetSlot& { return failing; });
    EXPECT_FALSE(outcome.xsd.has_value());
    ASSERT_EQ(outcome.findings.size(), 1u);
    EXPECT_EQ(outcome.findings[0].message,
              "Schemaprüfung nicht möglich: Schema UBL 2.1 Invoice konnte nicht geladen werden: kaputt");
  }
  EXPECT_EQ(builds, 1);
}

// Makes violations with distinct messages and locations. The default code is not cvc-elt.1, so
// none of them can be dropped as a follow-up and the count passed in is the count recorded.
// Positions start at 2 because of the i + 2.
std::vector<SchemaViolation> violations(int count, std::string_view code = "cvc-datatype-valid.1.2.1") {
  std::vector<SchemaViolation> list;
  for (int i = 0; i < count; ++i) {
    list.push_back({"[" + std::string(code) + "] bad " + std::to_string(i), "/Invoice/cbc:X[" + std::to_string(i + 2) + "]"});
  }
  return list;
}

// Exactly 50 violations are listed without a summary. With 51, 50 are listed and one summary
// finding speaks for the remaining 51 - 50 = 1, which is why the list has 51 entries again;
// xsdErrors keeps the full number either way.
TEST(SchemaViolationRecording, ListsFiftyAndSumsUpTheRest) {
  official::OfficialOutcome fifty;
  record_schema_violations(violations(50), fifty);
  EXPECT_EQ(fifty.xsdErrors, 50u);
  EXPECT_EQ(fifty.findings.size(), 50u);

  official::OfficialOutcome more;
  record_schema_violations(violations(51), more);
  EXPECT_EQ(more.xsdErrors, 51u);
  ASSERT_EQ(more.findings.size(), 51u);
  EXPECT_EQ(more.findings.back().rule, "XSD");
  EXPECT_EQ(more.findings.back().message, "Weitere 1 Schemaverstöße nicht einzeln aufgeführt.");
  EXPECT_FALSE(more.findings.back().hint.has_value());
}

// Of the four, only x:B goes: it is undeclared and lies below cac:A, which was already reported.
// x:C is undeclared but lies elsewhere, and cbc:D lies below cac:A but has another code, so both
// stay. Dropped violations are left out of the count as well, hence 3.
TEST(SchemaViolationRecording, UndeclaredElementsBelowAnEarlierLocationAreDropped) {
  official::OfficialOutcome outcome;
  record_schema_violations({{"[cvc-complex-type.2.4] Element 'cac:A': This element is not allowed here.", "/Invoice/cac:A"},
                            {"[cvc-elt.1] Element 'x:B': undeclared.", "/Invoice/cac:A/x:B"},
                            {"[cvc-elt.1] Element 'x:C': undeclared.", "/Invoice/cac:C"},
                            {"[cvc-datatype-valid.1.2.1] Element 'cbc:D': bad.", "/Invoice/cac:A/cbc:D"}},
                           outcome);
  EXPECT_EQ(outcome.xsdErrors, 3u);
  ASSERT_EQ(outcome.findings.size(), 3u);
  EXPECT_EQ(outcome.findings[1].message, "Element „x:C“ ist im Schema nicht deklariert.");

  // A violation without a location counts as having the empty text, and "/x" is a whole step below
  // that, so the undeclared element after it is dropped and one violation remains.
  official::OfficialOutcome without_location;
  record_schema_violations({{"[cvc-datatype-valid.1.2.1] bad", std::nullopt}, {"[cvc-elt.1] 'x' undeclared", "/x"}},
                           without_location);
  EXPECT_EQ(without_location.xsdErrors, 1u);
  EXPECT_FALSE(without_location.findings[0].hint.has_value());
}

// A location covers another if it is equal to it or is followed there by "/". A plain text prefix
// is not enough: "/Invoice/cac:A" also begins "/Invoice/cac:AB/x:C" and "/Invoice/cac:A[2]/x:C",
// which are different elements.
TEST(SchemaViolationRecording, SuppressionComparesWholeSteps) {
  struct Case {
    std::vector<std::optional<std::string>> accepted;  // earlier violations (not cvc-elt.1)
    std::optional<std::string> undeclared;             // the cvc-elt.1 violation that follows
    bool dropped;
  };
  // The row with 5000 equal characters differs only in its last one, so a comparison that stops
  // early or looks at a shortened text would wrongly drop the violation.
  const Case cases[] = {
      {{"/Invoice/cac:A"}, "/Invoice/cac:A", true},       // the same location
      {{"/Invoice/cac:A"}, "/Invoice/cac:AB/x:C", false},  // a prefix, but not of whole steps
      {{"/Invoice/cac:A"}, "/Invoice/cac:A[2]/x:C", false},
      {{"/Invoice/cac:A"}, "/Invoice/cac:A/x:C", true},
      {{"/Invoice/cac:A/cbc:B"}, "/Invoice/cac:A", false},
      {{"/Invoice/cac:B", "/Invoice/cac:A[2]"}, "/Invoice/cac:A/x", false},
      {{"/Invoice/cac:B", "/Invoice/cac:A[2]"}, "/Invoice/cac:A[2]/x", true},
      {{}, "/Invoice/x", false},
      {{"/Invoice/cac:A"}, std::nullopt, false},  // no location: the empty text, prefixed by none
      {{std::nullopt}, std::nullopt, true},
      {{std::string(5000, 'n') + "a"}, std::string(5000, 'n') + "b", false},
  };
  for (const Case& c : cases) {
    std::vector<SchemaViolation> list;
    // The accepted violations go in before the undeclared one because only earlier locations can
    // suppress it.
    for (const std::optional<std::string>& location : c.accepted) list.push_back({"[cvc-complex-type.2.4] x", location});
    list.push_back({"[cvc-elt.1] 'x' undeclared", c.undeclared});
    official::OfficialOutcome outcome;
    record_schema_violations(list, outcome);
    // The undeclared violation adds one unless it is dropped: two accepted ones give 3 when it is
    // kept and 2 when it is not.
    EXPECT_EQ(outcome.xsdErrors, c.accepted.size() + (c.dropped ? 0 : 1)) << c.undeclared.value_or("(none)");
  }
}

// `message` is the raw text with its code in brackets; `rule` and `german` are the two parts
// expected from it, compared whole.
struct TranslationCase {
  const char* message;
  const char* rule;
  const char* german;
};

TEST(SchemaErrorTranslation, FollowsTheCodeTable) {
  // The code picks the German wording, and cvc-complex-type.2.4 also needs the text to tell a
  // misplaced element from a missing child. A path in parentheses at the end and outer spaces are
  // cut off. Names come from the first quoted part, so the attribute row yields foo and not cbc:N;
  // with no quote the name is empty, and with a single one it runs to the end. A code without its
  // own wording, such as cvc-minLength-valid, keeps the text as it is, and a missing or empty code
  // becomes "XSD".
  const TranslationCase cases[] = {
      {"no bracket here", "XSD", "no bracket here"},
      {"[cvc-elt.1] Element 'Foo': No matching declaration. (/Q{}Foo[1])", "cvc-elt.1",
       "Element „Foo“ ist im Schema nicht deklariert."},
      {"[cvc-complex-type.4] Element 'cbc:A': The attribute 'currencyID' is required but missing. (/Q{x}A[1])",
       "cvc-complex-type.4", "Pflichtattribut fehlt: Element 'cbc:A': The attribute 'currencyID' is required but missing."},
      {"[cvc-complex-type.2.4] Element 'cbc:B': This element is not allowed here.", "cvc-complex-type.2.4",
       "Element „cbc:B“ ist an dieser Stelle nicht erlaubt – falsche Reihenfolge, falscher Namensraum oder ein im "
       "Schema unbekanntes Element."},
      {"[cvc-complex-type.2.4] Element 'cac:P': Missing child element(s).", "cvc-complex-type.2.4",
       "Ein Pflichtelement fehlt oder der Inhalt ist unvollständig: Element 'cac:P': Missing child element(s)."},
      {"[cvc-complex-type.3.2.2] Attribute 'foo' of element 'cbc:N': The attribute 'foo' is not allowed.",
       "cvc-complex-type.3.2.2", "Attribut „foo“ ist hier nicht erlaubt."},
      {"[cvc-datatype-valid.1.2.1]   'x' is not valid.  ", "cvc-datatype-valid.1.2.1",
       "Ungültiger Wert für den Datentyp: 'x' is not valid."},
      {"[cvc-type.3.1.3] v", "cvc-type.3.1.3", "Ungültiger Wert für den Datentyp: v"},
      {"[cvc-simple-type] v", "cvc-simple-type", "Ungültiger Wert für den Datentyp: v"},
      {"[cvc-enumeration-valid] v (/Q{}a[1])", "cvc-enumeration-valid", "Wert ist nicht in der zulässigen Werteliste: v"},
      {"[cvc-pattern-valid] v", "cvc-pattern-valid", "Wert entspricht nicht dem vorgeschriebenen Format: v"},
      {"[cvc-minLength-valid] too short", "cvc-minLength-valid", "too short"},
      {"[cvc-elt.1] no apostrophe", "cvc-elt.1", "Element „“ ist im Schema nicht deklariert."},
      {"[cvc-elt.1] one 'apostrophe", "cvc-elt.1", "Element „apostrophe“ ist im Schema nicht deklariert."},
      {"[] empty code", "XSD", "empty code"},
  };
  for (const TranslationCase& c : cases) {
    TranslatedSchemaError translated = translate_schema_error(c.message);
    EXPECT_EQ(translated.rule, c.rule) << c.message;
    EXPECT_EQ(translated.message, c.german) << c.message;
  }
}

TEST(SchemaPathShortening, KeepsKnownPrefixesAndOnlyLaterPositions) {
  // A namespace may contain "/", so a path cannot simply be split there: the braces have to be
  // skipped first. The invoice namespace is written without a prefix, like unknown ones. The
  // malformed rows fix the behaviour for odd input: an unclosed brace leaves the rest as the name,
  // an empty step disappears, and doubled brackets shrink to one pair.
  const std::pair<const char*, const char*> cases[] = {
      {"/Q{urn:oasis:names:specification:ubl:schema:xsd:Invoice-2}Invoice[1]/"
       "Q{urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2}InvoiceLine[2]/"
       "Q{urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2}ID[1]",
       "/Invoice/cac:InvoiceLine[2]/cbc:ID"},
      {"/@Q{urn:example}currencyID", "/@currencyID"},
      {"/Q{urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100}CrossIndustryInvoice[1]/"
       "@Q{urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100}x",
       "/rsm:CrossIndustryInvoice/@udt:x"},
      {"/", ""},
      {"/Q{broken", "/broken"},
      // Namespaces with "/" in them, without a known prefix: the local name alone.
      {"/Q{urn:oasis:names:specification:ubl:schema:xsd:Invoice-2}Invoice[1]/Q{http://example.com/ns/v1}Extra[1]",
       "/Invoice/Extra"},
      {"/Q{x}Invoice[1]/Q{urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2}Note[1]/"
       "@Q{http://www.w3.org/2001/XMLSchema-instance}type",
       "/Invoice/cbc:Note/@type"},
      {"/Q{urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2}UBLExtension[2]/"
       "Q{http://www.w3.org/2000/09/xmldsig#}Signature[3]",
       "/ext:UBLExtension[2]/Signature[3]"},
      {"//plain[[3]]", "/plain[3]"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(shorten_schema_path(path), expected) << path;
}

}  // namespace
}  // namespace quorvel::xsd
