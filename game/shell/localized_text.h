// Shows the text of `key` in the chosen language on the UiText of its object. A key the
// table lacks marks the widget's own text with "<>" (once per refresh), so missing
// translations stand out on screen.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "game/shell/localization_manager.h"

namespace kv {

class LocalizedText final : public Component, public LanguageRefreshable {
  KV_COMPONENT(LocalizedText)
 public:
  std::string key;

  void onEnable() override { refreshData(); }
  void refreshData();
  void refreshLanguage() override { refreshData(); }
};

}  // namespace kv
