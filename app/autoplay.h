// The autopilot: plays rounds of the real game through the real input path only (the
// on-screen stick, the go, booster and result buttons, pressed as touches through the
// scripted input backend). It plans a route over the grown course's pieces and their
// connectors to the nearest remaining gem and steers relative to the camera, prints one
// line per round and a summary, and fails when a round does not end within its frame
// cap or the profile on disk is unreadable afterwards.
#pragma once
#include "app/options.h"

namespace kv {
class World;
class Content;
}  // namespace kv

namespace kv::app {

// Plays options.autoplay rounds of MiniGame; returns the exit code (0 when every round
// ended by a rule and the profile reads back).
int runAutoplay(World& world, Content& content, const Options& options, bool headless);

}  // namespace kv::app
