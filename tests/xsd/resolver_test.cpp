// The compiled-in schema catalogue and its resolver: lookups by file name only,
// refusals naming the location, the three kinds building (side by side too), and no file
// ever opened.
#include <gtest/gtest.h>
#include <libxml/xmlIO.h>

#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xsd/schema_set.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::xsd {
namespace {

TEST(SchemaCatalogue, HoldsTwentyDocumentsWithTheirPublishedSizes) {
  ASSERT_EQ(embedded_schemas().size(), 20u);
  EXPECT_EQ(embedded_schemas()[0].file_name, "UBL-Invoice-2.1.xsd");
  EXPECT_EQ(embedded_schemas()[0].text.size(), 8948u);
  EXPECT_EQ(embedded_schemas()[3].text.size(), 256745u);
  EXPECT_EQ(embedded_schemas()[15].file_name, "UBL-xmldsig-core-schema-2.1.xsd");
  EXPECT_EQ(embedded_schemas()[15].text.size(), 10750u);
  EXPECT_EQ(embedded_schemas()[19].text.size(), 6807u);
}

TEST(EmbeddedResolver, ServesByFileNameWhateverTheFolder) {
  Embedded resolver;
  Result<std::string> full = resolver.resolve("plax-xsd://ubl/common/UBL-CommonBasicComponents-2.1.xsd");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), 219704u);
  for (const char* location : {"UBL-CommonBasicComponents-2.1.xsd", "C:\\schemas\\UBL-CommonBasicComponents-2.1.xsd",
                               "plax-xsd://cii/UBL-CommonBasicComponents-2.1.xsd"}) {
    Result<std::string> other = resolver.resolve(location);
    ASSERT_TRUE(other.ok()) << location;
    EXPECT_EQ(*other, *full) << location;
  }
}

TEST(EmbeddedResolver, RefusesEverythingOutsideTheCatalogue) {
  Embedded resolver;
  for (const char* location : {"plax-xsd://ubl/maindoc/UBL-Invoice-2.1.XSD", "plax-xsd://ubl/maindoc/",
                               "file:///etc/passwd", "http://www.w3.org/2001/xml.xsd", ""}) {
    Result<std::string> refused = resolver.resolve(location);
    ASSERT_FALSE(refused.ok()) << location;
    EXPECT_EQ(refused.error(), std::string("Schema nicht eingebettet: ") + location);
  }
}

TEST(SchemaSetBuild, AllThreeKindsBuild) {
  for (SchemaKind kind : kAllSchemaKinds) {
    Result<CompiledSchemaSet> set = build_schema_set(kind);
    EXPECT_TRUE(set.ok()) << schema_kind_label(kind) << ": " << (set.ok() ? "" : set.error());
  }
}

TEST(SchemaSetBuild, KindsBuildSideBySideOnSeveralThreads) {
  std::vector<std::thread> builders;
  std::array<bool, kAllSchemaKinds.size()> built{};
  for (std::size_t i = 0; i < kAllSchemaKinds.size(); ++i) {
    builders.emplace_back([&built, i] { built[i] = build_schema_set(kAllSchemaKinds[i]).ok(); });
  }
  for (std::thread& builder : builders) builder.join();
  for (std::size_t i = 0; i < built.size(); ++i) EXPECT_TRUE(built[i]) << schema_kind_label(kAllSchemaKinds[i]);
}

// Every resource libxml2 would open through its I/O layer passes this recorder first
// (the last registered input handler is asked first); it refuses and remembers.
std::mutex g_opened_lock;
std::vector<std::string> g_opened;

int record_open_attempt(const char* uri) {
  std::lock_guard<std::mutex> guard(g_opened_lock);
  g_opened.emplace_back(uri ? uri : "");
  return 0;
}

TEST(SchemaSetBuild, OpensNoFileOrNetworkLocation) {
  install_schema_resolver();
  ASSERT_GE(xmlRegisterInputCallbacks(record_open_attempt, nullptr, nullptr, nullptr), 0);
  for (SchemaKind kind : kAllSchemaKinds) ASSERT_TRUE(build_schema_set(kind).ok());
  // A document that points at schemas and entities elsewhere is validated without
  // fetching any of them.
  official::OfficialOutcome outcome;
  validate_schema(
      "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
      "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
      "xsi:schemaLocation='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2 ../elsewhere/other.xsd'/>",
      outcome);
  EXPECT_EQ(outcome.xsd, "UBL 2.1 Invoice");
  xmlPopInputCallbacks();
  std::lock_guard<std::mutex> guard(g_opened_lock);
  EXPECT_TRUE(g_opened.empty()) << g_opened.front();
}

}  // namespace
}  // namespace quorvel::xsd
