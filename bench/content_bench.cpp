// A scene of many plain root objects: loading and unloading it as the game does, against
// the content check over the same folder. The check should cost a small multiple of the
// load, at any size (it used to grow with the square of the root count).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/app.h"
#include "app/check_content.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kv {
namespace {

std::string manyRootsContent(int64_t roots) {
  auto dir = std::filesystem::temp_directory_path() /
             ("kv-content-bench-" + std::to_string(::getpid()) + "-" + std::to_string(roots));
  if (std::filesystem::exists(dir / "scenes/Many.json")) return dir.string();
  std::filesystem::create_directories(dir / "scenes");
  std::string s = "{\"objects\": [";
  for (int64_t i = 0; i < roots; ++i)
    s += (i ? "," : "") + std::string("{\"name\": \"O") + std::to_string(i) + "\", \"position\": [" +
         std::to_string(i % 100) + ", 0, " + std::to_string(i / 100) + "]}";
  s += "]}";
  files::writeFileAtomic((dir / "scenes/Many.json").string(), s);
  return dir.string();
}

void BM_LoadAndUnloadManyRoots(benchmark::State& state) {
  setLogLevel(LogLevel::Error);
  std::string dir = manyRootsContent(state.range(0));
  for (auto _ : state) {
    World world;
    ComponentRegistry registry;
    app::registerAllComponents(registry);
    Content content(world, registry, dir);
    app::attachContent(world, content);
    world.loadSceneNow("Many");
    world.clearScene();
  }
}
BENCHMARK(BM_LoadAndUnloadManyRoots)->Arg(50000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_CheckContentManyRoots(benchmark::State& state) {
  setLogLevel(LogLevel::Error);
  std::string dir = manyRootsContent(state.range(0));
  for (auto _ : state) {
    World world;
    ComponentRegistry registry;
    app::registerAllComponents(registry);
    Content content(world, registry, dir);
    app::attachContent(world, content);
    benchmark::DoNotOptimize(app::runContentChecks(world, content));
  }
}
BENCHMARK(BM_CheckContentManyRoots)->Arg(50000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
