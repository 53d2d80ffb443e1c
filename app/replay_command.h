// `kelvora --replay FILE`: plays a recorded round in a data folder of its own and checks
// its outcome against the recording (exit 0 on a match, 1 with the difference).
#pragma once
#include <string>

#include "app/options.h"
#include "game/replay/replay.h"

namespace kv::app {

// A temporary data folder holding the replay's profile and settings; removed with it.
struct ReplaySandbox {
  std::string path;
  bool make(std::string& error);
  // Writes the profile and the settings (call once the preference store is open in it).
  bool fill(const Replay& replay);
  ~ReplaySandbox();
};

// Plays `replay` to its end (window or headless) and prints the verdict.
int runReplay(World& world, const Replay& replay, const Options& options, bool headless);

}  // namespace kv::app
