// One row of the menu's leaderboard panel: rank, name and score.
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

  void updateData(const std::string& rank, const std::string& playerName, const std::string& xp);
};

}  // namespace kv
