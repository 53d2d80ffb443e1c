// The overview map on the real round: the M button and the close button, double taps
// and clicks, the keys, the back key, the clock and the steering while it is open.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera_controls/map_camera.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

// ---- on the real round

class MapRoundTest : public RoundSceneTest {
 protected:
  // Each test starts from a round already under way: the base fixture first, then the round, then
  // the Go button and ten frames for the press to take effect.
  void SetUp() override {
    RoundSceneTest::SetUp();
    enterRound();
    tap("RoundCanvas/GoButton");
    frames(10);
  }
  GameObject* mapObject() const { return find("MapCamera"); }
  MapCamera* map() const { return mapObject()->getComponent<MapCamera>(); }
  // Openness is read from the active state of the map's object, so find has to return that object
  // while it is inactive too.
  bool open() const { return mapObject()->activeInHierarchy(); }
  Vec3 mapPos() const { return mapObject()->transform().position(); }
  // A failed ASSERT_TRUE leaves only this helper; the calling test still goes on with its next
  // line.
  void openMap() {
    tap("RoundCanvas/MapButton");
    ASSERT_TRUE(open());
  }
  // Lasts two frames, one down and one up, so a caller that wants a given gap between two presses
  // subtracts 2.0 / 60 from its wait.
  void touchTap(Vec2 at) {
    input(*world_).scripted().touchDown(3, at);
    frames(1);
    input(*world_).scripted().touchUp(3);
    frames(1);
  }
  // Pans away from the ball and lets the glide die out.
  void panAway() {
    input(*world_).scripted().touchDown(3, {900, 400});
    frames(1);
    input(*world_).scripted().touchMove(3, {600, 300});
    frames(1);
    input(*world_).scripted().touchUp(3);
    seconds(6);
  }
  // Height is left out, so zooming does not change this distance; only panning or a moving ball
  // does.
  float fromBall() const {
    Vec3 d = mapPos() - map()->playerPosition;
    return std::hypot(d.x, d.z);
  }
};

TEST_F(MapRoundTest, TheMButtonOpensTheMapOverTheBallAndItsCloseButtonShutsIt) {
  openMap();
  Vec3 b = world_->findWithTag("Player")->transform().position();
  EXPECT_NEAR(mapPos().x, b.x, 1e-3);
  EXPECT_NEAR(mapPos().z, b.z, 1e-3);
  tap("MapCamera/MapCanvas/CloseButton");
  EXPECT_FALSE(open());
}

TEST_F(MapRoundTest, TwoTapsWithinAQuarterSecondBringTheViewBackAndSlowerOnesDoNot) {
  openMap();
  panAway();
  // Without this distance the later check for a return to the ball could pass with no return at
  // all.
  ASSERT_GT(fromBall(), 3);
  // 0.3 s apart: no.
  touchTap({700, 300});
  // With the two frames of the first tap this makes 0.3 s from press to press, just over the
  // quarter second.
  seconds(0.3 - 2.0 / 60);
  touchTap({700, 300});
  frames(2);
  EXPECT_GT(fromBall(), 3);
  // Keeps the last slow tap from pairing with the first tap of the quick pair below.
  seconds(1);
  // 0.1 s apart: back over the ball.
  touchTap({700, 300});
  seconds(0.1 - 2.0 / 60);
  touchTap({700, 300});
  frames(2);
  EXPECT_LT(fromBall(), 0.05f);
}

TEST_F(MapRoundTest, ADoubleClickAndTheHomeKeyReturnTooAndTheKeysPanAndZoomTheMapNotTheBall) {
  openMap();
  Vec3 ball0 = world_->findWithTag("Player")->transform().position();
  float h0 = mapPos().y;
  input(*world_).scripted().setKey("right", true);
  seconds(1);
  input(*world_).scripted().setKey("right", false);
  frames(1);
  EXPECT_GT(fromBall(), 5) << "the arrow moved the map";
  EXPECT_EQ(input(*world_).getAxis("Horizontal"), 0) << "and not the steering";
  Vec3 ball1 = world_->findWithTag("Player")->transform().position();
  // The round goes on under the map, so the ball is allowed half a unit of drift.
  EXPECT_LT(std::hypot(ball1.x - ball0.x, ball1.z - ball0.z), 0.5f);
  key("home");
  frames(1);
  EXPECT_LT(fromBall(), 0.05f);
  input(*world_).scripted().setKey("page up", true);
  seconds(0.5);
  input(*world_).scripted().setKey("page up", false);
  frames(1);
  EXPECT_LT(mapPos().y, h0);
  // The mouse is finger 0: drag away, then a quick double click.
  input(*world_).scripted().touchDown(0, {900, 400});
  frames(1);
  input(*world_).scripted().touchMove(0, {500, 400});
  frames(1);
  input(*world_).scripted().touchUp(0);
  seconds(6);
  ASSERT_GT(fromBall(), 3);
  // Each pass takes two frames, so the presses are about 0.03 s apart; the six seconds above keep
  // the drag out of the pair.
  for (int i = 0; i < 2; ++i) {
    input(*world_).scripted().touchDown(0, {640, 400});
    frames(1);
    input(*world_).scripted().touchUp(0);
    frames(1);
  }
  frames(1);
  EXPECT_LT(fromBall(), 0.05f);
}

TEST_F(MapRoundTest, TheBackKeyClosesTheMapFirstAndTheClockRunsWhileItIsOpen) {
  openMap();
  float left = ball()->getTimeLeft();
  seconds(2);
  // Two seconds pass and at least 1.5 must be gone, which leaves half a second of slack.
  EXPECT_LT(ball()->getTimeLeft(), left - 1.5f) << "the round clock keeps running under the map";
  key("escape");
  frames(1);
  EXPECT_FALSE(open());
  EXPECT_FALSE(shown("RoundCanvas/QuitPanel")) << "the first back key only closes the map";
  EXPECT_NE(input(*world_).axesHeld(), true) << "closing gives the steering back";
  frames(1);
  key("escape");
  frames(1);
  EXPECT_TRUE(shown("RoundCanvas/QuitPanel"));
}

TEST_F(MapRoundTest, PausingClosesTheMapAndOpeningTheMapWithMDoesNotReopenIt) {
  openMap();
  key("m");
  frames(1);
  EXPECT_FALSE(open()) << "M closes it";
  // Opened again with the button, so that the pause key meets an open map.
  openMap();
  key("p");
  frames(2);
  EXPECT_TRUE(shown("RoundCanvas/PausePanel"));
  EXPECT_FALSE(open()) << "a dialog takes the screen from the map";
}

}  // namespace
}  // namespace kv::testing
