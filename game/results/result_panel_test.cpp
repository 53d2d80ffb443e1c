/*
 * Checks the result screen from the hand-over of a round to the end of its counting. A typical
 * test saves a profile, builds a panel, passes the round's counts through endRound and compares
 * the stored profile with hand-worked numbers. Where the animation matters, it then runs frames of
 * a sixtieth of a second and reads the labels and flags back. The profile must be saved before
 * endRound, because setScore loads it at that moment.
 */
#include "game/results/result_panel.h"

#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/ball/round_platform.h"
#include "game/online/play_games_controller.h"
#include "game/profile/profile_test_support.h"

namespace kv {
namespace {

// A result screen with the objects whose shown state the rules talk about; no widgets,
// so texts and flags are read back through the round platform's mirror.
class ResultPanelTest : public testing::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // Stored preferences and the list of sent scores outlive a single test, so both are emptied
    // here to keep one test's profile or posts out of the next.
    prefs().deleteAll();
    PlayGamesController::sentScores.clear();
  }
  void TearDown() override {
    prefs().deleteAll();
    ProfileTest::TearDown();
  }

  GameObject* child(GameObject* parent, const std::string& name) {
    return world.createObject(name, &parent->transform());
  }

  ResultPanel& build() {
    GameObject* root = world.createObject("ResultPanel");
    panel = root->addComponent<ResultPanel>();
    GameObject* expGroup = child(root, "ExpGroup");
    // The mark is created before its label in both groups, because gainMark takes the parent's
    // first child; the other way round it would return the label itself.
    expMark = child(expGroup, "ExpMark");
    panel->expText = child(expGroup, "ExpText");
    GameObject* coinGroup = child(root, "CoinGroup");
    coinMark = child(coinGroup, "CoinMark");
    panel->coinsText = child(coinGroup, "CoinsText");
    // Pairs panel fields with child names. Fields left out, such as the gems text and the title,
    // stay null, so these tests also run the panel with parts of its screen absent.
    for (auto [field, name] : std::initializer_list<std::pair<GameObject* ResultPanel::*, const char*>>{
             {&ResultPanel::boosterJumpText, "Jump"},
             {&ResultPanel::scoreText, "Score"}, {&ResultPanel::timeBonusText, "Bonus"},
             {&ResultPanel::fallsPenaltyText, "Penalty"}, {&ResultPanel::gottenCoinsText, "Gotten"},
             {&ResultPanel::livesText, "Lives"}, {&ResultPanel::levelText, "Level"},
             {&ResultPanel::leftStar, "Star1"}, {&ResultPanel::centerStar, "Star2"},
             {&ResultPanel::rightStar, "Star3"}, {&ResultPanel::buttonNextRound, "Next"},
             {&ResultPanel::buttonExitHome, "Home"}, {&ResultPanel::adsPanel, "Ads"},
             {&ResultPanel::giftPanel, "Gift"}, {&ResultPanel::nextLevelPanel, "LevelUp"},
             {&ResultPanel::boosterPanelInfo, "Info"}, {&ResultPanel::scoreBar, "ScoreBar"},
             {&ResultPanel::veilLayerMiniPanels, "Veil"}})
      panel->*field = child(root, name);
    world.frame(1.0 / 60);  // starts and hides itself
    return *panel;
  }

  // The ball's hand-over at the end of a round.
  void endRound(const RoundCounts& r) {
    // onStart has hidden the object, so it must be active again for later frames to reach onFrame.
    // The values go in before setScore, which reads them.
    panel->gameObject().setActive(true);
    panel->setValues(r.gottenItems, r.gottenCoins, r.totalItems, r.timeLeft, r.totalTime, r.falls, r.wayToEnd);
    panel->setScore();
  }

  void runUntilButtons(int maxFrames = 2000) {
    // The limit ends the loop if the buttons stay off, so the caller has to check buttonsEnabled
    // itself where that matters.
    for (int i = 0; i < maxFrames && !panel->buttonsEnabled(); ++i) world.frame(1.0 / 60);
  }

  PlayerData saved() {
    auto p = SaveLoadManager::LoadPrefs();
    // A missing profile is recorded as a failure, and the default returned keeps the test running
    // without reading an empty optional.
    EXPECT_TRUE(p.has_value());
    return p.value_or(PlayerData());
  }

  World world;
  ResultPanel* panel = nullptr;
  GameObject *expMark = nullptr, *coinMark = nullptr;
};

// A starting point whose results are easy to work out by hand. With roundsWithoutGift at 0 a win
// only raises the count, so no random roll takes part unless a test changes it.
PlayerData profileAtLevel1() {
  PlayerData p;
  p.coins = 40;
  p.stars = 5;
  p.livesNumber = 1;  // the ball staked one of two
  p.roundsWining = 2;
  p.roundsLosing = 0;
  p.roundsWithoutGift = 0;
  p.statItems["lostLives"] = 3;
  p.statItems["lostRounds"] = 4;
  p.skills.push_back(Skill(7, 100, "coins", 1.0f));  // level 0: multiplier 1
  return p;
}

TEST_F(ResultPanelTest, StartsHiddenWithZeroedCountersAndButtonsOff) {
  build();
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(round::text(panel->scoreText), "0");
  EXPECT_FALSE(round::interactable(panel->buttonNextRound));
  EXPECT_FALSE(panel->giftPanel->activeSelf());
  EXPECT_TRUE(panel->boosterPanelInfo->activeSelf());
}

TEST_F(ResultPanelTest, WonRoundGivesTheLifeBackAndSavesEverything) {
  PlayerData p = profileAtLevel1();
  SaveLoadManager::SavePrefs(p);
  // Turns on posting to the leaderboard, which the check of sentScores below relies on; the
  // lost-round test leaves it off and expects an empty list.
  prefs().setInt("sync", 1);
  build();
  endRound({10, 12, 10, 30, 120, 0, "success"});

  // The bonus of 41 and no penalty leave 1100 as the gems' share of this score.
  EXPECT_EQ(panel->getFinalScore(), 1141);
  EXPECT_EQ(panel->getNumStars(), 3);
  EXPECT_EQ(round::text(panel->timeBonusText), "+41");
  EXPECT_EQ(round::text(panel->fallsPenaltyText), "0");
  EXPECT_EQ(round::text(panel->gottenCoinsText), "12");
  EXPECT_EQ(round::text(panel->livesText), "2") << "the life given back shows";

  PlayerData after = saved();
  // One life was left after the stake and the win adds one. The coins go from 40 to 52 and the
  // stars from 5 to 8 in the same way.
  EXPECT_EQ(after.livesNumber, 2);
  EXPECT_EQ(after.coins, 52);
  EXPECT_EQ(after.stars, 8);
  EXPECT_EQ(after.roundsWining, 3);
  EXPECT_EQ(after.roundsLosing, 0);
  EXPECT_EQ(after.roundsWithoutGift, 1);
  EXPECT_EQ(after.experience, 1141);
  EXPECT_EQ(after.statItems["threeStarGames"], 1);
  EXPECT_EQ(after.statItems["wonRounds"], 1);
  EXPECT_EQ(after.statItems["lostRounds"], 3);
  EXPECT_EQ(after.statItems["lostLives"], 2);
  EXPECT_EQ(after.livesRefillTime, clock().localTicks());
  ASSERT_EQ(PlayGamesController::sentScores.size(), 1u);
  EXPECT_EQ(PlayGamesController::sentScores[0], (PlayGamesController::ScorePost{"leaderboard_best_score", 1141}));

  const AnalyticsEvent& e = analytics_->events.back();
  EXPECT_EQ(e.name, "level_end");
  EXPECT_EQ(e.params[0].text, "success");

  // Counting: score and experience arrive, then coins one per step; buttons last.
  runUntilButtons();
  EXPECT_TRUE(panel->buttonsEnabled());
  // In steps of 9 the experience goes from 1134 to 1143 in the frame where the score lands on
  // 1141, and the next frame sets it to 1141.
  world.frame(1.0 / 60);  // the experience counter may pass its target for one frame
  EXPECT_EQ(round::text(panel->scoreText), "1141");
  EXPECT_EQ(round::text(panel->expText), "1141");
  EXPECT_TRUE(round::getBool(panel->leftStar, "IsOneStar"));
  EXPECT_TRUE(round::getBool(panel->centerStar, "IsTwoStars"));
  EXPECT_TRUE(round::getBool(panel->rightStar, "IsThreeStars"));
  // The coins start once the score is in and need twelve steps of 0.05 seconds plus the frames
  // between them, well inside the twelve simulated seconds allowed.
  for (int i = 0; i < 60 * 12 && round::text(panel->coinsText) != "52"; ++i) world.frame(1.0 / 60);
  EXPECT_EQ(round::text(panel->coinsText), "52");
}

TEST_F(ResultPanelTest, LostRoundKeepsTheStakedLifeAndCountsTheLoss) {
  PlayerData p = profileAtLevel1();
  p.rewards.push_back(RewardObject(3));
  // A reward score above zero is needed to see that the loss resets it.
  p.rewards.back().score = 4;
  SaveLoadManager::SavePrefs(p);
  build();
  endRound({5, 3, 10, 30, 120, 2, "time out"});

  EXPECT_EQ(panel->getFinalScore(), 371);
  EXPECT_EQ(panel->getNumStars(), 0);
  EXPECT_EQ(round::text(panel->livesText), "1");
  PlayerData after = saved();
  EXPECT_EQ(after.livesNumber, 1);
  EXPECT_EQ(after.roundsWining, 0);
  EXPECT_EQ(after.roundsLosing, 1);
  // A lost round does not reach giftRoll, so the count stays at 0.
  EXPECT_EQ(after.roundsWithoutGift, 0);
  // Coins and experience are still paid on a loss: 40 + 3 coins, and the whole score of 371.
  EXPECT_EQ(after.coins, 43);
  EXPECT_EQ(after.experience, 371);
  for (auto& r : after.rewards)
    if (r.id == 3) EXPECT_EQ(r.score, 0);
  // "sync" is off: nothing was posted.
  EXPECT_TRUE(PlayGamesController::sentScores.empty());
}

TEST_F(ResultPanelTest, CoinSkillDoublesTheRoundsCoins) {
  PlayerData p = profileAtLevel1();
  p.skills[0].level = 1;  // value 1.0: multiplier 2
  SaveLoadManager::SavePrefs(p);
  build();
  endRound({10, 12, 10, 30, 120, 0, "success"});
  EXPECT_EQ(round::text(panel->gottenCoinsText), "12(x2)");
  // 40 coins plus 12 times 2.
  EXPECT_EQ(saved().coins, 64);
}

TEST_F(ResultPanelTest, LevelUpOpensTheNoticeWhileCounting) {
  PlayerData p = profileAtLevel1();
  // 500 short of the 10000 that end the level, so a score of 1141 crosses it and leaves 641 on
  // level 2.
  p.experience = 9500;
  SaveLoadManager::SavePrefs(p);
  build();
  endRound({10, 0, 10, 30, 120, 0, "success"});
  EXPECT_FALSE(panel->getNextLevelOver());
  PlayerData after = saved();
  EXPECT_EQ(after.level, 2);
  EXPECT_EQ(after.experience, 9500 + 1141 - 10000);

  bool noticeSeen = false;
  // The notice comes up during counting, not at scoring: 56 steps take the label past 10000 and
  // the next one opens it, far below the limit of 400 frames.
  for (int i = 0; i < 400 && !noticeSeen; ++i) {
    world.frame(1.0 / 60);
    noticeSeen = panel->nextLevelPanel->activeSelf();
  }
  ASSERT_TRUE(noticeSeen);
  EXPECT_EQ(round::text(panel->levelText), "2");
  EXPECT_TRUE(panel->veilLayerMiniPanels->activeSelf());
  panel->closeNextLevelPanelAction();
  EXPECT_TRUE(panel->getNextLevelOver());
  EXPECT_FALSE(panel->veilLayerMiniPanels->activeSelf()) << "the veil must not stay over the buttons";
  runUntilButtons();
  // The buttons come on when the score arrives, after 127 frames. By then the experience has had
  // 70 steps on the new level and shows 630, so it needs a few more frames to reach 641.
  for (int i = 0; i < 200; ++i) world.frame(1.0 / 60);
  EXPECT_EQ(round::text(panel->expText), std::to_string(after.experience));
}

TEST_F(ResultPanelTest, GiftOfferHoldsTheButtonsUntilClosed) {
  PlayerData p = profileAtLevel1();
  // Two rounds without a gift are what giftRoll needs before it rolls at all.
  p.roundsWithoutGift = 2;
  SaveLoadManager::SavePrefs(p);
  build();
  // Set after build and before endRound, since the roll happens inside setScore.
  panel->probabilityGift = 100;
  endRound({10, 0, 10, 30, 120, 0, "success"});
  EXPECT_TRUE(panel->getRegalo());
  EXPECT_EQ(saved().roundsWithoutGift, 0);
  // The offer opens once the score has arrived and keeps the buttons off until closed.
  for (int i = 0; i < 400 && !panel->adsPanel->activeSelf(); ++i) world.frame(1.0 / 60);
  ASSERT_TRUE(panel->adsPanel->activeSelf());
  // One more frame shows that onFrame, which enables the buttons on its own once the score is in,
  // leaves them off while the offer is open.
  world.frame(1.0 / 60);
  EXPECT_FALSE(round::interactable(panel->buttonNextRound));
  panel->closeAdsPanelAction();
  runUntilButtons();
  EXPECT_TRUE(panel->buttonsEnabled());
}

TEST_F(ResultPanelTest, GiftRollCountsUpBeforeItCanOffer) {
  build();
  PlayerData p;
  // Even at 100 the first two calls must only count, which shows that the count is tested before
  // the chance.
  panel->probabilityGift = 100;
  panel->giftRoll(p, 0);
  EXPECT_EQ(p.roundsWithoutGift, 1);
  EXPECT_FALSE(panel->getRegalo());
  panel->giftRoll(p, 1);
  EXPECT_EQ(p.roundsWithoutGift, 2);
  // With a chance of 0 the roll cannot succeed, so the count has to stay at 2, neither raised nor
  // reset.
  panel->probabilityGift = 0;
  panel->giftRoll(p, 2);
  EXPECT_EQ(p.roundsWithoutGift, 2);
  EXPECT_FALSE(panel->getRegalo());
}

}  // namespace
}  // namespace kv
