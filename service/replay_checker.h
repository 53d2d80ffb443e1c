// Checks the replay a leaderboard post carries by having the game's own simulation play
// it (kelvora-service's `check-replay`, see sim/replay_check.h) in a child process: a
// replay is untrusted input, and a crash, a hang or a leak of the simulation stays in the
// child, which is killed after its time. At most `parallel` checks run at once; more
// wait their turn.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::service {

struct ReplayCheckResult {
  bool reached = false;  // the replay played to its end and matched its own recording
  int64_t score = 0;     // the score the replayed round reached
  std::string reason;    // why not, in words
  double cpuSeconds = 0;
};

class ReplayChecker {
 public:
  // `command`: the program and its first arguments; the replay's file is appended.
  ReplayChecker(std::vector<std::string> command, int timeoutSeconds, int parallel);
  ~ReplayChecker();
  ReplayCheckResult check(const std::string& replay);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::service
