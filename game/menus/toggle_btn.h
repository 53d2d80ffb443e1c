// A button that switches an on/off preference (1 = on) and shows its state with two
// skins and two localised labels.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "game/shell/localization_manager.h"

namespace kv {

class UiImage;
class UiText;

class ToggleBtn : public Component, public LanguageRefreshable {
  KV_COMPONENT(ToggleBtn)
 public:
  std::string settingName;
  std::string toggleReleasedSkin;  // sprite shown when on
  std::string togglePressedSkin;   // sprite shown when off
  std::string releasedName;        // label key when on
  std::string pressedName;         // label key when off
  bool state = true;
  UiImage* img = nullptr;
  UiText* text = nullptr;

  void toggleAction();
  void checkBtnState();
  void refreshLanguage() override { checkBtnState(); }

  void onStart() override;

 private:
  void showState(bool on);
};

}  // namespace kv
