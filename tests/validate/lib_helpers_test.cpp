// The finding list's append operations, the calendar-date reading and the template filler.
#include <gtest/gtest.h>

#include "lib/calendar_date.hpp"
#include "lib/finding.hpp"
#include "lib/template_fill.hpp"

namespace quorvel {
namespace {

// The list neither merges duplicates nor turns an empty string into an absent value: two equal
// findings stay two entries. The two append functions take their arguments in different orders,
// with the hint before or after the message text.
TEST(Findings, AppendOnlyAndKeepAbsentApartFromEmpty) {
  Findings list;
  push_finding_text(list, "error", "BR-CO-26", "Pflichtangaben", "BT-29", "Text",
                    "Mindestens eine Kennung des Verkäufers angeben.");
  push_finding_text(list, "error", "BR-CO-26", "Pflichtangaben", "BT-29", "Text",
                    "Mindestens eine Kennung des Verkäufers angeben.");
  push_finding(list, "info", "OK", "Format", std::nullopt, std::string("gebaut"));
  push_finding(list, "info", "", "", std::string_view(""), std::string(""), std::string_view(""));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], list[1]);
  EXPECT_EQ(list[0].hint, "Mindestens eine Kennung des Verkäufers angeben.");
  EXPECT_FALSE(list[2].bt.has_value());
  EXPECT_FALSE(list[2].hint.has_value());
  // Comparing an optional with "" fails when the optional is absent, so this also proves that the
  // value is present.
  EXPECT_EQ(list[3].bt, "");
  EXPECT_EQ(list[3].hint, "");
}

// The text must match the pattern exactly, with two-digit month and day and no surrounding blanks,
// and the day must exist: 2024 is a leap year, so 02-29 passes there and fails in 2023.
TEST(CalendarDate, AcceptsExistingDaysWrittenYearMonthDay) {
  const std::pair<const char*, bool> cases[] = {
      {"2024-02-29", true},  {"2023-02-28", true}, {"0001-01-01", true}, {"2024-02-30", false},
      {"2023-02-29", false}, {"2024-13-01", false}, {"2024-00-10", false}, {"2024-2-01", false},
      {"20240201", false},   {"2024-05", false},   {"2024-W05", false},  {" 2024-01-01", false},
      {"2024-01-01 ", false}, {"12.05.2024", false}, {"", false},        {"2024-01-0a", false},
  };
  for (auto [text, ok] : cases) EXPECT_EQ(parse_calendar_date(text).has_value(), ok) << text;
  // Month 3 and day 5 differ, so swapped fields would show.
  auto date = *parse_calendar_date("2024-03-05");
  EXPECT_EQ(static_cast<int>(date.year()), 2024);
  EXPECT_EQ(static_cast<unsigned>(date.month()), 3u);
  EXPECT_EQ(static_cast<unsigned>(date.day()), 5u);
}

TEST(CalendarDate, TodayIsACalendarDay) { EXPECT_TRUE(local_today().ok()); }

// Inserted values are never scanned again. "{" and "}" put side by side form "{}", which would
// count as a placeholder on a second pass. Braces with something between them, such as "{x}", are
// plain text and use up no value.
TEST(Fill, InsertsValuesInOnePassWithoutReadingThemAsTemplates) {
  EXPECT_EQ(fill("{} ({}) fehlt.", {"Rechnungsnummer", "BT-1"}), "Rechnungsnummer (BT-1) fehlt.");
  EXPECT_EQ(fill("a {} b", {"{}"}), "a {} b");
  EXPECT_EQ(fill("{}{}", {"{", "}"}), "{}");
  EXPECT_EQ(fill("kein Platzhalter", {}), "kein Platzhalter");
  EXPECT_EQ(fill("{x} {}", {"1"}), "{x} 1");
}

}  // namespace
}  // namespace quorvel
