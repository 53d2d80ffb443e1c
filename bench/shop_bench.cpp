// The shop's page switch on the real main menu: every entry of the page redraws from a
// fresh load of the save file, so opening the skills page (eight entries) costs about
// eight profile loads. BM_ShopProfileLoad is that one load, the baseline to compare with
// in the same run; BM_ShopSkillsPage/1 opens the page and steps back, /0 a menu frame
// with the shop's main page open.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/app.h"
#include "app/platform.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/profile/save_load_manager.h"
#include "game/shop/shop_panel_controller.h"

namespace kv {
namespace {

struct MenuWorld {
  std::filesystem::path dir;
  World world;
  ComponentRegistry registry;
  std::unique_ptr<Content> content;
  ShopPanelController* shop = nullptr;

  MenuWorld() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setLogLevel(LogLevel::Error);
    dir = std::filesystem::temp_directory_path() / ("kv-shop-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setDataDir(dir.string());
    SaveLoadManager::PLAYERFILEPATH = (dir / "player.sav").string();
    PlayerData profile(0, 6, 5, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10);
    profile.setCoins(100000);
    for (int id = 1; id <= 6; ++id) profile.skills.emplace_back(id, 100, "skill", 1.f);
    SaveLoadManager::SavePrefs(profile);
    prefs().setInt("privacy", 1);

    app::registerAllComponents(registry);
    content = std::make_unique<Content>(world, registry, KV_SOURCE_DIR "/content");
    app::attachContent(world, *content);
    app::Options o;
    o.headless = true;
    bool headless = true;
    std::string error;
    if (!app::installPlatform(world, o, headless, error) || !world.loadSceneNow("MainMenu")) return;
    for (int i = 0; i < 90; ++i) world.frame(1.0 / 60);
    shop = ShopPanelController::find(world);
    if (shop) shop->openShopPanel();
    world.frame(1.0 / 60);
  }
  ~MenuWorld() { std::filesystem::remove_all(dir); }
};

void BM_ShopSkillsPage(benchmark::State& state) {
  MenuWorld m;
  if (!m.shop) return state.SkipWithError("no shop in the main menu");
  const bool page = state.range(0) != 0;
  for (auto _ : state) {
    if (page) {
      m.shop->openSkillsPanel();
      m.shop->closeShopPanel();
    } else {
      m.world.frame(1.0 / 60);
    }
  }
}
BENCHMARK(BM_ShopSkillsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ShopProfileLoad(benchmark::State& state) {
  MenuWorld m;
  for (auto _ : state) benchmark::DoNotOptimize(SaveLoadManager::LoadPrefs());
}
BENCHMARK(BM_ShopProfileLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
