// What a leaderboard's replay check costs: autopilot rounds are recorded once (levels 1,
// 4 and 8), then each is checked by the simulation the server runs. Reported per round:
// its seconds of play, the check's CPU seconds and their ratio (goal: at most 1% of the
// round's length), the file's bytes and bytes a minute (goal: at most 16 KB a minute).
// The server keeps one replay per account and board: a player's storage is one such file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/app.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/replay/replay.h"
#include "sim/replay_check.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& recordedRounds() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> out;
    setLogLevel(LogLevel::Error);
    for (int level : {1, 4, 8}) {
      const fs::path dir = fs::temp_directory_path() / ("kv-replay-bench-" + std::to_string(::getpid()) + "-" +
                                                        std::to_string(level));
      fs::remove_all(dir);
      app::Options o;
      o.headless = true;
      o.autoplay = 2;
      o.level = level;
      o.seed = 40 + level;
      o.dataDir = dir.string();
      o.logLevel = "error";
      app::run(o, std::string(KV_SOURCE_DIR) + "/build/release/kelvora");
      std::error_code ec;
      for (auto& e : fs::directory_iterator(dir / "replays", ec))
        if (e.path().filename().string().rfind("round-", 0) == 0) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

void BM_ReplayCheck(benchmark::State& state) {
  const auto& files = recordedRounds();
  if (static_cast<size_t>(state.range(0)) >= files.size()) {
    state.SkipWithError("no such recorded round");
    return;
  }
  const std::string path = files[static_cast<size_t>(state.range(0))];
  const std::string bytes = files::readFile(path).value_or("");
  const std::string content = std::string(KV_SOURCE_DIR) + "/content";
  sim::ReplayCheck last;
  for (auto _ : state) {
    last = sim::checkReplay(bytes, content);
    if (!last.match) {
      state.SkipWithError(("the replay does not match: " + last.message).c_str());
      return;
    }
  }
  state.counters["play_s"] = last.seconds;
  state.counters["check_cpu_s"] = last.cpuSeconds;
  state.counters["cpu_per_play_pct"] = 100 * last.cpuSeconds / last.seconds;
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["bytes_per_min"] = bytes.size() / (last.seconds / 60);
}
BENCHMARK(BM_ReplayCheck)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kv
