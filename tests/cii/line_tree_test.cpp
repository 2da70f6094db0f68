// Placement of flat CII lines into the line tree by their parent line ids: the cases
// that decide where a line goes, a comparison with the literal search over random small
// documents, and deep chains that must neither overflow the stack nor take long.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {
namespace {

// A line by its id and parent id ("" for none); the test names lines by their position,
// kept in `note`, so that the tree can be written out.
struct Spec {
  std::string id;
  std::string parent;
};

std::vector<InvoiceLine> flat_lines(const std::vector<Spec>& specs) {
  std::vector<InvoiceLine> lines;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    InvoiceLine& line = lines.emplace_back();
    if (!specs[i].id.empty()) line.id = specs[i].id;
    if (!specs[i].parent.empty()) line.parentLineId = specs[i].parent;
    line.note = std::to_string(i + 1);
  }
  return lines;
}

// "1(2(3)) 4": positions with their sub-lines in parentheses (small trees only).
std::string shape(const std::vector<InvoiceLine>& lines) {
  std::string out;
  for (const InvoiceLine& line : lines) {
    if (!out.empty()) out += ' ';
    out += *line.note;
    if (!line.subLines.empty()) out += "(" + shape(line.subLines) + ")";
  }
  return out;
}

// The search exactly as the placement rule states it, recursive, for small trees.
std::optional<InvoiceLine> literal_attach(std::vector<InvoiceLine>& lines, const std::string& wanted,
                                          InvoiceLine line) {
  for (InvoiceLine& candidate : lines) {
    if (candidate.id == wanted) {
      candidate.subLines.push_back(std::move(line));
      return std::nullopt;
    }
  }
  for (InvoiceLine& candidate : lines) {
    std::optional<InvoiceLine> back = literal_attach(candidate.subLines, wanted, std::move(line));
    if (!back) return std::nullopt;
    line = std::move(*back);
  }
  return line;
}

std::vector<InvoiceLine> literal_place(std::vector<InvoiceLine> flat) {
  std::vector<InvoiceLine> top;
  for (InvoiceLine& line : flat) {
    if (!line.parentLineId) {
      top.push_back(std::move(line));
      continue;
    }
    std::string wanted = *line.parentLineId;
    if (std::optional<InvoiceLine> back = literal_attach(top, wanted, std::move(line))) top.push_back(std::move(*back));
  }
  return top;
}

struct PlacementCase {
  const char* name;
  std::vector<Spec> lines;
  const char* tree;
};

TEST(CiiLineTree, PlacesLinesUnderTheParentTheSearchMeetsFirst) {
  const PlacementCase cases[] = {
      {"no parent ids keep the document order", {{"1", ""}, {"2", ""}, {"3", ""}}, "1 2 3"},
      {"third line under the first", {{"1", ""}, {"2", ""}, {"3", "1"}}, "1(3) 2"},
      {"sub-line before its parent stays on top", {{"2", "1"}, {"1", ""}}, "1 2"},
      {"unknown parent stays on top", {{"1", ""}, {"2", "9"}}, "1 2"},
      {"own id is no parent", {{"1", "1"}}, "1"},
      {"first of two top-level lines with the same id", {{"A", ""}, {"A", ""}, {"B", "A"}}, "1(3) 2"},
      {"parent that is a sub-line: two levels deep", {{"1", ""}, {"2", "1"}, {"3", "2"}}, "1(2(3))"},
      {"top-level line wins over a deeper one placed earlier",
       {{"1", ""}, {"B", "1"}, {"B", ""}, {"4", "B"}},
       "1(2) 3(4)"},
      {"a line's sub-lines all before their sub-lines",
       {{"1", ""}, {"X", "1"}, {"Y", "1"}, {"D", "X"}, {"D", "1"}, {"6", "D"}},
       "1(2(4) 3 5(6))"},
      {"the whole tree of an earlier line before a later line's sub-lines",
       {{"1", ""}, {"2", ""}, {"X", "1"}, {"Y", "2"}, {"Z", "X"}, {"D", "Z"}, {"D", "Y"}, {"8", "D"}},
       "1(3(5(6(8)))) 2(4(7))"},
      {"the sub-lines of earlier lines are searched first",
       {{"1", ""}, {"2", ""}, {"X", "1"}, {"Y", "2"}, {"D", "Y"}, {"D", "X"}, {"7", "D"}},
       "1(3(6(7))) 2(4(5))"},
      {"line without id takes no children", {{"", ""}, {"2", ""}, {"3", ""}}, "1 2 3"},
  };
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(shape(place_cii_lines(flat_lines(c.lines))), c.tree) << c.name;
  }
}

// Few ids among many lines give duplicates, deep trees and parents on parallel branches.
TEST(CiiLineTree, AgreesWithTheLiteralSearchOnRandomDocuments) {
  std::mt19937 random(20240115);
  for (int round = 0; round < 3000; ++round) {
    const bool large = round % 10 == 0;
    const bool deep = round % 10 == 5;
    const std::size_t lines = 1 + random() % (large || deep ? 400 : 40);
    const std::size_t ids = large ? 1 + lines / 3 : 6;
    std::vector<Spec> specs(lines);
    for (std::size_t i = 0; i < lines; ++i) {
      if (deep) {
        // Pairs of lines share an id, each naming one of the three pairs before it.
        specs[i].id = std::to_string(i / 2);
        if (i >= 2) specs[i].parent = std::to_string(i / 2 - 1 - random() % std::min<std::size_t>(3, i / 2));
        continue;
      }
      if (random() % 8 != 0) specs[i].id = std::to_string(random() % ids);
      if (random() % 8 != 0) specs[i].parent = std::to_string(random() % ids);
    }
    std::vector<InvoiceLine> expected = literal_place(flat_lines(specs));
    ASSERT_EQ(shape(place_cii_lines(flat_lines(specs))), shape(expected)) << "round " << round;
  }
}

// Each line names the previous one: the tree is as deep as the document has lines.
TEST(CiiLineTree, ChainOfThreeHundredThousandSubLines) {
  constexpr std::size_t kLines = 300000;
  std::vector<InvoiceLine> flat(kLines);
  for (std::size_t i = 0; i < kLines; ++i) {
    flat[i].id = std::to_string(i);
    if (i > 0) flat[i].parentLineId = std::to_string(i - 1);
  }
  std::vector<InvoiceLine> tree = place_cii_lines(std::move(flat));
  ASSERT_EQ(tree.size(), 1u);
  std::size_t depth = 1;
  const InvoiceLine* line = &tree[0];
  while (!line->subLines.empty()) {
    ASSERT_EQ(line->subLines.size(), 1u);
    line = &line->subLines[0];
    ++depth;
  }
  EXPECT_EQ(depth, kLines);
  EXPECT_EQ(line->id, std::to_string(kLines - 1));
}

// Many lines with one id deep down a long chain make the search compare positions far
// from the top; each comparison stays short.
TEST(CiiLineTree, RepeatedIdsDeepInALongChain) {
  constexpr std::size_t kChain = 100000;
  constexpr std::size_t kRepeats = 100000;
  std::vector<InvoiceLine> flat;
  flat.reserve(kChain + 2 * kRepeats);
  for (std::size_t i = 0; i < kChain; ++i) {
    InvoiceLine& line = flat.emplace_back();
    line.id = std::to_string(i);
    if (i > 0) line.parentLineId = std::to_string(i - 1);
  }
  // Alternately a line "D" under the chain's end and under its middle, then a line under "D".
  for (std::size_t k = 0; k < kRepeats; ++k) {
    InvoiceLine& repeated = flat.emplace_back();
    repeated.id = "D";
    repeated.parentLineId = std::to_string(k % 2 == 0 ? kChain - 1 : kChain / 2);
    InvoiceLine& child = flat.emplace_back();
    child.parentLineId = "D";
  }
  std::vector<InvoiceLine> tree = place_cii_lines(std::move(flat));
  ASSERT_EQ(tree.size(), 1u);
  // The "D" under the middle of the chain is met first: its parent comes first in the search.
  const InvoiceLine* middle = &tree[0];
  for (std::size_t depth = 0; depth < kChain / 2; ++depth) middle = &middle->subLines[0];
  ASSERT_EQ(middle->id, std::to_string(kChain / 2));
  ASSERT_EQ(middle->subLines.size(), 1 + kRepeats / 2);
  EXPECT_EQ(middle->subLines[1].id, "D");
  EXPECT_EQ(middle->subLines[1].subLines.size(), kRepeats - 1);
}

}  // namespace
}  // namespace quorvel::ubl
