/*
 * Lets the player read and accept the privacy notice, hiding it once accepted.
 */
#include "game/shell/privacy.h"

#include "engine/core/prefs.h"
#include "game/shell/audio_controller.h"
#include "game/shell/links.h"

namespace kv {

void Privacy::readPrivacy() { openLink(privacyUrl); }

void Privacy::setHighlight(bool on) {
  if (check && check->targetGraphic) check->targetGraphic->setEnabled(on);
}

void Privacy::agreePrivacy() {
  // A toggle that is not set counts as not ticked, so the notice cannot be accepted without one.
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
