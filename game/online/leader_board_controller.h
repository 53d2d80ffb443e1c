// The menu's leaderboard panel: the top three of the best-score board and, when the
// player is not among them, a separator and the five rows around the player, whose own
// row is tinted. Rebuilt from the service each time it is shown; while the player does
// not synchronise it shows only a notice asking to connect. "Watch" on a row fetches the
// replay kept with that score from the game service and plays it in the watch mode; the
// notice line says what happens (fetching, none kept, not fetched, not playable).
#pragma once
#include <memory>

#include "engine/content/registry.h"
#include "engine/core/object.h"
#include "engine/math/geometry.h"
#include "engine/services/game_service.h"
#include "engine/ui/graphic.h"

namespace kv {

class LeaderBoardController final : public Component {
  KV_COMPONENT(LeaderBoardController)
 public:
  TemplateRef leaderBoardPlayerTemplate;  // a row carrying LeaderBoardPlayer
  GameObject* panelConnect = nullptr;      // the child "PanelConnect"
  GameObject* emptyNotice = nullptr;       // says no scores are posted yet (outside the rows)
  UiText* watchNotice = nullptr;           // what "Watch" is doing (outside the rows)
  TemplateRef separator;
  Color userColor{1, 0.8f, 0.2f, 1};
  // The object the rows go under; this object when unset.
  GameObject* content = nullptr;

  int playerRank = 0;

  void onEnable() override;
  void LoadUsersAndDisplay(const GsScorePage& lb);
  // Fetches the replay of `userId`'s score on the board and watches it; one at a time.
  void watchReplay(const std::string& userId);
  bool fetchingReplay() const { return fetching_; }

 private:
  GameObject& rowParent() { return content ? *content : gameObject(); }
  // Answers for an earlier showing are dropped once the panel is rebuilt or gone.
  std::shared_ptr<int> showing_ = std::make_shared<int>(0);
  bool fetching_ = false;
  void say(const std::string& key);
};

}  // namespace kv
