// The compact tree: its shape, texts, attributes, namespaces, and the refusals that keep
// hostile documents out.
#include <gtest/gtest.h>

#include <string>

#include "platform/xmltree/tree.hpp"

namespace xt = quorvel::platform::xmltree;

namespace {

// A failed parse is recorded with its error text and gives an empty Document, so the calling test
// runs on instead of stopping. Tests that care only about acceptance drop the result.
xt::Document parse_ok(std::string_view text, const xt::ParseOptions& options = {}) {
  auto doc = xt::parse(text, options);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
  return doc.ok() ? std::move(doc).value() : xt::Document{};
}

std::string d_view(std::string_view text) {
  xt::Document d = parse_ok(text);
  return std::string(d.contiguous_string_value(d.document_element()).value_or("<none>"));
}

// A text that parses by mistake is recorded as a failure and yields an empty string, in which a
// caller's search for a message fragment fails as well.
std::string parse_error(std::string_view text, const xt::ParseOptions& options = {}) {
  auto doc = xt::parse(text, options);
  EXPECT_FALSE(doc.ok());
  return doc.ok() ? std::string() : doc.error();
}

}  // namespace

TEST(XmlTree, NodesInDocumentOrderWithLinksAndRanges) {
  const auto doc = parse_ok("<?pi data?><r a='1'>\n  <x>one<!--c--><y>two</y></x>\n  <z/></r>");
  ASSERT_EQ(doc.kind(0), xt::NodeKind::document);
  EXPECT_EQ(doc.kind(1), xt::NodeKind::processing_instruction);
  EXPECT_EQ(doc.local_name(1), "pi");
  EXPECT_EQ(doc.text(1), "data");
  const xt::NodeId r = doc.document_element();
  // Ids run in document order from the document node at 0, so the processing instruction before
  // the root takes 1 and pushes r to 2.
  ASSERT_EQ(r, 2u);
  EXPECT_EQ(doc.local_name(r), "r");
  EXPECT_EQ(doc.subtree_end(r), doc.size());
  EXPECT_EQ(doc.subtree_end(0), doc.size());
  // r: ws, x(one, comment, y(two)), ws, z
  const xt::NodeId ws1 = doc.first_child(r);
  EXPECT_EQ(doc.kind(ws1), xt::NodeKind::text);
  EXPECT_EQ(doc.text(ws1), "\n  ");
  const xt::NodeId x = doc.next_sibling(ws1);
  EXPECT_EQ(doc.local_name(x), "x");
  EXPECT_EQ(doc.line(x), 2u);
  EXPECT_EQ(doc.parent(x), r);
  const xt::NodeId comment = doc.next_sibling(doc.first_child(x));
  EXPECT_EQ(doc.kind(comment), xt::NodeKind::comment);
  EXPECT_EQ(doc.text(comment), "c");
  const xt::NodeId y = doc.next_sibling(comment);
  // The end is one past the last node of the subtree. Here x is 4, "one" 5, the comment 6, y 7 and
  // its text 8, so x ends at 9, which is y + 2.
  EXPECT_EQ(doc.subtree_end(x), y + 2);
  EXPECT_EQ(doc.next_sibling(y), xt::kNoNode);
  const xt::NodeId z = doc.next_sibling(doc.next_sibling(x));
  EXPECT_EQ(doc.local_name(z), "z");
  EXPECT_EQ(doc.first_child(z), xt::kNoNode);
  // The value of an element joins the texts below it in order and leaves out the comment's "c",
  // while the comment asked directly gives its own content.
  EXPECT_EQ(doc.string_value(r), "\n  onetwo\n  ");
  EXPECT_EQ(doc.string_value(comment), "c");
}

TEST(XmlTree, CdataAndCharacterDataMergeIntoOneText) {
  std::string big(100000, 'x');
  const auto doc = parse_ok("<r>a&amp;b<![CDATA[<c>]]>&#x41;" + big + "</r>");
  // Without a prolog the root element is node 1. Its first child must hold the whole run, entity,
  // CDATA, character reference and 100000 letters, with no second text after it.
  const xt::NodeId t = doc.first_child(1);
  EXPECT_EQ(doc.text(t), "a&b<c>A" + big);
  EXPECT_EQ(doc.next_sibling(t), xt::kNoNode);
}

// A string value read in place is the concatenated value whenever it is given; a single
// text always is.
TEST(XmlTree, ContiguousStringValuesAgreeWithTheConcatenation) {
  for (const char* text : {"<a>one</a>", "<a><b/></a>", "<a>x<b>y</b>z</a>", "<a>x<b c='v'/>y<!--c-->w<?p d?></a>",
                           "<a>&amp;<![CDATA[<]]>t</a>"}) {
    xt::Document d = parse_ok(text);
    // Starting at 0 takes in the document node too, besides elements, texts, comments and
    // processing instructions.
    for (xt::NodeId n = 0; n < d.size(); ++n) {
      std::optional<std::string_view> view = d.contiguous_string_value(n);
      if (view) {
        EXPECT_EQ(*view, d.string_value(n)) << text << " node " << n;
      }
      // A missing view is accepted just where the value is not empty and the node is no text, as
      // for a in "<a>x<b>y</b>z</a>", whose value comes from three text nodes.
      if (d.kind(n) == xt::NodeKind::text || d.string_value(n).empty()) {
        EXPECT_TRUE(view) << text << " node " << n;
      }
    }
  }
  EXPECT_EQ(d_view("<a>one</a>"), "one");
}

TEST(XmlTree, AttributeValuesHaveReferencesResolved) {
  const auto doc = parse_ok(
      "<r xmlns:p='urn:p' a='x&amp;y' b='&lt;&#38;&#x26;amp;&gt;' p:c=' t\tu ' d='&amp;#38;'/>");
  const xt::NodeId r = doc.document_element();
  // The declaration xmlns:p is not an attribute here, which leaves a, b, p:c and d.
  ASSERT_EQ(doc.attributes(r).size(), 4u);
  EXPECT_EQ(doc.value(*doc.find_attribute(r, "a")), "x&y");
  // References are resolved once: &#x26; becomes "&" and the "amp;" after it stays plain text, so
  // the result is not read again as another reference.
  EXPECT_EQ(doc.value(*doc.find_attribute(r, "b")), "<&&amp;>");
  const xt::Attribute* c = doc.find_attribute(r, "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(doc.value(*c), " t u ");  // attribute-value normalisation
  EXPECT_EQ(doc.names().text(c->ns), "urn:p");
  EXPECT_EQ(doc.names().text(c->prefix), "p");
  EXPECT_EQ(doc.value(*doc.find_attribute(r, "d")), "&#38;");
  EXPECT_EQ(doc.find_attribute(r, "e"), nullptr);
}

TEST(XmlTree, NamespacesAndInScopePrefixes) {
  const auto doc = parse_ok(
      "<a:r xmlns:a='urn:a' xmlns='urn:d'><b><a:c xmlns:a='urn:other' xmlns:q='urn:a'/></b>"
      "<x xml:lang='de'/></a:r>");
  const xt::NodeId r = doc.document_element();
  EXPECT_EQ(doc.namespace_uri(r), "urn:a");
  EXPECT_EQ(doc.prefix(r), "a");
  const xt::NodeId b = doc.first_child(r);
  EXPECT_EQ(doc.namespace_uri(b), "urn:d");
  EXPECT_EQ(doc.prefix(b), "");
  // b declares nothing itself, so the answer comes from the declaration on its parent r.
  EXPECT_EQ(doc.prefix_for_namespace(b, "urn:a"), "a");
  EXPECT_EQ(doc.prefix_for_namespace(b, "urn:d"), std::nullopt);  // default namespace only
  const xt::NodeId c = doc.first_child(b);
  EXPECT_EQ(doc.namespace_uri(c), "urn:other");
  EXPECT_EQ(doc.prefix_for_namespace(c, "urn:a"), "q");  // "a" is rebound here
  EXPECT_EQ(doc.prefix_for_namespace(c, xt::kXmlNamespace), "xml");
  // The same prefix gives different namespaces by node: c sees its own rebinding of "a", while b
  // still sees the one made on r.
  EXPECT_EQ(doc.namespace_for_prefix(c, "a"), "urn:other");
  EXPECT_EQ(doc.namespace_for_prefix(b, "a"), "urn:a");
  EXPECT_EQ(doc.namespace_for_prefix(b, ""), "urn:d");
  const xt::NodeId x = doc.next_sibling(b);
  // The document uses xml:lang without declaring xml, a prefix the namespaces standard binds by
  // itself.
  EXPECT_EQ(doc.names().text(doc.attributes(x)[0].ns), xt::kXmlNamespace);
}

TEST(XmlTree, DeepNestingIsBuiltIteratively) {
  // With depth 300 the document is 0, the elements are 1 to 300 and the text is 301, so the size
  // is 302 and the text's parent is 300. The larger depth would exhaust the call stack if building
  // or reading recursed once per level.
  for (const int depth : {300, 100000}) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</e>";
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.size(), static_cast<std::size_t>(depth) + 2);
    EXPECT_EQ(doc.parent(static_cast<xt::NodeId>(depth) + 1), static_cast<xt::NodeId>(depth));
    EXPECT_EQ(doc.string_value(0), "x");
  }
}

TEST(XmlTree, NodeCapCountsNodesAndAttributes) {
  xt::ParseOptions options;
  // The cap is inclusive: a document of exactly five nodes has to parse, and the added c is the
  // sixth.
  options.max_nodes = 5;
  parse_ok("<r><a/><b/>t</r>", options);  // document, r, a, b, text
  EXPECT_NE(parse_error("<r><a/><b/>t<c/></r>", options).find("more than 5 nodes"),
            std::string::npos);
  // Document, r, a and b make four nodes, so this text passes the cap only through x and y, which
  // bring the count to six.
  EXPECT_NE(parse_error("<r><a/><b x='1' y='2'/></r>", options).find("nodes"), std::string::npos);
}

TEST(XmlTree, RefusalsAndErrorsCarryTheirDescription) {
  // expected is a fragment to be found somewhere in the message, not the whole text.
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<!DOCTYPE r><r/>", "DTD"},
      {"<!DOCTYPE r []><r/>", "DTD"},
      {"<?xml version='1.0'?>\n<!DOCTYPE lolz [<!ENTITY lol 'lol'>"
       "<!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
       "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>]>"
       "<lolz>&lol3;</lolz>",
       "DTD"},
      {"<!DOCTYPE r SYSTEM 'http://example.invalid/x.dtd'><r>&ext;</r>", "DTD"},
      {"<r>\n<a></b></r>", "line 2"},
      {"<r>&undeclared;</r>", "undeclared"},
      {"<p:r/>", "Namespace prefix p"},
      {"<r a='1' a='2'/>", "redefined"},
      {"", "line"},
      {"<r/><s/>", "Extra content"},
  };
  for (const Case& c : cases) {
    const std::string error = parse_error(c.text);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(XmlTree, ManyAttributesOnOneElementAreRefusedCheaply) {
  std::string ok_text = "<r";
  // The limit itself must be accepted. Each value holds '>' and '=', so a count that took these
  // for the end of the tag or for another attribute would go wrong here.
  for (std::size_t i = 0; i < xt::kMaxAttributesPerElement; ++i) {
    ok_text += " a" + std::to_string(i) + "='>='";
  }
  parse_ok(ok_text + "/>");
  std::string text = "<!-- a=b --><r>\n<e";
  for (int i = 0; i < 100000; ++i) text += " a" + std::to_string(i) + "=''";
  EXPECT_NE(parse_error(text + "/></r>").find("line 2: an element has more than"),
            std::string::npos);
}

TEST(XmlTree, DocumentsCanShareOneNameTable) {
  auto names = std::make_shared<xt::NameTable>();
  // Interned before either parse, the name must keep this id in both documents, at node 1 in the
  // first and node 2 in the second; that is what makes ids comparable across documents sharing a
  // table.
  const xt::NameId id = names->intern("Invoice");
  auto a = xt::parse("<Invoice/>", {}, names);
  auto b = xt::parse("<x><Invoice/></x>", {}, names);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->local_name_id(1), id);
  EXPECT_EQ(b->local_name_id(2), id);
}
