// The settings button for how far the round's view leans with the steering ("Camera
// tilt": full, half or off; preference kCameraTiltKey). Each press moves to the next
// share; the follow camera reads the preference every frame, so a change made from the
// pause menu shows at once.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/shell/localization_manager.h"

namespace kv {

class CameraTiltSetting final : public Component, public LanguageRefreshable {
  KV_COMPONENT(CameraTiltSetting)
 public:
  UiText* controlText = nullptr;

  void onStart() override { refreshData(); }
  void changeCameraTilt();
  void refreshData();
  void refreshLanguage() override { refreshData(); }
};

}  // namespace kv
