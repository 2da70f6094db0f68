// parse_xml_document: the size limit, the refusal of DTDs, well-formedness messages, and
// the tree access the core reads through.
#include <gtest/gtest.h>

#include "xml/document.hpp"

namespace quorvel::xml {
namespace {

const char* const kDtdMessage =
    "Die XML-Datei enthält eine DTD. DTDs werden aus Sicherheitsgründen (XXE) nicht verarbeitet – E-Rechnungen "
    "benötigen keine DTD.";

TEST(ParseXmlDocument, RefusesEveryDocumentTypeDeclaration) {
  for (const char* text : {"<!DOCTYPE a><a/>", "<?xml version='1.0'?><!DOCTYPE a []><a/>",
                           "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>"}) {
    Result<XmlDocument> result = parse_xml_document(text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), kDtdMessage) << text;
  }
}

TEST(ParseXmlDocument, NotWellFormedCarriesTheParserText) {
  for (const char* text : {"", "<a>", "<a></b>", "<a x='1' x='2'/>", "text"}) {
    Result<XmlDocument> result = parse_xml_document(text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_TRUE(result.error().starts_with("XML ist nicht wohlgeformt: ")) << result.error();
    EXPECT_GT(result.error().size(), std::string("XML ist nicht wohlgeformt: ").size());
  }
}

// libxml2 compares every pair of one element's attributes; the tree refuses an element
// with very many of them before that check can take hours.
TEST(ParseXmlDocument, ElementWithTooManyAttributesIsRefusedQuickly) {
  std::string text = "<a";
  for (int i = 0; i < 80000; ++i) text += " a" + std::to_string(i) + "=''";
  text += "/>";
  Result<XmlDocument> result = parse_xml_document(text);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("XML ist nicht wohlgeformt: ")) << result.error();
}

// libxml2 looks up each prefix through every declaration in scope; a stack of
// declarations beyond the bound is refused where it starts, and up to it a document reads.
TEST(ParseXmlDocument, NamespaceDeclarationsInScopeAreBounded) {
  auto nested = [](int levels) {
    std::string text = "<r>";
    for (int level = 0; level < levels; ++level) {
      text += "<e";
      for (int i = 0; i < 128; ++i) text += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(level) + "'";
      text += ">";
    }
    for (int level = 0; level < levels; ++level) text += "</e>";
    return text + "</r>";
  };
  EXPECT_TRUE(parse_xml_document(nested(8)).ok());
  Result<XmlDocument> refused = parse_xml_document(nested(9));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "XML ist nicht wohlgeformt: line 1: more than 1024 namespace declarations are in scope");
}

// Attributes and namespace declarations on one element are bounded apart, each limit with
// its own text.
TEST(ParseXmlDocument, AttributesAndDeclarationsOfOneElementAreCountedApart) {
  auto element = [](int declarations, int attributes) {
    std::string text = "<r";
    for (int i = 0; i < declarations; ++i) text += " xmlns:p" + std::to_string(i) + " = 'urn:" + std::to_string(i) + "'";
    for (int i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "='1'";
    return text + " xmlns='urn:d'/>";
  };
  struct Case {
    int declarations;
    int attributes;
    const char* error;  // nullptr: parses
  };
  const Case cases[] = {
      {302, 256, nullptr},
      {1023, 0, nullptr},
      {0, 257, "XML ist nicht wohlgeformt: line 1: an element has more than 256 attributes"},
      {1024, 0, "XML ist nicht wohlgeformt: line 1: more than 1024 namespace declarations are in scope"},
  };
  for (const Case& c : cases) {
    Result<XmlDocument> result = parse_xml_document(element(c.declarations, c.attributes));
    ASSERT_EQ(result.ok(), c.error == nullptr) << c.declarations << " " << c.attributes;
    if (c.error != nullptr) {
      EXPECT_EQ(result.error(), c.error);
    } else {
      EXPECT_EQ(result->root_element().attributes().size(), static_cast<std::size_t>(c.attributes));
      EXPECT_EQ(result->root_element().namespace_declarations().size(), static_cast<std::size_t>(c.declarations) + 1);
    }
  }
}

// A text with NUL characters is refused as it stands, also where its first bytes look
// like UTF-16 without a byte-order mark: the parser reads exactly the text it is given.
TEST(ParseXmlDocument, NulCharactersAreRefused) {
  using namespace std::string_literals;
  for (const std::string& text : {"<\0?\0x\0m\0l\0 \0?\0>\0<\0a\0/\0>\0"s, "\0<\0a\0/\0>"s, "<a>\n\0</a>"s}) {
    Result<XmlDocument> result = parse_xml_document(text);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("XML ist nicht wohlgeformt: line ")) << result.error();
    EXPECT_NE(result.error().find("NUL"), std::string::npos) << result.error();
  }
  EXPECT_EQ(parse_xml_document("<a>\n\0</a>"s).error(),
            "XML ist nicht wohlgeformt: line 2: the text contains a NUL character");
}

TEST(ParseXmlDocument, SixtyFourMebibytesPassAndOneByteMoreIsRefused) {
  std::string text = "<a>";
  text.resize(kMaxXmlTextBytes - 4, ' ');
  text += "</a>";
  ASSERT_EQ(text.size(), kMaxXmlTextBytes);
  EXPECT_TRUE(parse_xml_document(text).ok());
  text.insert(3, " ");
  Result<XmlDocument> refused = parse_xml_document(text);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "XML-Datei ist zu groß (64 MB, Grenze 64 MB)");
}

TEST(XmlTree, ElementsTextsAndNamespaces) {
  Result<XmlDocument> parsed = parse_xml_document(
      "<p:r xmlns:p='urn:p' xmlns:q='urn:q' q:a=' 1 '><!-- c --><e>x<![CDATA[<y>]]>z<?pi d?><i> </i></e></p:r>");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  XmlDocument document = std::move(parsed).value();
  const XmlDocument moved = std::move(document);  // handles stay valid across a move
  const Node root = moved.root_element();
  EXPECT_EQ(root.local_name(), "r");
  EXPECT_EQ(root.namespace_uri(), "urn:p");
  EXPECT_EQ(root.prefix_for("urn:q"), "q");
  EXPECT_FALSE(root.prefix_for("urn:none").has_value());
  ASSERT_EQ(root.attributes().size(), 1u);
  EXPECT_EQ(root.attributes()[0].namespace_uri, "urn:q");
  EXPECT_EQ(root.attribute("a"), " 1 ");
  const std::vector<Node> elements = root.child_elements();
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0].text(), "x<y>z ");
  EXPECT_EQ(elements[0].first_text_child(), "x<y>z");  // CDATA joins its neighbours
  EXPECT_EQ(elements[0].parent(), root);
  EXPECT_EQ(root.children().size(), 2u);
  std::size_t visited = 0;
  for (Node n = next_in_subtree(root, root); n; n = next_in_subtree(n, root)) ++visited;
  EXPECT_EQ(visited, 6u);  // comment, e, its text, pi, i, its text
}

}  // namespace
}  // namespace quorvel::xml
