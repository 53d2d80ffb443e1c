/*
 * Builds a week of randomly drawn daily goals, counts progress towards them and turns completed
 * days into stars and rewards. The week constructor fixes the dates and base rewards, then builds
 * seven days, each drawing three challenges from the types open to the level. Later events go to
 * the day matching the current weekday; the third goal reached marks that day completed and
 * recomputes the stars. The reward getters scale the base values by a star count.
 */
#include "game/profile/challenge_object.h"

#include <charconv>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace kv {
namespace {

// Products of a level and a draw wrap to 32 bits as the stored ints do, never UB.
int32_t wrapMul(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// The minimum level before the first hyphen, read like a decimal int (optional
// surrounding blanks and sign). Throws with the reason when it is not one.
int minimumLevel(const std::string& type) {
  std::string_view s(type);
  // Without a hyphen the whole name is parsed, so "7" is level 7 and "coin" fails. A leading
  // hyphen leaves nothing to parse, so negative levels are rejected.
  s = s.substr(0, s.find('-'));
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // std::from_chars accepts a minus but no plus, so the plus is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check rejects trailing characters such as "5x"; ec also covers numbers too large for
  // an int.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    throw std::invalid_argument("challenge type \"" + type + "\" does not start with a level number");
  return v;
}

}  // namespace

ChallengeObject::Day::Challenge::Challenge(std::string type, int level)
    : type(std::move(type)), goalValue(wrapMul(level, random().range(1, 3))) {}

ChallengeObject::Day::Day(const std::vector<std::string>& types, bool gone, DateTime date, int level)
    : gone(gone), date(date) {
  // Points into the caller's list, which outlives this constructor; the chosen names are copied
  // into the challenges.
  std::vector<const std::string*> pool;
  try {
    for (const auto& t : types)
      if (minimumLevel(t) <= level) pool.push_back(&t);
  } catch (const std::exception& e) {
    logError(std::string("EXCEPTION: ") + e.what());
    // One malformed name empties the pool, so the day fails below even when three other types
    // qualify.
    pool.clear();
  }
  if (pool.size() < challenges.size())
    throw std::runtime_error("only " + std::to_string(pool.size()) + " challenge types for level " +
                             std::to_string(level) + ", a day needs 3");
  // Draws without replacement: the upper bound is exclusive and shrinks with the pool, so no list
  // entry is picked twice.
  for (auto& c : challenges) {
    int i = random().range(0, static_cast<int>(pool.size()));
    c = Challenge(*pool[static_cast<size_t>(i)], level);
    pool.erase(pool.begin() + i);
  }
}

ChallengeObject::ChallengeObject(const std::vector<std::string>& types, int level) {
  DateTime today = DateTime::today();
  int wd = today.dayOfWeek();
  // Days left until Sunday: Wednesday (3) gives 4, and Sunday (0) gives 0 rather than 7.
  endDate = today.addDays((7 - wd) % 7);
  rewardExperience = wrapMul(level, random().range(250, 1250));
  rewardCoins = wrapMul(level, random().range(5, 9));
  int position = wd == 0 ? 7 : wd;  // Monday 1 ... Sunday 7
  for (int i = 0; i < 7; ++i) {
    bool gone = i + 1 < position;
    // Past days keep the zero date; the others get their date in this week, with index 6 mapped to
    // weekday 0 for Sunday.
    DateTime date = gone ? DateTime{} : GetNextWeekday(today, i == 6 ? 0 : i + 1);
    week[static_cast<size_t>(i)] = Day(types, gone, date, level);
  }
  stars = 0;
}

DateTime ChallengeObject::GetNextWeekday(DateTime start, int weekday) {
  // The second modulo keeps the step in 0 to 6: from Wednesday to Monday, -2 becomes 5.
  return start.addDays(((weekday - start.dayOfWeek()) % 7 + 7) % 7);
}

void ChallengeObject::increaseChallengeValue(const std::string& type) {
  int today = dayOfWeek(clock().localDate());
  for (auto& day : week) {
    if (day.date.dayOfWeek() != today) continue;
    // The first matching goal not yet reached: with two types sharing a keyword (1-gem,
    // 5-gemHunter) the second would otherwise never move and the day never complete.
    Day::Challenge* target = nullptr;
    for (auto& c : day.challenges) {
      if (c.type.find(type) == std::string::npos) continue;
      // Remembers a match already at its goal, so the completion check below still runs when no
      // open goal is left.
      if (!target) target = &c;
      if (c.currentValue < c.goalValue) {
        target = &c;
        break;
      }
    }
    if (target) {
      auto& c = *target;
      if (c.currentValue < c.goalValue) ++c.currentValue;
      int done = 0;
      // Equality is enough, since counting stops exactly at the goal.
      for (const auto& d : day.challenges) done += d.currentValue == d.goalValue;
      if (done == 3) {
        day.completed = true;
        checkStars();
      }
      return;
    }
    return;
  }
}

void ChallengeObject::checkStars() {
  int completed = 0;
  for (const auto& d : week) completed += d.completed;
  stars = completed >= 7 ? 3 : completed >= 5 ? 2 : completed >= 3 ? 1 : 0;
}

int ChallengeObject::getRewardExp(int starNumber) const {
  // The third star doubles the second: a base of 300 pays 300, 600 or 1200, and higher counts pay
  // like three.
  return wrapMul(rewardExperience, starNumber >= 3 ? 4 : starNumber);
}

int ChallengeObject::getRewardCoins(int starNumber) const {
  return wrapMul(rewardCoins, starNumber >= 3 ? 4 : starNumber);
}

}  // namespace kv
