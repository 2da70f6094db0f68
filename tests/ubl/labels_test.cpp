// Business-term labels are looked up exactly.
#include <gtest/gtest.h>

#include "ubl/labels.hpp"

namespace quorvel::ubl {
namespace {

// Checks bt_label against literal texts, among them BT-1, BT-10 and BT-100, which share a
// beginning and must not be confused.
TEST(BusinessTermLabels, KnownTermsHaveTheirLabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"BT-1", "Rechnungsnummer"},
      {"BT-10", "Käuferreferenz / Leitweg-ID"},
      {"BT-100", "Zuschlag – Basisbetrag"},
      {"BT-162", "Adresszeile 3"},
      {"BT-163", "Käufer – Adresszeile 3"},
      {"BT-35", "Verkäufer – Straße"},
  };
  for (const auto& [bt, label] : cases) EXPECT_EQ(bt_label(bt), label) << bt;
}

TEST(BusinessTermLabels, OtherTextsHaveNoLabel) {
  // Gaps in the numbering, another prefix, lower case, extra spaces and a leading zero all yield
  // an empty label, so the lookup neither trims nor normalises.
  for (const char* text : {"BT-4", "BT-64", "BT-137", "BT-164", "BG-1", "", "bt-1", "BT-1 ", " BT-1", "BT-01"}) {
    EXPECT_EQ(bt_label(text), "") << text;
  }
}

}  // namespace
}  // namespace quorvel::ubl
