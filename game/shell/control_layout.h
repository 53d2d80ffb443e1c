// The hand layouts of the round controls (stick and booster buttons) shared by the hand
// button and the pause menu, and the screen orientation policy of the tilt mode.
#pragma once
#include "engine/core/object.h"

namespace kv {

// States 0, 1 and 2 (others change nothing). `pad` is the stick's own rectangle and
// `boosters` the group holding "ButtonSpeed", "ButtonJump" and "ButtonShield"; either may
// be null.
void applyControlLayout(GameObject* boosters, GameObject* pad, int state);

// Screen orientation as the tilt mode needs it; a no-op on desktop, recorded for tests.
enum class OrientationPolicy { AutoLandscape, LockedLandscapeLeft, LockedLandscapeRight };
OrientationPolicy orientationPolicy();
void setOrientationPolicy(OrientationPolicy policy);
// Locks the screen to its current landscape side (desktop screens are landscape-left).
void lockCurrentLandscape();

}  // namespace kv
