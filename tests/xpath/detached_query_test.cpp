// Queries compiled before their store exists: once attached they give what the same text
// compiled against the store gives, whether the ids of the two name tables agree or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xpath/xpath.hpp"

namespace xp = quorvel::platform::xpath;
namespace xmltree = quorvel::platform::xmltree;

namespace {

constexpr const char* kDoc = R"(<inv:Invoice xmlns:inv="urn:inv" xmlns:cbc="urn:cbc" xmlns:cac="urn:cac">
  <cbc:ID>R-1</cbc:ID>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:Amount currencyID="EUR">10.50</cbc:Amount></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:Amount currencyID="USD">4.25</cbc:Amount></cac:InvoiceLine>
  <cbc:Note>n</cbc:Note>
</inv:Invoice>)";

// Every place a compiled query holds a name: prefixed, unprefixed and braced name tests,
// wildcards on either side, attributes, kind tests, and a name no element has.
constexpr const char* kQueries[] = {
    "string-join(//cac:InvoiceLine/cbc:ID, ',')",
    "string-join(//*:Amount/@currencyID, ',')",
    "count(/inv:Invoice/cbc:*)",
    "count(//Q{urn:cbc}ID)",
    "string(//element(cbc:Note))",
    "(/) instance of document-node(element(inv:Invoice))",
    "count(//cac:InvoiceLine[cbc:Amount/attribute(currencyID) = 'USD'])",
    "count(//cbc:Missing) + count(//@missing)",
    "count(//undeclared:ID)",
};

xp::StaticContext context() {
  xp::StaticContext sc;
  sc.declare_namespace("inv", "urn:inv");
  sc.declare_namespace("cbc", "urn:cbc");
  sc.declare_namespace("cac", "urn:cac");
  return sc;
}

xp::Outcome<xp::DetachedQuery> detach(xmltree::NameTable& names, const xp::StaticContext& sc, const char* text) {
  xp::Outcome<xp::ParsedQuery> parsed = xp::parse(text);
  if (!parsed) return parsed.error();
  return xp::compile_detached(names, sc, std::move(*parsed));
}

std::string rendered(const xp::DocumentStore& store, xp::DocId doc, const xp::Outcome<xp::Query>& query) {
  if (!query) return "error " + query.error().diagnostic();
  auto result = xp::run(store, *query, store.document_node(doc));
  if (!result) return "error " + result.error().diagnostic();
  std::string out;
  for (const xp::Item& item : *result) out += *xp::string_value(store, item) + "|";
  return out;
}

TEST(DetachedQuery, AttachedItRunsAsIfCompiledAgainstTheStore) {
  const xp::StaticContext sc = context();
  xp::DocumentStore direct;
  const xp::DocId direct_doc = *direct.add_document(kDoc);
  for (bool names_first : {false, true}) {
    xmltree::NameTable names;
    names.intern("Missing");  // so that the table's ids differ from those the document gets first
    std::vector<xp::Outcome<xp::DetachedQuery>> detached;
    for (const char* text : kQueries) detached.push_back(detach(names, sc, text));

    xp::DocumentStore store;
    if (names_first) {
      for (xmltree::NameId id = 0; id < names.size(); ++id) store.names().intern(names.text(id));
    }
    const xp::DocId doc = *store.add_document(kDoc);
    const xp::NameTranslation translation(names, store);
    for (std::size_t i = 0; i < std::size(kQueries); ++i) {
      xp::Outcome<xp::Query> attached =
          detached[i] ? xp::Outcome<xp::Query>(translation.attach(std::move(*detached[i])))
                      : xp::Outcome<xp::Query>(detached[i].error());
      EXPECT_EQ(rendered(store, doc, attached), rendered(direct, direct_doc, xp::compile(direct, sc, kQueries[i])))
          << kQueries[i] << (names_first ? " (names first)" : "");
    }
  }
}

}  // namespace
