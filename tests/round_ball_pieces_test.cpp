// The ball, the pickups and the hazard pieces as content: every template loads cleanly,
// and the real ball rolls over real pieces: seams, the speed strip, the electrified band,
// the disappearing tiles and a gem platform whose gem leaves when taken.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/physics/install.h"
#include "engine/physics/physics.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/electric.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

std::string contentDir() {
  if (const char* d = std::getenv("KV_CONTENT_DIR")) return d;
  return std::string(KV_SOURCE_DIR) + "/content";
}

class RoundBallPieces : public RoundTest {
 protected:
  void SetUp() override {
    RoundTest::SetUp();
    app::registerAllComponents(registry);
    content = std::make_unique<Content>(world, registry, contentDir());
    app::attachContent(world, *content);
    installPhysics(world);
  }
  void TearDown() override {
    RoundTest::TearDown();
    content.reset();
  }
  GameObject* place(const std::string& key, Vec3 at, float yaw = 0) {
    const Blueprint* bp = content->blueprint(key);
    EXPECT_NE(bp, nullptr) << key;
    if (!bp) return nullptr;
    return content->instantiate(*bp, at, quatFromEuler({0, yaw, 0}));
  }
  PlayerController* realBall(Vec3 at) {
    return RoundTest::realBall([this](const std::string& key, Vec3 p) { return place(key, p); }, at, -2);
  }
  Vec3 pos() { return ball->transform().position(); }
  Vec3 vel() { return round::velocity(ball->gameObject()); }

  ComponentRegistry registry;
  std::unique_ptr<Content> content;
};

TEST_F(RoundBallPieces, EveryRoundTemplateAndHazardPieceLoadsCleanly) {
  for (const std::string& folder : {"round", "pieces"}) {
    for (const std::string& key : content->listTemplates(folder)) {
      if (folder == "pieces" && key.rfind("pieces/hazard_", 0) != 0) continue;
      if (key.find("anim_") != std::string::npos) continue;  // animation graphs, not objects
      content->clearErrors();
      GameObject* o = place(key, {0, -100, 0});
      ASSERT_NE(o, nullptr) << key;
      for (const std::string& e : content->errors())
        // Engine classes this build may not register are the platform's concern, not the content's.
        if (e.find("unknown component class") == std::string::npos) ADD_FAILURE() << key << ": " << e;
      world.destroy(o);
      step();
    }
  }
}

TEST_F(RoundBallPieces, RollsSmoothlyAcrossTheSeamsOfRealPieces) {
  for (int i = 0; i < 6; ++i) place("pieces/Straight", {0, 0, i * 8.f});
  realBall({0, 1.5f, -2});
  saveProfile(PlayerData{});
  ball->setPaused(false);
  seconds(1.5);
  EXPECT_NEAR(pos().y, 0.5f, 0.03f);
  round::scripted().stick = {0, 1};
  float maxUp = 0, minY = 10, maxY = -10, maxSpeed = 0;
  for (int f = 0; f < 400 && pos().z < 40; ++f) {
    step();
    maxUp = std::max(maxUp, vel().y);
    minY = std::min(minY, pos().y);
    maxY = std::max(maxY, pos().y);
    maxSpeed = std::max(maxSpeed, glm::length(vel()));
  }
  EXPECT_GT(pos().z, 38);  // crossed five seams
  EXPECT_LT(maxUp, 0.3f);
  EXPECT_LT(maxY - minY, 0.03f);
  EXPECT_GT(maxSpeed, 5);
  EXPECT_FALSE(ball->isFalling());
}

// Let go of the keys and the ball settles: on the deck it sheds its speed within a few
// metres; rolled off the end it falls at full pace (the drag is horizontal and on the
// ground only).
TEST_F(RoundBallPieces, LetGoItSettlesOnTheDeckButFallsAtFullPace) {
  for (int i = 0; i < 3; ++i) place("pieces/Straight", {0, 0, i * 8.f});
  realBall({0, 1.5f, -2});
  saveProfile(PlayerData{});
  ball->setPaused(false);
  seconds(1);
  round::setVelocity(ball->gameObject(), {0, 0, 5});
  float from = pos().z;
  seconds(3);
  EXPECT_LT(glm::length(vel()), 0.3f);
  EXPECT_LT(pos().z - from, 6.f) << "a coast at 5 m/s ends within a few metres";
  EXPECT_FALSE(ball->isFalling());

  round::teleport(ball->gameObject(), {0, 1.5f, 19});
  round::setVelocity(ball->gameObject(), {0, 0, 3});
  for (int f = 0; f < 200 && pos().y > -2; ++f) step();
  seconds(0.5);
  // Half a second after leaving the deck the fall is as fast as gravity makes it.
  EXPECT_LT(vel().y, -4.f);
}

TEST_F(RoundBallPieces, ClimbsAndDescendsRampsAndLandsCleanly) {
  place("pieces/Straight", {0, 0, 0});
  place("pieces/RampUp", {0, 0, 8});
  place("pieces/Straight", {0, 2, 16});
  place("pieces/RampDown", {0, 0, 24}, 180);
  place("pieces/Straight", {0, 0, 32});
  place("pieces/Straight", {0, 0, 40});
  realBall({0, 1.5f, -2});
  ball->setPaused(false);
  seconds(1);
  round::scripted().stick = {0, 1};
  const float slope = 2.f / 8.f;
  float excessUp = 0;
  int airborneBeforeCrest = 0;
  float topBounce = 0;  // after landing on the upper straight
  for (int f = 0; f < 600 && pos().z < 36; ++f) {
    step();
    Vec3 v = vel();
    if (pos().z < 19) {
      // Up the ramp the ball may rise only as fast as the slope carries it.
      excessUp = std::max(excessUp, v.y - std::max(0.f, v.z) * slope);
      // Up to the crest (where it flies a little, as any ball would) it stays on the deck.
      if (pos().z < 11.8f && !round::raycast(world, pos(), -kUp, 0.6f, false, &ball->gameObject()).hit)
        ++airborneBeforeCrest;
      if (pos().z > 16.5f) topBounce = std::max(topBounce, v.y);
    }
  }
  EXPECT_GT(pos().z, 35);
  EXPECT_LT(excessUp, 0.35f);
  EXPECT_EQ(airborneBeforeCrest, 0);
  EXPECT_LT(topBounce, 0.3f);
  // Down again and settled: no bouncing after the landing.
  float maxUp = 0, minY = 10, maxY = -10;
  for (int f = 0; f < 40; ++f) {
    step();
    maxUp = std::max(maxUp, vel().y);
    minY = std::min(minY, pos().y);
    maxY = std::max(maxY, pos().y);
  }
  EXPECT_LT(maxUp, 0.2f);
  EXPECT_LT(maxY - minY, 0.03f);
  EXPECT_NEAR(pos().y, 0.5f, 0.03f);
}

TEST_F(RoundBallPieces, DroppedAtTheStartItLandsWithoutBouncing) {
  place("round/GemPlatform", {0, 0, 0});
  realBall({0, 0.45f + 2, 0});  // two units above where the start gem floated
  ball->setPaused(false);
  float fallSpeed = 0, bounce = 0;
  bool landed = false;
  for (int f = 0; f < 150; ++f) {
    step();
    float vy = vel().y;
    if (!landed) {
      fallSpeed = std::min(fallSpeed, vy);
      landed = vy > -0.01f && fallSpeed < -1;
    } else {
      bounce = std::max(bounce, vy);
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_LT(bounce, 0.25f);
  EXPECT_NEAR(pos().y, 0.5f, 0.02f);
  EXPECT_FALSE(ball->isFalling());
}

TEST_F(RoundBallPieces, SpeedStripPushesTheBallAlongIt) {
  place("pieces/Straight", {0, 0, -8});
  place("pieces/hazard_Fast", {0, 0, 0});
  place("pieces/Straight", {0, 0, 8});
  // Rolled gently onto the strip from just before it: the rolling drag ends a coast
  // within a couple of metres.
  realBall({0, 1.5f, -3.8f});
  ball->setPaused(false);
  seconds(1);
  round::setVelocity(ball->gameObject(), {0, 0, 2});
  float fastest = 0;
  for (int f = 0; f < 150 && pos().z < 4; ++f) {
    step();
    fastest = std::max(fastest, vel().z);
  }
  EXPECT_GT(fastest, 3.5f);  // pushed on the strip without any input
}

TEST_F(RoundBallPieces, LiveBandElectrocutesAndTheRespawnFollows) {
  place("pieces/Straight", {0, 0, -8});
  GameObject* piece = place("pieces/hazard_Electric", {0, 0, 0});
  auto* electric = piece->getComponentInChildren<Electric>();
  ASSERT_NE(electric, nullptr);
  electric->timeOn = 100;
  PlayerData p;
  p.livesNumber = 4;
  saveProfile(p);
  realBall({0, 1.5f, -6});
  ball->setPaused(false);
  seconds(1);
  round::scripted().stick = {0, 1};
  for (int f = 0; f < 300 && !ball->IsDying(); ++f) step();
  ASSERT_TRUE(ball->IsDying());
  round::scripted().stick = {0, 0};
  seconds(2.2);
  EXPECT_EQ(ball->getDeads(), 1);
  EXPECT_EQ(stat("electricDeath"), 1);
  EXPECT_NEAR(pos().z, -6, 0.1f);
}

TEST_F(RoundBallPieces, DisappearingTilesKeepABandOfThree) {
  GameObject* piece = place("pieces/hazard_Dissapear", {0, 0, 0});
  auto* d = piece->getComponentInChildren<Dissapear>();
  ASSERT_NE(d, nullptr);
  d->hideSpeed = 1;
  auto active = [&] {
    std::string s;
    for (auto* t : d->triangles) s += t->activeSelf() ? '#' : '.';
    return s;
  };
  step();  // started: its tiles are its children
  ASSERT_EQ(d->triangles.size(), 6u);
  seconds(6);
  // From then on exactly three consecutive tiles, moving by one each second.
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(active());
    seconds(1);
  }
  for (auto& s : seen) EXPECT_EQ(std::count(s.begin(), s.end(), '#'), 3) << s;
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], active());  // a full cycle of six
}

TEST_F(RoundBallPieces, GemPlatformGemLeavesWhenTaken) {
  place("pieces/Straight", {0, 0, -8});
  GameObject* plat = place("round/GemPlatform", {0, 0, -1.5f});  // entry on the straight's end
  realBall({0, 1.5f, -6});
  ball->setItemsToTake(2);
  ball->setPaused(false);
  seconds(1);
  round::scripted().stick = {0, 0.6f};
  for (int f = 0; f < 300 && ball->getGottenItems() == 0; ++f) step();
  EXPECT_EQ(ball->getGottenItems(), 1);
  step(2);
  EXPECT_EQ(plat->transform().find("Item_Gem(Clone)"), nullptr);
  EXPECT_FALSE(ball->isGameOver());
}

}  // namespace
}  // namespace kv::testing
