// Course hazards and moving platforms on their own: walkway timing, pickup spin, the
// pusher's shield freeze, the dropping platform's reset, the lift carrying the ball and
// the checkpoint's colours.
#include <gtest/gtest.h>

#include "game/course/hazards/checkpoint.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/hazards/pickup_controller.h"
#include "game/course/hazards/plat15.h"
#include "game/course/hazards/push_platform.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

// Each test builds one hazard in the round's world, sets its public fields and moves time on with
// step() and seconds(). Touches are made by calling the contact methods directly with a chosen
// object, so what is checked is the hazard's own reaction and not collision detection. Results are
// read back from transforms, colours and the animation flags.
class RoundBallHazards : public RoundTest {
 protected:
  // Children get the parent's name plus an index (Pasarela0, Pasarela1) and exist before the
  // component is added. finishBuilding comes last, when the object is complete; the walkway test
  // then reads a pasarelas list it never filled itself.
  template <class T> T* hazard(const std::string& name, int children = 0) {
    GameObject* o = world.createObject(name, nullptr, true);
    for (int i = 0; i < children; ++i) world.createObject(name + std::to_string(i), &o->transform(), true);
    T* t = o->addComponent<T>();
    world.finishBuilding(*o);
    return t;
  }
  float pitch(GameObject& o) {
    // Turned about its own x axis only: the angle of its forward in the y-z plane.
    Vec3 f = o.transform().forward();
    // Unturned, forward is (0, 0, 1) and gives 0. After 30 degrees about x it is (0, -0.5, 0.87),
    // and the minus sign makes the result +30.
    return glm::degrees(std::atan2(-f.y, f.z));
  }
};

TEST_F(RoundBallHazards, WalkwaysStartOneAfterAnotherEachTurningFaster) {
  auto* p = hazard<Pasarela>("Pasarela", 3);
  p->rotateDelay = 2;
  p->rotateSpeed = 10;
  // One short step lets the walkways begin before time is measured. At 0.01 s a step, being one
  // step off costs at most 0.14 degrees, within the tolerances used for the turning walkways.
  step(1, 0.01);
  seconds(1, 0.01);
  GameObject& w0 = p->pasarelas[0]->transform().gameObject();
  GameObject& w1 = p->pasarelas[1]->transform().gameObject();
  GameObject& w2 = p->pasarelas[2]->transform().gameObject();
  EXPECT_NEAR(pitch(w0), 10, 0.3f);
  EXPECT_NEAR(pitch(w1), 0, 1e-3);
  // Walkway 1 waits for one rotateDelay, 2 s, and walkway 2 for two, 4 s. Each turns 2 degrees a
  // second faster than the one before it.
  seconds(2, 0.01);  // t = 3: walkway 1 has turned for one second at 12 degrees a second
  EXPECT_NEAR(pitch(w0), 30, 0.5f);
  EXPECT_NEAR(pitch(w1), 12, 0.5f);
  EXPECT_NEAR(pitch(w2), 0, 1e-3);
  seconds(2, 0.01);  // t = 5: walkway 2 at 14 a second
  EXPECT_NEAR(pitch(w2), 14, 0.5f);
}

TEST_F(RoundBallHazards, PickupSpinsAboutItsOwnAxesAndFloatsUpward) {
  GameObject* o = world.createObject("Item_Gem(Clone)", nullptr, true);
  o->transform().setPosition({0, 1, 0});
  auto* pc = o->addComponent<PickupController>();
  world.finishBuilding(*o);
  step(1, 0.001);
  Quat before = o->transform().rotation();
  step(10, 0.01);  // 0.1 s: (1.5, 4.5, 3) degrees
  // Multiplying by the inverse of the earlier rotation on the left leaves the turn as seen in the
  // pickup's own axes.
  Quat turned = glm::inverse(before) * o->transform().rotation();
  Quat want = quatFromEuler({1.5f, 4.5f, 3.f});
  // A quaternion and its negative are the same rotation, hence abs. The limit allows about half a
  // degree of error.
  EXPECT_GT(std::abs(glm::dot(turned, want)), 0.99999f);
  EXPECT_GT(o->transform().position().y, 1);  // on its way to the upper point
  pc->normalRotation = true;
  before = o->transform().rotation();
  step(10, 0.01);
  turned = glm::inverse(before) * o->transform().rotation();
  EXPECT_GT(std::abs(glm::dot(turned, quatFromEuler({0, 4.5f, 0}))), 0.99999f);
}

TEST_F(RoundBallHazards, ShieldedTouchFreezesThePusherForFiveSecondsPerTouch) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  auto* push = hazard<PushPlatform>("Pusher");
  push->onContactBegin(with(&ball->gameObject()));
  EXPECT_FALSE(push->isFrozen());  // no shield: it keeps pushing
  ball->shield();
  push->onContactBegin(with(&ball->gameObject()));
  EXPECT_TRUE(push->isFrozen());
  seconds(3);
  push->onContactBegin(with(&ball->gameObject()));  // a second timer
  // 5.1 s after the first shielded touch but only 2.1 s after the second, whose own five seconds
  // are still running.
  seconds(2.1);
  EXPECT_FALSE(push->isFrozen());  // the first timer restarted it
}

TEST_F(RoundBallHazards, DroppingPlatformFallsOnTouchAndResetsTwoSecondsLater) {
  auto* plat = hazard<Plat15>("Plat15", 1);
  // A bare object named Player is enough to count as the ball here; the Crate below is ignored.
  GameObject* ballObj = world.createObject("Player");
  step();
  plat->onContactBegin(with(ballObj));
  EXPECT_TRUE(round::getBool(&plat->gameObject(), "fall"));
  EXPECT_TRUE(round::getBool(&plat->transform().child(0)->gameObject(), "fall"));
  seconds(1);
  plat->onContactBegin(with(ballObj));
  // 2.1 s after the first touch and 1.1 s after the second, so a reset that waited for the latest
  // touch would fail here.
  seconds(1.1);
  EXPECT_FALSE(round::getBool(&plat->gameObject(), "fall"));  // the first touch's reset
  GameObject* other = world.createObject("Crate");
  plat->onContactBegin(with(other));
  EXPECT_FALSE(round::getBool(&plat->gameObject(), "fall"));
}

TEST_F(RoundBallHazards, LiftCarriesTheBallWhileItTouches) {
  auto* lift = hazard<LiftPlatform>("Lift");
  lift->transform().setPosition({3, 2, 0});
  GameObject* b = world.createObject("Player");
  b->transform().setPosition({3, 3, 1});
  lift->onContactStay(with(b));
  // The lift carries the ball by becoming its parent. The world position must survive that change:
  // the ball stays at (3, 3, 1), one above the lift, so raising the lift to 5 puts it at 6.
  EXPECT_EQ(b->transform().parent(), &lift->transform());
  EXPECT_EQ(b->transform().position(), Vec3(3, 3, 1));
  lift->transform().setPosition({3, 5, 0});
  EXPECT_NEAR(b->transform().position().y, 6, 1e-5);
  lift->onContactEnd(with(b));
  EXPECT_EQ(b->transform().parent(), nullptr);
  EXPECT_NEAR(b->transform().position().y, 6, 1e-5);
}

TEST_F(RoundBallHazards, CheckpointColoursEaseToTheStateColour) {
  GameObject* o = world.createObject("CheckpointPad", nullptr, true);
  GameObject* cube = world.createObject("Cube", &o->transform(), true);
  auto* cp = o->addComponent<Checkpoint>();
  cp->cubes = {cube};
  cp->colorOff = {1, 0, 0, 1};
  cp->colorOn = {0, 1, 0, 1};
  cp->timeToLerp = 3;
  world.finishBuilding(*o);
  round::setColor(cube, cp->colorOff);
  step();
  cp->activate();
  seconds(0.2);
  Color mid = cp->cubeColor(0);
  // A straight blend over 3 s would reach only 0.07 green after 0.2 s. The range asks for a change
  // that is quick at first and not yet complete.
  EXPECT_GT(mid.g, 0.3f);
  EXPECT_LT(mid.g, 0.6f);
  seconds(3);
  EXPECT_NEAR(cp->cubeColor(0).g, 1, 1e-3);
  cp->deactivate();
  seconds(3);
  EXPECT_NEAR(cp->cubeColor(0).r, 1, 1e-3);
}

}  // namespace
}  // namespace kv::testing
