// Kept texts and steps stay intact while the store grows: across many blocks, beside a
// text larger than a block, and as the parents of record locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ubl/model.hpp"
#include "ubl/text_store.hpp"

namespace quorvel::ubl {
namespace {

TEST(TextStore, KeptTextsStayIntactAsTheStoreGrows) {
  TextStore store;
  std::vector<std::string> originals;
  std::vector<std::string_view> kept;
  for (int i = 0; i < 20000; ++i) {
    originals.push_back("text " + std::to_string(i));
    if (i == 7000) originals.back() = std::string(200000, 'x');  // larger than any block
    kept.push_back(i % 2 == 0 ? store.keep(originals.back())
                              : store.keep({"text ", std::string_view(originals.back()).substr(5)}));
  }
  EXPECT_TRUE(store.keep("").empty());
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], originals[i]) << i;
}

TEST(TextStore, RecordLocationsJoinTheirParentsSteps) {
  TextStore store;
  const PathStep* root = store.keep_step(nullptr, "/Invoice");
  const PathStep* line = store.keep_step(root, "/cac:InvoiceLine[2]");
  const FieldRecord record{"BT-126", "", "1", line, "/cbc:ID", "Position 2"};
  EXPECT_EQ(record.path(), "/Invoice/cac:InvoiceLine[2]/cbc:ID");
  // Records are equal by their texts, however their locations are split into steps.
  EXPECT_EQ(record, (FieldRecord{"BT-126", "", "1", nullptr, "/Invoice/cac:InvoiceLine[2]/cbc:ID", "Position 2"}));
}

}  // namespace
}  // namespace quorvel::ubl
