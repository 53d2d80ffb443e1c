#include "game/ball/control_keys.h"

namespace kv {

const std::vector<std::string>& keysFor(RoundAction a) {
  static const std::vector<std::string> jump{"space", "gamepad a"}, speed{"left shift", "gamepad x"},
      shield{"f", "gamepad rb"}, turn{"q", "e"}, none;
  switch (a) {
    case RoundAction::JumpBooster: return jump;
    case RoundAction::SpeedBooster: return speed;
    case RoundAction::ShieldBooster: return shield;
    case RoundAction::TurnCamera: return turn;
    case RoundAction::Steer: return none;  // the axes "Horizontal" and "Vertical"
  }
  return none;
}

std::string keyLabel(RoundAction a) {
  switch (a) {
    case RoundAction::Steer: return "WASD";  // beside the arrow keys, which the texts name
    case RoundAction::TurnCamera: return "Q / E";
    case RoundAction::JumpBooster: return "Space";
    case RoundAction::SpeedBooster: return "Shift";
    case RoundAction::ShieldBooster: return "F";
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
