// The developer buttons of the real main menu: hidden from players (neither shown nor
// reachable by tap or keyboard), shown by the developer option or by setDevToolsVisible,
// and each one changing the saved profile by its rule.
#include <algorithm>

#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/menus/borrar_cambia_exp.h"
#include "game/menus/main_panel.h"
#include "game/results/week_challenge.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

const std::string kTools = "Canvas/DevTools";

class DevToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
  }
  void TearDown() override {
    BorrarCambiaExp::forcedOn = false;
    ShellTest::TearDown();
  }
  static PlayerData profile(int level, int lives, int coins) {
    PlayerData p(500, level, lives, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10);
    p.setCoins(coins);
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    return p;
  }
};

TEST_F(DevToolsTest, APlayerNeverSeesOrReachesThem) {
  save(profile(3, 7, 300));  // more lives than the menu refills to
  enterMenu();
  ASSERT_NE(find(kTools), nullptr);
  EXPECT_FALSE(shown(kTools));
  for (const char* b : kDevToolsButtons) {
    SCOPED_TRACE(b);
    ASSERT_NE(find(kTools + "/" + b), nullptr) << "the connection status finds them by name";
    EXPECT_FALSE(reachable(kTools + "/" + b));
    tap(kTools + "/" + b);  // where the button would be
  }
  // Walking the focus over the whole menu never lands on them.
  auto* ui = uiSystem(world());
  for (int i = 0; i < 30; ++i) {
    key(i % 3 == 2 ? "right" : "tab");
    Selectable* f = ui->focused();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->transform().isChildOf(find(kTools)->transform())) << f->name();
  }
  PlayerData p = stored();
  EXPECT_EQ(p.getLevel(), 3);
  EXPECT_EQ(p.getLivesNumber(), 7);
  EXPECT_EQ(p.getCoins(), 300);
  EXPECT_FALSE(shown(kTools));
}

TEST_F(DevToolsTest, TheDeveloperOptionShowsThemAndTheyStayShown) {
  BorrarCambiaExp::forcedOn = true;
  save(profile(3, 7, 300));
  enterMenu();
  ASSERT_TRUE(shown(kTools));
  for (const char* b : kDevToolsButtons) EXPECT_TRUE(reachable(kTools + "/" + b)) << b;
  EXPECT_EQ(textOf(kTools + "/LevelText"), "3");
  EXPECT_EQ(textOf(kTools + "/LivesText"), "7");
  EXPECT_EQ(textOf(kTools + "/CoinsText"), "300");
  setDevToolsVisible(world(), false);  // as a non-administrator account would
  EXPECT_TRUE(shown(kTools));
}

TEST_F(DevToolsTest, TheAdministratorSwitchShowsAndHidesAllSix) {
  // Synchronising but not signed in yet: the status line leaves the buttons as they are.
  prefs().setInt("sync", 1);
  save(profile(3, 2, 300));
  enterMenu();
  setDevToolsVisible(world(), true);
  frames(1);
  EXPECT_TRUE(shown(kTools));
  for (const char* b : kDevToolsButtons) EXPECT_TRUE(shown(kTools + "/" + b)) << b;
  EXPECT_EQ(textOf(kTools + "/CoinsText"), "300") << "the labels fill when shown";
  setDevToolsVisible(world(), false);
  EXPECT_FALSE(shown(kTools));
  for (const char* b : kDevToolsButtons) EXPECT_FALSE(reachable(kTools + "/" + b)) << b;
}

TEST_F(DevToolsTest, EachButtonChangesTheSavedProfileByItsRule) {
  BorrarCambiaExp::forcedOn = true;
  save(profile(1, 1, 0));
  enterMenu();
  enum Field { Level, Lives, Coins };
  struct Case {
    const char* button;
    Field field;
    int before, after;
  } cases[] = {
      {"btnExp1", Level, 1, 2},    {"btnExp2", Level, 5, 4},     {"btnExp2", Level, 1, 1},
      {"btnLifes1", Lives, 3, 4},  {"btnLifes2", Lives, 3, 2},   {"btnLifes2", Lives, 1, 1},
      {"btnCoins1", Coins, 50, 150}, {"btnCoins2", Coins, 150, 50}, {"btnCoins2", Coins, 100, 0},
      {"btnCoins2", Coins, 40, 0},  {"btnCoins2", Coins, 101, 1},
  };
  const char* labels[] = {"LevelText", "LivesText", "CoinsText"};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.before));
    save(profile(c.field == Level ? c.before : 3, c.field == Lives ? c.before : 3, c.field == Coins ? c.before : 300));
    tap(kTools + "/" + c.button);
    PlayerData p = stored();
    EXPECT_EQ(textOf(kTools + "/" + labels[c.field]), std::to_string(c.after));
    // Only that value changes; the level actions leave the experience alone.
    EXPECT_EQ(p.getExperience(), 500);
    EXPECT_EQ(p.getLevel(), c.field == Level ? c.after : 3);
    EXPECT_EQ(p.getLivesNumber(), c.field == Lives ? c.after : 3);
    EXPECT_EQ(p.getCoins(), c.field == Coins ? c.after : 300);
  }
  // The menu's own bar shows the new values at once.
  EXPECT_EQ(textOf("Canvas/CoinsBox/CoinsText"), "1");
  EXPECT_EQ(textOf("Canvas/LevelBox/Badge/LevelText"), "3");
}

TEST_F(DevToolsTest, TheKeyboardAndGamepadPressThem) {
  BorrarCambiaExp::forcedOn = true;
  save(profile(3, 7, 300));
  enterMenu();
  uiSystem(world())->setFocus(find(kTools + "/btnCoins1")->getComponent<Selectable>());
  key("return");
  EXPECT_EQ(stored().getCoins(), 400);
  EXPECT_EQ(textOf(kTools + "/CoinsText"), "400");
  uiSystem(world())->setFocus(find(kTools + "/btnLifes1")->getComponent<Selectable>());
  key("gamepad a");
  EXPECT_EQ(stored().getLivesNumber(), 8);
  // Under an open panel they are out of reach like the rest of the menu.
  tap("Canvas/StatsButton");
  for (const char* b : kDevToolsButtons) EXPECT_FALSE(reachable(kTools + "/" + b)) << b;
}

}  // namespace
}  // namespace kv::testing
