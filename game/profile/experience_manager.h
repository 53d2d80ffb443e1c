// The level curve and the level-scaled experience values of a round. Its state is
// class-wide and reloaded from the saved profile at the start of every operation
// (except saveExpData), so it always works on the latest save and keeps nothing
// that outlives a call.
#pragma once
#include <cstdint>
#include <optional>

#include "game/profile/player_data.h"

namespace kv {

class ExperienceManager {
 public:
  static constexpr int FIRST_MAX_XP = 10000;
  static constexpr int MAX_GEM_XP = 1000;
  static constexpr int FALL_XP = 100;
  static constexpr int TIME_XP = 150;

  static inline int level = 1;
  static inline int64_t experience = 0;
  static inline int64_t currentMaxExp = 0;
  static inline std::optional<PlayerData> playerData;

  // Experience that completes the saved profile's current level.
  static int64_t getCurrentMaxExp();
  // Adds to the saved profile's experience and saves; false when a level was gained
  // (at most one per call), which is also reported to analytics.
  static bool addExperience(int64_t exp);
  static int getMaxGemXP();
  static int getFallXP();
  static int getTimeXP();
  // Without a saved profile the working values fall back to level 1, experience 0
  // and nothing is saved (a warning is logged).
  static void loadExpData();
  static void saveExpData();

  // The span of a level, as the curve's loop computes it.
  static int64_t maxExpForLevel(int level);
};

}  // namespace kv
