// The menu's offer of a rewarded video for a full set of lives, shown when Play is
// pressed with none left. A finished video grants the menu's maximum lives and clears
// the refill countdown; every outcome is reported to analytics as "Waiting Time".
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/services/ads_service.h"
#include "game/profile/player_data.h"

namespace kv {

// Shows the rewarded video through the world's advertising service and hands its answer
// to `onResult` (failed 0, skipped 1, finished 2) if `owner` still exists by then; false
// (nothing shown) when no service is installed or the placement is not ready.
bool showRewardedVideo(Component& owner, std::function<void(Component&, int)> onResult);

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
