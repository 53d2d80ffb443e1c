// The round screen's controls on the real MiniGame scene: entry, go, pause, quit and the
// hand layouts.
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

constexpr const char* C = "RoundCanvas";
std::string at(const std::string& p) { return std::string(C) + "/" + p; }

TEST_F(RoundSceneTest, SceneLoadsWithoutContentErrors) {
  boot();
  ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
  // The errors are joined into one string so that a failure prints the whole list at once, not
  // just the fact that the list wasn't empty.
  std::string all;
  for (auto& e : content_->errors()) all += e + "\n";
  EXPECT_TRUE(content_->errors().empty()) << all;
}

TEST_F(RoundSceneTest, FreshRoundWaitsBehindTheVeilWithGoShowing) {
  enterRound();
  EXPECT_TRUE(shown(at("GoButton")));
  EXPECT_TRUE(shown(at("Veil")));
  EXPECT_FALSE(shown(at("PauseButton")));
  EXPECT_FALSE(shown(at("ControlPad")));
  EXPECT_FALSE(shown(at("ResultPanel")));
  EXPECT_TRUE(ball()->isPaused());
  // Hand 1 on a fresh install: boosters bottom right, stick bottom left.
  auto* group = find(at("ControlBoosters"))->getComponent<RectTransform>();
  EXPECT_EQ(group->anchorMin, Vec2(1, 0));
  // Anchor (1, 0) is the bottom right corner, so the negative x moves the group 145 units left,
  // into the screen, and the positive y lifts it 145 up.
  EXPECT_EQ(group->anchoredPosition(), Vec2(-145, 145));
  auto* frame = find(at("ControlPad/PadFrame"))->getComponent<RectTransform>();
  EXPECT_EQ(frame->anchorMin, Vec2(0, 0));
  EXPECT_EQ(frame->anchoredPosition(), Vec2(50, 50));
  EXPECT_EQ(find(at("ControlBoosters/ButtonSpeed"))->transform().localPosition(), Vec3(-300, 0, 0));
  // Music and effects at 0.75 (about -2.5 dB).
  EXPECT_NEAR(menus::getMixerFloat(*world_, "music", 99), -2.4988f, 1e-3);
  // The volume is stored as a fraction and the mixer works in decibels: 20 * log10(0.75) is about
  // -2.4988.
  EXPECT_NEAR(menus::getMixerFloat(*world_, "sfx", 99), -2.4988f, 1e-3);
}

TEST_F(RoundSceneTest, GoStartsTheClockAndPauseStopsIt) {
  enterRound();
  float before = ball()->getTimeLeft();
  seconds(1);
  // Nothing may tick here, so the value must match what was read before the second passed, with no
  // tolerance beyond float rounding.
  EXPECT_FLOAT_EQ(ball()->getTimeLeft(), before) << "the clock ran before go";

  tap(at("GoButton"));
  EXPECT_FALSE(ball()->isPaused());
  EXPECT_FALSE(shown(at("GoButton")));
  EXPECT_FALSE(shown(at("Veil")));
  EXPECT_TRUE(shown(at("PauseButton")));
  EXPECT_TRUE(shown(at("ControlPad")));
  EXPECT_EQ(find(at("ControlBoosters"))->transform().localScale(), Vec3(1, 1, 1));
  seconds(2);
  EXPECT_NEAR(ball()->getTimeLeft(), before - 2, 0.1);

  tap(at("PauseButton"));
  EXPECT_TRUE(ball()->isPaused());
  EXPECT_TRUE(shown(at("PausePanel")));
  // Pausing stops the game's time as well as the ball. Before go the ball alone waits and the time
  // scale stays at 1.
  EXPECT_EQ(world_->time().timeScale, 0);
  float paused = ball()->getTimeLeft();
  seconds(2);
  EXPECT_FLOAT_EQ(ball()->getTimeLeft(), paused);

  tap(at("PausePanel/BtnResume"));
  EXPECT_FALSE(shown(at("PausePanel")));
  EXPECT_FALSE(ball()->isPaused());
  seconds(1);
  // A second of play takes about 1 off the clock; the loose bound of 0.5 is enough to prove that
  // it runs again.
  EXPECT_LT(ball()->getTimeLeft(), paused - 0.5f);
}

// Escape during play asks the quit question directly, without the pause dialog in between, so "no"
// has no dialog to return to and the round runs on.
TEST_F(RoundSceneTest, BackKeyOpensTheQuitPanelAndNoResumes) {
  enterRound();
  tap(at("GoButton"));
  key("escape");
  EXPECT_TRUE(shown(at("QuitPanel")));
  EXPECT_TRUE(shown(at("VeilMiniPanels")));
  EXPECT_TRUE(ball()->isPaused());
  EXPECT_FALSE(shown(at("PauseButton")));
  tap(at("QuitPanel/BtnNo"));
  EXPECT_FALSE(shown(at("QuitPanel")));
  EXPECT_FALSE(ball()->isPaused());
  EXPECT_TRUE(shown(at("PauseButton")));
}

TEST_F(RoundSceneTest, QuitYesLeavesForTheMenuThroughTheDoors) {
  enterRound();
  tap(at("GoButton"));
  key("escape");
  tap(at("QuitPanel/BtnYes"));
  // The tap names the target scene at once, but the scene itself changes some frames later, so the
  // loop steps up to 240 frames and the last check fails if the menu never came.
  EXPECT_EQ(WindowsLoading::levelToLoad, "MainMenu");
  for (int i = 0; i < 240 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
}

TEST_F(RoundSceneTest, HandLayoutsFollowTheTable) {
  enterRound();
  PauseMenu* pm = menu();
  struct Row {
    int state;
    Vec2 groupAnchor, groupPos, speed, jump;
  };
  // Each row is one hand: 0 bottom left, 1 bottom right, 2 bottom centre. Speed and jump are
  // offsets inside the group, so speed points inward from the corner: +300 for hand 0, -300 for
  // hand 1. In the centre the two sit 350 to either side.
  const Row rows[] = {{0, {0, 0}, {145, 145}, {300, 0}, {0, 300}},
                      {1, {1, 0}, {-145, 145}, {-300, 0}, {0, 300}},
                      {2, {0.5f, 0}, {0, 145}, {-350, 0}, {350, 0}}};
  auto* group = find(at("ControlBoosters"))->getComponent<RectTransform>();
  auto* frame = find(at("ControlPad/PadFrame"))->getComponent<RectTransform>();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    // Read afresh for each row, because hand 2 must leave the stick where the row before it, hand
    // 1, had put it. The order of the rows matters.
    Vec2 frameBefore = frame->anchoredPosition();
    pm->setSideControls(r.state);
    EXPECT_EQ(group->anchorMin, r.groupAnchor);
    // Equal minimum and maximum anchors pin the group to a point, so it doesn't stretch with the
    // canvas.
    EXPECT_EQ(group->anchorMax, r.groupAnchor);
    EXPECT_EQ(group->anchoredPosition(), r.groupPos);
    Vec3 s = find(at("ControlBoosters/ButtonSpeed"))->transform().localPosition();
    Vec3 j = find(at("ControlBoosters/ButtonJump"))->transform().localPosition();
    EXPECT_EQ(Vec2(s.x, s.y), r.speed);
    EXPECT_EQ(Vec2(j.x, j.y), r.jump);
    if (r.state == 0) EXPECT_EQ(frame->anchoredPosition(), Vec2(-500, 50));
    if (r.state == 2) EXPECT_EQ(frame->anchoredPosition(), frameBefore);
  }
  // A stored side 2 changes nothing through checkControls, and changeControlSide lays out hand 0.
  pm->setSideControls(1);
  // Hand 1 is on screen while 2 is stored, so a checkControls that applied the stored value would
  // show: the group would move from (-145, 145) to (0, 145).
  prefs().setInt("ControlSide", 2);
  auto* zone = find(at("ControlBoosters"))->getComponent<Animator>();
  int zoneBefore = zone->getInteger("zone");
  pm->checkControls();
  EXPECT_EQ(group->anchoredPosition(), Vec2(-145, 145));
  EXPECT_EQ(zone->getInteger("zone"), zoneBefore);
  pm->changeControlSide();
  EXPECT_EQ(group->anchoredPosition(), Vec2(145, 145));
  EXPECT_EQ(prefs().getInt("ControlSide", -1), 2) << "changeControlSide must not store";
}

TEST_F(RoundSceneTest, RoundEndHidesTheControlsAndIgnoresTheBackKey) {
  enterRound();
  tap(at("GoButton"));
  // Called directly, this ends the round as a resignation, with no need to run down the clock or
  // the lives.
  ball()->GameOver();
  frames(1);
  EXPECT_FALSE(shown(at("PauseButton")));
  EXPECT_FALSE(shown(at("ControlPad")));
  // The jump button is tested for being disabled, not for being hidden as the pause button and the
  // stick are.
  EXPECT_FALSE(find(at("ControlBoosters/ButtonJump"))->getComponent<Button>()->interactable);
  EXPECT_TRUE(shown(at("ResultPanel")));
  key("escape");
  EXPECT_FALSE(shown(at("QuitPanel")));
}

}  // namespace
}  // namespace kv::testing
