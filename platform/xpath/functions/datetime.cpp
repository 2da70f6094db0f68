// Date, time and duration functions: the current date and time (fixed per run), component
// extraction, timezone adjustment and fn:dateTime.
#include "platform/xpath/datetime.hpp"

#include <chrono>

#include "platform/xpath/functions/common.hpp"

namespace quorvel::platform::xpath {

namespace {

using namespace fn;
using A = AtomicType;

// The current dateTime in the implicit timezone, fixed at its first use in a run.
const DateTime& now(EvalContext& cx) {
  // The value is kept in the context, so every call in one run sees the same instant, and
  // current-date and current-time can't disagree around midnight.
  if (!cx.now) {
    const auto clock = std::chrono::system_clock::now();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.time_since_epoch()).count();
    // The count of microseconds becomes a decimal with six fraction digits without passing through
    // floating point: 1500000 becomes 1.5 seconds.
    const Decimal seconds = Decimal::with_scale(Integer(static_cast<std::int64_t>(micros)), 6);
    DateTime v = date_time_from_seconds(seconds, cx.implicit_tz);
    v.second = v.second.normalized();
    cx.now = v;
  }
  return *cx.now;
}

Sequence f_current_date_time(EvalContext& cx, std::vector<Sequence>&) {
  return one(Item::date_time(now(cx), A::date_time_stamp));
}
Sequence f_current_date(EvalContext& cx, std::vector<Sequence>&) {
  // Works on a copy, since the kept instant must stay whole for later calls. The time fields are
  // cleared and the timezone remains, so the date is the one current in the implicit timezone.
  DateTime d = now(cx);
  d.hour = d.minute = 0;
  d.second = Decimal();
  return one(Item::date_time(d, A::date));
}
Sequence f_current_time(EvalContext& cx, std::vector<Sequence>&) {
  DateTime d = now(cx);
  // An xs:time has no date of its own, but the shared structure has date fields. All current times
  // get the same reference day, 1972-12-31, instead of carrying today's date along.
  d.year = 1972;
  d.month = 12;
  d.day = 31;
  return one(Item::date_time(d, A::time));
}
Sequence f_implicit_timezone(EvalContext& cx, std::vector<Sequence>&) {
  Duration d;
  // The context counts minutes and a duration counts seconds: -300 becomes -18000, which is -PT5H.
  d.seconds = Decimal(static_cast<std::int64_t>(cx.implicit_tz) * 60);
  return one(Item::duration(d, A::day_time_duration));
}

// The one date/time argument of the given type (untypedAtomic cast to it), or none.
std::optional<Item> typed_arg(const EvalContext& cx, const Sequence& s, A type) {
  // An empty argument yields none, which callers turn into an empty result.
  auto v = atomize_optional(cx, s);
  if (!v) return std::nullopt;
  if (v->type() == A::untyped_atomic) return cast_atomic(*v, type);
  // Subtypes are accepted, such as xs:dateTimeStamp for xs:dateTime. For xs:duration the storage
  // test also admits whatever is stored as a duration, so both the year-month and the day-time
  // kind can have their components read.
  const bool ok = derives_from(v->type(), type) || (type == A::duration && type_info(v->type()).storage == Storage::duration);
  if (!ok) raise("XPTY0004", "xs:" + std::string(type_name(type)) + " expected, not xs:" + std::string(type_name(v->type())));
  return v;
}

enum class Part { year, month, day, hours, minutes, seconds, timezone };

// One body serves all the extraction rows; the type and the part are fixed at compile time, so
// each instance has the plain signature the table needs. An empty argument gives an empty result.
template <A Type, Part P>
Sequence component(EvalContext& cx, std::vector<Sequence>& a) {
  auto v = typed_arg(cx, a[0], Type);
  if (!v) return {};
  const DateTime& d = v->as_date_time();
  switch (P) {
    case Part::year:
      return integer(d.year);
    case Part::month:
      return integer(d.month);
    case Part::day:
      return integer(d.day);
    case Part::hours:
      return integer(d.hour);
    case Part::minutes:
      return integer(d.minute);
    case Part::seconds:
      // Seconds are returned as a decimal because they may carry a fraction; the other numeric
      // parts are integers.
      return one(Item::decimal(d.second));
    case Part::timezone: {
      // A value without a timezone gives an empty sequence. The implicit timezone is not put in
      // its place, so callers can tell the two cases apart.
      if (d.tz == kNoTimezone) return {};
      Duration z;
      z.seconds = Decimal(static_cast<std::int64_t>(d.tz) * 60);
      return one(Item::duration(z, A::day_time_duration));
    }
  }
  return {};
}

enum class DPart { years, months, days, hours, minutes, seconds };

// A duration is held as two independent amounts, months and seconds, and each component is cut
// from one of them. Seconds never carry over into months: a duration of 40 days has 0 months and
// 40 days.
template <DPart P>
Sequence duration_component(EvalContext& cx, std::vector<Sequence>& a) {
  auto v = typed_arg(cx, a[0], A::duration);
  if (!v) return {};
  const Duration& d = v->as_duration();
  const Decimal secs = d.seconds;
  const std::int64_t whole = secs.to_integer().to_int64().value_or(0);
  switch (P) {
    case DPart::years:
      // Division and remainder both truncate toward zero, so the parts keep the sign of the
      // duration: 15 months give 1 and 3, and -15 months give -1 and -3.
      return integer(d.months / 12);
    case DPart::months:
      return integer(d.months % 12);
    case DPart::days:
      return integer(whole / 86400);
    case DPart::hours:
      // Each part first removes the larger units and then divides. For 93784 seconds that gives 1
      // day, 2 hours, 3 minutes and 4 seconds.
      return integer((whole % 86400) / 3600);
    case DPart::minutes:
      return integer((whole % 3600) / 60);
    case DPart::seconds: {
      // Subtracts the whole minutes from the exact decimal, so the fraction survives: 3661.5 has
      // 3661 whole seconds, 3660 of them in full minutes, which leaves 1.5.
      auto r = decimal::sub(secs, Decimal(whole - whole % 60));
      return one(Item::decimal(r ? *r : Decimal()));
    }
  }
  return {};
}

template <A Type>
Sequence adjust(EvalContext& cx, std::vector<Sequence>& a) {
  auto v = typed_arg(cx, a[0], Type);
  if (!v) return {};
  // Three cases are told apart: no second argument means the implicit timezone, an explicit empty
  // sequence removes the timezone, and a duration sets it.
  int tz = cx.implicit_tz;
  if (a.size() > 1) {
    if (a[1].empty()) {
      tz = kNoTimezone;
    } else {
      auto z = typed_arg(cx, a[1], A::day_time_duration);
      const Decimal& s = z->as_duration().seconds;
      // An amount too large for 64 bits is replaced by a number far above the 14 hour limit, so
      // the check below rejects it.
      const auto secs = s.to_integer().to_int64().value_or(1 << 30);
      // A timezone must be a whole number of minutes within 14 hours either way. Comparing with
      // the truncated value catches fractions: -PT5H is -18000 seconds and passes as -300 minutes,
      // while PT30.5S fails.
      if (!(s == Decimal(secs)) || secs % 60 != 0 || secs > 14 * 3600 || secs < -14 * 3600) {
        raise("FODT0003", "invalid timezone " + atomic_string(*z));
      }
      tz = static_cast<int>(secs / 60);
    }
  }
  DateTime r = adjust_timezone(v->as_date_time(), tz, cx.implicit_tz, Type);
  // Shifting a date moves its midnight, which can leave a time of day behind: from -05:00 to
  // -10:00 it lands on 19:00 of the day before. Only the new day belongs to an xs:date, so the
  // time is cleared.
  if (Type == A::date) {
    r.hour = r.minute = 0;
    r.second = Decimal();
  }
  return one(Item::date_time(r, Type));
}

Sequence f_date_time(EvalContext& cx, std::vector<Sequence>& a) {
  // Both arguments are converted before the test for empty, so a wrong type is reported even when
  // the other argument is empty.
  auto d = typed_arg(cx, a[0], A::date);
  auto t = typed_arg(cx, a[1], A::time);
  if (!d || !t) return {};
  DateTime r = d->as_date_time();
  const DateTime& tv = t->as_date_time();
  r.hour = tv.hour;
  r.minute = tv.minute;
  r.second = tv.second;
  // The result takes whichever timezone is present, or none if both lack one. If both have one
  // they must be equal, because the time is not shifted to match the date.
  if (r.tz == kNoTimezone) {
    r.tz = tv.tz;
  } else if (tv.tz != kNoTimezone && tv.tz != r.tz) {
    raise("FORG0008", "date and time have different timezones");
  }
  return one(Item::date_time(r, A::date_time));
}

// Trailing fields left out keep their default, so no row here is marked as reading the focus.
// Arity is checked against these bounds at lookup, which is why the implementations index a[0]
// directly; adjust tests the size because its second argument is optional.
constexpr FunctionDef kRows[] = {
    {kFnNs, "current-dateTime", 0, 0, f_current_date_time},
    {kFnNs, "current-date", 0, 0, f_current_date},
    {kFnNs, "current-time", 0, 0, f_current_time},
    {kFnNs, "implicit-timezone", 0, 0, f_implicit_timezone},
    {kFnNs, "dateTime", 2, 2, f_date_time},
    {kFnNs, "year-from-dateTime", 1, 1, component<A::date_time, Part::year>},
    {kFnNs, "month-from-dateTime", 1, 1, component<A::date_time, Part::month>},
    {kFnNs, "day-from-dateTime", 1, 1, component<A::date_time, Part::day>},
    {kFnNs, "hours-from-dateTime", 1, 1, component<A::date_time, Part::hours>},
    {kFnNs, "minutes-from-dateTime", 1, 1, component<A::date_time, Part::minutes>},
    {kFnNs, "seconds-from-dateTime", 1, 1, component<A::date_time, Part::seconds>},
    {kFnNs, "timezone-from-dateTime", 1, 1, component<A::date_time, Part::timezone>},
    {kFnNs, "year-from-date", 1, 1, component<A::date, Part::year>},
    {kFnNs, "month-from-date", 1, 1, component<A::date, Part::month>},
    {kFnNs, "day-from-date", 1, 1, component<A::date, Part::day>},
    {kFnNs, "timezone-from-date", 1, 1, component<A::date, Part::timezone>},
    {kFnNs, "hours-from-time", 1, 1, component<A::time, Part::hours>},
    {kFnNs, "minutes-from-time", 1, 1, component<A::time, Part::minutes>},
    {kFnNs, "seconds-from-time", 1, 1, component<A::time, Part::seconds>},
    {kFnNs, "timezone-from-time", 1, 1, component<A::time, Part::timezone>},
    {kFnNs, "years-from-duration", 1, 1, duration_component<DPart::years>},
    {kFnNs, "months-from-duration", 1, 1, duration_component<DPart::months>},
    {kFnNs, "days-from-duration", 1, 1, duration_component<DPart::days>},
    {kFnNs, "hours-from-duration", 1, 1, duration_component<DPart::hours>},
    {kFnNs, "minutes-from-duration", 1, 1, duration_component<DPart::minutes>},
    {kFnNs, "seconds-from-duration", 1, 1, duration_component<DPart::seconds>},
    {kFnNs, "adjust-dateTime-to-timezone", 1, 2, adjust<A::date_time>},
    {kFnNs, "adjust-date-to-timezone", 1, 2, adjust<A::date>},
    {kFnNs, "adjust-time-to-timezone", 1, 2, adjust<A::time>},
};

}  // namespace

// The span refers to a constant array with static lifetime, as the lookup table needs, because it
// keeps pointers to the rows.
std::span<const FunctionDef> datetime_functions() { return kRows; }

}  // namespace quorvel::platform::xpath
