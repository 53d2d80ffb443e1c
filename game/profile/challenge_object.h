// The weekly challenge: Monday to Sunday, three small goals per day drawn from a list
// of challenge type names ("<minimum level>-<name containing the keyword>"). Completed
// days turn into up to three stars, and the stars decide the week's reward.
// Generation reads today's date from the injectable clock and draws from kv::random().
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/profile/date_time.h"

namespace kv {

class ChallengeObject {
 public:
  class Day {
   public:
    class Challenge {
     public:
      Challenge() = default;
      // Goal = level x (1 or 2, equal chance).
      Challenge(std::string type, int level);

      const std::string& Type() const { return type; }
      void setType(std::string v) { type = std::move(v); }
      int GoalValue() const { return goalValue; }
      void setGoalValue(int v) { goalValue = v; }
      int CurrentValue() const { return currentValue; }
      void setCurrentValue(int v) { currentValue = v; }

      bool operator==(const Challenge&) const = default;

      std::string type;
      int32_t goalValue = 0;
      int32_t currentValue = 0;
    };

    Day() = default;
    // Three challenges of distinct types whose minimum level is <= level. Throws
    // std::runtime_error when fewer than three types qualify (or a type name has no
    // leading level number, which is logged as "EXCEPTION: ...").
    Day(const std::vector<std::string>& types, bool gone, DateTime date, int level);

    std::array<Challenge, 3>& Challenges() { return challenges; }
    const std::array<Challenge, 3>& Challenges() const { return challenges; }
    bool Completed() const { return completed; }
    void setCompleted(bool v) { completed = v; }
    bool Gone() const { return gone; }
    void setGone(bool v) { gone = v; }
    DateTime Date() const { return date; }
    void setDate(DateTime v) { date = v; }

    bool operator==(const Day&) const = default;

    std::array<Challenge, 3> challenges{};
    bool completed = false;
    bool gone = false;
    DateTime date{};
  };

  ChallengeObject() = default;
  // A new week for today at the given level. Throws std::runtime_error when the type
  // list cannot fill a day (see Day).
  ChallengeObject(const std::vector<std::string>& types, int level);

  // Counts one event of kind `type` (a keyword such as "gem") for today.
  void increaseChallengeValue(const std::string& type);
  void checkStars();
  int getRewardExp() const { return getRewardExp(stars); }
  int getRewardCoins() const { return getRewardCoins(stars); }
  int getRewardExp(int starNumber) const;
  int getRewardCoins(int starNumber) const;
  // The first date on or after `start` that falls on `weekday` (0 = Sunday).
  static DateTime GetNextWeekday(DateTime start, int weekday);

  std::array<Day, 7>& Week() { return week; }
  const std::array<Day, 7>& Week() const { return week; }
  DateTime EndDate() const { return endDate; }
  void setEndDate(DateTime v) { endDate = v; }
  int Stars() const { return stars; }
  void setStars(int v) { stars = v; }
  int RewardExperience() const { return rewardExperience; }
  void setRewardExperience(int v) { rewardExperience = v; }
  int RewardCoins() const { return rewardCoins; }
  void setRewardCoins(int v) { rewardCoins = v; }

  bool operator==(const ChallengeObject&) const = default;

  std::array<Day, 7> week{};
  DateTime endDate{};
  int32_t stars = 0;
  int32_t rewardExperience = 0;
  int32_t rewardCoins = 0;
};

}  // namespace kv
