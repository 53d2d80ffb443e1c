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

class OnlineRound : public RoundSceneTest {
 protected:
  void TearDown() override {
    tearDownWorld();
    if (!oldDataDir_.empty()) setDataDir(oldDataDir_);
    RoundSceneTest::TearDown();
  }
  // A round played from the menu, signed in by script to the local game service (its
  // database in this test's own folder) with a fresh profile.
  void playSignedIn() {
    prefs().setInt("privacy", 1);
    prefs().setInt("sync", 1);
    saveProfile(PlayerData());
    oldDataDir_ = dataDir();
    setDataDir(dir_);
    app::Options opt;
    opt.gameServiceAccount = "Ann,ann@example.org";
    boot(opt);
    gs_ = world_->service<LocalGameService>();
    ASSERT_NE(gs_, nullptr);
    ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
    seconds(1.5);
    ASSERT_TRUE(PlayGamesController::current() && PlayGamesController::current()->isAuthenticated());
    ASSERT_NO_FATAL_FAILURE(playFromMenu());
    ASSERT_EQ(stored().StatItems()["lostRounds"], 1) << "the round is counted lost at its start";
  }
  // Another device's progress reaches the cloud and the next sync meets it.
  void otherDeviceCommits(PlayerData other) {
    auto id = gs_->store().findAccountByEmail("ann@example.org");
    ASSERT_TRUE(id);
    GsSavedGame g;
    ASSERT_EQ(gs_->store().openSavedGame(*id, PlayGamesController::m_saveFileName, g, 0), GsStatus::Success);
    other.cloudLastSavedDate = clock().fileTimeUtc();
    auto bytes = *SaveLoadManager::playerDataToByteArray(&other);
    ASSERT_EQ(gs_->store().commitSavedGame(*id, g, {bytes.begin(), bytes.end()}, {}, 0), GsStatus::Success);
    seconds(11);
  }
  // The round won with every gem, through to the result screen's buttons.
  void win() {
    PlayerController* b = ball();
    ASSERT_NE(b, nullptr);
    b->setGottenItems(b->getItemsToTake() - 1);
    b->setGottenItems(b->getItemsToTake());
    b->setCountText();
    for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
    ASSERT_GT(result()->getNumStars(), 0);
  }

  std::string oldDataDir_;
  LocalGameService* gs_ = nullptr;
};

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
  ASSERT_NO_FATAL_FAILURE(playSignedIn());

  // Another device's progress reaches the cloud; it has lost no round.
  PlayerData other;
  other.setCoins(500);
  other.setLivesNumber(4);
  other.StatItems()["wonRounds"] = 3;
  ASSERT_NO_FATAL_FAILURE(otherDeviceCommits(other));
  ASSERT_EQ(stored().getCoins(), 500) << "only the cloud changed: adopted in the middle of the round";
  EXPECT_EQ(stored().StatItems()["lostRounds"], 1) << "the adopted profile carries the round's stake";
  EXPECT_EQ(stored().getLivesNumber(), 3);

  ASSERT_NO_FATAL_FAILURE(win());
  PlayerData after = stored();
  EXPECT_EQ(after.StatItems()["lostRounds"], 0) << "the win takes back what the round put there, no more";
  EXPECT_EQ(after.StatItems()["lostLives"], 0);
  EXPECT_EQ(after.StatItems()["wonRounds"], 4);
  EXPECT_EQ(after.getLivesNumber(), 4) << "the staked life comes back, and no life is made";
  EXPECT_FALSE(SaveLoadManager::roundStaked()) << "the result settles the stake";
}

// The lives the round's falls cost before the adoption stay lost on the adopted profile,
// counted by their cause, and a fall after it costs that profile one more.
TEST_F(OnlineRound, ACloudProfileAdoptedMidRoundCarriesTheRoundsFalls) {
  ASSERT_NO_FATAL_FAILURE(playSignedIn());
  auto fall = [&] {
    Vec3 p = ball()->transform().position();
    round::teleport(ball()->gameObject(), {p.x, ball()->getLowestPoint() - ball()->lowesPointOffset - 20, p.z});
    round::setVelocity(ball()->gameObject(), Vec3(0));
    frames(1);
    ASSERT_TRUE(ball()->isLoadingCheckPoint());
    seconds(4);  // back on the course
  };
  ASSERT_NO_FATAL_FAILURE(fall());
  ASSERT_NO_FATAL_FAILURE(fall());
  ASSERT_EQ(stored().getLivesNumber(), 2) << "the stake and two falls";
  ASSERT_EQ(stored().StatItems()["voidFalls"], 2);

  PlayerData other;
  other.setCoins(500);
  other.setLivesNumber(5);
  other.StatItems()["voidFalls"] = 7;
  other.StatItems()["lostLives"] = 10;
  ASSERT_NO_FATAL_FAILURE(otherDeviceCommits(other));
  ASSERT_EQ(stored().getCoins(), 500) << "adopted in the middle of the round";
  EXPECT_EQ(stored().getLivesNumber(), 2) << "the stake and both falls stay lost";
  EXPECT_EQ(stored().StatItems()["voidFalls"], 9);
  EXPECT_EQ(stored().StatItems()["lostLives"], 13);
  EXPECT_EQ(stored().StatItems()["lostRounds"], 1);

  ASSERT_NO_FATAL_FAILURE(fall());
  EXPECT_EQ(stored().getLivesNumber(), 1);
  EXPECT_EQ(stored().StatItems()["voidFalls"], 10);
  ASSERT_NO_FATAL_FAILURE(win());
  PlayerData after = stored();
  EXPECT_EQ(after.getLivesNumber(), 2) << "a win gives back the staked life only";
  EXPECT_EQ(after.StatItems()["lostLives"], 13);
  EXPECT_EQ(after.StatItems()["voidFalls"], 10);
  EXPECT_EQ(after.StatItems()["lostRounds"], 0);
}

}  // namespace
}  // namespace kv::testing
