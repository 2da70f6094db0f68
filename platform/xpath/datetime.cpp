// Date, time and duration values: reading and writing their lexical forms, conversion to
// seconds since the epoch, and the calendar arithmetic of adding durations.
#include "platform/xpath/datetime.hpp"

#include <cstdio>

#include "platform/xpath/error.hpp"

namespace quorvel::platform::xpath {

namespace {

using decimal::RoundingMode;

// Text is read through a cursor into the fields of a DateTime or Duration, and the format
// functions write such fields back. Arithmetic with seconds and timezones takes another path: the
// fields become a decimal count of seconds from 1970-01-01, the shift is made on that number, and
// the fields are derived from it again. Months are added on the calendar fields instead, because
// they differ in length. Malformed text gives an empty optional, while add_duration raises
// FODT0001 when its range checks fail. fields_from_seconds knows no timezone, so its callers set
// tz on the result.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return p_ >= s_.size(); }
  // The end of the text reads as '\0', so the parsers can look ahead without asking done() first.
  char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  bool accept(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  // exactly n digits
  std::optional<int> digits(int n) {
    // On failure the digits already read stay consumed; the parsers give up at that point and do
    // not go back.
    int v = 0;
    for (int i = 0; i < n; ++i) {
      const char c = peek();
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
      ++p_;
    }
    return v;
  }
  std::string_view run_of_digits() {
    const std::size_t start = p_;
    while (peek() >= '0' && peek() <= '9') ++p_;
    return s_.substr(start, p_ - start);
  }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
};

// Years of up to ten digits keep every second count inside 64 bits.
constexpr std::int64_t kMaxYear = 9'999'999'999;

// Remainder tests against zero work for negative years too, so 0 and -4 are leap years, 1900 is
// not and 2000 is.
bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<std::int64_t> parse_year(Cursor& c) {
  const bool neg = c.accept('-');
  const std::string_view d = c.run_of_digits();
  // The length is checked before the digits are added up, so y cannot overflow. "0012" is year 12,
  // "00012" is refused for its needless zero, and four digits are the least.
  if (d.size() < 4 || (d.size() > 4 && d[0] == '0') || d.size() > 10) return std::nullopt;
  std::int64_t y = 0;
  for (char ch : d) y = y * 10 + (ch - '0');
  return neg ? -y : y;
}

// Z, +hh:mm or -hh:mm; kNoTimezone when absent.
std::optional<int> parse_tz(Cursor& c) {
  // An absent timezone is a valid result and differs from the empty optional, which means
  // malformed text.
  if (c.done()) return kNoTimezone;
  if (c.accept('Z')) return c.done() ? std::optional<int>(0) : std::nullopt;
  const char sign = c.peek();
  if (sign != '+' && sign != '-') return std::nullopt;
  c.accept(sign);
  auto h = c.digits(2);
  if (!h || !c.accept(':')) return std::nullopt;
  auto m = c.digits(2);
  // The timezone ends the text, so anything after it is an error. Offsets reach 14:00 at most:
  // +14:00 passes, +14:01 does not.
  if (!m || !c.done() || *m > 59 || *h > 14 || (*h == 14 && *m != 0)) return std::nullopt;
  // Minutes east of UTC: +05:30 gives 330, -05:30 gives -330.
  const int tz = *h * 60 + *m;
  return sign == '-' ? -tz : tz;
}

// hh:mm:ss(.s+)? into v; 24:00:00 is kept as hour 24 for the caller to roll over.
bool parse_time_part(Cursor& c, DateTime& v) {
  auto h = c.digits(2);
  if (!h || !c.accept(':')) return false;
  auto m = c.digits(2);
  if (!m || !c.accept(':')) return false;
  auto s = c.digits(2);
  if (!s) return false;
  // The seconds are rebuilt as text and parsed as a decimal, so a fraction stays exact: "07.25" is
  // parsed from "7.25".
  std::string sec = std::to_string(*s);
  if (c.accept('.')) {
    const std::string_view frac = c.run_of_digits();
    if (frac.empty()) return false;
    sec += ".";
    sec += frac;
  }
  auto secd = Decimal::parse(sec);
  if (!secd) return false;
  if (*h > 24 || *m > 59 || *s > 59) return false;
  // Hour 24 stands only for the end of the day; 24:00:00.0 passes, 24:00:01 does not.
  if (*h == 24 && (*m != 0 || !secd->is_zero())) return false;
  v.hour = *h;
  v.minute = *m;
  v.second = *secd;
  return true;
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string year_text(std::int64_t y) {
  char buf[32];
  // The sign is written apart from the padded number, so year -44 becomes -0044 with its full four
  // digits.
  std::snprintf(buf, sizeof buf, "%s%04lld", y < 0 ? "-" : "", static_cast<long long>(y < 0 ? -y : y));
  return buf;
}

std::string tz_text(int tz) {
  if (tz == kNoTimezone) return {};
  if (tz == 0) return "Z";
  // Hours and minutes are taken from the absolute value, otherwise both would carry a sign: -330
  // is written -05:30.
  const int a = tz < 0 ? -tz : tz;
  return std::string(tz < 0 ? "-" : "+") + two(a / 60) + ":" + two(a % 60);
}

std::string seconds_text(const Decimal& s) {
  std::string t = s.normalized().to_canonical();
  const std::size_t dot = t.find('.');
  const std::size_t int_len = dot == std::string::npos ? t.size() : dot;
  // Pads the integer part only: 7.25 has one digit before the point and becomes 07.25.
  if (int_len < 2) t.insert(0, 2 - int_len, '0');
  return t;
}

// Inverse of days_from_civil. Years are counted from March, which puts the leap day at the end,
// and grouped in 400-year eras of 146097 days. Day 0 gives era 4, year 369 of the era and day 306
// of that year, which is January 1; the last line then moves 1969 on to 1970.
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  // Division truncates toward zero, so negative day numbers are shifted first to land in the era
  // below.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  if (m <= 2) ++y;
}

Decimal dec(std::int64_t v) { return Decimal(v); }

Decimal add_d(const Decimal& a, const Decimal& b) {
  auto r = decimal::add(a, b);
  // When the addition has no result, the first operand is returned unchanged.
  return r ? *r : a;
}

// seconds of the local fields, ignoring the timezone
Decimal local_seconds(const DateTime& v) {
  const std::int64_t days = days_from_civil(v.year, v.month, v.day);
  return add_d(dec(days * 86400 + v.hour * 3600 + v.minute * 60), v.second);
}

DateTime fields_from_seconds(const Decimal& secs) {
  DateTime v;
  // Rounding down keeps the rest between 0 and 86399 before 1970 too: -1 second is day -1 with
  // rest 86399, that is 1969-12-31T23:59:59.
  auto days_r = decimal::divide(secs, Decimal(86400), 0, RoundingMode::floor);
  const std::int64_t days = days_r ? days_r->to_integer().to_int64().value_or(0) : 0;
  auto rest = decimal::sub(secs, Decimal(days * 86400));
  Decimal r = rest ? *rest : Decimal();
  civil_from_days(days, v.year, v.month, v.day);
  const std::int64_t whole = r.to_integer().to_int64().value_or(0);
  v.hour = static_cast<int>(whole / 3600);
  v.minute = static_cast<int>((whole % 3600) / 60);
  // Only whole minutes are subtracted, so the fraction survives: a rest of 3725.5 gives hour 1,
  // minute 2 and 3725.5 - 3720 = 5.5 seconds.
  auto sec = decimal::sub(r, Decimal(whole - whole % 60));
  v.second = sec ? *sec : Decimal();
  return v;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // January and February count as the end of the previous year, matching the March start in
  // civil_from_days. For 2000-03-01 era is 5 and doe is 0, giving 730485 - 719468 = 11017.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table directly.
int days_in_month(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && is_leap(y)) return 29;
  return kDays[m - 1];
}

std::optional<DateTime> parse_date_time(std::string_view text, AtomicType type) {
  Cursor c(text);
  DateTime v;
  using A = AtomicType;
  // The day is checked against v.year, so a caller that reads a year must store it before calling
  // this. For g_month_day the default year of DateTime decides whether --02-29 passes.
  auto month_day = [&](bool with_day) {
    auto m = c.digits(2);
    if (!m || *m < 1 || *m > 12) return false;
    v.month = *m;
    if (!with_day) return true;
    if (!c.accept('-')) return false;
    auto d = c.digits(2);
    if (!d || *d < 1 || *d > days_in_month(v.year, v.month)) return false;
    v.day = *d;
    return true;
  };
  switch (type) {
    case A::date:
    case A::date_time:
    case A::date_time_stamp: {
      auto y = parse_year(c);
      if (!y || !c.accept('-')) return std::nullopt;
      v.year = *y;
      if (!month_day(true)) return std::nullopt;
      if (type != A::date) {
        if (!c.accept('T') || !parse_time_part(c, v)) return std::nullopt;
      }
      break;
    }
    case A::time:
      if (!parse_time_part(c, v)) return std::nullopt;
      break;
    case A::g_year: {
      auto y = parse_year(c);
      if (!y) return std::nullopt;
      v.year = *y;
      // The parts that are not written are set to 1, so that the value is a real date for the
      // conversion to seconds.
      v.month = 1;
      v.day = 1;
      break;
    }
    case A::g_year_month: {
      auto y = parse_year(c);
      if (!y || !c.accept('-')) return std::nullopt;
      v.year = *y;
      if (!month_day(false)) return std::nullopt;
      v.day = 1;
      break;
    }
    case A::g_month:
      if (!c.accept('-') || !c.accept('-') || !month_day(false)) return std::nullopt;
      v.day = 1;
      break;
    case A::g_month_day:
      if (!c.accept('-') || !c.accept('-') || !month_day(true)) return std::nullopt;
      break;
    case A::g_day: {
      if (!c.accept('-') || !c.accept('-') || !c.accept('-')) return std::nullopt;
      auto d = c.digits(2);
      if (!d || *d < 1 || *d > 31) return std::nullopt;
      v.day = *d;
      break;
    }
    default:
      return std::nullopt;
  }
  auto tz = parse_tz(c);
  if (!tz) return std::nullopt;
  v.tz = *tz;
  // This type differs from date_time only in that the timezone must be written.
  if (type == A::date_time_stamp && v.tz == kNoTimezone) return std::nullopt;
  if (v.hour == 24) {
    // Cleared before the day is added, or the 24 hours would count twice. 2023-12-31T24:00:00
    // becomes 2024-01-01T00:00:00, and a plain time just becomes 00:00:00.
    v.hour = 0;
    if (type != A::time) {
      DateTime next = fields_from_seconds(add_d(local_seconds(v), Decimal(86400)));
      next.tz = v.tz;
      return next;
    }
  }
  return v;
}

std::string format_date_time(const DateTime& v, AtomicType type) {
  using A = AtomicType;
  std::string out;
  const std::string time = two(v.hour) + ":" + two(v.minute) + ":" + seconds_text(v.second);
  switch (type) {
    case A::date:
      out = year_text(v.year) + "-" + two(v.month) + "-" + two(v.day);
      break;
    case A::date_time:
    case A::date_time_stamp:
      out = year_text(v.year) + "-" + two(v.month) + "-" + two(v.day) + "T" + time;
      break;
    case A::time:
      out = time;
      break;
    case A::g_year:
      out = year_text(v.year);
      break;
    case A::g_year_month:
      out = year_text(v.year) + "-" + two(v.month);
      break;
    case A::g_month:
      out = "--" + two(v.month);
      break;
    case A::g_month_day:
      out = "--" + two(v.month) + "-" + two(v.day);
      break;
    case A::g_day:
      out = "---" + two(v.day);
      break;
    default:
      break;
  }
  return out + tz_text(v.tz);
}

std::optional<Duration> parse_duration(std::string_view text, AtomicType type) {
  Cursor c(text);
  const bool neg = c.accept('-');
  if (!c.accept('P')) return std::nullopt;
  Integer months;
  Decimal seconds;
  bool any = false;
  bool in_time = false;
  // Each component must rank above the one before it, which refuses both a wrong order and a
  // repeat: P1M1Y and P1D2D fail.
  int last_rank = -1;  // Y M D | H M S in order
  while (!c.done()) {
    if (c.accept('T')) {
      if (in_time) return std::nullopt;
      in_time = true;
      // A T must be followed by a component, so P1DT is refused.
      if (c.done()) return std::nullopt;
      continue;
    }
    std::string num(c.run_of_digits());
    if (num.empty()) return std::nullopt;
    bool fraction = false;
    if (c.peek() == '.') {
      c.accept('.');
      const std::string_view f = c.run_of_digits();
      if (f.empty()) return std::nullopt;
      num += ".";
      num += f;
      fraction = true;
    }
    const char unit = c.peek();
    if (unit == '\0') return std::nullopt;
    c.accept(unit);
    int rank;
    // The side of the T tells the two meanings of M apart: P1M is a month, PT1M is a minute.
    if (!in_time) {
      rank = unit == 'Y' ? 0 : unit == 'M' ? 1 : unit == 'D' ? 2 : -1;
    } else {
      rank = unit == 'H' ? 3 : unit == 'M' ? 4 : unit == 'S' ? 5 : -1;
    }
    // Only seconds may have a fraction: PT1.5S passes, PT1.5H does not.
    if (rank < 0 || rank <= last_rank || (fraction && rank != 5)) return std::nullopt;
    last_rank = rank;
    any = true;
    auto value = Decimal::parse(num);
    if (!value) return std::nullopt;
    static constexpr std::int64_t kSecondsOf[] = {0, 0, 86400, 3600, 60, 1};
    // Years and months go into one count, the rest into seconds: P1Y2M gives 14 months, PT1H30M
    // gives 5400 seconds.
    if (rank <= 1) {
      auto n = Integer::parse(num);
      if (!n) return std::nullopt;
      auto scaled = decimal::mul(*n, Integer(rank == 0 ? 12 : 1));
      if (!scaled) return std::nullopt;
      auto sum = decimal::add(months, *scaled);
      if (!sum) return std::nullopt;
      months = *sum;
    } else {
      auto scaled = decimal::mul(*value, Decimal(kSecondsOf[rank]));
      if (!scaled) return std::nullopt;
      auto sum = decimal::add(seconds, *scaled);
      if (!sum) return std::nullopt;
      seconds = *sum;
    }
  }
  if (!any) return std::nullopt;
  if (type == AtomicType::day_time_duration && last_rank >= 0 && !months.is_zero()) return std::nullopt;
  // Testing the value alone would let PT0S and P0D through, so the written form is tested too,
  // here by in_time and below by last_rank.
  if (type == AtomicType::year_month_duration && (!seconds.is_zero() || in_time)) return std::nullopt;
  if (type == AtomicType::year_month_duration && last_rank > 1) return std::nullopt;
  if (type == AtomicType::day_time_duration) {
    // no Y or M component may be written
    if (text.find('Y') != std::string_view::npos) return std::nullopt;
    // Only an M before the T is a month; PT5M must still pass. Without a T the whole text is
    // searched.
    const std::size_t t = text.find('T');
    const std::string_view date_part = text.substr(0, t);
    if (date_part.find('M') != std::string_view::npos) return std::nullopt;
  }
  // months stay far from the int64 limits so that sums and negations cannot overflow
  auto m64 = months.to_int64();
  if (!m64 || *m64 > (std::int64_t{1} << 61)) return std::nullopt;
  Duration d;
  // One sign covers both parts, so a parsed duration never mixes signs; format_duration relies on
  // that when it writes a single minus.
  d.months = neg ? -*m64 : *m64;
  d.seconds = neg ? seconds.negated() : seconds;
  return d;
}

std::string format_duration(const Duration& v, AtomicType type) {
  const bool neg = v.months < 0 || v.seconds.sign() < 0;
  const std::int64_t months = v.months < 0 ? -v.months : v.months;
  const Decimal secs = v.seconds.abs();
  std::string out = neg ? "-P" : "P";
  const bool ym = months != 0;
  const bool dt = !secs.is_zero();
  // Zero has no component to write, so the type picks the form.
  if (!ym && !dt) return type == AtomicType::year_month_duration ? "P0M" : "PT0S";
  if (ym) {
    if (months / 12) out += std::to_string(months / 12) + "Y";
    if (months % 12) out += std::to_string(months % 12) + "M";
  }
  if (dt) {
    // 93784.5 seconds split into 1 day, 2 hours, 3 minutes and 4.5 seconds, written P1DT2H3M4.5S.
    const Integer whole = secs.to_integer();
    const std::int64_t w = whole.to_int64().value_or(0);
    const std::int64_t days = w / 86400;
    const std::int64_t hours = (w % 86400) / 3600;
    const std::int64_t minutes = (w % 3600) / 60;
    auto frac = decimal::sub(secs, Decimal(w - w % 60));
    const Decimal s = frac ? frac->normalized() : Decimal();
    if (days) out += std::to_string(days) + "D";
    // T is written only if a time component follows: 86400 seconds give P1D.
    if (hours || minutes || !s.is_zero()) {
      out += "T";
      if (hours) out += std::to_string(hours) + "H";
      if (minutes) out += std::to_string(minutes) + "M";
      if (!s.is_zero()) out += s.to_canonical() + "S";
    }
  }
  return out;
}

Decimal date_time_seconds(const DateTime& v, int implicit_tz) {
  const int tz = v.tz == kNoTimezone ? implicit_tz : v.tz;
  // Going to UTC subtracts the offset, so 12:00:00+02:00 counts as 10:00:00. Values without a
  // timezone are read in implicit_tz.
  auto r = decimal::sub(local_seconds(v), Decimal(static_cast<std::int64_t>(tz) * 60));
  return r ? *r : Decimal();
}

DateTime date_time_from_seconds(const Decimal& seconds, int tz) {
  // kNoTimezone is a marker and not an offset, so it must not enter the sum.
  const std::int64_t shift = tz == kNoTimezone ? 0 : static_cast<std::int64_t>(tz) * 60;
  DateTime v = fields_from_seconds(add_d(seconds, Decimal(shift)));
  v.tz = tz;
  return v;
}

DateTime add_duration(const DateTime& v, const Duration& d, AtomicType type) {
  DateTime r = v;
  // Months are added before seconds, and a time has no calendar part for them to change.
  if (d.months != 0 && type != AtomicType::time) {
    std::int64_t total = 0;
    if (__builtin_add_overflow(r.year * 12 + (r.month - 1), d.months, &total) ||
        total / 12 > kMaxYear || total / 12 < -kMaxYear) {
      raise("FODT0001", "date/time overflow");
    }
    // Rounds down for negative totals, so the month stays in 1 to 12: a total of -1 gives year -1
    // and month 12.
    std::int64_t y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int m = static_cast<int>(total - y * 12) + 1;
    r.year = y;
    r.month = m;
    // 2024-01-31 plus one month would be February 31, so the day is cut to 29.
    r.day = std::min(r.day, days_in_month(y, m));
  }
  if (!d.seconds.is_zero()) {
    // Bounds the shift before the conversion, so that the day count fits 64 bits.
    const Decimal limit(kMaxYear * 366 * 86400);
    if (d.seconds.abs() > limit) raise("FODT0001", "date/time overflow");
    DateTime moved = fields_from_seconds(add_d(local_seconds(r), d.seconds));
    moved.tz = r.tz;
    // The carry into another day is dropped by setting a fixed date: 23:00:00 plus PT2H is
    // 01:00:00 on the same date.
    if (type == AtomicType::time) {
      moved.year = 1972;
      moved.month = 12;
      moved.day = 31;
    }
    r = moved;
  }
  return r;
}

DateTime adjust_timezone(const DateTime& v, int tz, int implicit_tz, AtomicType type) {
  // Removing the timezone keeps the local fields as they are.
  if (tz == kNoTimezone) {
    DateTime r = v;
    r.tz = kNoTimezone;
    return r;
  }
  // A value without a timezone is only labelled with the new one: 10:00:00 becomes 10:00:00+01:00.
  if (v.tz == kNoTimezone) {
    DateTime r = v;
    r.tz = tz;
    return r;
  }
  // The instant stays the same and the local fields move: 10:00:00-05:00 adjusted to +01:00
  // becomes 16:00:00+01:00. v has its own timezone at this point, so implicit_tz does not come
  // into play.
  DateTime r = date_time_from_seconds(date_time_seconds(v, implicit_tz), tz);
  if (type == AtomicType::time) {
    r.year = 1972;
    r.month = 12;
    r.day = 31;
  }
  return r;
}

}  // namespace quorvel::platform::xpath
