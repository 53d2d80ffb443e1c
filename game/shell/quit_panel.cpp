/*
 * Runs the dialog that leaves a round for the main menu. Quitting locks the buttons, restores
 * normal time, stamps the saved profile and then changes scene.
 */
#include "game/shell/quit_panel.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/windows_loading.h"

namespace kv {

void QuitPanel::openQuitPanel() {
  gameObject().setActive(true);
  // Quitting disables the buttons, so each opening enables them again.
  activateQuitPanelButtons();
}

void QuitPanel::closeQuitPanel() { gameObject().setActive(false); }

void QuitPanel::activateQuitPanelButtons() {
  if (btnYes) btnYes->interactable = true;
  if (btnNo) btnNo->interactable = true;
}

void QuitPanel::deactivateQuitPanelButtons() {
  if (btnYes) btnYes->interactable = false;
  if (btnNo) btnNo->interactable = false;
}

void QuitPanel::quitToMainMenuAction() {
  // Keeps a second press from starting the exit twice.
  deactivateQuitPanelButtons();
  // Undoes a pause before the scene change starts.
  world().time().timeScale = 1;
  playerData = SaveLoadManager::LoadPrefs();
  if (playerData) {
    playerData->setLivesRefillTime(clock().localTicks());
    // A failed save is only logged; the player still leaves the round.
    if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("QuitPanel: profile not saved: " + r.error);
  } else {
    logWarn("QuitPanel: no profile to restart the lives refill of");
  }
  leaveScene(world(), WindowsLoading::MAIN);
}

}  // namespace kv
