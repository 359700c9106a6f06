/*
 * Checks that DateTime is a count of 100-nanosecond ticks from the start of year 1, and that
 * calendar fields, comparison and Unix seconds all agree with that count. Values are built from
 * fields, ticks or Unix seconds and read back by another route, so an error in one conversion
 * shows up against the rest. Both ends of the range are tried from inside and from one step
 * outside, where an exception is expected. The last test changes the process's time zone and must
 * put it back for the tests that follow.
 */
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/text/date_time.h"

namespace {

using engine::DateTime;

TEST(DateTime, FieldsAndTicksOfACivilTime) {
  // Ticks computed independently: (date.toordinal() - 1) * 864000000000 + seconds * 10^7.
  const DateTime value(2025, 3, 5, 14, 2, 7, 250);
  EXPECT_EQ(value.Ticks(), 638767801270000000 + 250 * DateTime::TicksPerMillisecond);
  EXPECT_EQ(value.Year(), 2025);
  EXPECT_EQ(value.Month(), 3);
  EXPECT_EQ(value.Day(), 5);
  EXPECT_EQ(value.Hour(), 14);
  EXPECT_EQ(value.Minute(), 2);
  EXPECT_EQ(value.Second(), 7);
  EXPECT_EQ(value.Millisecond(), 250);
  // 31 days of January, 28 of February and 5 of March make 64.
  EXPECT_EQ(value.DayOfYear(), 64);
  EXPECT_EQ(DateTime::FromTicks(value.Ticks()), value);
  EXPECT_EQ(DateTime::UnixEpochTicks, 621355968000000000);
  EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
}

TEST(DateTime, CalendarEdges) {
  struct Case {
    int year, month, day;
    int dayOfWeek;  // 0 = Sunday
  };
  // The rows cover the first and last supported days, the leap day of a century year and the last
  // day of a leap year, where errors of one day would show.
  const Case cases[] = {
      {1, 1, 1, 1}, {2000, 2, 29, 2}, {2025, 3, 5, 3}, {1970, 1, 1, 4}, {2024, 12, 31, 2}, {9999, 12, 31, 5},
  };
  for (const Case& c : cases) {
    const DateTime value(c.year, c.month, c.day);
    EXPECT_EQ(value.DayOfWeek(), c.dayOfWeek) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(value.Year(), c.year);
    EXPECT_EQ(value.Month(), c.month);
    EXPECT_EQ(value.Day(), c.day);
  }
  EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
  // 1900 is divisible by 100 but not by 400, so it has no leap day; 2000 is divisible by 400 and
  // has one.
  EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DateTime::DaysInMonth(2023, 4), 30);
  // Fields that do not exist are refused, not carried over: 29 February 1900 does not become 1
  // March, and hour 24 does not become the next day.
  EXPECT_THROW(DateTime(1900, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime(2023, 4, 31), std::out_of_range);
  EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
  EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
  EXPECT_THROW(DateTime(2023, 1, 1, 24), std::out_of_range);
  EXPECT_THROW(DateTime(2023, 13, 1), std::out_of_range);
}

TEST(DateTime, RangeIsYearOneToYear9999) {
  // MaxTicks is itself a valid value, the last tick before year 10000; one more is out of range.
  const DateTime last = DateTime::FromTicks(DateTime::MaxTicks);
  EXPECT_EQ(last.Year(), 9999);
  EXPECT_EQ(last.Month(), 12);
  EXPECT_EQ(last.Day(), 31);
  EXPECT_EQ(last.Hour(), 23);
  EXPECT_EQ(last.Second(), 59);
  EXPECT_EQ(last.Millisecond(), 999);
  EXPECT_THROW(DateTime::FromTicks(DateTime::MaxTicks + 1), std::out_of_range);
  EXPECT_THROW(DateTime::FromTicks(-1), std::out_of_range);
  EXPECT_THROW(last.AddSeconds(1), std::out_of_range);
  EXPECT_THROW(DateTime().AddSeconds(-1), std::out_of_range);
  // 1e300 seconds would be 1e307 ticks, far beyond int64_t, so the range has to be checked before
  // the product is turned into an integer.
  EXPECT_THROW(DateTime().AddSeconds(1e300), std::out_of_range);
}

TEST(DateTime, AddSecondsCarriesIntoDaysMonthsAndYears) {
  const DateTime newYear = DateTime(2024, 12, 31, 23, 59, 59).AddSeconds(1);
  EXPECT_EQ(newYear, DateTime(2025, 1, 1));
  EXPECT_EQ(DateTime(2024, 2, 28, 12).AddSeconds(86400), DateTime(2024, 2, 29, 12));
  EXPECT_EQ(DateTime(2025, 3, 1).AddSeconds(-0.25), DateTime(2025, 2, 28, 23, 59, 59, 750));
  // 1e-7 seconds is exactly one tick, so the fraction must survive down to that unit and not be
  // rounded to milliseconds.
  EXPECT_EQ(DateTime(2025, 3, 1).AddSeconds(1e-7).Ticks() - DateTime(2025, 3, 1).Ticks(), 1);
}

TEST(DateTime, UnixSeconds) {
  // 1741183327 is 2025-03-05 14:02:07 UTC.
  EXPECT_EQ(DateTime::FromUnixSeconds(1741183327), DateTime(2025, 3, 5, 14, 2, 7));
  // Part seconds are dropped, not rounded: .999 still belongs to second 1741183327.
  EXPECT_EQ(DateTime(2025, 3, 5, 14, 2, 7, 999).ToUnixSeconds(), 1741183327);
  EXPECT_EQ(DateTime::FromUnixSeconds(0), DateTime(1970, 1, 1));
  EXPECT_EQ(DateTime::FromUnixSeconds(-1), DateTime(1969, 12, 31, 23, 59, 59));
  // Earlier than the epoch, part seconds count down: 23:59:59.5 is second -1.
  EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500).ToUnixSeconds(), -1);
  EXPECT_EQ(DateTime(1, 1, 1).ToUnixSeconds(), -62135596800);
  EXPECT_EQ(DateTime::FromUnixSeconds(-62135596800), DateTime(1, 1, 1));
  // One second before year 1, and below the first second of year 10000: both lie just outside the
  // range.
  EXPECT_THROW(DateTime::FromUnixSeconds(-62135596801), std::out_of_range);
  EXPECT_THROW(DateTime::FromUnixSeconds(253402300800), std::out_of_range);
}

TEST(DateTime, ComparisonFollowsTicks) {
  const DateTime early(2025, 3, 5, 14, 2, 7);
  // A millisecond is 10000 ticks, so the two values differ although their fields agree down to the
  // second.
  const DateTime late = early.AddSeconds(0.001);
  EXPECT_LT(early, late);
  EXPECT_GT(late, early);
  EXPECT_NE(early, late);
  EXPECT_EQ(early, DateTime::FromTicks(early.Ticks()));
  EXPECT_LE(early, early);
}

TEST(DateTime, NowIsLocalAndUtcNowIsUtc) {
  // A fixed POSIX zone seven hours east of UTC, needing no zone database.
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned. The sign in
  // a POSIX zone string is reversed: -7 means seven hours ahead of UTC.
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("TZ", "ICT-7", 1);
  ::tzset();

  // The two time() readings enclose both calls, so the check holds however long the test takes.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const DateTime utc = DateTime::UtcNow();
  const DateTime local = DateTime::Now();
  const int64_t after = static_cast<int64_t>(std::time(nullptr));

  // time() reads a coarse clock that may lag the precise one by a few milliseconds.
  EXPECT_GE(utc.ToUnixSeconds(), before);
  EXPECT_LE(utc.ToUnixSeconds(), after + 1);
  // ToUnixSeconds reads the fields as if they were UTC, so the difference is the zone's offset,
  // 25200 seconds. The margin of one covers a second that turns between the two calls.
  const int64_t offset = local.ToUnixSeconds() - utc.ToUnixSeconds();
  EXPECT_GE(offset, 7 * 3600 - 1);
  EXPECT_LE(offset, 7 * 3600 + 1);

  // A variable that was not set must be removed again, since an empty TZ is not the same as none.
  // The final tzset makes the C library take up the restored zone.
  if (saved != nullptr) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
