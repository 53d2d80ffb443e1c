// The menu's offer of a rewarded video for a full set of lives, shown when Play is
// pressed with none left. A finished video grants the menu's maximum lives and clears
// the refill countdown; every outcome is reported to analytics as "Waiting Time".
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "game/profile/player_data.h"

namespace kv {

// The advertising service as the game sees it: is a placement ready, and show it with
// a callback that receives the result. Results: failed 0, skipped 1, finished 2.
struct RewardedVideo {
  std::function<bool(World&, const std::string& placement)> isReady;
  std::function<void(World&, const std::string& placement, std::function<void(int)> onResult)> show;
  static RewardedVideo& current();
  static inline const std::string PLACEMENT = "rewardedVideo";
};

class AdsPanel final : public Component {
  KV_COMPONENT(AdsPanel)
 public:
  GameObject* veilLayer = nullptr;
  int livesToRefill = 0;
  std::optional<PlayerData> playerData;

  void onEnable() override;
  void ShowRewardedAd();
  void openAdsPanel();
  void closeAdsPanel();
  void HandleShowResult(int result);
};

}  // namespace kv
