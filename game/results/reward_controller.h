// One entry of the main menu's level-reward list. It watches one of the profile's
// reward counters and offers three tiers growing by `rewardMultiplier`; when the counter
// reaches the tier's target the claim button shows and the menu's badge lights; a claim
// pays coins and experience, spends the target (the surplus carries over), moves to the
// next tier and unlocks the tier's achievement on the game service.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

class RewardController final : public Component, public MenuRefreshable {
  KV_COMPONENT(RewardController)
 public:
  int rewardID = 0;
  int requiredQuantity = 1;
  int coinReward = 0;
  int xpReward = 0;
  int rewardMultiplier = 0;
  std::string titleText_key, detailText_key;
  std::vector<std::string> googleplayKeys;

  UiText* title = nullptr;
  UiText* detail = nullptr;
  UiText* coinRewardTxt = nullptr;
  UiText* xpRewardTxt = nullptr;
  UiText* progressBarTxt = nullptr;
  UiImage* rewardProgressBar = nullptr;
  GameObject* claimRewardBtn = nullptr;
  GameObject* rewardProgressObj = nullptr;
  GameObject* rewardPanel = nullptr;
  GameObject* completedPanel = nullptr;
  UiImage* star1 = nullptr;
  UiImage* star2 = nullptr;
  UiImage* star3 = nullptr;

  std::optional<PlayerData> playerData;
  int rewardIndex = -1;
  int requiredQuantityAux = 0, coinRewardAux = 0, xpRewardAux = 0;

  void onEnable() override;
  void refreshData() override;
  void checkRewardLevel();
  void claimReward();
  static void activateStar(UiImage* star);

 private:
  const RewardObject* counter() const;
  bool claimable_ = false;
};

}  // namespace kv
