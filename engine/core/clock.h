// One injectable clock for the whole game. Instants are kept as calendar ticks
// (100 ns units since 0001-01-01 00:00), the unit the save file stores; Windows file
// time (100 ns since 1601-01-01 UTC) is derived from UTC ticks. Tests install a
// ManualClock to say "today is a Wednesday".
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace kv {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Ticks of 1601-01-01 00:00, the Windows file-time epoch.
constexpr int64_t kFileTimeEpochTicks = 504'911'232'000'000'000;
// Ticks of 1970-01-01 00:00.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

struct CivilDate {
  int year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  bool operator==(const CivilDate&) const = default;
};

struct DateTimeParts {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Days since 0001-01-01 for a proleptic Gregorian date, and back.
int64_t daysFromCivil(const CivilDate& d);
CivilDate civilFromDays(int64_t days);
// 0 = Sunday ... 6 = Saturday.
int dayOfWeek(const CivilDate& d);
int64_t ticksFrom(const DateTimeParts& p);
DateTimeParts partsOf(int64_t ticks);
inline CivilDate dateOf(int64_t ticks) {
  auto p = partsOf(ticks);
  return {p.year, p.month, p.day};
}
inline int64_t ticksOfDate(const CivilDate& d) { return daysFromCivil(d) * kTicksPerDay; }
CivilDate addDays(const CivilDate& d, int days);
// "2026-12-23 14:05:00"
std::string formatTicks(int64_t ticks);

inline int64_t fileTimeFromUtcTicks(int64_t utcTicks) { return utcTicks - kFileTimeEpochTicks; }
inline int64_t utcTicksFromFileTime(int64_t fileTime) { return fileTime + kFileTimeEpochTicks; }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t utcTicks() const = 0;
  // Offset of local time from UTC at the given UTC instant.
  virtual int64_t localOffsetTicks(int64_t utcTicks) const = 0;
  // Monotonic seconds for frame timing; independent of calendar changes.
  virtual double monotonicSeconds() const = 0;

  int64_t localTicks() const {
    int64_t u = utcTicks();
    return u + localOffsetTicks(u);
  }
  CivilDate localDate() const { return dateOf(localTicks()); }
  int64_t fileTimeUtc() const { return fileTimeFromUtcTicks(utcTicks()); }
};

class SystemClock final : public Clock {
 public:
  int64_t utcTicks() const override;
  int64_t localOffsetTicks(int64_t utcTicks) const override;
  double monotonicSeconds() const override;
};

// A clock that only moves when told to. Local time is UTC plus a fixed offset.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t localTicks = ticksFrom({2026, 12, 23, 12, 0, 0}), int64_t offsetTicks = 0)
      : local_(localTicks), offset_(offsetTicks) {}
  int64_t utcTicks() const override { return local_ - offset_; }
  int64_t localOffsetTicks(int64_t) const override { return offset_; }
  double monotonicSeconds() const override { return mono_; }
  void setLocal(const DateTimeParts& p) { local_ = ticksFrom(p); }
  void setLocalTicks(int64_t t) { local_ = t; }
  void advanceSeconds(double s) {
    local_ += static_cast<int64_t>(s * kTicksPerSecond);
    mono_ += s;
  }

 private:
  int64_t local_;
  int64_t offset_;
  double mono_ = 0;
};

// The process-wide clock (a SystemClock unless a test or tool installs another).
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);

}  // namespace kv
