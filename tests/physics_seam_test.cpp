// Settles the physics step rate on real course pieces: a ball rolling along a row of
// straights joined end to end must cross the seams between them without being kicked up.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"

namespace kv {
namespace {

// Largest upward speed while rolling over five seams at `speed` with `substeps`.
float maxKick(int substeps, float speed) {
  World world;
  ComponentRegistry registry;
  app::registerAllComponents(registry);
  Content content(world, registry, std::string(KV_SOURCE_DIR) + "/content");
  app::attachContent(world, content);
  installPhysics(world);
  physics(world)->setSubsteps(substeps);
  const Blueprint* straight = content.blueprint("pieces/Straight");
  for (int i = 0; i < 6; ++i) content.instantiate(*straight, {0, 0, i * 8.0f}, kIdentity);
  auto* ball = world.createObject("Ball");
  ball->setActive(false);
  ball->transform().setPosition({0.3f, 0.5f, -2});
  ball->addComponent<SphereCollider>()->radius = 0.5f;
  auto* rb = ball->addComponent<Rigidbody>();
  rb->neverSleep = rb->continuousCollision = true;
  ball->setActive(true);
  for (int i = 0; i < 20; ++i) world.frame(0.02);
  rb->setVelocity({0, 0, speed});
  rb->setAngularVelocity({speed / 0.5f, 0, 0});
  float kick = 0;
  while (ball->transform().position().z < 40 && ball->transform().position().y > -1) {
    world.frame(0.02);
    kick = std::max(kick, rb->getVelocity().y);
  }
  EXPECT_GT(ball->transform().position().y, 0.4f);  // still on the deck
  return kick;
}

TEST(PhysicsSeams, BallCrossesPieceSeamsWithoutHops) {
  float at50 = maxKick(1, 10), at200 = maxKick(4, 10);
  RecordProperty("kick50Hz", std::to_string(at50));
  RecordProperty("kick200Hz", std::to_string(at200));
  std::printf("max upward speed over seams at 10 m/s: 50 Hz %.3f m/s, 200 Hz %.3f m/s\n", at50, at200);
  EXPECT_LT(at200, 0.25f);
}

}  // namespace
}  // namespace kv
