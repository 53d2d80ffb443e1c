/*
 * Turns a round action into the input names to poll and the labels that keyboard and gamepad
 * players read. The keyboard parts are looked up from the bindings at each call, while the gamepad
 * parts are fixed here.
 */
#include "game/ball/control_keys.h"

#include "engine/input/key_bindings.h"
#include "game/shell/key_names.h"

namespace kv {

std::vector<std::string> keysFor(RoundAction a) {
  switch (a) {
    case RoundAction::JumpBooster: return {keys::bound("jump"), "gamepad a"};
    case RoundAction::SpeedBooster: return {keys::bound("speed"), "gamepad x"};
    case RoundAction::ShieldBooster: return {keys::bound("shield"), "gamepad rb"};
    case RoundAction::TurnCamera: return {keys::bound("cameraLeft"), keys::bound("cameraRight")};
    // The empty list means a loop over these names finds no key pressed.
    case RoundAction::Steer: return {};  // the axes "Horizontal" and "Vertical"
  }
  // Reached only by a value outside the enum, since each listed action returns above.
  return {};
}

std::string keyLabel(RoundAction a) {
  switch (a) {
    case RoundAction::Steer: {
      // Letter keys read as one word ("WASD"), beside the arrow keys, which the texts name;
      // named keys are listed.
      const std::string keys[] = {boundKeyName("steerUp"), boundKeyName("steerLeft"), boundKeyName("steerDown"),
                                  boundKeyName("steerRight")};
      // One longer name switches the whole label to the listed form: W, A, S, D give "WASD", but
      // Up, A, S, D give "Up / A / S / D".
      bool letters = true;
      for (auto& k : keys) letters = letters && k.size() == 1;
      std::string out;
      for (auto& k : keys) out += (out.empty() || letters ? "" : " / ") + k;
      return out;
    }
    case RoundAction::TurnCamera: return boundKeyName("cameraLeft") + " / " + boundKeyName("cameraRight");
    case RoundAction::JumpBooster: return boundKeyName("jump");
    case RoundAction::SpeedBooster: return boundKeyName("speed");
    case RoundAction::ShieldBooster: return boundKeyName("shield");
  }
  return {};
}

std::string padLabel(RoundAction a) {
  switch (a) {
    case RoundAction::Steer: return "L";
    case RoundAction::TurnCamera: return {};  // the gamepad does not turn the camera
    case RoundAction::JumpBooster: return "A";
    case RoundAction::SpeedBooster: return "X";
    case RoundAction::ShieldBooster: return "RB";
  }
  return {};
}

}  // namespace kv
