// The moving platforms as content: the real ball on the real dropping, pushing and lifting
// pieces, their animation graphs driving the motion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.h"
#include "engine/anim/register.h"
#include "engine/content/content.h"
#include "engine/physics/install.h"
#include "engine/ui/events.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/plat15.h"
#include "game/course/hazards/push_platform.h"
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

std::string contentDir() {
  if (const char* d = std::getenv("KV_CONTENT_DIR")) return d;
  return std::string(KV_SOURCE_DIR) + "/content";
}

class RoundPlatforms : public RoundTest {
 protected:
  void SetUp() override {
    RoundTest::SetUp();
    app::registerAllComponents(registry);
    // The pusher's animation events call playSound by name.
    if (!MethodTable::find("PushPlatform", "playSound"))
      MethodTable::add<PushPlatform>("playSound", &PushPlatform::playSound);
    content = std::make_unique<Content>(world, registry, contentDir());
    app::attachContent(world, *content);
    installPhysics(world);
    installAnim(world);
  }
  void TearDown() override {
    RoundTest::TearDown();
    content.reset();
  }
  GameObject* place(const std::string& key, Vec3 at) {
    const Blueprint* bp = content->blueprint(key);
    EXPECT_NE(bp, nullptr) << key;
    if (!bp) return nullptr;
    content->clearErrors();
    GameObject* o = content->instantiate(*bp, at, quatFromEuler({0, 0, 0}));
    for (const std::string& e : content->errors()) ADD_FAILURE() << key << ": " << e;
    return o;
  }
  // The real ball, already rolling.
  PlayerController* realBall(Vec3 at) {
    RoundTest::realBall([this](const std::string& key, Vec3 p) { return place(key, p); }, at, -20);
    ball->setPaused(false);
    return ball;
  }
  Vec3 pos() { return ball->transform().position(); }
  int sounds(const std::string& suffix) {
    int n = 0;
    for (auto& s : round::scripted().sounds)
      n += s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    return n;
  }

  ComponentRegistry registry;
  std::unique_ptr<Content> content;
};

TEST_F(RoundPlatforms, DroppingSlabSinksUnderTheBallAndComesBack) {
  saveProfile(PlayerData{});
  GameObject* piece = place("pieces/hazard_Plat15", {0, 0, 0});
  auto* plat = piece->getComponentInChildren<Plat15>();
  ASSERT_NE(plat, nullptr);
  Transform& slab = plat->transform();
  GameObject* glow = slab.child(0) ? &slab.child(0)->gameObject() : nullptr;
  ASSERT_NE(glow, nullptr);
  Color calm = round::color(glow);

  // Resting on the fixed deck before the slab: nothing moves.
  realBall({0, 1.0f, -4});
  seconds(1);
  EXPECT_FALSE(round::getBool(&plat->gameObject(), "fall"));
  EXPECT_NEAR(slab.position().y, 0, 1e-4);

  // Onto the slab: it shudders, sinks and takes the ball with it.
  round::teleport(ball->gameObject(), {0, 0.6f, 0});
  round::setVelocity(ball->gameObject(), {0, 0, 0});
  for (int f = 0; f < 20 && !round::getBool(&plat->gameObject(), "fall"); ++f) step();
  ASSERT_TRUE(round::getBool(&plat->gameObject(), "fall"));
  EXPECT_TRUE(round::getBool(glow, "fall"));
  step(3);
  EXPECT_NE(round::color(glow).g, calm.g);  // the warning plate flashes
  seconds(0.6);
  EXPECT_GT(slab.position().y, -0.1f) << "it shakes for a while before it gives way";
  seconds(1.05);
  EXPECT_LT(slab.position().y, -5);
  EXPECT_LT(pos().y, -1.5f);  // the ball went down with it

  // Two seconds after the touch it rises back flush with the deck.
  seconds(1.5);
  EXPECT_FALSE(round::getBool(&plat->gameObject(), "fall"));
  EXPECT_NEAR(slab.position().y, 0, 1e-3);
  EXPECT_NEAR(round::color(glow).g, calm.g, 1e-3);
}

TEST_F(RoundPlatforms, PusherSweepsTheBallOffWithAThump) {
  saveProfile(PlayerData{});
  GameObject* piece = place("pieces/hazard_PushPlatform", {0, 0, 0});
  auto* push = piece->getComponentInChildren<PushPlatform>();
  ASSERT_NE(push, nullptr);
  realBall({0, 1.0f, 0});
  float startX = push->transform().localPosition().x;
  EXPECT_NEAR(startX, -1.6f, 0.05f);
  seconds(2.5);
  EXPECT_GT(push->transform().localPosition().x, 1.2f);  // swept across
  EXPECT_GT(pos().x, 1.5f);                              // and the ball with it
  EXPECT_FALSE(push->isFrozen());                        // no shield, no freeze
  EXPECT_EQ(sounds(":push"), 1);
  seconds(3);  // back to the left rail, the next sweep thumps again
  EXPECT_EQ(sounds(":push"), 2);
}

TEST_F(RoundPlatforms, ShieldedBallFreezesThePusherWhereItStands) {
  PlayerData p;
  p.boosterShield = 3;
  saveProfile(p);
  GameObject* piece = place("pieces/hazard_PushPlatform", {0, 0, 0});
  auto* push = piece->getComponentInChildren<PushPlatform>();
  ASSERT_NE(push, nullptr);
  realBall({0, 1.0f, 0});
  ball->shield();
  ASSERT_TRUE(ball->isShield());
  for (int f = 0; f < 150 && !push->isFrozen(); ++f) step();
  ASSERT_TRUE(push->isFrozen());
  float heldAt = push->transform().localPosition().x;
  EXPECT_LT(heldAt, 1.0f);  // stopped mid-sweep, at the touch
  seconds(4);
  EXPECT_NEAR(push->transform().localPosition().x, heldAt, 1e-4);
  seconds(1.2);
  EXPECT_FALSE(push->isFrozen());
  seconds(0.5);
  EXPECT_GT(std::abs(push->transform().localPosition().x - heldAt), 0.01f);  // running again
}

TEST_F(RoundPlatforms, LiftCarriesTheRidingBallUpAndDown) {
  saveProfile(PlayerData{});
  GameObject* piece = place("pieces/hazard_LiftPlatform", {0, 0, 0});
  auto* lift = piece->getComponentInChildren<LiftPlatform>();
  ASSERT_NE(lift, nullptr);
  realBall({0, 1.0f, 0});
  seconds(1.5);  // settled on the resting lift
  float rest = pos().y;
  EXPECT_NEAR(rest, 0.5f, 0.02f);
  EXPECT_EQ(ball->transform().parent(), &lift->transform());  // riding
  float worst = 0;
  int riding = 0;
  for (int f = 0; f < 150; ++f) {  // up to the top and through its hold
    step();
    worst = std::max(worst, std::abs(pos().y - rest - lift->transform().localPosition().y));
    riding += ball->transform().parent() == &lift->transform();
  }
  EXPECT_EQ(riding, 150);  // a child of the lift all the way
  EXPECT_NEAR(lift->transform().localPosition().y, 2.5f, 0.05f);
  EXPECT_NEAR(pos().y - rest, 2.5f, 0.05f);
  EXPECT_LT(worst, 0.1f);  // it stays on the deck all the way, never thrown
  EXPECT_EQ(ball->transform().parent(), &lift->transform());
  EXPECT_NEAR(pos().z, 0, 0.3f);
  worst = 0;
  for (int f = 0; f < 100; ++f) {  // back down to the deck
    step();
    worst = std::max(worst, std::abs(pos().y - rest - lift->transform().localPosition().y));
  }
  EXPECT_NEAR(lift->transform().localPosition().y, 0, 0.05f);
  EXPECT_NEAR(pos().y, rest, 0.05f);
  EXPECT_LT(worst, 0.1f);
  EXPECT_FALSE(ball->isFalling());
  // Rolled off onto the fixed deck, it rides no more.
  round::teleport(ball->gameObject(), {0, 0.55f, -4.5f});
  seconds(0.5);
  EXPECT_EQ(ball->transform().parent(), nullptr);
}

}  // namespace
}  // namespace kv::testing
