// Calendar dates written "%Y-%m-%d" (2024-02-29), and today's date in the local time zone.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quorvel {

// The date a text names when the whole text is four digits, "-", two digits, "-", two digits
// and names an existing calendar day; none otherwise (2024-02-30, 2024-2-1, " 2024-01-01").
std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text);

// Today's date in the local time zone of the system.
std::chrono::year_month_day local_today();

}  // namespace quorvel
