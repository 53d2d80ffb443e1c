// One row of the menu's leaderboard panel: rank, name, score and "Watch", which asks the
// panel to fetch and play the replay kept with that row's score.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

class UiText;

class LeaderBoardPlayer final : public Component {
  KV_COMPONENT(LeaderBoardPlayer)
 public:
  UiText* rank = nullptr;
  UiText* playerName = nullptr;
  UiText* xp = nullptr;
  std::string userId;  // the row's account

  void updateData(const std::string& rank, const std::string& playerName, const std::string& xp);
  void watch();
};

}  // namespace kv
