// The round's "quit to the main menu?" dialog. Quitting restarts the lives refill period
// from now and leaves through the doors.
#pragma once
#include <optional>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "game/profile/player_data.h"

namespace kv {

class QuitPanel final : public Component {
  KV_COMPONENT(QuitPanel)
 public:
  Button* btnYes = nullptr;
  Button* btnNo = nullptr;
  std::optional<PlayerData> playerData;

  void openQuitPanel();
  void closeQuitPanel();
  void quitToMainMenuAction();
  void activateQuitPanelButtons();
  void deactivateQuitPanelButtons();
};

}  // namespace kv
