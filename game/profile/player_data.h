// The player profile: everything the game remembers between rounds and runs. A plain
// record; screens load it (SaveLoadManager::LoadPrefs), change it through these
// operations and save it back at once. Member order is the save file's order.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/profile/challenge_object.h"
#include "game/profile/reward_object.h"
#include "game/profile/shop_element_data.h"
#include "game/profile/skill.h"
#include "game/profile/stored_value.h"

namespace kv {

class PlayerData {
 public:
  // 2017-03-12 21:00:00: a lives refill period that is long over.
  static constexpr int64_t kRefillReferenceTicks = 636'249'492'000'000'000;

  // Experience 0, level 1, 2 lives, the reference refill start, difficulty 1, 10 of
  // each booster.
  PlayerData();
  PlayerData(int64_t experience, int level, int livesNumber, int64_t livesRefillTime, int difficulty,
             int boosterJump, int boosterSpeed, int boosterShield);

  int64_t getExperience() const { return experience; }
  void setExperience(int64_t v) { experience = v; }
  int getLevel() const { return level; }
  void setLevel(int v) { level = v; }
  int getLivesNumber() const { return livesNumber; }
  void setLivesNumber(int v) { livesNumber = v; }
  int64_t getLivesRefillTime() const { return livesRefillTime; }
  void setLivesRefillTime(int64_t v) { livesRefillTime = v; }
  int getRoundsWithoutGift() const { return roundsWithoutGift; }
  void setRoundsWithoutGift(int v) { roundsWithoutGift = v; }
  int getRoundsWining() const { return roundsWining; }
  void setRoundsWining(int v) { roundsWining = v; }
  int getRoundsLosing() const { return roundsLosing; }
  void setRoundsLosing(int v) { roundsLosing = v; }
  int getDifficulty() const { return difficulty; }
  void setDifficulty(int v) { difficulty = v; }
  int getStars() const { return stars; }
  void setStars(int v) { stars = v; }
  int getCoins() const { return coins; }
  void setCoins(int v) { coins = v; }
  int getBoosterJump() const { return boosterJump; }
  void setBoosterJump(int v) { boosterJump = v; }
  int getBoosterSpeed() const { return boosterSpeed; }
  void setBoosterSpeed(int v) { boosterSpeed = v; }
  int getBoosterShield() const { return boosterShield; }
  void setBoosterShield(int v) { boosterShield = v; }

  // Properties. `lastMail` is the public member itself.
  const std::string& PlayerName() const { return playerName; }
  void setPlayerName(std::string v) { playerName = std::move(v); }
  const std::string& Mail() const { return mail; }
  void setMail(std::string v) { mail = std::move(v); }
  const std::string& Password() const { return password; }
  void setPassword(std::string v) { password = std::move(v); }
  std::vector<Skill>& Skills() { return skills; }
  const std::vector<Skill>& Skills() const { return skills; }
  void setSkills(std::vector<Skill> v) { skills = std::move(v); }
  std::vector<ShopElementData>& ShopElements() { return shopElements; }
  const std::vector<ShopElementData>& ShopElements() const { return shopElements; }
  void setShopElements(std::vector<ShopElementData> v) { shopElements = std::move(v); }
  std::map<std::string, int32_t>& StatItems() { return statItems; }
  const std::map<std::string, int32_t>& StatItems() const { return statItems; }
  void setStatItems(std::map<std::string, int32_t> v) { statItems = std::move(v); }
  std::map<std::string, int32_t>& Social() { return social; }
  const std::map<std::string, int32_t>& Social() const { return social; }
  void setSocial(std::map<std::string, int32_t> v) { social = std::move(v); }

  // The first skill with this id, or nullptr.
  Skill* getSkill(int id);
  // One more level for skill `id`; false (and no change) when the profile lacks it.
  bool upSkill(int id);
  // The skill's whole effect; 0 (with a warning) when the profile lacks it.
  float getSkillValue(int id) const;
  void addRewardScore(int id);
  void resetRewardScore(int id);
  // A new week when there is none or today is past its end date. False (logged, week
  // unchanged) when the type list cannot fill a week for the profile's level.
  bool resetChallengeWeek(const std::vector<std::string>& types);
  // Counter `key` + 1 or - 1. False (logged, counter unchanged) when the stored value
  // is of another kind and its text is not a decimal Int32.
  bool increaseStatItem(const std::string& key);
  bool decreaseStatItem(const std::string& key);
  void addShopElement(const std::string& id, const std::string& groupId);

  bool operator==(const PlayerData&) const = default;

  // Stored members, in the save file's order.
  int64_t cloudLastSavedDate = 0;  // Windows file time of the last local save
  std::string playerName;
  std::string lastMail;
  std::string mail;
  std::string password;
  int64_t experience = 0;
  int32_t level = 1;
  int32_t livesNumber = 2;
  int64_t livesRefillTime = kRefillReferenceTicks;  // calendar ticks, local clock
  int32_t stars = 0;
  int32_t coins = 0;
  int32_t boosterJump = 10;
  int32_t boosterSpeed = 10;
  int32_t boosterShield = 10;
  int32_t roundsWithoutGift = 0;
  int32_t roundsWining = 0;
  int32_t roundsLosing = 0;
  int32_t difficulty = 1;
  std::vector<ShopElementData> shopElements;
  std::vector<Skill> skills;
  std::map<std::string, int32_t> statItems;
  std::map<std::string, int32_t> social;
  std::vector<RewardObject> rewards;
  std::optional<ChallengeObject> weekChallenge;

  // Entries of the two tables stored as something else than an Int32 (by another
  // writer), kept as they are; a key is in one of a table's two maps at most. They are
  // written back within their table, in key order with the rest.
  std::map<std::string, StoredValue> otherStatItems;
  std::map<std::string, StoredValue> otherSocial;

 private:
  bool stepStatItem(const std::string& key, int step, const char* op);
};

}  // namespace kv
