// The few shell and engine services the round controls reach: the "Audio" object's sound
// bank and the mixer behind it, and the swipe area's hand-layout refresh. Each is a no-op
// when the scene lacks the part, so the controls still work in bare test scenes.
#pragma once
#include <string>

#include "engine/core/world.h"

namespace kv::menus {

// On the "Audio" object's AudioController.
void audioTransitionTo(World& world, const std::string& snapshot, float seconds);
void audioPause(World& world);
// An exposed mixer parameter, in decibels.
void setMixerFloat(World& world, const std::string& name, float db);
float getMixerFloat(World& world, const std::string& name, float fallback = 0);
void refreshControlSideOnTheLeft(World& world);

}  // namespace kv::menus
