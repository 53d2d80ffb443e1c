#include "game/profile/skill.h"

namespace kv {

int Skill::calculatePrice() const {
  // Wider arithmetic, then wrapped to 32 bits, so absurd stored values cannot overflow.
  int64_t p = price, l = level;
  if (l == 1 || l == 2) return static_cast<int32_t>(p + l * (p / 2));
  if (l >= 3) return static_cast<int32_t>(p + l * static_cast<int64_t>(static_cast<double>(p) / 1.5));
  return price;
}

}  // namespace kv
