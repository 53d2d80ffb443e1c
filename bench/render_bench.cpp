// Render cost per frame at 1280x720 (RenderEmpty: at the size of its arguments) into an offscreen framebuffer under whatever GL the
// environment gives (SDL_VIDEODRIVER=offscreen: Mesa's llvmpipe). Each iteration draws a
// frame and waits for the GPU, so the time is the real cost, not command submission.
//   RenderLab          the renderer's test scene
//   RenderCourse/N     the same plus N course-like pieces (three-part meshes) around it
//   RenderEmpty/W/H/S  a camera and the sky only: the fixed cost of a frame at W x H, render scale S%
//   RenderRound        the real round (round_render_bench.cpp)
// Run pinned like the target: taskset -c 0,1 kelvora_bench --benchmark_filter=Render
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace {

struct Rig {
  kv::World world;
  kv::ComponentRegistry registry;
  std::unique_ptr<kv::Content> content;
  kv::Renderer* renderer = nullptr;
  std::string error;

  bool open(const char* scene, int width = 1280, int height = 720) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kv::setLogLevel(kv::LogLevel::Warning);
    kv::app::registerAllComponents(registry);
    content = std::make_unique<kv::Content>(world, registry, KV_SOURCE_DIR "/content");
    kv::app::attachContent(world, *content);
    kv::Window::Options wo;
    wo.hidden = true;
    wo.offscreenWithoutDisplay = true;
    wo.width = width;
    wo.height = height;
    auto window = kv::Window::open(wo, &error);
    if (!window) return false;
    kv::Renderer::Config rc;
    rc.contentDir = content->dir();
    rc.offscreen = true;
    rc.width = width;
    rc.height = height;
    auto r = kv::Renderer::create(std::move(window), rc, &error);
    if (!r) return false;
    renderer = &world.addSystem(std::move(r));
    if (!world.loadSceneNow(scene)) {
      error = std::string("cannot load ") + scene;
      return false;
    }
    return true;
  }

  void addPieces(int n) {
    std::string err;
    auto mesh = kv::meshFromSpec(kv::Json::parse(R"({"parts": [
        {"shape": "box", "size": [4, 0.5, 4]},
        {"shape": "box", "size": [0.3, 0.6, 4], "position": [-1.85, 0.55, 0]},
        {"shape": "box", "size": [0.3, 0.6, 4], "position": [1.85, 0.55, 0]}]})"),
                                 err);
    int side = 1;
    while (side * side < n) ++side;
    for (int i = 0; i < n; ++i) {
      auto* o = world.createObject("Piece");
      o->transform().setPosition({(i % side - side / 2) * 4.2f, -1.0f - (i % 3) * 0.5f, 20 + (i / side) * 4.2f});
      o->addComponent<kv::MeshFilter>()->mesh = mesh;
      auto* r = o->addComponent<kv::MeshRenderer>();
      r->material.color = {0.45f + 0.1f * (i % 4), 0.55f, 0.75f, 1};
      r->material.texture = (i % 2) ? "grid" : "";
    }
  }
};

void runFrames(benchmark::State& state, Rig& rig) {
  for (int i = 0; i < 5; ++i) rig.world.frame(1.0 / 60);  // uploads, sky generation
  rig.renderer->finish();
  for (auto _ : state) {
    rig.world.frame(1.0 / 60);
    rig.renderer->finish();
  }
  const auto& s = rig.renderer->stats();
  state.counters["draws"] = s.drawCalls;
  state.counters["culled"] = s.culled;
  state.counters["tris"] = static_cast<double>(s.triangles);
}

void RenderLab(benchmark::State& state) {
  Rig rig;
  if (!rig.open("RenderLab")) return state.SkipWithError(rig.error.c_str());
  runFrames(state, rig);
}

void RenderCourse(benchmark::State& state) {
  Rig rig;
  if (!rig.open("RenderLab")) return state.SkipWithError(rig.error.c_str());
  rig.addPieces(static_cast<int>(state.range(0)));
  runFrames(state, rig);
}

void RenderEmpty(benchmark::State& state) {
  Rig rig;
  if (!rig.open("RenderLab", static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
    return state.SkipWithError(rig.error.c_str());
  rig.renderer->setRenderScale(static_cast<float>(state.range(2)) / 100.f);
  for (auto* o : rig.world.roots())
    if (!o->getComponent<kv::Camera>()) rig.world.destroy(o);
  runFrames(state, rig);
}

}  // namespace

BENCHMARK(RenderEmpty)->Args({1280, 720, 100})->Args({1920, 1080, 100})->Args({1920, 1080, 50})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(RenderLab)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(RenderCourse)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

