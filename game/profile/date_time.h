// A calendar instant as the save file stores it: ticks (100 ns since 0001-01-01 00:00)
// plus the two kind bits (0 unspecified, 1 UTC, 2 local, 3 local in an ambiguous DST
// hour). The kind is kept so that a file read and written back is unchanged.
#pragma once
#include <cstdint>

#include "engine/core/clock.h"

namespace kv {

struct DateTime {
  enum Kind : uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguous = 3 };
  // 9999-12-31 23:59:59.9999999, the largest instant the format allows.
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

  int64_t ticks = 0;
  uint8_t kind = Unspecified;

  bool operator==(const DateTime&) const = default;

  // Today's local date at 00:00, kind local.
  static DateTime today() { return {ticksOfDate(clock().localDate()), Local}; }
  // 0 = Sunday ... 6 = Saturday.
  int dayOfWeek() const { return kv::dayOfWeek(dateOf(ticks)); }
  DateTime addDays(int days) const { return {ticks + days * kTicksPerDay, kind}; }

  uint64_t toRaw() const { return static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind & 3) << 62); }
  static DateTime fromRaw(uint64_t raw) {
    return {static_cast<int64_t>(raw & ((uint64_t{1} << 62) - 1)), static_cast<uint8_t>(raw >> 62)};
  }
};

}  // namespace kv
