#include "game/profile/player_data.h"

#include <exception>

#include "engine/core/log.h"
#include "game/profile/value_ranges.h"

namespace kv {

PlayerData::PlayerData() : PlayerData(0, 1, 2, kRefillReferenceTicks, 1, 10, 10, 10) {}

PlayerData::PlayerData(int64_t experience, int level, int livesNumber, int64_t livesRefillTime, int difficulty,
                       int boosterJump, int boosterSpeed, int boosterShield)
    : experience(experience),
      level(level),
      livesNumber(livesNumber),
      livesRefillTime(livesRefillTime),
      boosterJump(boosterJump),
      boosterSpeed(boosterSpeed),
      boosterShield(boosterShield),
      difficulty(difficulty) {
  // The default ball skin is owned and in use from the start.
  shopElements.emplace_back("1", "marble", true);
}

Skill* PlayerData::getSkill(int id) {
  for (auto& s : skills)
    if (s.id == id) return &s;
  return nullptr;
}

bool PlayerData::upSkill(int id) {
  Skill* s = getSkill(id);
  if (!s) return false;
  s->level = stored::add(s->level, 1);
  return true;
}

float PlayerData::getSkillValue(int id) const {
  for (const auto& s : skills)
    if (s.id == id) return s.Value();
  logWarn("getSkillValue: the profile has no skill " + std::to_string(id));
  return 0;
}

namespace {
RewardObject& rewardFor(std::vector<RewardObject>& rewards, int id, const char* op) {
  for (auto& r : rewards)
    if (r.id == id) return r;
  logWarn(std::string(op) + ": the profile had no reward counter " + std::to_string(id) + "; created it");
  return rewards.emplace_back(id);
}
}  // namespace

void PlayerData::addRewardScore(int id) {
  auto& r = rewardFor(rewards, id, "addRewardScore");
  r.score = stored::add(r.score, 1);
}

void PlayerData::resetRewardScore(int id) { rewardFor(rewards, id, "resetRewardScore").score = 0; }

bool PlayerData::resetChallengeWeek(const std::vector<std::string>& types) {
  if (weekChallenge && DateTime::today().ticks <= weekChallenge->endDate.ticks) return true;
  try {
    // A stored level out of range would make goals of nothing or of billions.
    ChallengeObject week(types, stored::level(level));
    weekChallenge = std::move(week);
    return true;
  } catch (const std::exception& e) {
    logError(std::string("resetChallengeWeek: ") + e.what());
    return false;
  }
}

bool PlayerData::increaseStatItem(const std::string& key) { return stepStatItem(key, 1, "increaseStatItem"); }
bool PlayerData::decreaseStatItem(const std::string& key) { return stepStatItem(key, -1, "decreaseStatItem"); }

// A value of another kind is read through its text, as the stored form's rules say;
// once changed it is an Int32 counter like the rest. Counters stop at the ends of their
// range rather than wrap round to the other end.
bool PlayerData::stepStatItem(const std::string& key, int step, const char* op) {
  if (auto other = otherStatItems.find(key); other != otherStatItems.end()) {
    std::string text = other->second.textForm();
    auto n = parseDecimalInt32(text);
    if (!n) {
      logWarn(std::string(op) + ": the value of \"" + key + "\" (" + nrbf::primName(other->second.kind) + " \"" +
              text + "\") is not a decimal integer; left as it is");
      return false;
    }
    otherStatItems.erase(other);
    statItems[key] = stored::add(*n, step);
    return true;
  }
  auto [it, added] = statItems.try_emplace(key, step);
  if (!added) it->second = stored::add(it->second, step);
  return true;
}

void PlayerData::addShopElement(const std::string& id, const std::string& groupId) {
  for (const auto& e : shopElements)
    if (e.groupId == groupId && e.id == id) return;
  shopElements.emplace_back(id, groupId, false);
}

}  // namespace kv
