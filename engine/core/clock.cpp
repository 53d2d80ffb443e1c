/*
 * Converts between calendar dates, day counts and 100 ns ticks, and supplies the process-wide
 * clock. Date arithmetic runs through a day count with 0001-01-01 as day 0: ticksFrom scales it up
 * to ticks, and partsOf splits ticks and passes the days back to civilFromDays. SystemClock puts
 * the platform's time on the same scale. One static slot holds the clock in use, which clock()
 * reads and setClock replaces.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kv {

int64_t daysFromCivil(const CivilDate& d) {
  // Howard Hinnant's algorithm, shifted from 1970-01-01 to 0001-01-01.
  int y = d.year - (d.month <= 2 ? 1 : 0);
  // Rounds down for negative years too: year -1 belongs to era -1, where plain division would give
  // 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Counts months from March = 0 to February = 11, so the leap day falls at the year's end.
  const unsigned mp = static_cast<unsigned>(d.month + (d.month > 2 ? -3 : 9));
  // The fraction yields the days before each month: April has mp = 1, and 155 / 5 = 31, the length
  // of March.
  const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(d.day) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t unixDays = era * 146097 + static_cast<int64_t>(doe) - 719468;
  return unixDays + 719162;  // days from 0001-01-01 to 1970-01-01
}

CivilDate civilFromDays(int64_t days) {
  int64_t z = days - 719162 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

int dayOfWeek(const CivilDate& d) {
  // 0001-01-01 was a Monday.
  int64_t days = daysFromCivil(d);
  // Day 0 gives 1, a Monday.
  return static_cast<int>((days + 1) % 7);
}

int64_t ticksFrom(const DateTimeParts& p) {
  return daysFromCivil({p.year, p.month, p.day}) * kTicksPerDay +
         (static_cast<int64_t>(p.hour) * 3600 + p.minute * 60 + p.second) * kTicksPerSecond;
}

DateTimeParts partsOf(int64_t ticks) {
  int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  // Division rounds toward zero, so tick -1 is moved to day -1 at 23:59:59.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  CivilDate d = civilFromDays(days);
  int64_t secs = rest / kTicksPerSecond;
  return {d.year, d.month, d.day, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
          static_cast<int>(secs % 60)};
}

CivilDate addDays(const CivilDate& d, int days) { return civilFromDays(daysFromCivil(d) + days); }

std::string formatTicks(int64_t ticks) {
  auto p = partsOf(ticks);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

int64_t SystemClock::utcTicks() const {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

int64_t SystemClock::localOffsetTicks(int64_t utcTicks) const {
  // The offset depends on the instant, because daylight saving changes it.
  std::time_t t = static_cast<std::time_t>((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

double SystemClock::monotonicSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
std::shared_ptr<Clock>& slot() {
  // Created on first use, so other static initialisers can already call clock().
  static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
  return c;
}
}  // namespace

Clock& clock() { return *slot(); }
// Null restores the system clock. The old clock may be destroyed here, so don't keep a reference
// from clock() across this call.
void setClock(std::shared_ptr<Clock> c) { slot() = c ? std::move(c) : std::make_shared<SystemClock>(); }

}  // namespace kv
