// The ghost on the real MiniGame scene: it runs in a round of a level with a best round
// kept, never with the setting off (the settings panel's toggle) and never on a course
// unlike the best round's.
#include "engine/core/paths.h"
#include "game/replay/replay_ghost.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/" + p; }

class ReplayGhostTest : public RoundSceneTest {
 protected:
  void SetUp() override {
    RoundSceneTest::SetUp();
    savedDataDir_ = dataDir();
    setDataDir(std::filesystem::path(SaveLoadManager::PLAYERFILEPATH).parent_path().string());
    PlayerData p;
    p.setLevel(1);
    p.setLivesNumber(5);
    saveProfile(p);
  }
  void TearDown() override {
    setDataDir(savedDataDir_);
    RoundSceneTest::TearDown();
  }
  // A best round of level 1 that ran along a line far from any course.
  void keepBest() {
    Replay r;
    r.buildId = replayBuildId();
    r.level = 1;
    r.outcome = {true, 2, 2, 0, 0, 900, 20, "success", {0, 0, 0}, 100};
    for (int i = 0; i < 50; ++i) r.path.push_back({500.f + i, 50, 500});
    ASSERT_TRUE(ReplayStore::keep(r));
  }
  GameObject* ghost() { return world_->find("Ghost"); }
  void nextRound() {
    tearDownWorld();
    WindowsLoading::levelToLoad.clear();
  }
  // enterRound() with the replay systems installed.
  void enter() {
    boot();
    installReplays(*world_);
    ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
    for (int i = 0; i < 600 && !(ball() && ball()->getTotalTime() > 0); ++i) frames(1);
    ASSERT_NE(ball(), nullptr);
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    ASSERT_EQ(doorsState(), "Open");
  }
  std::string savedDataDir_;
};

TEST_F(ReplayGhostTest, RunsAtALevelWithABestRoundUnlessTheSettingIsOff) {
  enter();
  EXPECT_EQ(ghost(), nullptr) << "no best round kept yet";
  nextRound();
  keepBest();
  enter();
  EXPECT_NE(ghost(), nullptr);
  // The settings panel turns it off; the next round has none.
  tap(menu()->goButton->transform().path());
  tap(at("PauseButton"));
  tap(at("PausePanel/BtnSettings"));
  tap(at("SettingsPanel/Ghost"));
  EXPECT_EQ(prefs().getInt(ReplayGhost::kSetting, 1), 0);
  nextRound();
  enter();
  EXPECT_EQ(ghost(), nullptr);
}

TEST_F(ReplayGhostTest, LeavesWhenTheCourseIsNotTheBestRounds) {
  keepBest();
  enter();
  ASSERT_NE(ghost(), nullptr);
  ASSERT_NE(menu(), nullptr);
  ASSERT_NE(menu()->goButton, nullptr);
  tap(menu()->goButton->transform().path());
  frames(30);
  EXPECT_EQ(ghost(), nullptr) << "the ball starts far from the best round's start";
}

}  // namespace
}  // namespace kv::testing
