// Tells the player, once and in their language, when their saved progress was damaged
// (and where the damaged file was kept) or when progress cannot be saved and why; the
// game goes on. Sits on its own canvas above the scene's, so the notice shows over
// panels and doors alike; it shows what the save manager has queued, as it arrives.
#pragma once
#include <string>

#include "engine/content/registry.h"
#include "engine/core/object.h"
#include "engine/services/game_service_store.h"
#include "game/profile/save_load_manager.h"

namespace kv {

class SaveNoticePanel final : public Component {
  KV_COMPONENT(SaveNoticePanel)
 public:
  TemplateRef notice;  // a NotificationPanel template
  float seconds = 9;   // long enough to read a path
  bool checkAtStart = false;  // the scene where the game starts looks at the save first

  void onStart() override;
  void onFrame() override;
  // The notice's text in the current language.
  static std::string textFor(const SaveNotice& n);
  // The notice that the local game service's database cannot be used, and why.
  static std::string storeText(GsStoreTrouble trouble);
};

}  // namespace kv
