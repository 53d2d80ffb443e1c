// The gift offer on a won round's result screen, on the real round content: the offer
// after the count, the video through the advertising service, the prize on its panel and
// in the saved profile, and the counters that follow.
#include "engine/services/ads_service.h"
#include "engine/ui/icon.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/ResultPanel/" + p; }

class RoundGift : public RoundSceneTest {
 protected:
  // A won round of a player due an offer (two won rounds without one).
  void winRoundDueAnOffer() {
    PlayerData p;
    p.livesNumber = 3;
    p.roundsWithoutGift = 2;
    p.livesRefillTime = 12345;
    saveProfile(p);
    enterRound();
    world_->setService<AdsService>(&ads_);
    result()->probabilityGift = 100;
    tap("RoundCanvas/GoButton");
    seconds(0.5);
    PlayerController* b = ball();
    b->setGottenItems(b->getItemsToTake() - 1);
    b->setGottenItems(b->getItemsToTake());
    b->setCountText();
    for (int i = 0; i < 60 * 30 && !shown(at("AdsPanel")); ++i) frames(1);
  }
  ManualAdsService ads_;
};

TEST_F(RoundGift, AWatchedVideoDrawsAPrizeThatReachesTheProfileAndTheCounters) {
  winRoundDueAnOffer();
  ASSERT_TRUE(shown(at("AdsPanel")));
  EXPECT_EQ(stored().roundsWithoutGift, 0);
  tap(at("AdsPanel/ButtonWatch"));
  ASSERT_EQ(ads_.shown, std::vector<std::string>{"rewardedVideo"});
  EXPECT_FALSE(shown(at("AdsPanel")));
  PlayerData before = stored();
  ASSERT_TRUE(ads_.answer(AdResult::Finished));
  frames(1);
  ASSERT_TRUE(shown(at("GiftPanel")));
  const std::string gift = result()->lastGift();
  EXPECT_FALSE(textOf(at("GiftPanel/GiftText")).empty());
  EXPECT_NE(find(at("GiftPanel/GiftImage"))->getComponent<UiIcon>()->icon, "redeem") << "the prize's own picture";
  PlayerData after = stored();
  EXPECT_EQ(after.livesRefillTime, PlayerData::kRefillReferenceTicks);
  if (gift == "Heart") EXPECT_EQ(after.livesNumber, before.livesNumber + 1);
  if (gift == "Coin") EXPECT_GT(after.coins, before.coins);
  if (gift == "Jump") EXPECT_GT(after.boosterJump, before.boosterJump);
  if (gift == "Speed") EXPECT_GT(after.boosterSpeed, before.boosterSpeed);
  if (gift == "Shield") EXPECT_GT(after.boosterShield, before.boosterShield);

  tap(at("GiftPanel/ButtonClose"));
  EXPECT_FALSE(shown(at("GiftPanel")));
  // The prize stays on the result screen once its panel is closed, picture and words.
  EXPECT_TRUE(shown(at("BoostersPanel/Gift/GiftImage")));
  EXPECT_EQ(textOf(at("BoostersPanel/Gift/GiftText")), textOf(at("GiftPanel/GiftText")));
  EXPECT_EQ(find(at("BoostersPanel/Gift/GiftImage"))->getComponent<UiIcon>()->icon,
            find(at("GiftPanel/GiftImage"))->getComponent<UiIcon>()->icon);
  seconds(3);
  // The counters move up to the profile's values.
  EXPECT_EQ(textOf(at("TimePanel/CoinsGroup/CoinsText")), std::to_string(stored().coins));
  EXPECT_EQ(textOf(at("BoostersPanel/Jump/Value/BoosterJumpText")), std::to_string(stored().boosterJump));
  EXPECT_TRUE(result()->buttonsEnabled());
  EXPECT_FALSE(shown(at("VeilMini"))) << "nothing is left over the result screen's buttons";
  tap(at("ButtonExitHome"));  // fails if anything covers it
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
}

TEST_F(RoundGift, DecliningOrASkippedVideoGivesNothing) {
  for (bool decline : {true, false}) {
    SCOPED_TRACE(decline ? "declined" : "skipped");
    winRoundDueAnOffer();
    ASSERT_TRUE(shown(at("AdsPanel")));
    PlayerData before = stored();
    if (decline) {
      tap(at("AdsPanel/ButtonClose"));
    } else {
      tap(at("AdsPanel/ButtonWatch"));
      ASSERT_TRUE(ads_.answer(AdResult::Skipped));
      frames(1);
    }
    EXPECT_FALSE(shown(at("AdsPanel")));
    EXPECT_FALSE(shown(at("GiftPanel")));
    EXPECT_FALSE(shown(at("VeilMini")));
    EXPECT_EQ(stored().coins, before.coins);
    EXPECT_EQ(stored().livesRefillTime, before.livesRefillTime);
    tearDownWorld();
    ads_.shown.clear();
  }
}

}  // namespace
}  // namespace kv::testing
