// The weekly challenge on the main menu: seven day columns of three goals (icon and
// count over goal), today highlighted, finished and past days greyed, the stars earned
// and the rewards of one, two and three stars. It also owns the list of challenge types
// weeks are generated from. ChallengeRewardPanel shows an ended week's reward before the
// menu pays it.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/profile/player_data.h"

namespace kv {

// One entry of the type list: "<minimum level>-<name holding the keyword>" and its icon
// (an icon-font name for an icon, a sprite name for an image) drawn in `color`.
struct ChallengeType {
  std::string type;
  std::string icon;
  Color color{1, 1, 1, 1};
};

// One goal line of a day column.
class Challenge final : public Component {
  KV_COMPONENT(Challenge)
 public:
  UiText* text = nullptr;
  UiGraphic* icon = nullptr;  // a UiIcon or a UiImage
};

// One day column.
class DayChallenge final : public Component {
  KV_COMPONENT(DayChallenge)
 public:
  std::vector<Challenge*> challenges;
  UiImage* bgPanel = nullptr;
  UiImage* completed = nullptr;
};

class WeekChallenge final : public Component {
  KV_COMPONENT(WeekChallenge)
 public:
  std::vector<ChallengeType> challengeTypes;
  // Column looks: background sprites and colours, and the mark's sprites.
  std::string normalPanel = "rounded";
  std::string currentDayPanel = "rounded";
  Color normalColor{0.14f, 0.18f, 0.32f, 1};
  Color currentDayColor{0.16f, 0.45f, 0.75f, 1};
  std::string completedPanel = "circle";
  std::string nonCompletedPanel = "ring";
  std::vector<UiImage*> stars;
  UiText* exp1 = nullptr;
  UiText* exp2 = nullptr;
  UiText* exp3 = nullptr;
  UiText* coin1 = nullptr;
  UiText* coin2 = nullptr;
  UiText* coin3 = nullptr;
  std::vector<DayChallenge*> dayChallenges;
  std::optional<PlayerData> playerData;

  void onStart() override { refreshChallengePanel(); }
  void refreshChallengePanel();
  std::vector<std::string> GetChallengeTypeNames() const;
  const std::vector<ChallengeType>& GetChallengeTypes() const { return challengeTypes; }
  static void activateStar(UiImage* star);
  // The tint of an unearned star: the scene's, taken at the first redraw, so a new week
  // (fewer stars than the one it replaced) puts the stars back out.
  std::vector<Color> starsUnlit;
  // The names weeks are built from when a scene has no panel (a round, a tool).
  static std::vector<std::string> defaultTypeNames();
};

class ChallengeRewardPanel final : public Component {
  KV_COMPONENT(ChallengeRewardPanel)
 public:
  UiText* expReward = nullptr;
  UiText* coinReward = nullptr;
  std::vector<UiImage*> stars;
  std::optional<PlayerData> playerData;

  void onEnable() override;
};

}  // namespace kv
