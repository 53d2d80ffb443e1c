// What the option parser accepts: the forms a user may write, taken as meant.
#include "app/options.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

// The seed is the largest uint64_t, 2^64-1, so reading it through a signed or floating type would
// fail here. A value joined with "=" is taken as it stands, even when it begins with a dash.
TEST(Options, AcceptsPlainDecimalsAndDashValuesGivenInline) {
  std::string err;
  auto o = parseOptions({"--autoplay", "3", "--difficulty", "2.5", "--level", "12", "--frames", "0", "--seed",
                         "18446744073709551615", "--data-dir=-odd", "--screenshot=--shot.png"},
                        err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->autoplay, 3);
  EXPECT_FLOAT_EQ(*o->difficulty, 2.5f);
  EXPECT_EQ(*o->level, 12);
  // Zero frames must stay distinct from the default of -1, which runs until the game quits.
  EXPECT_EQ(o->frames, 0);
  EXPECT_EQ(*o->seed, 18446744073709551615ull);
  EXPECT_EQ(o->dataDir, "-odd");
  EXPECT_EQ(o->screenshot, "--shot.png");
}

TEST(Options, RefusesFractionsWithoutDigitsOnBothSides) {
  // Each value breaks the form another way: no digit after the point, none before it, two points
  // together, a lone dash, a second point.
  for (const char* v : {"2.", ".5", "1..2", "-", "4.0.1"}) {
    std::string err;
    EXPECT_FALSE(parseOptions({"--difficulty", v}, err)) << v;
    EXPECT_NE(err.find("--difficulty"), std::string::npos) << v << ": " << err;
  }
}

TEST(Options, GameServiceFaultsAccountsAndViews) {
  std::string err;
  auto o = parseOptions({"--game-service-fault", "slow", "--game-service-account", "Ana, ana@example.com",
                         "--game-service-view", "leaderboard:best"},
                        err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->gameServiceFault, "slow");
  EXPECT_EQ(o->gameServiceAccount, "Ana, ana@example.com");
  EXPECT_EQ(o->gameServiceView, "leaderboard:best");
  // An account needs a name, a comma and an address with "@"; a leaderboard view needs an id after
  // its colon.
  const std::pair<const char*, const char*> bad[] = {
      {"--game-service-fault", "broken"},     {"--game-service-account", "Ana"},
      {"--game-service-account", "Ana,nope"}, {"--game-service-account", ",a@b.lt"},
      {"--game-service-view", "shop"},        {"--game-service-view", "leaderboard:"},
  };
  for (auto [opt, v] : bad) {
    EXPECT_FALSE(parseOptions({opt, v}, err)) << opt << " " << v;
    // The message has to name the option at fault, since main prints it to the user.
    EXPECT_NE(err.find(opt), std::string::npos) << err;
  }
}

TEST(Options, RenderScaleIsAPercentageOrAuto) {
  std::string err;
  const std::pair<const char*, int> good[] = {{"50", 50}, {"75", 75}, {"100", 100}, {"auto", 0}};
  for (auto [v, want] : good) {
    auto o = parseOptions({"--render-scale", v}, err);
    ASSERT_TRUE(o) << v << ": " << err;
    EXPECT_EQ(o->renderScale, want) << v;
  }
  // An empty optional differs from 0: 0 asks for automatic scaling and overrides the preference.
  EXPECT_FALSE(parseOptions({}, err)->renderScale) << "without the option the setting decides";
  // 49 and 101 sit just outside the range, and "Auto" shows that the word is case-sensitive.
  for (const char* v : {"49", "101", "0.5", "+75", "-50", "75%", "", "Auto"}) {
    EXPECT_FALSE(parseOptions({"--render-scale", v}, err)) << v;
    EXPECT_NE(err.find("--render-scale"), std::string::npos) << v << ": " << err;
  }
}

}  // namespace
}  // namespace kv::app
