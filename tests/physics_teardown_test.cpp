// Closing a world that still holds bodies, colliders and contacts must free them cleanly
// (the sanitizer run reads this test).
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "engine/physics/physics.h"

namespace kv {
namespace {

TEST(PhysicsTeardown, WorldWithLiveBodiesClosesCleanly) {
  for (int variant = 0; variant < 2; ++variant) {
    World w;
    installPhysics(w);
    GameObject* ground = w.createObject("ground");
    ground->addComponent<BoxCollider>()->size = {10, 1, 10};
    GameObject* ball = w.createObject("ball");
    ball->transform().setPosition({0, 1.0f, 0});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    ball->addComponent<Rigidbody>();
    GameObject* off = w.createObject("off");
    off->addComponent<SphereCollider>();
    off->addComponent<Rigidbody>();
    if (variant == 1) off->setActive(false);
    for (int i = 0; i < 30; ++i) w.frame(1.0 / 60);
  }
  SUCCEED();
}

}  // namespace
}  // namespace kv
