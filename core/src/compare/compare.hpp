// The comparison of the invoice's values with the PDF page texts: its result records.
// The comparison itself lives beside these types; the report prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::compare {

// One compared value.
struct CompareResult {
  std::optional<std::uint64_t> page;  // 1-based page of the match; absent when missing
  std::string bt;                     // "BT-<n>"
  std::string label;                  // German label of the value
  std::string xmlValue;               // the invoice value as searched
  std::string status;                 // "found", "partial", "missing" or "conflict"
  std::string group;                  // "Kopfdaten", "Parteien", "Beträge", "Zahlung" or "Positionen"
  std::optional<std::string> matched; // the printed form that was found
  bool important = false;             // a mandatory invoice particular
  std::optional<std::string> detail = std::nullopt;  // a note on how the value was printed

  bool operator==(const CompareResult&) const = default;
};

// The result of comparing one invoice with its page texts.
struct CompareSummary {
  std::vector<CompareResult> items;  // catalogue order
  std::string verdict;               // "match", "partial" or "mismatch"
  std::uint64_t found = 0;           // items with status "found"
  std::uint64_t total = 0;           // number of items
  std::uint64_t importantMissing = 0;  // important items with status "missing"

  bool operator==(const CompareSummary&) const = default;
};

}  // namespace quorvel::compare
