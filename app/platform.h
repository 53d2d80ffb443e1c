// Puts the platform layer into the World: the window and renderer (or none headless),
// input, UI, animation and audio, and the --screenshot mode.
#pragma once
#include <string>

#include "app/options.h"

namespace kv {
class World;
class ComponentRegistry;
}  // namespace kv

namespace kv::app {

// Every platform component class (render, and UI, animation and audio where built).
void registerPlatformComponents(ComponentRegistry& registry);

// Creates the window unless `headless` (no display: a warning, and `headless` becomes
// true), then installs input, the renderer, UI, animation and audio. With
// options.screenshot the frames are drawn offscreen at options.width x height, the
// options.frames-th (default 30) is written as PNG and the program quits; such a run is
// non-interactive, so `headless` becomes true for the rest of the program (fixed frame
// time, silent audio). False with `error` when the platform cannot do what was asked.
bool installPlatform(World& world, const Options& options, bool& headless, std::string& error);

// Frames --screenshot renders when --frames is not given.
inline constexpr long kDefaultScreenshotFrames = 30;

}  // namespace kv::app
