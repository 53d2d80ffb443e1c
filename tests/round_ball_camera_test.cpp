// The follow camera: turning with the buttons and swipes, the sense and sensitivity
// settings, the turning guide, the start-of-round jump, the ball kept centred, and the
// view pulled in by a wall but never by a pickup.
#include <gtest/gtest.h>

#include "engine/physics/install.h"
#include "engine/physics/physics.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

class RoundBallCamera : public RoundTest {
 protected:
  void begin() {
    saveProfile(PlayerData{});
    buildBall({0, 1, 0});
    start();
  }
  // The rig's horizontal angle around the ball: 0 behind it (-z), growing as the orbit
  // turns +z toward +x.
  float orbitAngle() {
    Vec3 d = camera->transform().position() - ball->transform().position();
    return glm::degrees(std::atan2(-d.x, -d.z));
  }
};

TEST_F(RoundBallCamera, ButtonsTurnBySpeedTimesSensitivityInTheChosenSense) {
  struct Case {
    int normalControl;  // the stored preference; -1 unset
    float sensibility;
    float perSecond;
  } cases[] = {{-1, 1, 150}, {0, 1, -150}, {1, 0.5f, 75}};
  begin();
  for (auto& c : cases) {
    prefs().deleteAll();
    if (c.normalControl >= 0) prefs().setInt("NormalControl", c.normalControl);
    prefs().setFloat("Sensibility", c.sensibility);
    camera->setNormalControl();
    camera->setSensibility();
    float a0 = camera->getTurnAngle();
    camera->setLeftPressed();
    seconds(1);
    camera->setLeftReleased();
    EXPECT_NEAR(camera->getTurnAngle() - a0, c.perSecond, 1.5f) << c.normalControl << " " << c.sensibility;
  }
}

TEST_F(RoundBallCamera, SwipeTurnsEvenWhenTheButtonsAreOff) {
  begin();
  camera->setCamRotAct(false);
  camera->setRightPressed();
  seconds(0.5);
  EXPECT_FLOAT_EQ(camera->getTurnAngle(), 0);
  round::scripted().swipe = 2;  // degrees this frame
  step(10);
  EXPECT_NEAR(camera->getTurnAngle(), 20, 1e-3);  // normal sense unset: a swipe adds
}

TEST_F(RoundBallCamera, TurningPastAHundredDegreesHidesTheGuide) {
  begin();
  camera->camRotGuide = make("CamGuide");
  camera->setRightPressed();
  seconds(0.6);
  EXPECT_FALSE(round::getBool(camera->camRotGuide, "off"));
  seconds(0.2);
  EXPECT_TRUE(round::getBool(camera->camRotGuide, "off"));
}

TEST_F(RoundBallCamera, PausedBallStopsTheTurning) {
  begin();
  ball->setPaused(true);
  camera->setLeftPressed();
  step(30);
  EXPECT_FLOAT_EQ(camera->getTurnAngle(), 0);
}

TEST_F(RoundBallCamera, InitCamJumpsToTheAngleAndKeepsTheBallCentred) {
  saveProfile(PlayerData{});
  buildBall({0, 1, 0});
  camera->setInitCam(true);
  camera->setInitAngle(90);
  step();  // paused: no time passes, yet the jump happens
  EXPECT_NEAR(orbitAngle(), 90, 0.5f);
  EXPECT_FLOAT_EQ(camera->getTurnAngle(), 90);
  // The view axis passes through the ball.
  Vec3 toBall = ball->transform().position() - camera->transform().position();
  float off = glm::length(glm::cross(glm::normalize(toBall), camera->transform().forward()));
  EXPECT_LT(off, 1e-3f);
  // The published control point lies level with the ball.
  EXPECT_FLOAT_EQ(camera->getDesiredPosition().y, 1);
}

TEST_F(RoundBallCamera, EasesTowardTheOrbitAfterTurning) {
  begin();
  camera->setRightPressed();
  seconds(0.3);  // 45 degrees of orbit asked for
  camera->setRightReleased();
  float soon = orbitAngle();
  seconds(2);
  EXPECT_LT(std::abs(soon), 44);  // easing, not jumping
  EXPECT_NEAR(orbitAngle(), camera->getTurnAngle(), 2);
}

class RoundBallCameraBlocked : public RoundBallCamera {
 protected:
  void SetUp() override {
    RoundBallCamera::SetUp();
    installPhysics(world);
  }
  GameObject* box(const std::string& name, const std::string& tag, Vec3 at, Vec3 size, bool trigger) {
    GameObject* o = world.createObject(name, nullptr, true);
    o->tag = tag;
    o->transform().setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    world.finishBuilding(*o);
    return o;
  }
};

TEST_F(RoundBallCameraBlocked, AWallPullsTheViewInButAPickupNever) {
  begin();
  seconds(2);
  Vec3 free = camera->transform().position();
  GameObject* gem = box("Item_Gem(Clone)", "PickUp", {0, 1, -3}, {3, 3, 0.5f}, true);
  seconds(2);
  EXPECT_NEAR(glm::distance(camera->transform().position(), free), 0, 0.05f);
  world.destroy(gem);
  box("Wall", "Wall", {0, 3, -4}, {6, 6, 0.3f}, false);
  seconds(2);
  Vec3 blocked = camera->transform().position();
  EXPECT_GT(blocked.z, -4);  // on the ball's side of the wall
}

// A ball that drops off the deck stays in view: the camera stops following it down above
// the deck's level and looks down after it, instead of sinking to the deck's edge.
TEST_F(RoundBallCameraBlocked, AFallingBallIsWatchedFromAboveTheDeck) {
  box("Ground", "Ground", {0, 0.25f, 0}, {6, 0.5f, 40}, false);
  begin();
  ball->setPaused(false);
  seconds(2);
  ASSERT_FALSE(ball->isFalling());
  for (int f = 0; f < 60; ++f) {
    round::teleport(ball->gameObject(), {0, 1 - f * 0.25f, 25});
    step();
  }
  ASSERT_TRUE(ball->isFalling());
  Vec3 c = camera->transform().position(), b = ball->transform().position();
  EXPECT_GT(c.y, 0.5f + 1.5f) << "well above the deck's top";
  EXPECT_GT(glm::dot(camera->transform().forward(), glm::normalize(b - c)), 0.97f) << "looking at the ball";
}

}  // namespace
}  // namespace kv::testing
