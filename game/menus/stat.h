// One line of the statistics panel: the value of one counter of the profile's statistics
// table, "0" for a counter never recorded.
#pragma once
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

// The saved profile for the menu's profile panels; when it cannot be read (a save file
// that is left alone this run) the copy the menu plays with, so the panels still show
// the player's values.
std::optional<PlayerData> shownProfile(World& world);

class Stat final : public Component, public MenuRefreshable {
  KV_COMPONENT(Stat)
 public:
  std::string key;
  UiText* value = nullptr;

  void onStart() override { refreshData(); }
  void refreshData() override;
};

}  // namespace kv
