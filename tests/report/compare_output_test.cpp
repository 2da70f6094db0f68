// The comparison as printed and its reader view.
#include <gtest/gtest.h>

#include "compare_output.hpp"

namespace quorvel::app {
namespace {

// The page also decides the matched text: with a page, matched is "R-1", without one both stay
// absent and print as null. The other fields are the same for each item, so tests differ only in
// status, importance and page.
compare::CompareResult item(std::string status, bool important, std::optional<std::uint64_t> page = std::nullopt) {
  compare::CompareResult result;
  result.bt = "BT-1";
  result.label = "Rechnungsnummer";
  result.xmlValue = "R-1";
  result.status = std::move(status);
  result.group = "Kopfdaten";
  result.important = important;
  result.page = page;
  if (page) result.matched = "R-1";
  return result;
}

// Derives the counters from the items but takes the verdict as given, so a test can pair any
// verdict with any items. Only "found" counts as a hit; "partial" and "conflict" raise the total
// alone.
compare::CompareSummary summary(std::vector<compare::CompareResult> items, std::string verdict) {
  compare::CompareSummary s;
  s.verdict = std::move(verdict);
  for (const auto& i : items) {
    // The comparison adds 0 or 1.
    s.found += i.status == "found";
    s.importantMissing += i.important && i.status == "missing";
  }
  // The size has to be taken before the next line moves the items away.
  s.total = items.size();
  s.items = std::move(items);
  return s;
}

TEST(CompareOutput, ItemsKeepEveryKeyAndNullForAbsentValues) {
  nlohmann::json out = compare_to_json(summary({item("missing", true), item("found", false, 2)}, "partial"));
  // nlohmann::json sorts object keys, so the expected text is alphabetical whatever order the
  // writer sets them in. Comparing the whole dump also shows that absent values keep their key
  // with null.
  EXPECT_EQ(out.dump(),
            R"({"found":1,"importantMissing":1,"items":[{"bt":"BT-1","group":"Kopfdaten","important":true,)"
            R"("label":"Rechnungsnummer","matched":null,"page":null,"status":"missing","xmlValue":"R-1"},)"
            R"({"bt":"BT-1","group":"Kopfdaten","important":false,"label":"Rechnungsnummer","matched":"R-1",)"
            R"("page":2,"status":"found","xmlValue":"R-1"}],"total":2,"verdict":"partial"})");
}

TEST(CompareView, WorkedCaseWithMissingAndConflict) {
  // 18 found, one missing and one conflict make 20, hence 18 / 20 = 90 %. The important conflict
  // is not counted as a missing mandatory value; it appears in its own sentence about the sign.
  std::vector<compare::CompareResult> items(18, item("found", false, 1));
  items.push_back(item("missing", true));
  items.push_back(item("conflict", true, 1));
  nlohmann::json view = build_compare_view(compare_to_json(summary(items, "mismatch")));
  EXPECT_EQ(view["head"], "Viele Suchwerte nicht im PDF-Text gefunden (18 von 20)");
  EXPECT_EQ(view["text"],
            "Text-Trefferquote 90 %: 18 von 20 Werten der XML wurden im auslesbaren Text der PDF gefunden – 1 "
            "Suchwert(e) zu Pflichtangaben nicht im auslesbaren PDF-Text gefunden. Treffer bestätigen keine "
            "vollständige inhaltliche oder sichtbare Übereinstimmung – Achtung: 1 Betrag/Beträge stehen in der PDF mit "
            "anderem Vorzeichen (z. B. Gutschrift statt Rechnung).");
  EXPECT_EQ(view["starNote"], "* = Pflichtangabe nach § 14 Abs. 4 UStG.");
  EXPECT_EQ(view["statusLabels"].dump(),
            R"({"conflict":"Vorzeichen abweichend","found":"Gefunden","missing":"Nicht als Text gefunden",)"
            R"("partial":"Teilweise"})");
  // size() counts UTF-8 bytes, so each umlaut in the note counts twice.
  EXPECT_EQ(view["graphicNote"].get<std::string>().size(), 260u);
}

TEST(CompareView, HitRatesRoundHalfAway) {
  struct Case {
    int found, total;
    std::string rate;
  };
  // 2 of 3 is 66.7 and becomes 67. 1 of 8 is exactly 12.5 and becomes 13, where rounding half to
  // even would give 12. 0 of 0 must give 0 without a division by zero.
  for (const Case& c : {Case{2, 3, "67"}, Case{1, 8, "13"}, Case{0, 0, "0"}, Case{3, 3, "100"}}) {
    std::vector<compare::CompareResult> items;
    // The first c.found items are hits and the rest partial. None is important, which is why the
    // star note stays empty below.
    for (int i = 0; i < c.total; ++i) items.push_back(item(i < c.found ? "found" : "partial", false));
    nlohmann::json view = build_compare_view(compare_to_json(summary(items, c.found == c.total ? "match" : "partial")));
    // The " %: " directly after the rate rules out decimals or further digits.
    EXPECT_TRUE(view["text"].get<std::string>().starts_with("Text-Trefferquote " + c.rate + " %: ")) << view["text"];
    EXPECT_EQ(view["starNote"], "");
  }
  nlohmann::json empty = build_compare_view(compare_to_json(summary({}, "match")));
  EXPECT_EQ(empty["head"], "0 von 0 geprüften Suchwerten im PDF-Text gefunden");
  EXPECT_EQ(empty["text"],
            "Text-Trefferquote 0 %: 0 von 0 Werten der XML wurden im auslesbaren Text der PDF gefunden. Treffer "
            "bestätigen keine vollständige inhaltliche oder sichtbare Übereinstimmung.");
}

TEST(CompareView, ReadsMistypedValuesAsMissing) {
  // A negative count, a text and a number in place of the list all read as zero or empty. With no
  // verdict given, the head has the same wording as for a mismatch.
  nlohmann::json view = build_compare_view(nlohmann::json{{"found", -3}, {"total", "x"}, {"items", 5}});
  EXPECT_EQ(view["head"], "Viele Suchwerte nicht im PDF-Text gefunden (0 von 0)");
  // nullptr becomes a JSON null here, and even that has to yield a view rather than throw.
  EXPECT_EQ(build_compare_view(nullptr)["starNote"], "");
}

}  // namespace
}  // namespace quorvel::app
