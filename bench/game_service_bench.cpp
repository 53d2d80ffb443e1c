// What the local game service's database costs on the main thread, where its answers
// run: a cloud-save commit of a save-sized blob, the read the sync does every 10 s, a
// score post and the pages of a board with many players. Baseline in the same run: a
// bare atomic file write of the same bytes (what the local save pays for each save).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/core/files.h"
#include "engine/services/game_service_store.h"

namespace kv {
namespace {

constexpr size_t kSaveBytes = 6000;  // about a rich profile's size

std::string benchDir(const char* name) {
  auto d = std::filesystem::temp_directory_path() / ("kv-gs-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}

struct Opened {
  GameServiceStore store;
  int64_t account = 0;
  explicit Opened(const char* name, int players = 1) {
    store.open(benchDir(name) + "/game_service.db");
    for (int i = 0; i < players; ++i) {
      auto id = store.createAccount("P" + std::to_string(i), "p" + std::to_string(i) + "@example.com", {}).id;
      store.postScore("lb", id, (i * 7919) % 100000, i);
      if (i == players / 2) account = id;
    }
    if (!account) account = store.createAccount("Me", "me@example.com", {}).id;
  }
};

void BM_GsBaselineAtomicFileWrite(benchmark::State& state) {
  std::string path = benchDir("file") + "/player.sav";
  std::string bytes(kSaveBytes, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(files::writeFileAtomic(path, bytes).ok);
}
BENCHMARK(BM_GsBaselineAtomicFileWrite)->Unit(benchmark::kMicrosecond);

void BM_GsOpenAndCommitSave(benchmark::State& state) {
  Opened db("commit");
  std::vector<uint8_t> bytes(kSaveBytes, 7);
  int64_t t = 0;
  for (auto _ : state) {
    GsSavedGame g;
    db.store.openSavedGame(db.account, "game_save_data", g, ++t);
    benchmark::DoNotOptimize(db.store.commitSavedGame(db.account, g, bytes, {}, t));
  }
}
BENCHMARK(BM_GsOpenAndCommitSave)->Unit(benchmark::kMicrosecond);

void BM_GsOpenAndReadSave(benchmark::State& state) {
  Opened db("read");
  GsSavedGame g;
  db.store.openSavedGame(db.account, "game_save_data", g, 1);
  db.store.commitSavedGame(db.account, g, std::vector<uint8_t>(kSaveBytes, 7), {}, 1);
  for (auto _ : state) {
    db.store.openSavedGame(db.account, "game_save_data", g, 2);
    std::optional<std::vector<uint8_t>> out;
    benchmark::DoNotOptimize(db.store.readSavedGame(db.account, "game_save_data", out));
  }
}
BENCHMARK(BM_GsOpenAndReadSave)->Unit(benchmark::kMicrosecond);

void BM_GsPostScore(benchmark::State& state) {
  Opened db("post", 1000);
  int64_t v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(db.store.postScore("lb", db.account, ++v, 1));
}
BENCHMARK(BM_GsPostScore)->Unit(benchmark::kMicrosecond);

// The menu's leaderboard: the top three, and five around the player, on a board of N.
void BM_GsScorePages(benchmark::State& state) {
  Opened db("pages", static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto top = db.store.scores("lb", GsLeaderboardStart::Top, 3, GsTimeSpan::AllTime, db.account, 1);
    auto around = db.store.scores("lb", GsLeaderboardStart::PlayerCentered, 5, GsTimeSpan::AllTime, db.account, 1);
    benchmark::DoNotOptimize(top.scores.size() + around.scores.size());
  }
}
BENCHMARK(BM_GsScorePages)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
