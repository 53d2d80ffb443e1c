// The keyboard keys panel, opened from both settings panels: one row per rebindable
// action. A row is an object named after its action (engine/input/key_bindings.h) with a
// "Key" child, the button that shows the bound key. Pressing it waits for the next key,
// which becomes the action's (an action that held it takes the row's old key); Escape or
// gamepad B cancels the wait. "Reset" puts every default back. Bindings are stored at
// once in the preference store.
#pragma once
#include <map>
#include <string>

#include "engine/core/object.h"
#include "game/shell/localization_manager.h"

namespace kv {

class KeyBindingsPanel : public Component, public LanguageRefreshable {
  KV_COMPONENT(KeyBindingsPanel)
 public:
  GameObject* rows = nullptr;  // the rows' parent

  // Shows the panel on top (through its MenuPanel when it has one, so the main menu's
  // back key closes it) and hides it.
  void openKeysPanel();
  void closeKeysPanel();
  // Waits for the next key for `action`; a second press of the waiting row cancels.
  void rebind(const std::string& action);
  void resetKeys();
  // The action waiting for its key, "" when none.
  const std::string& waiting() const { return waiting_; }
  // Shows every row's bound key.
  void refreshRows();
  void refreshLanguage() override { refreshRows(); }

  // The back key in a round: closes an open keys panel (true) so the settings beneath
  // stay; false when none is open.
  static bool closeOpen(World& world);
  // Whether a keys panel shows in this world.
  static bool anyOpen(World& world);

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void stopWaiting();
  std::string waiting_;
  std::map<const GameObject*, Color> faces_;  // each key button's colour from content
};

}  // namespace kv
