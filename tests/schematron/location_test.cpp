// The readable form of an engine path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schematron/evaluate.hpp"

namespace quorvel::schematron {
namespace {

// Checks the text forms that lead from rules to nodes and back: readable_location shortens an
// engine path for people, and join_rule_context turns a rule's context into one expression. The
// readable form is built in two ways, from a path string and straight from the tree, and both must
// agree for every node.
TEST(ReadableLocation, DropsNamespacesAndFirstPositions) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Q{urn:oasis:names:specification:ubl:schema:xsd:Invoice-2}Invoice[1]/"
       "Q{urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2}InvoiceLine[2]",
       "/Invoice/InvoiceLine[2]"},
      {"/", "/"},
      {"/Q{u}a[1]/@Q{urn:x}id", "/a/@Qid"},
      {"/Q{u}a[1]/@id", "/a/@id"},
      {"/Q{u}a[1]/text()[2]", "/a/text()[2]"},
      {"/Q{u}a[1]/Q{unclosed", "/a/"},
      {"/a}b", "/ab"},
  };
  for (const auto& [path, readable] : cases) EXPECT_EQ(readable_location(path), readable) << path;
}

// Built from the tree, the location reads exactly as the engine's path made readable, for
// every node and attribute: namespaces with and without prefix, names starting with Q,
// positions past nine, text, comments and processing instructions.
TEST(ReadableLocation, OfANodeReadsAsItsPathMadeReadable) {
  std::string xml =
      "<?pi first?><r:Root xmlns:r='urn:r' xmlns:b='urn:b' a='1' r:q='2'><!--c-->"
      "<Qty>t<r:Qx b:z='3'/>u<?pi x?></Qty><b:In><b:Deep id='4'/></b:In>";
  // Twelve equal siblings take the positions up to [12], past one digit.
  for (int i = 0; i < 12; ++i) xml += "<r:Line>" + std::to_string(i) + "</r:Line>";
  xml += "<!--d--></r:Root>";
  platform::xpath::DocumentStore store;
  Result<platform::xpath::DocId> doc = store.add_document(xml);
  ASSERT_TRUE(doc) << doc.error();
  const platform::xmltree::Document& tree = store.tree(*doc);
  std::vector<platform::xpath::NodeRef> nodes;
  for (platform::xmltree::NodeId n = 0; n < tree.size(); ++n) {
    nodes.push_back({*doc, n, 0});
    for (const platform::xmltree::Attribute& a : tree.attributes(n)) {
      // Attributes are numbered from 1 here, because 0 stands for the node itself.
      nodes.push_back({*doc, n, tree.attribute_index(a) + 1});
    }
  }
  for (const platform::xpath::NodeRef& node : nodes) {
    const std::string path = platform::xpath::node_path(store, node);
    EXPECT_EQ(readable_location(store, node), readable_location(path)) << path;
  }
  // The node after the root element is its first child, the comment, whose position 1 is left out.
  EXPECT_EQ(readable_location(store, {*doc, tree.document_element() + 1, 0}), "/Root/comment()");
}

}  // namespace
}  // namespace quorvel::schematron

namespace quorvel::schematron {
namespace {

// Bars inside brackets, parentheses or quotes do not split. A part starting with a slash stays as
// it is, another is wrapped as //(...), and blank parts vanish, so " | /x | " gives "/x".
TEST(RuleContext, SplitsAtTopLevelBarsAndSearchesRelativePartsFromTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"cac:InvoiceLine | /ubl:Invoice", "//(cac:InvoiceLine) | /ubl:Invoice"},
      {"a[b | c]|d", "//(a[b | c]) | //(d)"},
      {"a[@x = '|'] | \"b|\"", "//(a[@x = '|']) | //(\"b|\")"},
      {" | /x | ", "/x"},
      {"f(a|b)", "//(f(a|b))"},
      {"", ""},
  };
  for (const auto& [context, joined] : cases) EXPECT_EQ(join_rule_context(context), joined) << context;
}

}  // namespace
}  // namespace quorvel::schematron
