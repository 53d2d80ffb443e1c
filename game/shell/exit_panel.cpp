/*
 * Shows and hides the dialog together with its veil, and ends the program with exit code 0 on
 * request.
 */
#include "game/shell/exit_panel.h"

#include "engine/core/world.h"

namespace kv {

void ExitPanel::openQuitPanel() {
  gameObject().setActive(true);
  if (veilLayer) veilLayer->setActive(true);
}

void ExitPanel::closeQuitPanel() {
  gameObject().setActive(false);
  if (veilLayer) veilLayer->setActive(false);
}

void ExitPanel::quitGame() { world().requestQuit(0); }

}  // namespace kv
