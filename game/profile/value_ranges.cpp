#include "game/profile/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::stored {

int difficulty(int d) { return std::clamp(d, kMinDifficulty, kMaxDifficulty); }

int level(int L) { return std::clamp(L, 1, kMaxLevel); }

int32_t add(int32_t a, int64_t b) {
  int64_t s = add64(a, b);
  return static_cast<int32_t>(
      std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t add64(int64_t a, int64_t b) {
  int64_t s;
  if (!__builtin_add_overflow(a, b, &s)) return s;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

float skill(int id, float value) {
  // What each skill's value is added to, and the most it may add.
  float top = 0;
  switch (id) {
    case 1: top = 95; break;    // extra lives on top of the base
    case 2: top = 1000; break;  // jump force (a ball jumps with a few hundred)
    case 3: top = 10; break;    // speed booster force factor (about 1)
    case 4: top = 60; break;    // speed booster seconds
    case 5: top = 60; break;    // shield seconds
    case 6: top = 60; break;    // seconds off the shield's recovery
    case 7: top = 99; break;    // coin multiplier minus one
    case 8: top = 60; break;    // seconds per time pickup
    default: top = 1000; break;
  }
  if (!std::isfinite(value) || value < 0) return value == std::numeric_limits<float>::infinity() ? top : 0.f;
  return std::min(value, top);
}

}  // namespace kv::stored
