// The game's rebindable keyboard actions and the names of their keys as the player
// reads them. The engine declares the four steering actions; the game adds the camera
// turns, the three boosters, pause and the map (declareGameKeys, called once when the
// components are registered). Texts that name a control (the tutorial's) call
// boundKeyName so they show the key the player chose.
#pragma once
#include <string>

namespace kv {

// Declares cameraLeft (Q), cameraRight (E), jump (Space), speed (Left Shift), shield
// (F), pause (P) and map (M) after the engine's steerUp, steerDown, steerLeft and steerRight (W, S, A, D).
void declareGameKeys();
// The key's name in the current language: "W", "F5", or the word of a named key
// ("Space", "Espacio", "Tarpas"); the key's own name when no text is known.
std::string keyDisplayName(const std::string& key);
// keyDisplayName of the key bound to `action` ("" for an unknown action).
std::string boundKeyName(const std::string& action);

}  // namespace kv
