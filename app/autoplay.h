// The autopilot: plays rounds of the real game through the real input path only (the
// on-screen stick, the go, booster and result buttons, pressed as touches through the
// scripted input backend). Its rooms are under app/autoplay/: the course model (graph and
// routes), the driver (route to hands), hazard timing, the screen navigator and the
// runner (rounds, printed lines, exit status).
#pragma once
#include "app/options.h"

namespace kv {
class World;
class Content;
}  // namespace kv

namespace kv::app {

// Plays options.autoplay rounds of MiniGame; returns the exit code (0 when every round
// ended by a rule, a save went through and the profile reads back; otherwise 1 with the
// cause on stderr, 2 for options it refuses).
int runAutoplay(World& world, Content& content, const Options& options, bool headless);

}  // namespace kv::app
