// Progress counter and claimed tiers of one level reward.
#pragma once
#include <cstdint>

namespace kv {

class RewardObject {
 public:
  RewardObject() = default;
  explicit RewardObject(int id) : id(id) {}

  int Id() const { return id; }
  void setId(int v) { id = v; }
  int Score() const { return score; }
  void setScore(int v) { score = v; }
  int Active() const { return active; }
  void setActive(int v) { active = v; }

  bool operator==(const RewardObject&) const = default;

  int32_t id = 0;
  int32_t score = 0;
  int32_t active = 0;
};

}  // namespace kv
