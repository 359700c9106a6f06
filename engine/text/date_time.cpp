/*
 * Converts between calendar fields, Unix time and a single count of ticks, which is the whole
 * state of a value. Construction from fields goes through a day number; the calendar getters turn
 * that number back into a date, while the clock getters just divide and take remainders. The
 * factories and the tick arithmetic check the range before they store a count, so the getters can
 * rely on it not being negative and on integer division rounding down. A system clock reading is
 * split into whole-second fields first, and its sub-second part is added afterwards.
 */
#include "engine/text/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

namespace chr = std::chrono;

// Days from 0001-01-01 to 1970-01-01; std::chrono counts days from the latter.
constexpr int64_t kEpochDays = DateTime::UnixEpochTicks / DateTime::TicksPerDay;

// Checks nothing, so the caller must pass a valid date. The chrono count starts in 1970, so
// 1970-01-01 gives 0 + 719162.
int64_t DaysFromCivil(int year, int month, int day) {
  const chr::sys_days days = chr::year_month_day{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                                 chr::day{static_cast<unsigned>(day)}};
  return days.time_since_epoch().count() + kEpochDays;
}

DateTime FromTimePoint(chr::system_clock::time_point now, bool local) {
  const std::time_t seconds = chr::system_clock::to_time_t(now);
  // to_time_t may round: take the sub-second part relative to the whole second it gives.
  const auto fraction = chr::duration_cast<chr::duration<int64_t, std::ratio<1, 10'000'000>>>(
      now - chr::system_clock::from_time_t(seconds));
  std::tm fields{};
  if (local) {
    localtime_r(&seconds, &fields);
  } else {
    gmtime_r(&seconds, &fields);
  }
  // The system may report second 60 for a leap second, which the constructor would reject, so it
  // is taken as 59.
  const DateTime whole(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                       fields.tm_sec == 60 ? 59 : fields.tm_sec);
  // The fraction is negative if the whole second was rounded up; AddTicks then steps back across
  // the second.
  return whole.AddTicks(fraction.count());
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  // The month is tested before DaysInMonth is reached, since that function throws its own error
  // for a bad month.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    throw std::out_of_range("DateTime: the year, month, day, hour, minute, second or millisecond is out of range (" +
                            std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                            std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) + "." +
                            std::to_string(millisecond) + ")");
  }
  m_ticks = DaysFromCivil(year, month, day) * TicksPerDay + ((hour * 60 + minute) * 60 + second) * TicksPerSecond +
            millisecond * TicksPerMillisecond;
}

DateTime DateTime::Now() { return FromTimePoint(chr::system_clock::now(), true); }

DateTime DateTime::UtcNow() { return FromTimePoint(chr::system_clock::now(), false); }

DateTime DateTime::FromTicks(int64_t ticks) {
  if (ticks < 0 || ticks > MaxTicks) {
    throw std::out_of_range("DateTime: ticks " + std::to_string(ticks) + " are outside 0.." + std::to_string(MaxTicks));
  }
  DateTime value;
  value.m_ticks = ticks;
  return value;
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
  constexpr int64_t lowest = -UnixEpochTicks / TicksPerSecond;
  constexpr int64_t highest = (MaxTicks - UnixEpochTicks) / TicksPerSecond;
  // Checking the seconds first keeps the multiplication below from overflowing.
  if (seconds < lowest || seconds > highest) {
    throw std::out_of_range("DateTime: Unix time " + std::to_string(seconds) + " is outside the years 1 to 9999");
  }
  return FromTicks(UnixEpochTicks + seconds * TicksPerSecond);
}

DateTime::Civil DateTime::Date() const {
  const chr::year_month_day date{chr::sys_days{chr::days{m_ticks / TicksPerDay - kEpochDays}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

int DateTime::Year() const { return Date().year; }
int DateTime::Month() const { return Date().month; }
int DateTime::Day() const { return Date().day; }
int DateTime::Hour() const { return static_cast<int>(m_ticks / (3600 * TicksPerSecond) % 24); }
int DateTime::Minute() const { return static_cast<int>(m_ticks / (60 * TicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(m_ticks / TicksPerSecond % 60); }
int DateTime::Millisecond() const { return static_cast<int>(m_ticks / TicksPerMillisecond % 1000); }

// Day number 0 has to give 1. For 1970-01-01, day 719162, it is 719163 % 7 = 4, a Thursday.
int DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<int>((m_ticks / TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
  const Civil date = Date();
  return static_cast<int>(m_ticks / TicksPerDay - DaysFromCivil(date.year, 1, 1)) + 1;
}

DateTime DateTime::AddSeconds(double seconds) const {
  const double ticks = std::round(seconds * static_cast<double>(TicksPerSecond));
  // Tested before the cast, because converting NaN or a value beyond int64_t is undefined.
  // MaxTicks rounds up by one as a double, so the exact check is left to AddTicks.
  if (!std::isfinite(ticks) || std::fabs(ticks) > static_cast<double>(MaxTicks)) {
    throw std::out_of_range("DateTime.AddSeconds: the offset is out of range");
  }
  return AddTicks(static_cast<int64_t>(ticks));
}

DateTime DateTime::AddTicks(int64_t ticks) const {
  // Compares the offset with the room left on its side, because the sum itself could overflow.
  if ((ticks > 0 && ticks > MaxTicks - m_ticks) || (ticks < 0 && ticks < -m_ticks)) {
    throw std::out_of_range("DateTime: the result is outside the years 1 to 9999");
  }
  return FromTicks(m_ticks + ticks);
}

int64_t DateTime::ToUnixSeconds() const {
  const int64_t ticks = m_ticks - UnixEpochTicks;
  // Division truncates toward zero, so the negative branch rounds the magnitude up: one tick
  // before 1970 gives -((1 + 9999999) / 10000000) = -1, not 0.
  return ticks >= 0 ? ticks / TicksPerSecond : -((-ticks + TicksPerSecond - 1) / TicksPerSecond);
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) {
    throw std::out_of_range("DateTime.DaysInMonth: month " + std::to_string(month) + " is not 1 to 12");
  }
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace engine
