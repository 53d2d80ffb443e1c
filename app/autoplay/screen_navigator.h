// The autopilot's screen navigator: finds buttons on whatever panel is open and presses
// them as a player's finger would (one tap per frame, down now and up in the next). It
// decides what counts as pressable (shown, enabled, not covered by the doors or a dialog)
// and which button closes the notices a result screen opens over itself.
#pragma once
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace kv {
class ResultPanel;
class ScriptedInput;
}  // namespace kv

namespace kv::app::autoplay {

// Screen centre of a UI element, if it is one and is shown.
std::optional<Vec2> screenCentre(GameObject* o);
// Shown, enabled and not covered: what a player could press.
bool pressable(World& w, GameObject* o);
// What a press at the element's centre would reach (its path), for messages.
std::string topAt(World& w, GameObject* o);
GameObject* childNamed(GameObject* parent, const std::string& name);

class ScreenNavigator {
 public:
  explicit ScreenNavigator(World& w) : w_(w) {}
  // Touches the button's centre (at most one tap in flight).
  void tap(GameObject* button);
  // Lifts the finger of the previous frame's tap.
  void endTap();
  bool pressable(GameObject* o) const { return autoplay::pressable(w_, o); }
  // Presses the button only when a player could.
  void press(GameObject* button) {
    if (pressable(button)) tap(button);
  }

  // The result screen: true once its own buttons work with no notice (advert, level up)
  // over them; until then closes what is open.
  bool resultReady(ResultPanel& result);
  // Closes a notice still open over the result screen; true when there was one.
  bool closeResultNotice(ResultPanel& result);

  // One step through the main menu as a player: the first run's panels (language,
  // controls, privacy), the tutorial question ("No"), an ended week's reward, a level-up
  // notice, and with no lives the advert offer (watched); else Play. True once Play was
  // pressed with a life in hand.
  bool menuStep();
  // True while an advert plays over the screen (the player only waits).
  bool advertShowing() const;

 private:
  ScriptedInput& in();
  World& w_;
  bool tapHeld_ = false;
  bool downSeen_ = false;
  int giftFrames_ = 0;  // frames the prize panel has been shown
};

}  // namespace kv::app::autoplay
