#pragma once

#include <compare>
#include <cstdint>

namespace engine {

// A civil date and time (no time zone attached) counted in 100-nanosecond ticks since
// 0001-01-01 00:00:00 in the proleptic Gregorian calendar, up to 9999-12-31 23:59:59.9999999.
// Now() gives local time, UtcNow() and FromUnixSeconds() give UTC; the value itself does not
// remember which.
class DateTime {
 public:
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
  static constexpr int64_t MaxTicks = 3'652'059 * TicksPerDay - 1;  // 9999-12-31 23:59:59.9999999
  // Ticks of 1970-01-01 00:00:00, the origin of Unix time.
  static constexpr int64_t UnixEpochTicks = 719'162 * TicksPerDay;

  // 0001-01-01 00:00:00.
  constexpr DateTime() = default;
  // Throws std::out_of_range for a field outside its range or a day the month does not have.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

  static DateTime Now();
  static DateTime UtcNow();
  // Throws std::out_of_range outside 0..MaxTicks.
  static DateTime FromTicks(int64_t ticks);
  // The UTC civil time of a Unix time; throws std::out_of_range outside the years 1 to 9999.
  static DateTime FromUnixSeconds(int64_t seconds);

  int64_t Ticks() const { return m_ticks; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  // 0 = Sunday to 6 = Saturday.
  int DayOfWeek() const;
  // 1 to 366.
  int DayOfYear() const;

  // Rounds the offset to the nearest tick; throws std::out_of_range past the range.
  DateTime AddSeconds(double seconds) const;
  DateTime AddTicks(int64_t ticks) const;
  // Whole seconds since 1970-01-01 00:00:00, reading this value as UTC (floor for earlier times).
  int64_t ToUnixSeconds() const;

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

 private:
  struct Civil {
    int year;
    int month;
    int day;
  };
  Civil Date() const;

  int64_t m_ticks = 0;
};

}  // namespace engine
