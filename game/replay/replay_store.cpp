/*
 * Keeps encoded rounds as files in one folder and reads them back. keep() writes the new round
 * first, then drops the oldest round files, then replaces the level's best if the new one earns
 * it. best(), bests() and the comparison inside keep() all read through load(), so a file that
 * does not decode counts as absent. Nothing is held in memory: the file names are the index, so a
 * prefix or extension changed where it is written must change where it is matched too.
 */
#include "game/replay/replay_store.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace kv {

namespace fs = std::filesystem;

std::string ReplayStore::folder() { return files::join(dataDir(), "replays"); }

std::string ReplayStore::bestPath(int level) { return files::join(folder(), "best-level-" + std::to_string(level) + ".kvr"); }

std::optional<Replay> ReplayStore::load(const std::string& path, std::string* error) {
  std::string err;
  // One byte more than a replay may have: at that size decodeReplay answers that it is too big.
  auto bytes = files::readFile(path, &err, kMaxReplayBytes + 1);
  if (!bytes) {
    if (error) *error = err;
    return std::nullopt;
  }
  return decodeReplay(*bytes, error);
}

ReplayEntry ReplayStore::entryOf(const Replay& r, const std::string& path) {
  ReplayEntry e;
  e.path = path;
  e.level = r.level;
  e.score = r.outcome.score;
  e.gems = r.outcome.gems;
  e.totalGems = r.outcome.totalGems;
  e.falls = r.outcome.falls;
  e.timeLeft = r.outcome.timeLeft;
  e.wayToEnd = r.outcome.wayToEnd;
  e.recordedAtUtcTicks = r.recordedAtUtcTicks;
  e.seconds = r.seconds();
  return e;
}

std::optional<std::string> ReplayStore::keep(const Replay& replay, std::string* error) {
  const std::string dir = folder();
  if (auto r = files::makeDirs(dir); !r) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  const std::string bytes = encodeReplay(replay);
  // Ticks have a fixed number of digits for centuries: names sort by time.
  std::string name = "round-" + std::to_string(replay.recordedAtUtcTicks);
  std::string path = files::join(dir, name + ".kvr");
  // A second round with the same ticks becomes "-2", a third "-3", so an earlier file is not
  // overwritten.
  for (int n = 2; files::exists(path); ++n) path = files::join(dir, name + "-" + std::to_string(n) + ".kvr");
  if (auto r = files::writeFileAtomic(path, bytes); !r) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  // The latest ones only.
  std::vector<std::string> rounds;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (n.rfind("round-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".kvr") rounds.push_back(e.path().string());
  }
  std::sort(rounds.begin(), rounds.end());
  // Adding to i instead of subtracting from the unsigned size keeps a short list from wrapping
  // round: 25 files lose indexes 0 to 4, 20 or fewer lose none.
  for (size_t i = 0; i + kKeepLast < rounds.size(); ++i) files::removeFile(rounds[i]);
  // The level's best.
  if (replay.outcome.ended && replay.outcome.score > 0) {
    const std::string bp = bestPath(replay.level);
    auto old = load(bp);
    // An equal score leaves the older best in place, while a best from another build gives way
    // even to a lower score.
    if (!old || old->outcome.score < replay.outcome.score || old->buildId != replay.buildId) {
      // A failure here is only logged, because the round itself is already on disk and its path is
      // still returned.
      if (auto r = files::writeFileAtomic(bp, bytes); !r) logWarn("replay: the level's best was not kept: " + r.error);
    }
  }
  return path;
}

std::optional<Replay> ReplayStore::best(int level) { return load(bestPath(level)); }

std::vector<ReplayEntry> ReplayStore::bests() {
  std::vector<ReplayEntry> out;
  std::error_code ec;
  // With the error code passed in, a folder that does not exist yet gives an empty list instead of
  // an exception.
  for (auto& e : fs::directory_iterator(folder(), ec)) {
    std::string n = e.path().filename().string();
    if (n.rfind("best-level-", 0) != 0) continue;
    if (auto r = load(e.path().string())) out.push_back(entryOf(*r, e.path().string()));
  }
  std::sort(out.begin(), out.end(), [](const ReplayEntry& a, const ReplayEntry& b) { return a.level < b.level; });
  return out;
}

}  // namespace kv
