/*
 * Opens and closes the pause dialog by activating its own object, and switches its three buttons
 * together; opening always makes them pressable again, whatever state they were left in.
 */
#include "game/menus/pause_panel.h"

#include "game/ball/round_platform.h"

namespace kv {

void PausePanel::openPausePanel() {
  gameObject().setActive(true);
  activatePausePanelButtons();
}

void PausePanel::closePausePanel() { gameObject().setActive(false); }

void PausePanel::activatePausePanelButtons() {
  for (GameObject* b : {btnResume, btnSettings, btnExit}) round::setInteractable(b, true);
}

void PausePanel::deactivatePausePanelButtons() {
  for (GameObject* b : {btnResume, btnSettings, btnExit}) round::setInteractable(b, false);
}

}  // namespace kv
