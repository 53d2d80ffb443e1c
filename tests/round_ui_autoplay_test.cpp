// The autopilot in-process on the real round scene: it plays only through the round
// screen's own controls, and every round ends by a rule, at two levels and difficulties.
#include "app/autoplay.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

struct Case {
  int level, difficulty, rounds;
};

class AutopilotTest : public RoundSceneTest, public ::testing::WithParamInterface<Case> {};

TEST_P(AutopilotTest, PlaysRoundsThroughTheControls) {
  const Case c = GetParam();
  boot();
  app::Options opt;
  opt.headless = true;
  opt.autoplay = c.rounds;
  opt.level = c.level;
  opt.difficulty = float(c.difficulty);
  ::testing::internal::CaptureStdout();
  int code = app::runAutoplay(*world_, *content_, opt, true);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("summary rounds=" + std::to_string(c.rounds) + " "), std::string::npos) << out;
  EXPECT_EQ(out.find("end=Resign"), std::string::npos) << out;
  // The profile on disk reads back and kept the level the rounds were played at (or more).
  PlayerData p = stored();
  EXPECT_GE(p.level, c.level);
  EXPECT_GE(p.livesNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, AutopilotTest, ::testing::Values(Case{1, 1, 2}, Case{3, 3, 2}));

}  // namespace
}  // namespace kv::testing
