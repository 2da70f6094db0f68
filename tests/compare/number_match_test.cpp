// Amounts, dates and rates in the forms a PDF prints them: candidates, separators, currency
// signs, printed signs and the passes over the normalised and compact page forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/number_match.hpp"
#include "lib/calendar_date.hpp"
#include "match_cases.hpp"

namespace quorvel::compare {
namespace {

using namespace test_support;
using Forms = std::vector<std::string>;

// Dereferences the parse result without a check, so the argument must be a literal that parses as
// a decimal. Text such as "n/a" belongs in the tests that go through match_value.
Decimal dec(const char* text) { return *parse_decimal(text); }

// Pins the complete list and its order. In bytes a blank sorts before the apostrophe, then comma,
// point and digits, which is why the grouped forms come before the ungrouped ones.
TEST(AmountCandidates, AllScalesAndSeparatorStylesSortedByBytes) {
  // Three scales (2, 3 and 4 places) times six separator styles make 18 forms. The value is not
  // whole, so there is no form without decimals, and "1234,5" with its single place is not a
  // candidate either.
  EXPECT_EQ(amount_candidates(dec("1234.5")),
            (Forms{"1 234,50", "1 234,500", "1 234,5000", "1'234.50", "1'234.500", "1'234.5000", "1,234.50",
                   "1,234.500", "1,234.5000", "1.234,50", "1.234,500", "1.234,5000", "1234,50", "1234,500",
                   "1234,5000", "1234.50", "1234.500", "1234.5000"}));
  // Below one thousand there is nothing to group, so the six styles shrink to comma and point: two
  // styles times three scales, plus the bare "100" of a whole number, make seven.
  EXPECT_EQ(amount_candidates(dec("100")),
            (Forms{"100", "100,00", "100,000", "100,0000", "100.00", "100.000", "100.0000"}));
  // The sign is dropped from the candidates. They search for the magnitude, and the printed sign
  // is judged separately from the characters around the hit.
  EXPECT_EQ(amount_candidates(dec("-0.50")), (Forms{"0,50", "0,500", "0,5000", "0.50", "0.500", "0.5000"}));
  // Rounded half away from zero at each scale.
  EXPECT_EQ(amount_candidates(dec("0.125"))[0], "0,125");
  // The scales give "0,13", "0,125" and "0,1250". Byte order puts "0,13" third, because '2' sorts
  // before '3' at the fourth character, so the index follows the sorting and not the scale.
  EXPECT_EQ(amount_candidates(dec("0.125"))[2], "0,13");
  // A whole number is grouped without decimals as well. "1 234 567" is a prefix of "1 234 567,00"
  // and therefore sorts in front of it.
  EXPECT_EQ(amount_candidates(dec("1234567"))[0], "1 234 567");
}

// The normalised forms of all pages are tried before the compact ones, so a clean hit on page 2
// beats a split number on page 1. A hit with the wrong sign is held back: for -12.00, "12,00" on
// page 1 gives way to "-12,00" on page 2, and a conflict is reported when no agreeing hit turns
// up. In "100.000,00" the candidates "100" and "100.000" both fail, since a separator and a
// further digit follow them.
TEST(MatchValue, AmountsInTheirPrintedForms) {
  const MatchCase cases[] = {
      {{"Summe 1.234,50 €"}, "1234.50", ValueKind::Amount, found(1, "1.234,50")},
      {{"Total: EUR 1,234.50"}, "1234.50", ValueKind::Amount, found(1, "1,234.50")},
      {{"Betrag 1 234,50"}, "1234.50", ValueKind::Amount, found(1, "1 234,50")},
      {{"Betrag 1\u2009234,50"}, "1234.50", ValueKind::Amount, found(1, "1 234,50")},
      {{"Betrag 1\u202f234,50"}, "1234.50", ValueKind::Amount, found(1, "1 234,50")},
      {{"CHF 1'234.50"}, "1234.50", ValueKind::Amount, found(1, "1'234.50")},
      {{"1234,50 EUR"}, "1234.5", ValueKind::Amount, found(1, "1234,50")},
      {{"$1234.50"}, "1234.50", ValueKind::Amount, found(1, "1234.50")},
      {{"Menge 1,5000 kg"}, "1.5", ValueKind::Amount, found(1, "1,5000")},
      {{"Menge 100 Stk"}, "100", ValueKind::Amount, found(1, "100")},
      {{"100.000,00"}, "100", ValueKind::Amount, kMissing},
      {{"Summe 21.234,50"}, "1234.50", ValueKind::Amount, kMissing},
      // Stage B: blanks inside the printed number only the compact form removes; the
      // candidate is reported as listed.
      {{"1 234 567 , 89"}, "1234567.89", ValueKind::Amount, found(1, "1 234 567,89")},
      {{"1.234 ,50", "1.234,50"}, "1234.50", ValueKind::Amount, found(2, "1.234,50")},
      {{"1.234 ,50", "nichts"}, "1234.50", ValueKind::Amount, found(1, "1.234,50")},
      // Short numbers are never searched in the compact forms.
      {{"1 2"}, "12", ValueKind::Amount, kMissing},
      // The printed sign must agree for Amount.
      {{"Rabatt -0,50 €"}, "-0.50", ValueKind::Amount, found(1, "0,50")},
      {{"Rabatt 0,50 €"}, "-0.50", ValueKind::Amount, conflict(1, "0,50")},
      {{"Gutschrift (1.234,50)"}, "1234.50", ValueKind::Amount, conflict(1, "1.234,50")},
      {{"Gutschrift (1.234,50)"}, "-1234.50", ValueKind::Amount, found(1, "1.234,50")},
      {{"1.234,50 EUR-"}, "-1234.50", ValueKind::Amount, found(1, "1.234,50")},
      {{"12,00", "-12,00"}, "-12.00", ValueKind::Amount, found(2, "12,00")},
      {{"-12,00", "12,00"}, "12", ValueKind::Amount, found(2, "12,00")},
      {{"-0,00"}, "0.00", ValueKind::Amount, conflict(1, "0,00")},
      {{"0,00"}, "-0.00", ValueKind::Amount, found(1, "0,00")},
      // Either sign counts for AmountAnySign.
      {{"Anzahlung - 250,00 €"}, "250", ValueKind::AmountAnySign, found(1, "250,00")},
      {{"Anzahlung - 250,00 €"}, "250", ValueKind::Amount, conflict(1, "250,00")},
      // A value that does not parse is searched as its lower-cased text.
      {{"Preis: N/A"}, "n/a", ValueKind::Amount, found(1, "n/a")},
      {{"N/A1"}, "N/A", ValueKind::Amount, kMissing},
  };
  expect_outcomes(cases);
}

TEST(MatchValue, AmountOccurrencesAreRecordedAtMostFiftyOneTimesPerPage) {
  std::string negatives;
  for (int i = 0; i < 51; ++i) negatives += "(12,00) ";
  // The 51 bracketed hits use up the limit, so the plain "12,00" behind them, the 52nd, is not
  // taken into account and the page counts as a sign conflict.
  EXPECT_EQ(match_value(forms({negatives + "12,00"}), "12", ValueKind::Amount), conflict(1, "12,00"));
  std::string fewer;
  // One bracketed hit fewer makes the plain "12,00" the 51st occurrence. It is still recorded, and
  // its agreeing sign outweighs the 50 negative ones.
  for (int i = 0; i < 50; ++i) fewer += "(12,00) ";
  EXPECT_EQ(match_value(forms({fewer + "12,00"}), "12", ValueKind::Amount), found(1, "12,00"));
}

// The text must contain "1.234,50", because the test looks up that number and uses its position
// unchecked.
struct SignCase {
  const char* text;
  bool negative;
};

// A minus behind the number counts as its sign unless a digit follows, with or without a blank: in
// "1.234,50 - 20,00" it belongs to the next number, in "1.234,50 - x" to this one. A closing
// bracket alone is enough, even without the opening one.
TEST(HasNegativeContext, ReadsTheSignAroundTheHit) {
  const SignCase cases[] = {
      {"-1.234,50", true},
      {"(1.234,50)", true},
      {"– 1.234,50", true},
      {"− 1.234,50", true},
      {"-$1.234,50", true},
      {"-€ 1.234,50", true},
      {"1.234,50-", true},
      {"1.234,50 € -", true},
      {"1.234,50 eur-", true},
      {"1.234,50 −", true},
      {"1.234,50)", true},
      {"1.234,50 -", true},
      {"1.234,50 - x", true},
      {"1.234,50 - 20,00", false},
      {"1.234,50 -20,00", false},
      {"1.234,50 €", false},
      {"1.234,50", false},
      // Only the three nearest characters before the hit are looked at.
      {"-   1.234,50", false},
      {"x-1.234,50", true},
      {"-x 1.234,50", false},
      // A currency code of more than three letters hides a minus after it.
      {"1.234,50 euro-", false},
      {"1.234,50 eur -", true},
  };
  for (const SignCase& c : cases) {
    const std::string_view text = c.text;
    const std::size_t start = text.find("1.234,50");
    // The hit is passed as a half-open byte range, and "1.234,50" is 8 bytes long. In "– 1.234,50"
    // the dash takes three bytes and the blank one, so start is 4 and the end 12.
    EXPECT_EQ(has_negative_context(text, start, start + 8), c.negative) << c.text;
  }
}

// The candidates are lower-cased and free of blanks, because month names are matched against
// compact page text: "5. März 2024" becomes "5.märz2024". For 24 December three pairs collapse,
// the point forms with long year, short year and German month name, which leaves 14 - 3 = 11.
TEST(DateCandidates, FourteenFormsSortedByBytes) {
  EXPECT_EQ(date_candidates(*parse_calendar_date("2024-03-05")),
            (Forms{"03/05/2024", "05-03-2024", "05.03.2024", "05.03.24", "05.märz2024", "05/03/2024", "2024-03-05",
                   "20240305", "5.3.2024", "5.3.24", "5.märz2024", "5march2024", "5märz2024", "march5,2024"}));
  // Two-digit days and months print the same in both forms and collapse.
  EXPECT_EQ(date_candidates(*parse_calendar_date("2024-12-24")).size(), 11u);
}

// The outcome reports the candidate and not the printed spelling, so "March 5, 2024" comes back as
// "march5,2024". Both day-first and month-first slashes are accepted for the same date.
// "105.03.2024" is no hit, since a digit stands directly before the candidate. 2024-02-30 is not a
// calendar day and therefore takes the path of plain text.
TEST(MatchValue, DatesInTheAcceptedForms) {
  const MatchCase cases[] = {
      {{"Datum: 05.03.2024"}, "2024-03-05", ValueKind::Date, found(1, "05.03.2024")},
      {{"Datum: 5.3.2024"}, "2024-03-05", ValueKind::Date, found(1, "5.3.2024")},
      {{"Datum: 05.03.24"}, "2024-03-05", ValueKind::Date, found(1, "05.03.24")},
      {{"Datum: 5.3.24"}, "2024-03-05", ValueKind::Date, found(1, "5.3.24")},
      {{"Date: 2024-03-05"}, "2024-03-05", ValueKind::Date, found(1, "2024-03-05")},
      {{"Date: 05/03/2024"}, "2024-03-05", ValueKind::Date, found(1, "05/03/2024")},
      {{"Date: 03/05/2024"}, "2024-03-05", ValueKind::Date, found(1, "03/05/2024")},
      {{"Date: 05-03-2024"}, "2024-03-05", ValueKind::Date, found(1, "05-03-2024")},
      {{"Ref 20240305"}, "2024-03-05", ValueKind::Date, found(1, "20240305")},
      {{"Datum: 5. März 2024"}, "2024-03-05", ValueKind::Date, found(1, "5.märz2024")},
      {{"Datum: 05. MÄRZ 2024"}, "2024-03-05", ValueKind::Date, found(1, "05.märz2024")},
      {{"Datum: 5 März 2024"}, "2024-03-05", ValueKind::Date, found(1, "5märz2024")},
      {{"Date: March 5, 2024"}, "2024-03-05", ValueKind::Date, found(1, "march5,2024")},
      {{"Date: 5 March 2024"}, "2024-03-05", ValueKind::Date, found(1, "5march2024")},
      {{"Lieferung 105.03.2024"}, "2024-03-05", ValueKind::Date, kMissing},
      {{"05.03.2024", "5.3.2024"}, "2024-03-05", ValueKind::Date, found(1, "05.03.2024")},
      // A value that is no ISO date is searched as its own blank-free text.
      {{"05.03.2024"}, "05.03.2024", ValueKind::Date, found(1, "05.03.2024")},
      {{"5.3.2024"}, "05.03.2024", ValueKind::Date, kMissing},
      {{"am 2024-02-30"}, "2024-02-30", ValueKind::Date, found(1, "2024-02-30")},
  };
  expect_outcomes(cases);
}

TEST(PercentCandidates, BothSeparatorsAndBothPercentForms) {
  // Zero, one and two decimals are listed. The bare number has no separator and gives two forms,
  // the other two precisions give four each, ten in all.
  EXPECT_EQ(percent_candidates(dec("19.00")),
            (Forms{"19 %", "19%", "19,0 %", "19,0%", "19,00 %", "19,00%", "19.0 %", "19.0%", "19.00 %", "19.00%"}));
  EXPECT_EQ(percent_candidates(dec("0")),
            (Forms{"0 %", "0%", "0,0 %", "0,0%", "0,00 %", "0,00%", "0.0 %", "0.0%", "0.00 %", "0.00%"}));
  // Three precisions times two separators times two percent forms make twelve. The two-place form
  // is "2,34" and not "2,35", while amounts turn 0.125 into "0,13", so the two lists cannot share
  // one rounding step. The unrounded "2,345" is kept as well.
  EXPECT_EQ(percent_candidates(dec("2.345")),
            (Forms{"2,3 %", "2,3%", "2,34 %", "2,34%", "2,345 %", "2,345%", "2.3 %", "2.3%", "2.34 %", "2.34%",
                   "2.345 %", "2.345%"}));
}

// The passes run from strict to loose. "19, 00 %" holds no candidate as normalised text, but its
// compact form "19,00%" does, and the result names the listed "19,00 %". "MwSt 19 auf" lacks the
// percent sign and ends as partial. "119 %" fails everywhere, because the 19 sits inside a longer
// number.
TEST(MatchValue, RatesWithAndWithoutPercentSign) {
  const MatchCase cases[] = {
      {{"USt 19 % 152,00"}, "19.00", ValueKind::Percent, found(1, "19 %")},
      {{"USt 19% 152,00"}, "19.00", ValueKind::Percent, found(1, "19%")},
      {{"MwSt 5,5 %"}, "5.50", ValueKind::Percent, found(1, "5,5 %")},
      {{"VAT 7.0%"}, "7", ValueKind::Percent, found(1, "7.0%")},
      {{"7 %"}, "7", ValueKind::Percent, found(1, "7 %")},
      // Pass 2 over the compact forms for candidates with at least three digits.
      {{"19, 00 %"}, "19.00", ValueKind::Percent, found(1, "19,00 %")},
      // Pass 3: the bare number between blanks is a partial hit.
      {{"MwSt 19 auf 800,00"}, "19.00", ValueKind::Percent, partial(1, "19")},
      {{"USt 119 %"}, "19", ValueKind::Percent, kMissing},
      {{"nichts", "19 %"}, "19", ValueKind::Percent, found(2, "19 %")},
      {{"Steuersatz: frei"}, "frei", ValueKind::Percent, found(1, "frei")},
  };
  expect_outcomes(cases);
}

}  // namespace
}  // namespace quorvel::compare
