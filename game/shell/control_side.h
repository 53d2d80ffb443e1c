// The settings button for the hand the stick sits on (preference "ControlSide": 1 stick
// on the left, 0 on the right; read here with default 0), laying out the round controls
// when they are on the same screen.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/shell/localization_manager.h"

namespace kv {

class ControlSide final : public Component, public LanguageRefreshable {
  KV_COMPONENT(ControlSide)
 public:
  UiText* controlText = nullptr;
  GameObject* ControlPad = nullptr;
  GameObject* ControlBoosters = nullptr;

  void onStart() override { refreshData(); }
  void changeControlSide();
  void setSideControls(int state);
  void refreshData();
  void refreshLanguage() override { refreshData(); }
};

}  // namespace kv
