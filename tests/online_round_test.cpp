// A round's score travels through the session to the game service and shows in the
// menu's leaderboard panel; the rewards' achievements reach the service too. A profile the
// session adopts in the middle of a round keeps the round's bookkeeping sound.
#include "engine/core/paths.h"
#include "engine/services/local_game_service.h"
#include "game/online/leader_board_player.h"
#include "tests/round_ui_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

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
  ASSERT_NO_FATAL_FAILURE(playFromMenu());
  seconds(1);
  PlayerController* b = ball();
  b->setGottenItems(b->getItemsToTake() - 1);
  b->setGottenItems(b->getItemsToTake());
  b->setCountText();
  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  frames(3);
  const int64_t score = result()->getFinalScore();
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
  for (Transform* t : rows->transform().children())
    if (auto* p = t->gameObject().getComponent<LeaderBoardPlayer>(); p && !t->gameObject().destroyed())
      seen.push_back(p->rank->text + " " + p->playerName->text + " " + p->xp->text);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 Ana " + std::to_string(score), "2 Rita 1"}));
}

// A sync that adopts the cloud's profile while a round is in play (the local game service,
// signed in by script): the round's stake (a life, the round counted lost) moves onto the
// adopted profile, so the win's take-back undoes exactly what it put there and no count
// goes below zero.
TEST_F(OnlineRound, ACloudProfileAdoptedMidRoundCarriesTheRoundsStake) {
  prefs().setInt("privacy", 1);
  prefs().setInt("sync", 1);
  saveProfile(PlayerData());
  // The service's database in this test's own folder.
  const std::string oldDataDir = dataDir();
  setDataDir(dir_);
  struct Restore {
    std::string dir;
    ~Restore() { setDataDir(dir); }
  } restore{oldDataDir};
  app::Options opt;
  opt.gameServiceAccount = "Ann,ann@example.org";
  boot(opt);
  auto* gs = world_->service<LocalGameService>();
  ASSERT_NE(gs, nullptr);
  ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
  seconds(1.5);
  ASSERT_TRUE(PlayGamesController::current() && PlayGamesController::current()->isAuthenticated());
  ASSERT_NO_FATAL_FAILURE(playFromMenu());
  ASSERT_EQ(stored().StatItems()["lostRounds"], 1) << "the round is counted lost at its start";

  // Another device's progress reaches the cloud; it has lost no round.
  auto id = gs->store().findAccountByEmail("ann@example.org");
  ASSERT_TRUE(id);
  GsSavedGame g;
  ASSERT_EQ(gs->store().openSavedGame(*id, PlayGamesController::m_saveFileName, g, 0), GsStatus::Success);
  PlayerData other;
  other.setCoins(500);
  other.setLivesNumber(4);
  other.StatItems()["wonRounds"] = 3;
  other.cloudLastSavedDate = clock().fileTimeUtc();
  auto bytes = *SaveLoadManager::playerDataToByteArray(&other);
  ASSERT_EQ(gs->store().commitSavedGame(*id, g, {bytes.begin(), bytes.end()}, {}, 0), GsStatus::Success);
  seconds(11);
  ASSERT_EQ(stored().getCoins(), 500) << "only the cloud changed: adopted in the middle of the round";
  EXPECT_EQ(stored().StatItems()["lostRounds"], 1) << "the adopted profile carries the round's stake";
  EXPECT_EQ(stored().getLivesNumber(), 3);

  PlayerController* b = ball();
  ASSERT_NE(b, nullptr);
  b->setGottenItems(b->getItemsToTake() - 1);
  b->setGottenItems(b->getItemsToTake());
  b->setCountText();
  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  ASSERT_GT(result()->getNumStars(), 0);
  PlayerData after = stored();
  EXPECT_EQ(after.StatItems()["lostRounds"], 0) << "the win takes back what the round put there, no more";
  EXPECT_EQ(after.StatItems()["lostLives"], 0);
  EXPECT_EQ(after.StatItems()["wonRounds"], 4);
  EXPECT_EQ(after.getLivesNumber(), 4) << "the staked life comes back, and no life is made";
  EXPECT_FALSE(SaveLoadManager::roundStaked()) << "the result settles the stake";
}

}  // namespace
}  // namespace kv::testing
