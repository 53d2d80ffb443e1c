// The arithmetic of a round's result: falls penalty, time bonus, score and stars. Kept
// apart from the result screen so the rules can be checked without a scene.
#pragma once
#include <string>

namespace kv {

struct RoundCounts {
  int gottenItems = 0;
  int gottenCoins = 0;
  int totalItems = 0;
  float timeLeft = 0;
  float totalTime = 0;
  int falls = 0;
  std::string wayToEnd;
};

struct RoundScore {
  int gemsScore = 0;  // the gems' share of the full score, before bonus and penalty
  int fallsPenalty = 0;
  int timeBonus = 0;
  int score = 0;
  int stars = 0;
  float timeLeft = 0;  // under one second counts as none
};

// maxScore, fallXP and timeXP are the level-scaled values of the experience curve.
RoundScore scoreRound(const RoundCounts& round, int maxScore, int fallXP, int timeXP);
// A term of the score's sum as the result screen shows it: "+41", "−220" (a true minus
// sign), "0" for nothing.
std::string signedTerm(int value);
// Stars for a score against the full score, by the quarter thresholds.
int starsFor(int score, int maxScore);
// "12" or, with a multiplier of 2 or more, "12(x2)".
std::string coinsText(int gottenCoins, int multiplier);

}  // namespace kv
