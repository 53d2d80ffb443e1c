// One line of the statistics panel: the value of one counter of the profile's statistics
// table, "0" for a counter never recorded.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"

namespace kv {

class Stat final : public Component, public MenuRefreshable {
  KV_COMPONENT(Stat)
 public:
  std::string key;
  UiText* value = nullptr;

  void onStart() override { refreshData(); }
  void refreshData() override;
};

}  // namespace kv
