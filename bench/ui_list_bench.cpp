// A headless UI frame with a scrolled list of 200 rows (each a rounded image, an icon and
// a label). Argument 1: the rows are placed by a column layout group inside a fitted
// content, each row a row group; argument 0, the baseline: the same rows placed by hand.
// Compare the two in one run: the difference is what the layout groups and the scroll
// view cost per frame.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/input/register.h"
#include "engine/ui/icon.h"
#include "engine/ui/layout.h"
#include "engine/ui/register.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

constexpr int kRows = 200;

struct ListWorld {
  World world;
  explicit ListWorld(bool groups) {
    setLogSink([](LogLevel, const std::string&) {});
    installInput(world, false);
    installUi(world);
    auto* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    auto* view = world.createObject("View", &canvas->transform());
    view->addComponent<RectTransform>()->sizeDelta = {900, 800};
    auto* content = world.createObject("Content", &view->transform());
    auto* crt = content->addComponent<RectTransform>();
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, groups ? 10.f : kRows * 110.f};
    if (groups) {
      auto* g = content->addComponent<VerticalLayoutGroup>();
      g->spacing = 10;
      g->childControlWidth = true;
      g->childForceExpandWidth = true;
      content->addComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
      auto* s = view->addComponent<ScrollRect>();
      s->content = crt;
    } else {
      view->addComponent<RectMask>();
    }
    for (int i = 0; i < kRows; ++i) {
      auto* row = world.createObject("Row", &content->transform());
      auto* rrt = row->addComponent<RectTransform>();
      rrt->sizeDelta = {900, 100};
      if (!groups) {
        rrt->anchorMin = rrt->anchorMax = {0, 1};
        rrt->pivot = {0, 1};
        rrt->setAnchoredPosition({0, -110.f * i});
      }
      auto* img = row->addComponent<UiImage>();
      img->sprite = "rounded";
      img->type = ImageType::Sliced;
      if (groups) {
        auto* h = row->addComponent<HorizontalLayoutGroup>();
        h->padding = {20, 20, 12, 12};
        h->spacing = 20;
        h->childAlignment = TextAnchor::MiddleLeft;
      }
      auto* icon = world.createObject("Icon", &row->transform());
      auto* irt = icon->addComponent<RectTransform>();
      irt->sizeDelta = {76, 76};
      if (!groups) irt->setAnchoredPosition({-392, 0});
      icon->addComponent<UiIcon>()->icon = "star";
      auto* label = world.createObject("Label", &row->transform());
      auto* lrt = label->addComponent<RectTransform>();
      lrt->sizeDelta = {600, 76};
      if (!groups) lrt->setAnchoredPosition({0, 0});
      auto* t = label->addComponent<UiText>();
      t->text = "Row " + std::to_string(i);
      t->fontSize = 40;
    }
    world.frame(1.0 / 60);
  }
  ~ListWorld() { setLogSink(nullptr); }
};

void BM_UiListFrame(benchmark::State& state) {
  ListWorld w(state.range(0) != 0);
  for (auto _ : state) w.world.frame(1.0 / 60);
  state.counters["quads"] = static_cast<double>(uiDrawList(w.world).quads.size());
}
BENCHMARK(BM_UiListFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
