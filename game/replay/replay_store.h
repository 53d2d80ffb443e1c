// The replays kept in the data folder, under replays/: the last kKeepLast rounds
// (round-<ticks>.kvr, oldest dropped first) and the best-scored round of each level
// (best-level-<N>.kvr), which the ghost follows and the profile panel lists.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/replay/replay.h"

namespace kv {

struct ReplayEntry {
  std::string path;
  int level = 0;
  int score = 0;
  int gems = 0, totalGems = 0, falls = 0;
  float timeLeft = 0;
  std::string wayToEnd;
  int64_t recordedAtUtcTicks = 0;
  double seconds = 0;
};

class ReplayStore {
 public:
  static constexpr int kKeepLast = 20;
  static std::string folder();
  // Keeps a finished round: as the latest, and as its level's best when it scores more
  // than the best kept so far. The path it was kept at, or nullopt with `error`.
  static std::optional<std::string> keep(const Replay& replay, std::string* error = nullptr);
  static std::string bestPath(int level);
  // The best round kept for a level.
  static std::optional<Replay> best(int level);
  // The best round of every level, by level.
  static std::vector<ReplayEntry> bests();
  static std::optional<Replay> load(const std::string& path, std::string* error = nullptr);
  static ReplayEntry entryOf(const Replay& r, const std::string& path);
};

}  // namespace kv
