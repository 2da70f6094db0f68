// Lexical forms and arithmetic of the date, time and duration types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

// Parses the lexical form of date, dateTime, dateTimeStamp, time and the g* types.
std::optional<DateTime> parse_date_time(std::string_view text, AtomicType type);
std::string format_date_time(const DateTime& v, AtomicType type);
// Parses duration, dayTimeDuration and yearMonthDuration.
std::optional<Duration> parse_duration(std::string_view text, AtomicType type);
std::string format_duration(const Duration& v, AtomicType type);

// Seconds since 1970-01-01T00:00:00Z of a date/time value, the implicit timezone standing in
// for an absent one. Types without a date use 1972-12-31.
Decimal date_time_seconds(const DateTime& v, int implicit_tz);
// The value at that many seconds since the epoch, expressed in timezone tz (minutes, or
// kNoTimezone for a local value taken as UTC).
DateTime date_time_from_seconds(const Decimal& seconds, int tz);
// Days from 1970-01-01 of a proleptic Gregorian date (year 0 = 1 BCE).
std::int64_t days_from_civil(std::int64_t y, int m, int d);
int days_in_month(std::int64_t y, int m);
// Adds months then seconds as XPath's date arithmetic does (day clipped to the month's end).
DateTime add_duration(const DateTime& v, const Duration& d, AtomicType type);
// The value adjusted to timezone tz (kNoTimezone: strip it).
DateTime adjust_timezone(const DateTime& v, int tz, int implicit_tz, AtomicType type);

}  // namespace quorvel::platform::xpath
