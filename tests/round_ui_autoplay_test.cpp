// The autopilot in-process on the real round scene: it plays only through the round
// screen's own controls, and every round ends by a rule, at two levels and difficulties.
#include "app/autoplay.h"
#include "engine/core/files.h"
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

// A disk that takes no write (full): the run fails and says why, whether or not an
// earlier profile is on disk; it never blames an unreadable profile it never wrote.
class AutopilotFullDisk : public RoundSceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutopilotFullDisk, FailsWithTheSaveErrorWhenNoSaveGoesThrough) {
  const bool earlierSave = GetParam();
  boot();
  if (earlierSave) {
    PlayerData p;
    p.setLevel(2);
    saveProfile(p);
  }
  files::setFaultHookForTesting([](std::string_view stage) { return stage != "write"; });
  app::Options opt;
  opt.headless = true;
  opt.autoplay = 1;
  opt.level = 1;
  opt.difficulty = 1.f;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int code = app::runAutoplay(*world_, *content_, opt, true);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string out = ::testing::internal::GetCapturedStdout();
  files::setFaultHookForTesting(nullptr);
  EXPECT_NE(code, 0) << out << err;
  EXPECT_NE(err.find("could not save the profile"), std::string::npos) << err;
  EXPECT_NE(err.find("injected failure"), std::string::npos) << "the save's own error is the cause: " << err;
  EXPECT_EQ(err.find("unreadable"), std::string::npos) << err;
  EXPECT_NE(out.find("summary rounds=1 "), std::string::npos) << out;
  // Nothing of the run reached the disk: the earlier profile (if any) is as it was.
  if (earlierSave) EXPECT_EQ(stored().level, 2);
}

INSTANTIATE_TEST_SUITE_P(EarlierSave, AutopilotFullDisk, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "kept" : "none"; });

}  // namespace
}  // namespace kv::testing
