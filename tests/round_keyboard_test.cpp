// The real round as a person plays it at a keyboard: what a fall leaves behind (the ball
// at rest, the view facing the way on), one board tilt under the keys, and boosters that
// are spent, not free.
#include <cmath>

#include "engine/core/random.h"
#include "game/camera_controls/camera_controller.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

class RoundKeyboard : public RoundSceneTest {
 protected:
  void TearDown() override {
    PlayerController::developerKeys = false;
    RoundSceneTest::TearDown();
  }
  void go() { tap(menu()->goButton->transform().path()); }
  void hold(const std::string& k, double s) {
    input(*world_).scripted().setKey(k, true);
    seconds(s);
    input(*world_).scripted().setKey(k, false);
  }
  // Off the start arm backwards, let go, and through the respawn countdown.
  void fallOffAndRespawn() {
    hold("down", 1.8);
    for (int i = 0; i < 600 && ball()->getDeads() == 0; ++i) frames(1);
    ASSERT_EQ(ball()->getDeads(), 1) << "the ball never fell";
    for (int i = 0; i < 600 && ball()->isLoadingCheckPoint(); ++i) frames(1);
    ASSERT_FALSE(ball()->isLoadingCheckPoint());
  }
  CameraController* cam() const { return world_->findObjectOfType<CameraController>(true); }
  Vec3 flatView() const {
    Vec3 v = ball()->transform().position() - cam()->transform().position();
    v.y = 0;
    return glm::normalize(v);
  }
  // The rig's pitch below the horizon, in degrees.
  float pitch() const {
    Vec3 f = cam()->transform().forward();
    return std::asin(std::clamp(-f.y, -1.f, 1.f)) * 57.29578f;
  }
  GameObject* nearestGem(Vec3 from) const {
    GameObject* best = nullptr;
    for (GameObject* g : world_->findAllWithTag("PickUp"))
      if (g->activeInHierarchy() && !g->destroyed() &&
          (!best || glm::distance(g->transform().position(), from) < glm::distance(best->transform().position(), from)))
        best = g;
    return best;
  }
};

class RoundKeyboardSeeds : public RoundKeyboard, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(RoundKeyboardSeeds, AfterAFallTheBallRestsAndTheViewFacesTheNearestGem) {
  random().seed(GetParam());
  enterRound();
  ASSERT_FALSE(HasFatalFailure());
  go();
  // Turned well away from the course first, as a lost player may be.
  hold("q", 1.0);
  fallOffAndRespawn();
  Vec3 b = ball()->transform().position();
  GameObject* gem = nearestGem(b);
  ASSERT_NE(gem, nullptr);
  frames(30);  // the ball drops the little way onto the checkpoint; the view settles
  // Two gems may be as near: facing either will do.
  float best = -1;
  const float nearest = glm::distance(gem->transform().position(), b);
  for (GameObject* g : world_->findAllWithTag("PickUp")) {
    Vec3 to = g->transform().position() - b;
    if (!g->activeInHierarchy() || glm::length(to) > nearest + 0.5f) continue;
    to.y = 0;
    best = std::max(best, glm::dot(flatView(), glm::normalize(to)));
  }
  EXPECT_GT(best, 0.9f) << "the view faces the nearest gem";

  Vec3 landed = ball()->transform().position();
  double most = 0;
  for (int i = 0; i < 240; ++i) {
    frames(1);
    Vec3 d = ball()->transform().position() - landed;
    d.y = 0;
    most = std::max<double>(most, glm::length(d));
  }
  EXPECT_LT(most, 0.1) << "no key held, yet the ball rolled away";
  // Steering still works from rest.
  hold("up", 0.5);
  Vec3 moved = ball()->transform().position() - landed;
  moved.y = 0;
  EXPECT_GT(glm::length(moved), 0.3);
}

// The countdown holds the ball where it will rest. Held at the checkpoint, two units over
// the deck, it dropped after "Go!", which from the camera's angle looks like a roll of a
// tile or more back toward the edge.
TEST_P(RoundKeyboardSeeds, TheCountdownHoldsTheBallOnTheDeckWhereItStays) {
  random().seed(GetParam());
  enterRound();
  ASSERT_FALSE(HasFatalFailure());
  go();
  hold("down", 1.8);
  for (int i = 0; i < 600 && ball()->getDeads() == 0; ++i) frames(1);
  ASSERT_EQ(ball()->getDeads(), 1) << "the ball never fell";
  Vec3 held = ball()->transform().position();
  for (int i = 0; i < 600 && ball()->isLoadingCheckPoint(); ++i) {
    held = ball()->transform().position();
    frames(1);
  }
  ASSERT_FALSE(ball()->isLoadingCheckPoint());
  frames(120);
  Vec3 d = ball()->transform().position() - held;
  EXPECT_LT(glm::length(d), 0.05f) << "after Go! the ball moved by " << d.x << ", " << d.y << ", " << d.z;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundKeyboardSeeds, ::testing::Values(1, 2, 3));

// One input leans the view once: the keys (and the gamepad's stick, which also drives the
// keys' axes and the emulated tilt) pitch it by the board tilt, times the player's share.
TEST_F(RoundKeyboard, OneBoardTiltUnderTheKeysTimesTheChosenShare) {
  struct Case {
    int controlType, cameraTilt;
    bool gamepad;
    float want;
  };
  for (Case c : {Case{1, 2, false, 10}, Case{0, 2, false, 10}, Case{0, 2, true, 10}, Case{1, 2, true, 10},
                 Case{1, 1, false, 5}, Case{1, 0, false, 0}}) {
    SCOPED_TRACE("ControlType " + std::to_string(c.controlType) + " CameraTilt " + std::to_string(c.cameraTilt) +
                 (c.gamepad ? " gamepad" : " keys"));
    random().seed(1);
    prefs().setInt("ControlType", c.controlType);
    prefs().setInt(kCameraTiltKey, c.cameraTilt);
    PlayerData p;
    p.setLivesNumber(5);
    saveProfile(p);
    enterRound();
    ASSERT_FALSE(HasFatalFailure());
    go();
    frames(60);
    float rest = pitch();
    if (c.gamepad) input(*world_).scripted().setStick({0, 1});
    else input(*world_).scripted().setKey("up", true);
    frames(50);  // the easing has all but caught up (5 per second)
    float leaned = rest - pitch();
    input(*world_).scripted().setKey("up", false);
    input(*world_).scripted().setStick({0, 0});
    EXPECT_NEAR(leaned, c.want, 1.5f);
    tearDownWorld();
  }
}

// Space is no free jump in a normal round: the jump booster's key spends a booster like
// its button; with the developer tools Space is the developer's free jump.
TEST_F(RoundKeyboard, TheJumpKeySpendsABoosterAndOnlyTheDeveloperJumpIsFree) {
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "--dev-tools" : "normal run");
    PlayerData p;
    p.setLivesNumber(5);
    p.boosterJump = 2;
    saveProfile(p);
    PlayerController::developerKeys = dev;
    random().seed(1);
    enterRound();
    ASSERT_FALSE(HasFatalFailure());
    go();
    frames(90);  // down onto the start platform
    float y0 = ball()->transform().position().y;
    key("space");
    float top = y0;
    for (int i = 0; i < 40; ++i) frames(1), top = std::max(top, ball()->transform().position().y);
    EXPECT_GT(top - y0, 0.5f) << "Space jumps";
    EXPECT_EQ(stored().boosterJump, dev ? 2 : 1) << "a normal jump spends a booster";
    frames(60);
    key("gamepad a");
    frames(2);
    EXPECT_EQ(stored().boosterJump, dev ? 1 : 0) << "the gamepad's A is the jump booster too";
    tearDownWorld();
    PlayerController::developerKeys = false;
  }
}

// The pause menu's settings carry the camera tilt: each press moves full, half, off and
// round again, kept in the preferences and named in the player's language.
TEST_F(RoundKeyboard, TheCameraTiltButtonCyclesTheShares) {
  prefs().setString("Language", "en");
  random().seed(1);
  enterRound();
  ASSERT_FALSE(HasFatalFailure());
  go();
  frames(10);
  key("p");
  frames(5);
  tap("RoundCanvas/PausePanel/BtnSettings");
  const std::string button = "RoundCanvas/SettingsPanel/CameraTilt";
  EXPECT_EQ(textOf(button), "Camera tilt: full");
  for (auto [stored, label] : {std::pair{1, "Camera tilt: half"}, std::pair{0, "Camera tilt: off"},
                               std::pair{2, "Camera tilt: full"}}) {
    tap(button);
    EXPECT_EQ(prefs().getInt(kCameraTiltKey, -1), stored);
    EXPECT_EQ(textOf(button), label);
  }
}

}  // namespace
}  // namespace kv::testing
