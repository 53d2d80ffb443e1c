// The developer buttons of the main menu: level, lives and coins up or down, written
// straight into the saved profile. They live in one container, "DevTools", hidden from
// players; only the developer option and the administrator accounts of the connection
// status show it, both through setDevToolsVisible.
#pragma once
#include <optional>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

class World;

class BorrarCambiaExp final : public Component, public MenuRefreshable {
  KV_COMPONENT(BorrarCambiaExp)
 public:
  UiText* expText = nullptr;
  UiText* lifesText = nullptr;
  UiText* coinsText = nullptr;
  std::optional<PlayerData> playerData;

  void onEnable() override { refreshData(); }
  // Fills the three labels from the saved profile.
  void refreshData() override;

  void sumarExperiencia();
  void restarExperiencia();
  void sumarLifes();
  void restarLifes();
  void sumarCoins();
  void restarCoins();

  // Set by the developer option (--dev-tools): the tools stay shown whatever else asks.
  static inline bool forcedOn = false;

 private:
  // Load, change, save, write the label; the menu then redraws what it shows.
  template <class F> void change(F&& f, UiText* label, int (PlayerData::*get)() const);
};

// The container and the six buttons by their names.
inline constexpr const char* kDevToolsName = "DevTools";
inline constexpr const char* kDevToolsButtons[] = {"btnExp1", "btnExp2", "btnCoins1", "btnCoins2", "btnLifes1",
                                                   "btnLifes2"};

// Shows or hides the developer buttons of the scene (container and buttons); with the
// developer option set they stay shown. Nothing happens in a scene without them.
void setDevToolsVisible(World& world, bool visible);

}  // namespace kv
