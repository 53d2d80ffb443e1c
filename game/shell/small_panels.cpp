/*
 * Opens and closes the menu's dialogs by switching their objects on and off, and passes links to
 * openLink. Accepting the privacy notice is the one action that stores anything.
 */
#include "game/shell/small_panels.h"

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/shell/audio_controller.h"
#include "game/shell/links.h"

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

void AboutPanel::openWeb() { openLink(webUrl); }
void AboutPanel::openLinkedIn() { openLink(linkedInUrl); }
void AboutPanel::openTwitter() { openLink(twitterUrl); }

void Privacy::readPrivacy() { openLink(privacyUrl); }

void Privacy::setHighlight(bool on) {
  if (check && check->targetGraphic) check->targetGraphic->setEnabled(on);
}

// Without the tick nothing is stored and the panel stays open; the check's graphic is lit and an
// error sounds instead. deactivateCheckBG puts the light out again.
void Privacy::agreePrivacy() {
  if (check && check->isOn) {
    prefs().setInt("privacy", 1);
    gameObject().setActive(false);
    return;
  }
  setHighlight(true);
  if (auto* audio = sceneAudio(world())) audio->Play("error");
}

void Privacy::deactivateCheckBG() { setHighlight(false); }

}  // namespace kv
