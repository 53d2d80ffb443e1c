// The cost per frame of a long text on screen (a language value of thousands of
// characters in a wrapped panel, with and without best fit), through the real UI pass.
#include <benchmark/benchmark.h>

#include "engine/input/register.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

std::string longText(size_t chars) {
  // Words of the three languages' letters, so the atlas holds what a real text needs.
  const std::string words[] = {"Sveiki ", "žaidėjau, ", "ąčęėįšųū ", "niño ", "canción ", "round ", "level "};
  std::string s;
  for (size_t i = 0; decodeUtf8(s).size() < chars; ++i) s += words[i % 7];
  return s;
}

void BM_LongTextFrame(benchmark::State& state) {
  World world;
  installInput(world, false);
  installUi(world);
  uiSystem(world)->setScreenSize(1280, 720);
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  canvas->addComponent<RectTransform>();
  GameObject* o = world.createObject("Text", &canvas->transform());
  o->addComponent<RectTransform>()->sizeDelta = {1400, 800};
  auto* t = o->addComponent<UiText>();
  t->text = longText(size_t(state.range(0)));
  t->bestFit = state.range(1) != 0;
  t->fontSize = 40;
  t->minSize = 10;
  world.frame(1.0 / 60);
  for (auto _ : state) world.frame(1.0 / 60);
  state.counters["lines"] = t->lineCount();
}
BENCHMARK(BM_LongTextFrame)
    ->ArgNames({"chars", "bestFit"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
