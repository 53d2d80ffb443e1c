// The settings button for the render scale (preference "RenderScale"): each press steps
// through automatic, 100%, 90% ... 50% and back to automatic, and its label shows the
// choice. The frame loop reads the preference every frame, so the picture follows at once.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "game/shell/localization_manager.h"

namespace kv {

class UiText;

class RenderScaleBtn final : public Component, public LanguageRefreshable {
  KV_COMPONENT(RenderScaleBtn)
 public:
  UiText* valueText = nullptr;  // shows the choice; the first UiText of a child when unset
  std::string captionKey;       // when set, the text reads "<caption>: <choice>"

  void onStart() override;
  void nextRenderScale();
  void refreshLanguage() override { refreshData(); }
  void refreshData();
  // The choice after `current`: automatic, then 100 down to 50 in steps of 10, then automatic.
  static int nextValue(int current);
  // What the label says for a stored choice: "Automatic" (localised) or "70%".
  static std::string label(int setting);
};

}  // namespace kv
