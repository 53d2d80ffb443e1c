// The menu's leaderboard panel with a board nobody has posted to yet: it says so, and the
// notice goes once there are rows.
#include "tests/shell_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

const std::string kBox = "Canvas/LeaderBoardPanel/Box";

class EmptyLeaderboard : public ShellTest {};

TEST_F(EmptyLeaderboard, SaysNoScoresArePostedYetUntilThereAreSome) {
  prefs().setInt("privacy", 1);
  prefs().setInt("sync", 1);
  prefs().setString("Language", "localizedText_en.json");
  PlayerData p;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  boot();
  FakeGameService& fake = FakeGameService::install(world());
  fake.signInNow();
  ASSERT_TRUE(load("MainMenu"));
  seconds(1.5);
  fake.topPage = {true, "Best", {}, std::nullopt};
  tap("Canvas/RankingButton");
  frames(3);
  ASSERT_TRUE(shown(kBox + "/EmptyNotice"));
  EXPECT_EQ(textOf(kBox + "/EmptyNotice"), "No scores are posted yet. Play a round to be the first!");
  EXPECT_FALSE(shown(kBox + "/Rows/PanelConnect"));
  key("escape");

  fake.topPage = {true, "Best", {GsScore{"u1", 1, 900, "900"}}, std::nullopt};
  fake.profiles = {{"u1", "Rita"}};
  tap("Canvas/RankingButton");
  frames(3);
  EXPECT_FALSE(shown(kBox + "/EmptyNotice"));
}

}  // namespace
}  // namespace kv::testing
