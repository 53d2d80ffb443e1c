#include "game/results/round_score.h"

#include <algorithm>
#include <cmath>

#include "engine/math/geometry.h"

namespace kv {

int starsFor(int score, int maxScore) {
  if (score < maxScore / 2) return 0;
  if (score < (maxScore * 3) / 4) return 1;
  if (score < maxScore) return 2;
  return 3;
}

RoundScore scoreRound(const RoundCounts& r, int maxScore, int fallXP, int timeXP) {
  RoundScore s;
  s.fallsPenalty = fallXP * (r.falls <= 4 ? r.falls : 4);
  s.timeLeft = r.timeLeft < 1 ? 0.f : r.timeLeft;
  // Single precision, product first: the bonus must round exactly as the game always has.
  float bonus = s.timeLeft * static_cast<float>(timeXP);
  bonus = bonus / r.totalTime;
  // A clock handed no time (or a vast one) gives no whole-number bonus to round.
  s.timeBonus = std::isfinite(bonus) ? roundToInt(std::clamp(bonus, -1e9f, 1e9f)) : 0;
  if (r.totalItems != 0) {
    s.gemsScore = (maxScore * r.gottenItems) / r.totalItems;
    int v = s.gemsScore + s.timeBonus - s.fallsPenalty;
    s.score = v > 0 ? v : 0;
  }
  s.stars = starsFor(s.score, maxScore);
  return s;
}

std::string signedTerm(int value) {
  if (value == 0) return "0";
  return (value > 0 ? "+" : "\u2212") + std::to_string(value > 0 ? int64_t(value) : -int64_t(value));
}

std::string coinsText(int gottenCoins, int multiplier) {
  std::string t = std::to_string(gottenCoins);
  if (multiplier >= 2) t += "(x" + std::to_string(multiplier) + ")";
  return t;
}

}  // namespace kv
