// Save-file costs on the rich fixture profile (every member set, a full week).
// Baselines in the same run: copying the encoded bytes (what any encoder must at
// least touch) and a bare atomic file write of them (what any safe save must pay).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/core/files.h"
#include "game/profile/save_codec.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

// Read from disk on the first call and kept, so later calls return the same string. A file that
// cannot be read gives an empty string.
const std::string& richBytes() {
  static const std::string b =
      files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/rich.sav").value_or("");
  return b;
}
// Decoded once and shared. It relies on the fixture decoding, since the profile is taken straight
// out of the result.
const PlayerData& richProfile() {
  static const PlayerData p = *decodeProfile(richBytes()).profile;
  return p;
}

// The process id keeps parallel runs apart, while the disk benchmarks of one run share the folder
// under different or rewritten file names.
std::string benchDir() {
  auto d = std::filesystem::temp_directory_path() / ("kv-save-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d.string();
}

void BM_SaveBaselineCopyBytes(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = richBytes();
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * richBytes().size()));
}
BENCHMARK(BM_SaveBaselineCopyBytes);

// Throughput is counted on the fixture's size, not the encoded output's, so the figure divides by
// the same bytes as the copy baseline.
void BM_SaveCodecEncode(benchmark::State& state) {
  const PlayerData& p = richProfile();
  for (auto _ : state) {
    std::string bytes = encodeProfile(p);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * richBytes().size()));
}
BENCHMARK(BM_SaveCodecEncode);

// The result is destroyed inside the loop, so freeing the decoded profile is part of the measured
// cost.
void BM_SaveCodecDecode(benchmark::State& state) {
  const std::string& bytes = richBytes();
  for (auto _ : state) {
    DecodeResult r = decodeProfile(bytes);
    benchmark::DoNotOptimize(r.profile);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveCodecDecode);

// Per-call latency percentiles: a save must never stall a frame.
void reportLatency(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  // For 1000 samples this is index 990, leaving ten samples at or above it. The index stays below
  // the size for any non-empty list.
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

// Times each call of fn by itself, because the library's own figure is an average that hides a
// single slow call. The elapsed time is taken before push_back runs, so growing the vector past
// 4096 samples does not enter a sample.
template <typename Fn>
void timed(benchmark::State& state, Fn&& fn) {
  std::vector<double> us;
  us.reserve(4096);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  reportLatency(state, us);
}

void BM_SaveBaselineAtomicWrite(benchmark::State& state) {
  std::string path = benchDir() + "/raw.sav";
  timed(state, [&] { benchmark::DoNotOptimize(files::writeFileAtomic(path, richBytes()).ok); });
}
BENCHMARK(BM_SaveBaselineAtomicWrite)->Iterations(1000);

// The save path is pointed at the temporary folder first, so the benchmark does not write over a
// player's file.
void BM_SavePrefsToDisk(benchmark::State& state) {
  SaveLoadManager::PLAYERFILEPATH = benchDir() + "/player.sav";
  PlayerData p = richProfile();
  timed(state, [&] { benchmark::DoNotOptimize(SaveLoadManager::SavePrefs(p).ok); });
}
BENCHMARK(BM_SavePrefsToDisk)->Iterations(1000);

// Saves once before timing, so that the loads have a file to read.
void BM_LoadPrefsFromDisk(benchmark::State& state) {
  SaveLoadManager::PLAYERFILEPATH = benchDir() + "/player.sav";
  PlayerData p = richProfile();
  SaveLoadManager::SavePrefs(p);
  timed(state, [&] { benchmark::DoNotOptimize(SaveLoadManager::LoadPrefs()); });
}
BENCHMARK(BM_LoadPrefsFromDisk);

}  // namespace
}  // namespace kv
