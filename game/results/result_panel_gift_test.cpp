/*
 * Checks the gift lottery's odds, what a prize does to the score and the saved profile, and how
 * often the offer comes up. The tests steer chance by seeding the shared generator, so each run
 * repeats exactly. The odds are measured on the static draw alone, the prize on a panel with no
 * objects wired, and the cadence on one profile carried through a row of panels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/ball/round_platform.h"
#include "game/profile/profile_test_support.h"
#include "game/results/result_panel.h"

namespace kv {
namespace {

class GiftLottery : public testing::ProfileTest {};

// Each share within five standard deviations of its stated chance.
TEST_F(GiftLottery, PrizesFollowTheStatedChances) {
  random().seed(99);
  // A multiple of 99 makes the main expected counts whole, for example 10000 lives and 30000 coin
  // prizes.
  const int n = 99000;
  std::map<std::string, int> kind;
  std::map<int, int> coins, boosters;
  std::map<double, int> multipliers;
  int coinDraws = 0, xpDraws = 0, boosterDraws = 0;
  for (int i = 0; i < n; ++i) {
    auto g = ResultPanel::drawGift();
    ++kind[g.image];
    if (g.image == "Coin") ++coins[g.amount], ++coinDraws;
    if (g.image == "Experience") ++multipliers[g.multiplier], ++xpDraws;
    if (g.image == "Jump" || g.image == "Speed" || g.image == "Shield") ++boosters[g.amount], ++boosterDraws;
  }
  auto near = [](int count, int total, double p, const char* what) {
    // This is the binomial standard deviation. For lives it is about 95, so the count may stray
    // from 10000 by about 474.
    double sd = std::sqrt(total * p * (1 - p));
    EXPECT_NEAR(count, total * p, 5 * sd) << what;
  };
  // The shares are out of 99 because the draw runs from 1 to 99.
  near(kind["Heart"], n, 10 / 99.0, "life");
  near(kind["Coin"], n, 30 / 99.0, "coins");
  near(kind["Experience"], n, 40 / 99.0, "experience");
  near(kind["Jump"] + kind["Speed"] + kind["Shield"], n, 19 / 99.0, "boosters");
  // The shares from here on are taken within their own kind, so the total is that kind's count and
  // not `n`.
  near(kind["Jump"], kind["Jump"] + kind["Speed"] + kind["Shield"], 33 / 99.0, "jump among boosters");
  near(coins[1], coinDraws, 30 / 99.0, "1 coin");
  near(coins[3], coinDraws, 30 / 99.0, "3 coins");
  near(coins[5], coinDraws, 20 / 99.0, "5 coins");
  near(coins[10], coinDraws, 19 / 99.0, "10 coins");
  near(multipliers[1.5], xpDraws, 60 / 99.0, "x1.5");
  near(multipliers[2.0], xpDraws, 30 / 99.0, "x2");
  near(multipliers[3.0], xpDraws, 9 / 99.0, "x3");
  near(boosters[1], boosterDraws, 0.5, "one booster");
  EXPECT_EQ(boosters[1] + boosters[2], boosterDraws) << "one or two boosters, never more";
}

TEST_F(GiftLottery, AnyPrizeClearsTheRefillAndOneAndAHalfTimes101Is152) {
  World world;
  auto* panel = world.createObject("Result")->addComponent<ResultPanel>();
  // About one draw in four is the x1.5 experience prize, so the search ends after a few seeds;
  // running out of seeds fails the test.
  for (uint64_t seed = 1; seed < 400; ++seed) {
    PlayerData p;
    // A value other than the reference time makes the reset visible.
    p.setLivesRefillTime(12345);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    random().seed(seed);
    auto g = ResultPanel::drawGift();
    if (g.image != "Experience" || g.multiplier != 1.5) continue;
    // Seeding again makes giftLotery repeat the draw just inspected, as long as nothing draws from
    // the generator before it does.
    random().seed(seed);
    panel->setFinalScoreForTesting(101);
    panel->giftLotery();
    EXPECT_EQ(panel->getFinalScore(), 152) << "151.5 goes to the even neighbour";
    auto after = SaveLoadManager::LoadPrefs().value();
    // The fresh profile started at 0, so this is just the gain, 152 - 101.
    EXPECT_EQ(after.getExperience(), 51);
    EXPECT_EQ(after.getLivesRefillTime(), PlayerData::kRefillReferenceTicks);
    return;
  }
  FAIL() << "no seed drew the x1.5 prize";
}

TEST_F(GiftLottery, OfferCadenceAtZeroAndAHundredPercent) {
  World world;
  for (int chance : {0, 100}) {
    SCOPED_TRACE(chance);
    // The count of rounds without a gift lives in this profile and carries over from one panel to
    // the next.
    PlayerData p;
    std::string offers;
    for (int round = 1; round <= 9; ++round) {
      // Each round has its own result screen.
      auto* panel = world.createObject("Result")->addComponent<ResultPanel>();
      panel->probabilityGift = chance;
      panel->giftRoll(p, p.getRoundsWithoutGift());
      offers += panel->getRegalo() ? 'o' : '.';
    }
    // At 100 percent the count goes 0, 1, 2 and the third round offers and resets it, so each
    // third round has an offer. At 0 percent the count waits at 2 and no offer comes.
    EXPECT_EQ(offers, chance == 0 ? "........." : "..o..o..o");
  }
}

}  // namespace
}  // namespace kv
