/*
 * Looks up one counter by its key and writes it as text, trying the main statistics table before
 * the table of other kinds. The profile is loaded again at each refresh, so the line follows what
 * was last saved.
 */
#include "game/menus/stat.h"

#include "engine/core/log.h"
#include "game/menus/main_panel.h"
#include "game/profile/save_load_manager.h"

namespace kv {

std::optional<PlayerData> shownProfile(World& world) {
  if (auto p = SaveLoadManager::LoadPrefs()) return p;
  if (MainPanel* menu = MainPanel::find(world)) return menu->playerData;
  return std::nullopt;
}

void Stat::refreshData() {
  auto p = shownProfile(world());
  // Stays in place through both warning branches, which replaces a stale number on screen.
  std::string text = "0";
  if (!p) {
    logWarn("Stat: no saved profile to show '" + key + "'");
  } else if (auto it = p->StatItems().find(key); it != p->StatItems().end()) {
    text = std::to_string(it->second);
  } else if (auto other = p->otherStatItems.find(key); other != p->otherStatItems.end()) {
    text = other->second.textForm();  // stored as another kind by another writer: as it prints
  } else {
    logWarn("Stat: the profile has no statistic '" + key + "'");
  }
  if (value) value->text = text;
}

}  // namespace kv
