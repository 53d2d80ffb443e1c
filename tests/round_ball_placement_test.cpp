// Ball placement on a grown course: which gem platform is the start, where the ball and
// its respawn point go, what the ball is handed, how the camera is aimed, and the restart
// of a course that has nothing left to take.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/course/modular_world_generator.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

class RoundBallPlacement : public RoundTest {
 protected:
  // A generator that never grows anything: its pieces are put under it by hand.
  ModularWorldGenerator* generator(int platforms, float yaw = 0) {
    GameObject* g = world.createObject("ModularWorld", nullptr, true);
    g->setActive(false);
    gen = g->addComponent<ModularWorldGenerator>();
    world.finishBuilding(*g);
    for (int i = 0; i < platforms; ++i) {
      GameObject* p = world.createObject("GemPlatform(Clone)", &g->transform());
      p->tag = "PlatGem";
      p->transform().setPosition({i * 10.f, 1, 5});
      p->transform().setEulerAngles({0, yaw, 0});
      GameObject* gem = world.createObject("Item_Gem(Clone)", &p->transform());
      gem->tag = "PickUp";
      gem->transform().setLocalPosition({0, 1.2f, 0});
      GameObject* anchor = world.createObject("camAnchor", &p->transform());
      anchor->transform().setLocalPosition({0, 2, -6.5f});
    }
    gen->numItems = platforms;
    gen->lowestPoint = -3;
    gen->timeToFinish = 60;
    gen->Iterations = 1;
    gen->Difficulty = 1;
    gen->player = &ball->gameObject();
    gen->camObj = &camera->gameObject();
    return gen;
  }
  GameObject* platform(int i) { return &gen->transform().child(i)->gameObject(); }
  bool hasGem(int i) {
    for (Transform* c : platform(i)->transform().children())
      if (c->gameObject().name == "Item_Gem(Clone)" && !c->gameObject().destroyed()) return true;
    return false;
  }
  ModularWorldGenerator* gen = nullptr;
};

TEST_F(RoundBallPlacement, ThreePlatformsStartOnOneOfTheFirstTwoWithTwoGemsLeft) {
  PlayerData many;  // each of the twelve balls stakes a life
  many.setLivesNumber(50);
  saveProfile(many);
  int seen[3] = {0, 0, 0};
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    random().seed(seed);
    buildBall();
    generator(3);
    gen->locatePlayer();
    int taken = -1;
    for (int i = 0; i < 3; ++i)
      if (!hasGem(i)) taken = i;
    ASSERT_GE(taken, 0);
    ++seen[taken];
    Vec3 want = platform(taken)->transform().position() + Vec3(0, 1.2f + 2, 0);
    EXPECT_NEAR(glm::distance(ball->transform().position(), want), 0, 1e-4);
    EXPECT_EQ(ball->getCheckpoint(), ball->transform().position());
    EXPECT_EQ(ball->getItemsToTake(), 2);
    EXPECT_FLOAT_EQ(ball->getLowestPoint(), -3 - ball->lowesPointOffset);
    EXPECT_GT(ball->getTimeLeft(), 0);
    EXPECT_FALSE(ball->isGameOver());
    world.destroy(&gen->gameObject());
    world.destroy(&ball->gameObject());
    world.destroy(&camera->gameObject());
    world.destroy(canvas);
    step();
  }
  EXPECT_EQ(seen[2], 0);  // the last platform collected is never the start
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

TEST_F(RoundBallPlacement, TwoPlatformsAlwaysStartOnTheFirst) {
  saveProfile(PlayerData{});
  buildBall();
  generator(2);
  gen->locatePlayer();
  step();
  EXPECT_FALSE(hasGem(0));
  EXPECT_TRUE(hasGem(1));
  EXPECT_EQ(ball->getItemsToTake(), 1);
  EXPECT_EQ(text(ball->countText), "0/1");
}

// The camera starts on the anchor's side of the start platform, whatever the platform's
// yaw: the first frame jumps there without easing. (An unsigned angle chosen by the yaw
// mirrored it for yaws such as 100 and 270, putting the camera over the course and the
// view off the back of the platform.)
TEST_F(RoundBallPlacement, CameraStartsOnTheAnchorSideAtEveryYaw) {
  saveProfile(PlayerData{});
  buildBall();
  for (float yaw : {0.f, 45.f, 90.f, 100.f, 180.f, 225.f, 270.f, 300.f}) {
    camera->transform().setPosition({0, 4, -7});
    generator(2, yaw);
    gen->locatePlayer();
    step();
    Vec3 b = ball->transform().position();
    Vec3 anchor = platform(0)->transform().find("camAnchor")->position();
    Vec3 toAnchor = anchor - platform(0)->transform().position(), toCam = camera->transform().position() - b;
    toAnchor.y = toCam.y = 0;
    EXPECT_GT(glm::dot(glm::normalize(toAnchor), glm::normalize(toCam)), 0.99f) << "yaw " << yaw;
    world.destroy(&gen->gameObject());
    step();
  }
}

class RoundBallRestart : public RoundBallPlacement, public ::testing::WithParamInterface<int> {};

TEST_P(RoundBallRestart, ACourseWithNothingToTakeRestartsAndGivesTheLifeBack) {
  PlayerData p;
  p.livesNumber = 3;
  saveProfile(p);
  buildBall();  // stakes one: 2 on disk
  GameObject* doors = make("Doors");
  doors->tag = "Doors";
  generator(GetParam());
  gen->locatePlayer();
  EXPECT_TRUE(world.sceneLoadPending());
  EXPECT_EQ(stored().livesNumber, 3);
  EXPECT_EQ(stat("lostLives"), 0);
  EXPECT_EQ(stat("lostRounds"), 1);  // the ball's own record survives
  EXPECT_TRUE(round::getBool(doors, "closingDoor"));
  // The discarded course is not handed to the ball.
  EXPECT_FALSE(ball->isGameOver());
  EXPECT_EQ(ball->getItemsToTake(), 0);
}

// One gem (taken away for the start) and no gem platform at all.
INSTANTIATE_TEST_SUITE_P(Platforms, RoundBallRestart, ::testing::Values(1, 0));

TEST_F(RoundBallPlacement, DeveloperRestartLeavesTheProfileAlone) {
  PlayerData p;
  p.livesNumber = 3;
  saveProfile(p);
  GameObject* b = world.createObject("Player", nullptr, true);
  b->tag = "Player";
  ball = b->addComponent<PlayerController>();
  ball->developerMode = true;
  world.finishBuilding(*b);
  GameObject* rig = world.createObject("Main Camera", nullptr, true);
  camera = rig->addComponent<CameraController>();
  world.finishBuilding(*rig);
  step();
  generator(1);
  gen->locatePlayer();
  EXPECT_TRUE(world.sceneLoadPending());
  EXPECT_EQ(stored().livesNumber, 3);
}

}  // namespace
}  // namespace kv::testing
