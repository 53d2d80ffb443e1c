// The keys and gamepad buttons of the round's actions, and the names a text shows for
// them. Every place that reads or names a round key goes through here: the keyboard keys
// are the player's bindings (engine/input/key_bindings.h, game/shell/key_names.h), so a
// rebinding changes what is pressed and what the texts say.
#pragma once
#include <string>
#include <vector>

namespace kv {

enum class RoundAction { Steer, TurnCamera, JumpBooster, SpeedBooster, ShieldBooster };

// The input names (as the input layer reports them) that fire the action.
std::vector<std::string> keysFor(RoundAction a);
// The keyboard keys of the action as a player reads them, in the current language
// ("Space", "Q / E"; steering names its four keys, "WASD" when they are letters, and the
// texts add the arrow keys).
std::string keyLabel(RoundAction a);
// The gamepad control of the action as a player reads it ("A", "left stick").
std::string padLabel(RoundAction a);

}  // namespace kv
