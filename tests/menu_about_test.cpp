// The about panel of the real main menu: the About button opens it with the game's name,
// the build's version and the credits, in the chosen language; Escape, the gamepad's B
// and its button close it.
#include <algorithm>
#include <regex>

#include "engine/core/files.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/results/week_challenge.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

const std::string kAbout = "Canvas/AboutPanel";

class AboutPanelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    PlayerData p;
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  }
  void enter() {
    boot();
    ASSERT_TRUE(load("MainMenu")) << logText();
    seconds(1.5);
  }
};

TEST_F(AboutPanelTest, ShowsTheNameTheBuildsVersionAndTheCredits) {
  prefs().setString("Language", "localizedText_en.json");
  enter();
  tap("Canvas/AboutButton");
  ASSERT_TRUE(shown(kAbout));
  auto cmake = files::readFile(std::string(KV_SOURCE_DIR) + "/CMakeLists.txt");
  ASSERT_TRUE(cmake);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*cmake, m, std::regex(R"(project\(kelvora VERSION ([0-9.]+))")));
  EXPECT_EQ(textOf(kAbout + "/Box/Version"), m[1].str()) << "regenerate the menu after a version change";
  EXPECT_EQ(textOf(kAbout + "/Box/Name"), "KELVORA");
  EXPECT_EQ(textOf(kAbout + "/Box/VersionCaption"), "Version");
  EXPECT_EQ(textOf(kAbout + "/Box/Credits"), "Design, code, graphics and sound: the Kelvora team");
  tap(kAbout + "/Box/Ok");
  EXPECT_FALSE(shown(kAbout));
  EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
}

TEST_F(AboutPanelTest, KeyboardAndGamepadOpenAndCloseIt) {
  enter();
  auto* ui = uiSystem(world());
  for (const char* back : {"escape", "gamepad b", "return"}) {
    SCOPED_TRACE(back);
    ui->setFocus(find("Canvas/AboutButton")->getComponent<Selectable>());
    key("return");
    ASSERT_TRUE(shown(kAbout));
    auto reach = ui->reachableSelectables();
    EXPECT_NE(std::find(reach.begin(), reach.end(), find(kAbout + "/Box/Ok")->getComponent<Selectable>()), reach.end());
    key(back);  // Enter presses the panel's own button
    EXPECT_FALSE(shown(kAbout));
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
  }
}

}  // namespace
}  // namespace kv::testing
