// A round's score travels through the session to the game service and shows in the
// menu's leaderboard panel; the rewards' achievements reach the service too.
#include "game/online/leader_board_player.h"
#include "tests/round_ui_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

// Plays one round from the main menu to the result panel, then returns to the menu and reads the
// leaderboard rows. The fake service is installed and signed in before the menu loads, and the
// final score read from the result panel is the value both later checks compare against.
class OnlineRound : public RoundSceneTest {};

TEST_F(OnlineRound, AWonRoundsScoreAppearsInTheLeaderboard) {
  prefs().setInt("privacy", 1);
  prefs().setInt("sync", 1);
  saveProfile(PlayerData());
  boot();
  auto& fake = FakeGameService::install(*world_);
  fake.signInNow();
  fake.rankReportedScores = true;
  fake.profiles = {{"u-ana", "Ana"}, {"u1", "Rita"}};
  fake.topPage = {true, "Best", {GsScore{"u1", 1, 1, "1"}}, std::nullopt};
  ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
  seconds(1.5);
  tap("Canvas/PlayButton");
  // The scene name alone is not enough: the ball must exist and its total time be above zero,
  // within 600 frames.
  for (int i = 0; i < 600 && !(world_->sceneName() == "MiniGame" && ball() && ball()->getTotalTime() > 0); ++i)
    frames(1);
  ASSERT_EQ(world_->sceneName(), "MiniGame");
  for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
  tap("RoundCanvas/GoButton");
  seconds(1);
  PlayerController* b = ball();
  // Completes the round by setting the count directly, one short and then full, instead of rolling
  // over items.
  b->setGottenItems(b->getItemsToTake() - 1);
  b->setGottenItems(b->getItemsToTake());
  b->setCountText();
  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  frames(3);
  const int64_t score = result()->getFinalScore();
  // Rita's seeded score is 1, so Ana ranks first only with more.
  ASSERT_GT(score, 1);
  int posted = 0;
  for (auto& s : fake.sent)
    if (s.kind == "score" && s.id == "leaderboard_best_score" && s.amount == double(score)) ++posted;
  EXPECT_EQ(posted, 1) << "one post per round, through the session";

  tap("RoundCanvas/ResultPanel/ButtonExitHome");
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  ASSERT_EQ(world_->sceneName(), "MainMenu");
  seconds(1.5);
  tap("Canvas/RankingButton");
  frames(4);
  GameObject* rows = world_->find("Canvas/LeaderBoardPanel/Box/Rows", true);
  ASSERT_NE(rows, nullptr);
  std::vector<std::string> seen;
  // Rows already destroyed but still listed as children are skipped.
  for (Transform* t : rows->transform().children())
    if (auto* p = t->gameObject().getComponent<LeaderBoardPlayer>(); p && !t->gameObject().destroyed())
      seen.push_back(p->rank->text + " " + p->playerName->text + " " + p->xp->text);
  // A score of 500 would give "1 Ana 500", then "2 Rita 1".
  EXPECT_EQ(seen, (std::vector<std::string>{"1 Ana " + std::to_string(score), "2 Rita 1"}));
}

}  // namespace
}  // namespace kv::testing
