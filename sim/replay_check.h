// The game's simulation without a window or sound, for checking a replay: it plays the
// recorded round headless in a data folder of its own and says whether it reaches the
// recorded outcome. kelvora-service checks leaderboard posts with it (in a child process
// of its own, see runReplayCheckCommand); the benchmark measures it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/replay/replay.h"

namespace kv::sim {

struct ReplayCheck {
  bool valid = false;  // decoded, of this build, and played to its end
  bool match = false;  // the replayed round reached the recorded outcome exactly
  std::string message;
  ReplayOutcome outcome;  // the replayed round's (valid only)
  long frames = 0;
  double seconds = 0;     // of play
  double cpuSeconds = 0;  // this thread's, for the whole check
};

// Plays `bytes` with the content in `contentDir`. Uses the process-wide game state (data
// folder, preferences, random generator): one check at a time per process.
ReplayCheck checkReplay(std::string_view bytes, const std::string& contentDir);

// `check-replay [--content-dir DIR] FILE`: checks FILE and prints one JSON line
// {"valid":..,"match":..,"score":..,"message":..,"cpuSeconds":..}; exit 0 when it matched.
int runReplayCheckCommand(const std::vector<std::string>& args, const std::string& argv0);

}  // namespace kv::sim
