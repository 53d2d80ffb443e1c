// Growing the largest course through the real scene (level above 5, difficulty 4), and
// stepping physics on it with a rolling ball. Reports the slowest ring and the whole course.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <unistd.h>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "game/course/modular_world_generator.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

// Members are built in declaration order and content's constructor takes world and registry, so
// both must stay declared above it.
struct Lab {
  World world;
  ComponentRegistry registry;
  Content content;
  ModularWorldGenerator* gen = nullptr;
  Lab() : content(world, registry, std::string(KV_SOURCE_DIR) + "/content") {
    app::registerAllComponents(registry);
    app::attachContent(world, content);
    installPhysics(world);
  }
  // Seeds before loading, so that the scene's random draws start from the same state for the same
  // seed. The wait is capped at 100 frames, about 1.7 s of game time, and then returns whether or
  // not the report is done.
  void grow(uint64_t seed) {
    random().seed(seed);
    world.loadSceneNow("CourseLab");
    gen = world.findObjectOfType<ModularWorldGenerator>();
    for (int f = 0; f < 100 && !gen->report().done; ++f) world.frame(1.0 / 60);
  }
};

// Both benchmarks call this, and the static flag makes the later calls do nothing. The save path
// is moved to a temporary folder before SavePrefs, so the profile is written there.
void setUpProfile() {
  static bool done = false;
  if (done) return;
  done = true;
  setLogLevel(LogLevel::Error);
  auto dir = std::filesystem::temp_directory_path() / ("kv-course-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  setDataDir(dir.string());
  SaveLoadManager::PLAYERFILEPATH = (dir / "player.sav").string();
  PlayerData p;
  p.setLevel(8);
  p.setExperience(5000);
  p.setDifficulty(4);
  SaveLoadManager::SavePrefs(p);
}

// Each iteration builds a fresh Lab with the next seed, 1 to 30. Only the summed ring times count
// as the iteration's time, so building the Lab and loading the scene are left out; 250 ms is
// passed on as 0.25 s.
void BM_GrowLargestCourse(benchmark::State& state) {
  setUpProfile();
  std::vector<double> slowest, total;
  uint64_t seed = 1;
  for (auto _ : state) {
    Lab lab;
    lab.grow(seed++);
    auto& ms = lab.gen->report().ringMs;
    slowest.push_back(*std::max_element(ms.begin(), ms.end()));
    total.push_back(std::accumulate(ms.begin(), ms.end(), 0.0));
    state.SetIterationTime(total.back() / 1000.0);
  }
  std::sort(slowest.begin(), slowest.end());
  std::sort(total.begin(), total.end());
  // Needs the sort above. With 30 samples this is index 15, the upper of the two middle values.
  state.counters["slowestRingMs_median"] = slowest[slowest.size() / 2];
  state.counters["slowestRingMs_max"] = slowest.back();
  state.counters["courseMs_median"] = total[total.size() / 2];
  state.counters["courseMs_max"] = total.back();
}
BENCHMARK(BM_GrowLargestCourse)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepOnCourse(benchmark::State& state) {
  setUpProfile();
  Lab lab;
  lab.grow(3);
  auto* ball = lab.world.find("Player");
  auto* rb = ball->getComponent<Rigidbody>();
  Physics& p = *physics(lab.world);
  for (int i = 0; i < 60; ++i) lab.world.frame(0.02);  // drops onto the start piece
  int n = 0;
  for (auto _ : state) {
    // The push keeps a strength of 8 and turns 0.01 rad a step, a full circle in about 628 steps,
    // so it does not drive the ball in one direction.
    rb->addForce({std::sin(n * 0.01f) * 8, 0, std::cos(n * 0.01f) * 8});
    lab.world.frame(0.02);  // one fixed step
    // A ball that has fallen off is moved back above the origin, so later steps do not just
    // measure a free fall.
    if (ball->transform().position().y < -20) rb->movePosition({0, 1, 0});
    ++n;
  }
  state.counters["colliders"] = static_cast<double>(p.colliderCount());
  state.counters["substeps"] = p.substeps();
}
BENCHMARK(BM_PhysicsStepOnCourse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
