// Matching of names and codes in the page texts: the number-bounded substring test, the word
// search with its window, and the order in which pages and page forms are tried.
#include <gtest/gtest.h>

#include <string>

#include "compare/match.hpp"
#include "match_cases.hpp"

namespace quorvel::compare {
namespace {

using namespace test_support;

struct BoundedCase {
  const char* haystack;
  const char* needle;
  bool bounded;
  bool expected;
};

TEST(FindBounded, RejectsOccurrencesInsideLongerNumbers) {
  const BoundedCase cases[] = {
      {"nr. 4711.", "4711", true, true},
      {"a.4711", "4711", true, true},
      {".4711", "4711", true, true},
      {"4711", "4711", true, true},
      {"14711", "4711", true, false},
      {"4711,5", "4711", true, false},
      {"1.4711", "4711", true, false},
      {"47110", "4711", true, false},
      {"4711,", "4711", true, true},
      {"4711/2024", "4711", true, true},
      // Overlapping occurrences are examined: the second "1111" of "11111" is rejected too,
      // but the one after the blank is accepted.
      {"11111 1111", "1111", true, true},
      {"11111", "1111", true, false},
      {"14711", "4711", false, true},
      {"abc", "", false, false},
      {"abc", "", true, false},
      {"", "4711", false, false},
      // Only ASCII digits bound: an Arabic-Indic digit does not.
      {"\u06614711", "4711", true, true},
  };
  for (const BoundedCase& c : cases) {
    EXPECT_EQ(find_bounded(c.haystack, c.needle, c.bounded), c.expected) << c.haystack << " / " << c.needle;
  }
}

TEST(SplitWords, DropsShortPiecesAndStripsNonAlphanumericEnds) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(split_words("müller bau ag"), (Words{"müller", "bau"}));
  EXPECT_EQ(split_words("am alten hafen 12"), (Words{"alten", "hafen"}));
  EXPECT_EQ(split_words("(a) nr. -12- bau-ag, ---"), (Words{"a", "nr", "12", "bau-ag"}));
  EXPECT_EQ(split_words("ab 12"), Words{});
  EXPECT_EQ(split_words(""), Words{});
  EXPECT_EQ(split_words("bau bau"), (Words{"bau", "bau"}));
  // Letters of any script and numeric characters are alphanumeric.
  EXPECT_EQ(split_words("«ёлка» ½½½"), (Words{"ёлка", "½½½"}));
}

struct WindowCase {
  const char* text;
  std::vector<std::string> words;
  std::size_t window;
  bool expected;
};

TEST(WordsWithinWindow, PlacesTheWordsInOrderNearAnOccurrenceOfTheFirst) {
  const std::string far = "müller " + std::string(100, 'x') + " bau";
  const WindowCase cases[] = {
      {"müller-bau ag", {"müller", "bau"}, 62, true},
      {far.c_str(), {"müller", "bau"}, 62, false},
      {far.c_str(), {"müller", "bau"}, 200, true},
      // The window counts from the start of the first word to the start of the last.
      {"ab cd", {"ab", "cd"}, 3, true},
      {"ab cd", {"ab", "cd"}, 2, false},
      // Order matters, and a word may not overlap its predecessor.
      {"bau müller", {"müller", "bau"}, 62, false},
      {"baubau", {"bau", "bau"}, 10, true},
      {"bau", {"bau", "bau"}, 10, false},
      // A later occurrence of the first word may succeed where an earlier one fails.
      {"müller xxxxxxxxxxxxxxxxxxxx müller bau", {"müller", "bau"}, 10, true},
      {"", {"bau"}, 10, false},
  };
  for (const WindowCase& c : cases) {
    EXPECT_EQ(words_within_window(c.text, c.words, c.window), c.expected) << c.text;
  }
}

TEST(WordsWithinWindow, StaysLinearOnManyOccurrencesOfTheFirstWord) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "aa ";
  text += std::string(15, 'x') + "bb";
  EXPECT_FALSE(words_within_window(text, {"aa", "bb"}, 10));
  EXPECT_TRUE(words_within_window(text, {"aa", "bb"}, 20));
}

TEST(MatchValue, TextAndCodeKinds) {
  const std::string far = "Müller " + std::string(100, 'x') + " Bau AG";
  const MatchCase cases[] = {
      {{"MÜLLER BAU AG · Hauptstr. 1"}, "Müller Bau AG", ValueKind::Text, found(1, "Müller Bau AG")},
      // The compact forms join what the page splits.
      {{"Mül ler Bau AG"}, "Müller Bau AG", ValueKind::Text, found(1, "Müller Bau AG")},
      {{"Müller-Bau AG"}, "Müller Bau AG", ValueKind::Text, found(1, "Müller Bau AG")},
      {{far}, "Müller Bau AG", ValueKind::Text, partial(1)},
      {{"Hafen 12"}, "Am Alten Hafen 12", ValueKind::Text, partial(1)},
      {{"Alten"}, "Am Alten Hafen Nord", ValueKind::Text, kMissing},
      {{"AB"}, "AB 12", ValueKind::Text, kMissing},
      // A page with half of the words decides before a later page with all of them.
      {{"Müller Bau", "Hamburg, Müller-Bau"}, "Müller Bau Hamburg", ValueKind::Text, partial(1)},
      {{"nichts", "Müller Bau AG"}, "Müller Bau AG", ValueKind::Text, found(2, "Müller Bau AG")},
      {{"Rechnung 14711"}, "4711", ValueKind::Code, kMissing},
      {{"Rechnung 4711/2024"}, "4711", ValueKind::Code, found(1, "4711")},
      {{"123.45"}, "12345", ValueKind::Code, kMissing},
      {{"12345.6"}, "12345", ValueKind::Code, kMissing},
      {{"USt-IdNr. de123456789"}, "DE 123 456 789", ValueKind::Code, found(1, "DE 123 456 789")},
      {{"IBAN: DE89 3704 0044 0532 0130 00"}, "DE89370400440532013000", ValueKind::Code,
       found(1, "DE89370400440532013000")},
      // Letters or separators make a plain substring search.
      {{"R-2024-08150"}, "2024-0815", ValueKind::Code, found(1, "2024-0815")},
      // A compact hit on page 1 loses to a normalised hit on page 3.
      {{"47 11", "nichts", "Nr. 4711"}, "4711", ValueKind::Code, found(3, "4711")},
      {{"47 11", "nichts"}, "4711", ValueKind::Code, found(1, "4711")},
  };
  expect_outcomes(cases);
}

TEST(MatchValue, NoPagesGiveMissingForEveryKind) {
  for (ValueKind kind : {ValueKind::Text, ValueKind::Code, ValueKind::Amount, ValueKind::AmountAnySign,
                         ValueKind::Date, ValueKind::Percent}) {
    EXPECT_EQ(match_value({}, "19", kind), kMissing);
  }
}

}  // namespace
}  // namespace quorvel::compare
