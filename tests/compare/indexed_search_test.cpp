// The indexed search of the page forms (number indexes, and the texts searched as they stand
// found for all values in one pass) against reading each form in full: on generated pages full
// of near-misses (numbers run into neighbours, joined by "." and ",", signs around them) and
// generated values, partly cut out of those pages, both must give the same outcome.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compare/catalogue.hpp"
#include "compare/match.hpp"
#include "compare/needle_hits.hpp"
#include "compare/page_text.hpp"

namespace quorvel::compare {
namespace {

// Pages of this piece list are short and dense, so that values meet them often.
const std::vector<std::string> kPieces = {
    "0", "1", "2", "5", "9", "12", "19", "50", "100", "234", "2024", ".", ",", " ", "  ", "'", "/", "-",
    "(", ")", "€", " €", "$", "%", " %", "eur", "\u2212", "\u2013", "\u00a0", "\n", "märz", "march", "Bau",
    "bau", "Müller", "AG", "a", "a1", "Σ", "x"};

std::string random_text(std::mt19937& random, std::size_t pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
  return text;
}

// A value as an invoice holds it, or a stretch of a page text, so that many values occur.
std::string random_value(std::mt19937& random, ValueKind kind, const std::vector<std::string>& texts) {
  if (random() % 3 == 0) {
    const std::string& page = texts[random() % texts.size()];
    const std::size_t start = random() % (page.size() + 1);
    return page.substr(start, random() % 12);
  }
  const auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + random() % 10));
    return s;
  };
  switch (kind) {
    case ValueKind::Date:
      return "20" + digits(2) + "-0" + std::to_string(random() % 9 + 1) + "-" + std::to_string(random() % 18 + 10);
    case ValueKind::Percent: return std::to_string(random() % 25) + "." + digits(random() % 3);
    case ValueKind::Code: return digits(random() % 6 + 1);
    case ValueKind::Text: return random_text(random, random() % 4 + 1);
    default: return (random() % 2 == 0 ? "-" : "") + digits(random() % 5 + 1) + "." + digits(random() % 4);
  }
}

std::vector<PageText> unindexed(const std::vector<PageText>& pages) {
  std::vector<PageText> out;
  for (const PageText& page : pages) out.push_back(PageText{page.normalized, page.compact, {}, {}});
  return out;
}

TEST(IndexedSearch, GivesTheOutcomesOfReadingEachPage) {
  std::mt19937 random(4711);
  const ValueKind kinds[] = {ValueKind::Text,          ValueKind::Code, ValueKind::Amount,
                             ValueKind::AmountAnySign, ValueKind::Date, ValueKind::Percent,
                             ValueKind::CreditNoteAmount};
  std::size_t occurring = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    for (std::size_t n = random() % 3 + 1; n > 0; --n) texts.push_back(random_text(random, random() % 400));
    std::vector<PageText> indexed;
    for (const std::string& text : texts) indexed.push_back(make_page_text(text));
    const std::vector<PageText> plain = unindexed(indexed);
    // All values of a round share one set of needle hits, as the values of one invoice do.
    std::vector<std::pair<ValueKind, std::string>> values;
    std::vector<std::string> needles;
    for (int v = 0; v < 40; ++v) {
      const ValueKind kind = kinds[random() % std::size(kinds)];
      std::string value = random_value(random, kind, texts);
      if (value.empty() || value.front() == ' ' || value.back() == ' ') continue;
      for (std::string& needle : plain_needles(value, kind)) needles.push_back(std::move(needle));
      values.emplace_back(kind, std::move(value));
    }
    const NeedleHits hits(indexed, needles);
    for (const auto& [kind, value] : values) {
      const MatchOutcome expected = match_value(plain, value, kind);
      ASSERT_EQ(match_value(indexed, value, kind, &hits), expected)
          << "value '" << value << "' kind " << static_cast<int>(kind) << " on '" << texts[0] << "'";
      if (expected.status != "missing") ++occurring;
    }
  }
  // The generator must meet the pages often enough for the comparison to mean something.
  EXPECT_GT(occurring, 2000u);
}

TEST(IndexedSearch, GivesTheCatalogueResultsOfReadingEachPage) {
  std::mt19937 random(815);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> texts;
    for (std::size_t n = random() % 3 + 1; n > 0; --n) texts.push_back(random_text(random, random() % 600));
    ubl::Invoice invoice;
    invoice.typeCode = random() % 2 == 0 ? "380" : "381";
    invoice.number = random_value(random, ValueKind::Code, texts);
    invoice.issueDate = random_value(random, ValueKind::Date, texts);
    invoice.seller.name = random_value(random, ValueKind::Text, texts);
    invoice.totals.taxInclusive = random_value(random, ValueKind::Amount, texts);
    invoice.totals.prepaid = random_value(random, ValueKind::AmountAnySign, texts);
    invoice.vat.push_back({random_value(random, ValueKind::Amount, texts), random_value(random, ValueKind::Amount, texts),
                           "S", random_value(random, ValueKind::Percent, texts), std::nullopt, std::nullopt});
    for (int n = 0; n < 20; ++n) {
      ubl::InvoiceLine line;
      line.name = random_value(random, ValueKind::Text, texts);
      line.quantity = random_value(random, ValueKind::Amount, texts);
      line.netAmount = random_value(random, ValueKind::Amount, texts);
      invoice.lines.push_back(std::move(line));
    }
    std::vector<PageText> indexed;
    for (const std::string& text : texts) indexed.push_back(make_page_text(text));
    ASSERT_EQ(walk_catalogue(invoice, indexed), walk_catalogue(invoice, unindexed(indexed))) << texts[0];
  }
}

// The window search as plainly stated: every try in turn, each word at its next occurrence.
bool words_within_window_by_every_try(std::string_view text, const std::vector<std::string>& words,
                                      std::size_t window) {
  if (words.empty() || words.front().empty()) return false;
  for (std::size_t start = text.find(words.front()); start != std::string_view::npos;
       start = text.find(words.front(), start + words.front().size())) {
    std::size_t pos = start;
    bool placed_all = true;
    for (const std::string& word : words) {
      const std::size_t at = text.find(word, pos);
      if (at == std::string_view::npos || at - start > window) {
        placed_all = false;
        break;
      }
      pos = at + word.size();
    }
    if (placed_all) return true;
  }
  return false;
}

// Words that overlap themselves ('aba', 'aaa') and ones that do not, in texts made of them.
TEST(IndexedSearch, WindowSearchGivesTheResultOfEveryTry) {
  const std::vector<std::string> vocabulary = {"aba", "aaa", "ab", "bau", "ag", "müller", " ", "  ", "x"};
  std::mt19937 random(2013);
  std::size_t found = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (std::size_t n = random() % 60; n > 0; --n) text += vocabulary[random() % vocabulary.size()];
    std::vector<std::string> words;
    for (std::size_t n = random() % 4 + 1; n > 0; --n) words.push_back(vocabulary[random() % 6]);
    const std::size_t window = random() % 30;
    const bool expected = words_within_window_by_every_try(text, words, window);
    ASSERT_EQ(words_within_window(text, words, window), expected) << text << " window " << window;
    if (expected) ++found;
  }
  EXPECT_GT(found, 500u);
  EXPECT_LT(found, 4500u);
}

}  // namespace
}  // namespace quorvel::compare
