// The statistics panel of the main menu: the player's name, level and experience
// progress, the picture of the ball skin in use, and the statistic lines and skill rows
// beneath it (each redraws itself; refreshStats redraws them all).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

class SkillStat;

class ProfileStats final : public Component, public MenuRefreshable {
  KV_COMPONENT(ProfileStats)
 public:
  std::vector<std::string> marbles;  // ball-skin pictures (sprite names), in list order
  UiImage* marbleImg = nullptr;
  // Shown instead of marbleImg while the chosen picture cannot be drawn (no such file).
  GameObject* marblePlaceholder = nullptr;
  UiText* playerName = nullptr;
  UiText* playerLevel = nullptr;
  UiText* playerExp = nullptr;
  UiImage* expBar = nullptr;

  std::vector<SkillStat*> skillStats;
  std::optional<PlayerData> playerData;
  bool skillStatsCollected = false;

  void onStart() override;
  void refreshStats();
  // The menu's refresh: the panel's own labels (the lines and rows refresh themselves).
  void refreshData() override;

  // The picture of the selected skin of a "marble…" group: the first of `pictures` whose
  // name contains the item's id; none without such an item or picture.
  static std::optional<std::string> marblePicture(const PlayerData& p, const std::vector<std::string>& pictures);
  // A single-precision number as text: the shortest digits that read back as the same
  // float, without an exponent.
  static std::string floatText(float f);

 private:
  void collectSkillStats();
  void refreshHeader();
};

}  // namespace kv
