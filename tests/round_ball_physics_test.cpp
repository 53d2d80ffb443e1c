// The ball on real physics: a small course of tiled pieces, the ball dropped on it and
// driven by the stick relative to the follow camera. Landing, rolling over the seams,
// thin walls, jumping, falling off the course, pickups and electrified ground.
#include <gtest/gtest.h>

#include "engine/physics/install.h"
#include "engine/physics/physics.h"
#include "game/course/hazards/checkpoint.h"
#include "game/course/hazards/electric.h"
#include "game/course/hazards/pickup_controller.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

// Runs the round with the physics engine installed and a rigid sphere for the ball. A test lays
// its pieces, calls roundOn() to build the ball and set the round's limits, then start(), and from
// there drives the ball through the scripted stick while stepping the world. Results are read from
// the ball's position and velocity, its round counters and the stored profile.
class RoundBallPhysics : public RoundTest {
 protected:
  void SetUp() override {
    RoundTest::SetUp();
    installPhysics(world);
  }
  void addBody(GameObject& b) override {
    auto* rb = b.addComponent<Rigidbody>();
    rb->mass = 1;
    rb->angularDrag = 0.5f;
    rb->continuousCollision = true;
    rb->neverSleep = true;
    // With a radius of 0.5, a ball resting on a floor whose top is at y = 0 has its centre at y =
    // 0.5, the height the tests below expect.
    auto* col = b.addComponent<SphereCollider>();
    col->radius = 0.5f;
    col->material.friction = 0.6f;
    col->material.rollingFriction = 0.005f;
  }
  // A floor tile whose top is at y = 0, tagged as course ground.
  GameObject* tile(Vec3 center, Vec3 size = {4, 0.5f, 4}, const std::string& name = "Tile") {
    GameObject* piece = world.createObject(name + "Piece", nullptr, true);
    GameObject* g = world.createObject(name, &piece->transform(), true);
    g->tag = "Ground";
    // `center` is the middle of the top face, so the box sinks by half its height: a 0.5 thick
    // tile at y = 0 is placed at y = -0.25.
    g->transform().setPosition(center - Vec3(0, size.y / 2, 0));
    g->addComponent<BoxCollider>()->size = size;
    world.finishBuilding(*piece);
    return g;
  }
  // Unlike tile(), `at` is the middle of the box. As a trigger it reports the ball's overlap
  // without blocking it.
  GameObject* trigger(const std::string& name, const std::string& tag, Vec3 at, Vec3 size = {1, 1, 1}) {
    GameObject* o = world.createObject(name, nullptr, true);
    o->tag = tag;
    o->transform().setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = true;
    world.finishBuilding(*o);
    return o;
  }
  // Lay the course before start(), or the ball has nothing to land on. The starting point doubles
  // as the first checkpoint.
  PlayerController* roundOn(Vec3 at = {0, 1.2f, 0}) {
    buildBall(at);
    prefs().setInt("ControlType", 1);
    ball->setTimeLeft(300);
    ball->setItemsToTake(5);
    ball->setLowestPoint(-1);
    ball->setCheckPoint(at.x, at.y, at.z);
    return ball;
  }
  Vec3 pos() { return ball->transform().position(); }
  Vec3 vel() { return round::velocity(ball->gameObject()); }
};

TEST_F(RoundBallPhysics, LandsCleanlyAndRollsOverTheSeamsWithoutHops) {
  // Tiles 4 long at 4 apart meet edge to edge from z = -2 to 46; the loop below stops at 40,
  // before the course runs out.
  for (int i = 0; i < 12; ++i) tile({0, 0, i * 4.f});
  roundOn();
  start();
  seconds(1.5);
  EXPECT_NEAR(pos().y, 0.5f, 0.02f);
  EXPECT_FALSE(ball->isFalling());
  EXPECT_TRUE(ball->isGrounding());

  round::scripted().stick = {0, 1};
  float maxUp = 0, minY = 10, maxY = -10;
  for (int f = 0; f < 300 && pos().z < 40; ++f) {
    step();
    // The first eleven frames are left out of the extremes, which begin reversed (10 and -10) so
    // that the first sample replaces both.
    if (f > 10) {
      maxUp = std::max(maxUp, vel().y);
      minY = std::min(minY, pos().y);
      maxY = std::max(maxY, pos().y);
    }
  }
  EXPECT_GT(pos().z, 20);                  // it went forward, away from the camera
  EXPECT_NEAR(pos().x, 0, 0.2f);
  EXPECT_LT(maxUp, 0.3f);                  // no kicks at the seams
  EXPECT_LT(maxY - minY, 0.03f);
  EXPECT_LE(glm::length(vel()), ball->maxSpeed * 1.15f);  // the control force is withheld above maxSpeed
}

TEST_F(RoundBallPhysics, StickIsTakenRelativeToTheCamera) {
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j) tile({i * 4.f, 0, j * 4.f});
  roundOn();
  camera->setInitCam(true);
  camera->setInitAngle(90);  // the camera orbits to the ball's -x side, looking along +x
  start();
  seconds(1);
  round::scripted().stick = {0, 1};
  Vec3 p0 = pos();
  seconds(1);
  Vec3 d = pos() - p0;
  EXPECT_GT(d.x, 1);
  // Allows a drift of about 17 degrees off the camera's forward direction.
  EXPECT_LT(std::abs(d.z), 0.3f * d.x);
}

TEST_F(RoundBallPhysics, NeverTunnelsThroughAThinWall) {
  tile({0, 0, 0}, {4, 0.5f, 60});
  GameObject* wall = world.createObject("Wall", nullptr, true);
  wall->tag = "Wall";
  wall->transform().setPosition({0, 1, 10});
  wall->addComponent<BoxCollider>()->size = {4, 2, 0.1f};
  world.finishBuilding(*wall);
  roundOn({0, 0.6f, 0});
  start();
  seconds(0.3);
  // At this speed a step of 1/60 s would carry the ball a whole unit, ten times the wall's
  // thickness, so checking overlap only at the end of each step could miss it.
  round::setVelocity(ball->gameObject(), {0, 0, 60});
  seconds(1);
  EXPECT_LT(pos().z, 10);
  // The sound shows that the ball reached the wall and did not merely stop short of it.
  EXPECT_GE(soundCount("Player:random wall"), 1);
}

TEST_F(RoundBallPhysics, JumpBoosterJumpsFromTheGroundOnlyAndSpendsOnlyThen) {
  tile({0, 0, 0}, {20, 0.5f, 20});
  roundOn();
  start();
  seconds(1);
  ball->jumpBooster();
  // Long enough to be clearly off the ground, short enough that the second call still finds the
  // ball in the air.
  seconds(0.2);
  EXPECT_GT(pos().y, 0.9f);
  EXPECT_EQ(stored().boosterJump, 9);
  ball->jumpBooster();  // in the air: hint only
  EXPECT_EQ(stored().boosterJump, 9);
  seconds(2);
  EXPECT_NEAR(pos().y, 0.5f, 0.05f);
  EXPECT_FALSE(ball->isFalling());  // landed again
}

TEST_F(RoundBallPhysics, RollingOffTheCourseRespawnsAtTheCheckpoint) {
  // The two tiles end at z = 6, so the ball crosses the pad, z = 3.5 to 4.5, before it drops off.
  tile({0, 0, 0});
  tile({0, 0, 4});
  Checkpoint* cp;
  {
    GameObject* piece = world.createObject("CheckpointPiece", nullptr, true);
    cp = piece->addComponent<Checkpoint>();
    GameObject* pad = world.createObject("Pad", &piece->transform(), true);
    pad->tag = "Checkpoint";
    pad->transform().setPosition({0, 0.5f, 4});
    auto* c = pad->addComponent<BoxCollider>();
    // As wide as the tile and from y = 0 to 1, so a ball rolling along the deck cannot pass beside
    // or under it.
    c->size = {4, 1, 1};
    c->isTrigger = true;
    world.finishBuilding(*piece);
  }
  PlayerData p;
  p.livesNumber = 4;
  saveProfile(p);
  roundOn();
  start();
  seconds(1);
  round::scripted().stick = {0, 1};
  // The frame limit turns a ball that never falls into a failed assertion instead of an endless
  // loop.
  for (int f = 0; f < 600 && !ball->isLoadingCheckPoint(); ++f) step();
  ASSERT_TRUE(ball->isLoadingCheckPoint());
  EXPECT_TRUE(cp->isActive());
  EXPECT_EQ(ball->getDeads(), 1);
  EXPECT_EQ(stored().livesNumber, 2);  // one staked, one lost
  // Let go of the stick, or it would drive the ball off the deck again once control returns.
  round::scripted().stick = {0, 0};
  step(5);
  // Held on the deck under the pad's respawn point (3 over the pad), not up in the air.
  EXPECT_NEAR(glm::distance(pos(), Vec3(0, 0.5f, 4)), 0, 0.05f);
  seconds(4);
  EXPECT_FALSE(ball->isLoadingCheckPoint());
  EXPECT_NEAR(glm::distance(pos(), Vec3(0, 0.5f, 4)), 0, 0.05f);  // and still there after "Go!"
}

TEST_F(RoundBallPhysics, RollingThroughPickupsTakesThem) {
  tile({0, 0, 0}, {4, 0.5f, 30});
  roundOn();
  // Two gems are asked for and only one is laid, so taking it must not end the round.
  ball->setItemsToTake(2);
  GameObject* gem = trigger("Item_Gem(Clone)", "PickUp", {0, 0.8f, 5});
  gem->addComponent<PickupController>();
  // The coin lies beyond the gem, so by the time the loop sees it taken the ball has already
  // rolled through the gem.
  GameObject* coin = trigger("Coin(Clone)", "Coin", {0, 0.8f, 8});
  coin->addComponent<PickupController>();
  start();
  round::scripted().stick = {0, 1};
  for (int f = 0; f < 400 && ball->getGottenCoins() == 0; ++f) step();
  EXPECT_EQ(ball->getGottenItems(), 1);
  EXPECT_EQ(ball->getGottenCoins(), 1);
  step();
  EXPECT_EQ(world.find("Item_Gem(Clone)"), nullptr);  // the pickup removed itself
  EXPECT_EQ(stat("I_gem"), 1);
  EXPECT_FALSE(ball->isGameOver());
}

TEST_F(RoundBallPhysics, LiveElectrifiedGroundElectrocutesAnUnshieldedBall) {
  // The plain tile ends at z = 3, where the live one begins, so the ball lands and settles on
  // harmless ground first.
  tile({0, 0, 0}, {6, 0.5f, 6});
  GameObject* live = tile({0, 0, 6}, {6, 0.5f, 6}, "ElectricTile");
  auto* e = live->addComponent<Electric>();
  e->timeOn = 30;
  roundOn();
  start();
  seconds(1);
  round::scripted().stick = {0, 1};
  for (int f = 0; f < 300 && !ball->IsDying(); ++f) step();
  ASSERT_TRUE(ball->IsDying());
  round::scripted().stick = {0, 0};
  // The death count and its statistic are read only after the dying phase has had time to run.
  seconds(2.2);
  EXPECT_EQ(ball->getDeads(), 1);
  EXPECT_EQ(stat("electricDeath"), 1);
}

}  // namespace
}  // namespace kv::testing
