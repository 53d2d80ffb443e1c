// The grown course inside the real round: what the round asks of the pieces' sound banks.
#include <algorithm>

#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

class CourseRoundTest : public RoundSceneTest {};

TEST_F(CourseRoundTest, BallStartStopsTheWholeComplexFamilyWithoutAWarning) {
  PlayerData p;
  p.setLevel(3);
  p.setExperience(300);
  saveProfile(p);
  enterRound();
  auto& sounds = round::scripted().sounds;
  // A stop of every "complex..." sound by prefix, not of a sound of that exact name.
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Player:stopComplex complex"), sounds.end())
      << ::testing::PrintToString(sounds);
  for (auto& line : log_) EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

// A round that loads, starts and rolls for a while says nothing is wrong with its content.
TEST_F(CourseRoundTest, ARoundStartsAndRollsWithoutAWarning) {
  PlayerData p;
  p.setLevel(3);
  p.setExperience(300);
  saveProfile(p);
  enterRound();
  tap(menu()->goButton->transform().path());
  input(*world_).scripted().setKey("w", true);
  frames(180);
  input(*world_).scripted().setKey("w", false);
  for (auto& line : log_) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace kv::testing
