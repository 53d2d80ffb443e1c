// Render cost of the real round: MiniGame with its grown course, HUD and effects after
// the go button, drawn offscreen at the size of the last two arguments (1280x720 and
// 1920x1080 rows) through the game's own platform set-up, the camera turning a quarter
// every 1.5 s. Arguments: finish, scenery, width, height and the render scale in percent. Each iteration is one frame as the game loop runs
// it (the renderer keeps one frame in flight, so the CPU's next frame overlaps the last
// frame's rasterising); with the argument 1 each frame is also finished on the GPU, which
// serialises the two (an upper bound, and the way to compare changes on a busy machine).
// Counters p50_ms / p99_ms are per-frame percentiles; cpu_ms is the CPU time of all
// threads per frame (steadier than wall time on a busy machine).
// Run pinned like the target: taskset -c 0,1 kelvora_bench --benchmark_filter=RenderRound
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/platform.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "game/profile/save_load_manager.h"

namespace {

// CPU time of all threads of the process (the software rasteriser's included), ms.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A profile at level 3, so the course has a few rings and its hazards.
void RenderRound(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  kv::setLogLevel(kv::LogLevel::Error);
  auto dir = std::filesystem::temp_directory_path() / ("kv-render-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  kv::setDataDir(dir.string());
  kv::SaveLoadManager::PLAYERFILEPATH = (dir / "player.sav").string();
  kv::PlayerData profile;
  profile.setLevel(3);
  kv::SaveLoadManager::SavePrefs(profile);

  // The same course, sky and planets in every variant, so they compare.
  kv::random().seed(7);
  kv::World world;
  kv::ComponentRegistry registry;
  kv::app::registerAllComponents(registry);
  kv::Content content(world, registry, KV_SOURCE_DIR "/content");
  kv::app::attachContent(world, content);
  kv::installPhysics(world);
  kv::app::Options o;
  o.screenshot = (dir / "unused.png").string();  // offscreen drawing; never reached
  o.frames = 1L << 40;
  o.width = static_cast<int>(state.range(2));
  o.height = static_cast<int>(state.range(3));
  o.renderScale = static_cast<int>(state.range(4));
  bool headless = false;
  std::string error;
  if (!kv::app::installPlatform(world, o, headless, error)) return state.SkipWithError(error.c_str());
  auto* renderer = world.service<kv::Renderer>();
  if (!renderer || !world.loadSceneNow("MiniGame")) return state.SkipWithError("no renderer or no MiniGame");
  auto press = [&](const char* name) {
    if (auto* o = world.find(name))
      if (auto* b = o->getComponent<kv::Button>()) b->press();
  };
  auto hold = [&](const char* name, bool down) {
    if (auto* o = world.find(name))
      if (auto* b = o->getComponent<kv::Button>()) (down ? b->onDown : b->onUp).invoke();
  };
  // /x/0 takes the scenery away (planets, moons, breathing lights) to show what it costs.
  if (state.range(1) == 0)
    if (auto* scenery = world.find("Scenery")) world.destroy(scenery);
  for (int i = 0; i < 120; ++i) world.frame(1.0 / 60);  // doors open, the course grows
  press("GoButton");
  for (int i = 0; i < 60; ++i) world.frame(1.0 / 60);
  renderer->finish();

  const bool finish = state.range(0) != 0;
  std::vector<double> ms;
  long frame = 0;
  double cpu0 = processCpuMs();
  for (auto _ : state) {
    // Hold the turn button half a second in every three, so the frames see several views.
    ++frame;
    if (frame % 180 == 0) hold("CamRightButton", true);
    if (frame % 180 == 30) hold("CamRightButton", false);
    auto t0 = std::chrono::steady_clock::now();
    world.frame(1.0 / 60);
    if (finish) renderer->finish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  double cpu = processCpuMs() - cpu0;
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["cpu_ms"] = cpu / ms.size();
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  const auto& s = renderer->stats();
  state.counters["draws"] = s.drawCalls;
  state.counters["overlay"] = s.overlayDraws;
  state.counters["tris"] = s.triangles;
  std::filesystem::remove_all(dir);
}

}  // namespace

// Each size beside RenderEmpty/W/H (render_bench.cpp) in the same run, so the round's own
// cost shows apart from the machine's speed at the time.
void roundSizes(benchmark::internal::Benchmark* b) {
  for (int finish : {0, 1})
    for (int scenery : {1, 0})
      for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) b->Args({finish, scenery, w, h, 100});
  for (int finish : {0, 1})
    for (int scale : {75, 50}) b->Args({finish, 1, 1920, 1080, scale});
}
BENCHMARK(RenderRound)->Apply(roundSizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
