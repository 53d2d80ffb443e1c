/*
 * Computes the experience span of each level and applies gained experience to the saved profile.
 * Public operations first reload the class-wide working values from the save, calculate with them
 * and, when adding experience, write them back. Saving reuses the profile loaded just before, so
 * its other fields are kept.
 */
#include "game/profile/experience_manager.h"

#include <limits>

#include "engine/core/log.h"
#include "game/profile/analytics.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"

namespace kv {

int64_t ExperienceManager::maxExpForLevel(int lvl) {
  int64_t e = FIRST_MAX_XP;
  constexpr double kLimit = 9.2e18;  // stay clear of signed overflow on absurd levels
  for (int i = 2; i <= lvl; ++i) {
    // Each span builds on the previous one. For level 2 the step is 1.5 x 1200 + 10000 / 2 = 6800,
    // giving 16800.
    double step = 1.5 * (MAX_GEM_XP + static_cast<double>(i) * (MAX_GEM_XP / 10)) + static_cast<double>(e / i);
    double sum = static_cast<double>(e) + static_cast<double>(static_cast<int64_t>(step));
    // Returning here also ends the loop early for huge levels.
    if (step >= kLimit || sum >= kLimit) return std::numeric_limits<int64_t>::max();
    e += static_cast<int64_t>(step);
  }
  return e;
}

int64_t ExperienceManager::getCurrentMaxExp() {
  loadExpData();
  currentMaxExp = maxExpForLevel(level);
  return currentMaxExp;
}

bool ExperienceManager::addExperience(int64_t exp) {
  // Must come first: it loads the level and experience used below.
  int64_t max = getCurrentMaxExp();
  int64_t sum;
  if (__builtin_add_overflow(experience, exp, &sum))
    sum = exp > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  // Reaching the span exactly does not level up. The surplus carries over and may exceed the next
  // span, in which case a later call takes the next level.
  if (sum > max && level < stored::kMaxLevel) {
    experience = sum - max;
    level += 1;
    Analytics::eventLevelUp(level);
    saveExpData();
    return false;
  }
  // At the top level the experience stops at the level's span.
  if (sum > max) sum = max;
  experience = sum;
  saveExpData();
  return true;
}

int ExperienceManager::getMaxGemXP() {
  loadExpData();
  // A tenth of the base is added per level: level 10 gives 2000.
  return static_cast<int>(MAX_GEM_XP + static_cast<int64_t>(level) * (MAX_GEM_XP / 10));
}

int ExperienceManager::getFallXP() {
  loadExpData();
  return static_cast<int>(FALL_XP + static_cast<int64_t>(level) * (FALL_XP / 10));
}

int ExperienceManager::getTimeXP() {
  loadExpData();
  return static_cast<int>(TIME_XP + static_cast<int64_t>(level) * (TIME_XP / 10));
}

void ExperienceManager::loadExpData() {
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData) {
    logWarn("ExperienceManager: no saved profile; using level 1 with no experience");
    level = 1;
    experience = 0;
    return;
  }
  experience = playerData->getExperience();
  // Out of range, the level is taken (and saved back) as the nearest one the curve has.
  level = stored::level(playerData->getLevel());
}

void ExperienceManager::saveExpData() {
  if (!playerData) {
    logWarn("ExperienceManager: no saved profile to store the experience in");
    return;
  }
  playerData->setExperience(experience);
  playerData->setLevel(level);
  SaveLoadManager::SavePrefs(*playerData);
}

}  // namespace kv
