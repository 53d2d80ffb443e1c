// The result screen on the real MiniGame scene: what the player sees after a round, the
// profile on disk afterwards, and the buttons that leave the screen.
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/ResultPanel/" + p; }

class RoundResultTest : public RoundSceneTest {
 protected:
  // A level-1 profile with two lives and a coin skill at level 0.
  void startRound(int lives = 2, int level = 1) {
    PlayerData p;
    p.livesNumber = lives;
    p.level = level;
    p.coins = 10;
    p.skills.push_back(Skill(7, 100, "coins", 1.0f));
    saveProfile(p);
    enterRound();
    tap("RoundCanvas/GoButton");
  }
  // Takes every gem the way the ball counts them.
  void takeAllGems() {
    PlayerController* b = ball();
    b->setGottenItems(b->getItemsToTake() - 1);
    b->setGottenItems(b->getItemsToTake());
    b->setCountText();
  }
  void countUp() {
    for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
    frames(3);
  }
};

TEST_F(RoundResultTest, WonRoundShowsItsScoreAndGivesTheLifeBack) {
  startRound();
  seconds(1);
  int livesDuringRound = stored().livesNumber;
  EXPECT_EQ(livesDuringRound, 1) << "the ball stakes one life when it starts";
  takeAllGems();
  frames(1);
  EXPECT_TRUE(shown("RoundCanvas/ResultPanel"));
  EXPECT_EQ(ball()->getWayToEnd(), "success");
  ResultPanel* rp = result();
  EXPECT_EQ(rp->round().wayToEnd, "success");
  EXPECT_EQ(rp->getNumStars(), 3);
  countUp();
  EXPECT_TRUE(rp->buttonsEnabled());
  EXPECT_EQ(textOf(at("GemsPanel/ScoreRow/ScoreText")), std::to_string(rp->getFinalScore()));
  EXPECT_EQ(textOf(at("GemsPanel/BonusRow/TimeBonusText")), "+" + std::to_string(rp->scored().timeBonus));
  EXPECT_EQ(textOf(at("ExpPanel/ExpGroup/ExpText")), std::to_string(stored().experience));
  PlayerData after = stored();
  EXPECT_EQ(after.livesNumber, 2);
  EXPECT_EQ(after.roundsWining, 1);
  EXPECT_EQ(after.stars, 3);
  EXPECT_EQ(after.experience, rp->getFinalScore());
  EXPECT_EQ(after.statItems["wonRounds"], 1);
  EXPECT_EQ(after.statItems["threeStarGames"], 1);
  EXPECT_EQ(after.statItems["lostRounds"], 0);
}

// The score reads as a sum: the gems' share, the bonus with "+", the penalty with a minus
// sign, the total last; a sum below 0 says why the score stops at 0. The experience
// number has its caption.
TEST_F(RoundResultTest, TheScoreReadsAsTheSumOfItsSignedTerms) {
  struct Case {
    int gems, falls;
    float timeLeft;
    bool floor;
  };
  for (Case c : {Case{3, 2, 20, false}, Case{0, 3, 40, true}}) {
    SCOPED_TRACE(c.gems);
    startRound();
    seconds(1);
    ResultPanel* rp = result();
    rp->gameObject().setActive(true);
    rp->setValues(c.gems, 0, 6, c.timeLeft, 120, c.falls, "time out");
    rp->setScore();
    countUp();
    const RoundScore& s = rp->scored();
    ASSERT_GT(s.timeBonus, 0);
    ASSERT_GT(s.fallsPenalty, 0);
    EXPECT_EQ(textOf(at("GemsPanel/GemsRow/GemsScoreText")), std::to_string(s.gemsScore));
    EXPECT_EQ(textOf(at("GemsPanel/BonusRow/TimeBonusText")), "+" + std::to_string(s.timeBonus));
    EXPECT_EQ(textOf(at("GemsPanel/PenaltyRow/FallsPenaltyText")), "\u2212" + std::to_string(s.fallsPenalty));
    EXPECT_EQ(textOf(at("GemsPanel/ScoreRow/ScoreText")), std::to_string(rp->getFinalScore()));
    EXPECT_EQ(shown(at("GemsPanel/ScoreFloorNote")), c.floor);
    if (!c.floor) EXPECT_EQ(s.gemsScore + s.timeBonus - s.fallsPenalty, rp->getFinalScore());
    else EXPECT_EQ(rp->getFinalScore(), 0);
    // Read top to bottom: the terms above the total.
    auto y = [&](const char* row) { return find(at(std::string("GemsPanel/") + row))->getComponent<RectTransform>()->screenRect().y; };
    EXPECT_GT(y("GemsRow"), y("BonusRow"));
    EXPECT_GT(y("BonusRow"), y("PenaltyRow"));
    EXPECT_GT(y("PenaltyRow"), y("ScoreRow"));
    EXPECT_EQ(textOf(at("ExpPanel/ExpCaption")), "Experiencia");
    tearDownWorld();
  }
}

TEST_F(RoundResultTest, ResignedRoundIsALossAndKeepsTheStakedLife) {
  startRound();
  seconds(1);
  ball()->GameOver();
  frames(1);
  ResultPanel* rp = result();
  EXPECT_EQ(rp->round().wayToEnd, "Resign");
  EXPECT_EQ(rp->getNumStars(), 0);
  countUp();
  PlayerData after = stored();
  EXPECT_EQ(after.livesNumber, 1);
  EXPECT_EQ(after.roundsLosing, 1);
  EXPECT_EQ(after.statItems["lostRounds"], 1);
  EXPECT_EQ(textOf(at("LivePanel/LivesGroup/Inner/LivesText")), "1");
}

TEST_F(RoundResultTest, PlayAgainGrowsANewCourseBehindTheDoors) {
  startRound();
  takeAllGems();
  countUp();
  uint64_t oldBall = ball()->gameObject().id();
  tap(at("ButtonNextRound"));
  EXPECT_EQ(WindowsLoading::levelToLoad, "MiniGame");
  for (int i = 0; i < 300 && ball() && ball()->gameObject().id() == oldBall; ++i) frames(1);
  ASSERT_NE(ball(), nullptr);
  EXPECT_NE(ball()->gameObject().id(), oldBall);
  EXPECT_EQ(world_->sceneName(), "MiniGame");
}

TEST_F(RoundResultTest, PlayAgainWithoutLivesGoesToTheMenu) {
  startRound(1);
  seconds(1);
  ball()->GameOver();  // a lost round: the staked life stays lost, none are left
  countUp();
  EXPECT_EQ(stored().livesNumber, 0);
  tap(at("ButtonNextRound"));
  EXPECT_EQ(WindowsLoading::levelToLoad, "MainMenu");
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
}

TEST_F(RoundResultTest, MenuButtonRestartsTheRefillAndLeaves) {
  startRound();
  takeAllGems();
  countUp();
  clock_->advanceSeconds(30);
  int64_t now = clock().localTicks();
  tap(at("ButtonExitHome"));
  EXPECT_GE(stored().livesRefillTime, now);
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

// The way a player enters a round and leaves it again: the menu's play button, the
// course behind the doors, the go button, the result screen's menu button.
TEST_F(RoundResultTest, FromTheMenuIntoARoundAndBack) {
  prefs().setInt("privacy", 1);
  saveProfile(PlayerData());
  boot();
  ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
  seconds(1.5);
  ASSERT_NO_FATAL_FAILURE(playFromMenu());
  EXPECT_FALSE(ball()->isPaused());
  seconds(1);
  takeAllGems();
  countUp();
  tap(at("ButtonExitHome"));
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
  // The menu refilled the new profile's 2 lives to its maximum of 5 (the refill period of
  // the reference instant is long over); the won round gave its staked life back.
  EXPECT_EQ(stored().livesNumber, 5) << "the won round gave its staked life back";
}

}  // namespace
}  // namespace kv::testing
