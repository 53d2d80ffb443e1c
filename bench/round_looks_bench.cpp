// What the shop's looks cost in the round: MiniGame drawn offscreen at 1280x720 as in
// RenderRound, with the ball held rolling forward ("up"), for a profile whose selected
// skin and effect are the argument: 0 the default skin and no effect, 1 the textured
// "_UV" skin 4, 2 the faceted "_ICO" skin 3, 3 the comet trail, 4 the ion trail, 5 the
// star burst (its gems are taken as the ball rolls into them, if it does). Each frame is
// finished on the GPU, so the figures compare on a busy machine.
// Run pinned: taskset -c 0,1 kelvora_bench --benchmark_filter=RenderRoundLooks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/platform.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/register.h"
#include "engine/physics/install.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "game/profile/save_load_manager.h"

namespace {

void RenderRoundLooks(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  kv::setLogLevel(kv::LogLevel::Error);
  auto dir = std::filesystem::temp_directory_path() / ("kv-looks-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  kv::setDataDir(dir.string());
  kv::SaveLoadManager::PLAYERFILEPATH = (dir / "player.sav").string();
  struct Look {
    const char* skin;
    const char* effect;
  } looks[] = {{"1", ""}, {"4", ""}, {"3", ""}, {"1", "trail_comet"}, {"1", "trail_ion"}, {"1", "burst_star"}};
  const Look& look = looks[std::clamp<int64_t>(state.range(0), 0, 5)];
  kv::PlayerData profile;
  profile.setLevel(3);
  profile.livesNumber = 1000;
  profile.shopElements.clear();
  profile.shopElements.emplace_back(look.skin, "marble", true);
  if (*look.effect) profile.shopElements.emplace_back(look.effect, "effect", true);
  kv::SaveLoadManager::SavePrefs(profile);

  kv::World world;
  kv::ComponentRegistry registry;
  kv::app::registerAllComponents(registry);
  kv::Content content(world, registry, KV_SOURCE_DIR "/content");
  kv::app::attachContent(world, content);
  kv::installPhysics(world);
  kv::app::Options o;
  o.screenshot = (dir / "unused.png").string();  // offscreen drawing; never reached
  o.frames = 1L << 40;
  bool headless = false;
  std::string error;
  if (!kv::app::installPlatform(world, o, headless, error)) return state.SkipWithError(error.c_str());
  auto* renderer = world.service<kv::Renderer>();
  if (!renderer || !world.loadSceneNow("MiniGame")) return state.SkipWithError("no renderer or no MiniGame");
  for (int i = 0; i < 120; ++i) world.frame(1.0 / 60);
  if (auto* go = world.find("GoButton"))
    if (auto* b = go->getComponent<kv::Button>()) b->press();
  kv::input(world).scripted().setKey("up", true);
  for (int i = 0; i < 60; ++i) world.frame(1.0 / 60);
  renderer->finish();

  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    world.frame(1.0 / 60);
    renderer->finish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  state.counters["particles"] = renderer->stats().particles;
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(RenderRoundLooks)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
