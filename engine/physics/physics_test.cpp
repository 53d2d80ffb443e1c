/*
 * Runs small scenes through a real World with physics installed and checks contacts, triggers,
 * rays, forces, sleeping and mesh colliders. The fixture builds boxes and balls and advances time,
 * while a recording component notes which notifications reach an object. A typical test places
 * objects, steps the world, then compares the recorded events or final poses with values worked
 * out from the scene's sizes.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/world.h"
#include "engine/physics/install.h"

namespace kv {
namespace {

// Logs begin, end, enter and exit as "what:name of the other object". Stays are only counted, so
// the event list remains short enough to compare as a whole.
struct Recorder final : Component {
  KV_COMPONENT(Recorder)
  std::vector<std::string> events;
  std::function<void(const std::string&, const Collision&)> onEvent;
  void note(const char* what, const Collision& c) {
    events.push_back(std::string(what) + ":" + c.gameObject->name);
    if (onEvent) onEvent(what, c);
  }
  void onContactBegin(const Collision& c) override { note("begin", c); }
  void onContactStay(const Collision&) override { ++stays; }
  void onContactEnd(const Collision& c) override { note("end", c); }
  void onTriggerEnter(const Collision& c) override { note("enter", c); }
  void onTriggerStay(const Collision&) override { ++triggerStays; }
  void onTriggerExit(const Collision& c) override { note("exit", c); }
  int stays = 0, triggerStays = 0;
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Physics goes in before any object is made, because a collider that is enabled without the
  // system gets no binding.
  PhysicsTest() { installPhysics(world); }
  // Objects are put together inactive, as the content loader does, so that components
  // start with their fields set.
  GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, bool kinematic = false) {
    auto* o = world.createObject(name);
    o->setActive(false);
    o->transform().setPosition(pos);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    if (kinematic) o->addComponent<Rigidbody>()->isKinematic = true;
    o->setActive(true);
    return o;
  }
  GameObject* ball(Vec3 pos, float r = 0.5f) {
    auto* o = world.createObject("Ball");
    o->setActive(false);
    o->transform().setPosition(pos);
    o->addComponent<SphereCollider>()->radius = r;
    auto* rb = o->addComponent<Rigidbody>();
    rb->neverSleep = true;
    rb->continuousCollision = true;
    o->setActive(true);
    return o;
  }
  // The tests rely on one frame of 0.02 s being exactly one fixed step; the resting check below
  // expects 100 stays from 100 calls.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(0.02);
  }
  World world;
};

TEST_F(PhysicsTest, BallFallsOntoGroundWithOneBeginAndNoFlicker) {
  // A box 1 high centred at -0.5 has its top at y = 0, so a ball of radius 0.5 rests with its
  // centre at 0.5.
  box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* b = ball({0, 2, 0});
  auto* rec = b->addComponent<Recorder>();
  steps(60);  // falls and settles (the landing may hop)
  ASSERT_FALSE(rec->events.empty());
  EXPECT_EQ(rec->events.front(), "begin:Ground");
  rec->events.clear();
  rec->stays = 0;
  steps(100);  // resting: the distance flickers around zero, the contact must not
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(rec->stays, 100);
  // Lift it away: the contact ends.
  b->getComponent<Rigidbody>()->movePosition({0, 5, 0});
  // The teleport itself notifies nobody. The end comes from the next step, which no longer finds
  // the pair touching.
  steps(2);
  EXPECT_EQ(rec->events.back(), "end:Ground");
}

TEST_F(PhysicsTest, ContactsReachComponentsOfBothObjectsWithOpposedNormals) {
  auto* g = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* b = ball({0, 1, 0});
  Vec3 nBall{0}, nGround{0};
  auto* rb = b->addComponent<Recorder>();
  auto* rg = g->addComponent<Recorder>();
  rb->onEvent = [&](const std::string& w, const Collision& c) { if (w == "begin") nBall = c.normal; };
  rg->onEvent = [&](const std::string& w, const Collision& c) { if (w == "begin") nGround = c.normal; };
  steps(60);
  // The ground gets one event under the ball's name, which shows that an object without a
  // Rigidbody is notified too.
  EXPECT_EQ(rg->events, std::vector<std::string>{"begin:Ball"});
  EXPECT_NEAR(nBall.y, 1, 1e-3);    // from the ground toward the ball
  EXPECT_NEAR(nGround.y, -1, 1e-3);
}

TEST_F(PhysicsTest, TriggerReportsTheBallPassingAndNeverTheGround) {
  box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  auto* t = box("Gate", {5, 1, 0}, {1, 2, 4}, true);
  auto* rt = t->addComponent<Recorder>();
  auto* b = ball({0, 0.5f, 0});
  auto* rb = b->getComponent<Rigidbody>();
  // The gate spans x 4.5 to 5.5, so the ball overlaps it roughly while its centre is between 4 and
  // 6.
  rb->setVelocity({6, 0, 0});
  steps(150);
  EXPECT_EQ(rt->events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  EXPECT_GT(rt->triggerStays, 0);
  EXPECT_GT(b->transform().position().x, 7);  // not stopped by the trigger
}

TEST_F(PhysicsTest, DeactivatingAndDestroyingDropContactsWithoutEnd) {
  box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  // The tile covers x 2 to 4 and stands 0.5 high, in the way of the ball that is later sent off at
  // 5 m/s.
  auto* tile = box("Tile", {3, 0.25f, 0}, {2, 0.5f, 2});
  auto* b = ball({0, 1, 0});
  auto* rec = b->addComponent<Recorder>();
  // Destroying the tile from inside a contact handler is safe and gives no end.
  rec->onEvent = [&](const std::string& w, const Collision& c) {
    if (w == "begin" && c.gameObject == tile) world.destroy(tile);
  };
  steps(30);
  b->getComponent<Rigidbody>()->setVelocity({5, 0, 0});
  steps(60);
  b->getComponent<Rigidbody>()->setVelocity({0, 0, 0});
  EXPECT_EQ(std::count(rec->events.begin(), rec->events.end(), "begin:Tile"), 1);
  EXPECT_EQ(std::count(rec->events.begin(), rec->events.end(), "end:Tile"), 0);
  // Deactivating the resting ball's ground: no end for it either, and the ball falls.
  steps(30);
  rec->events.clear();
  world.find("Ground")->setActive(false);
  steps(30);
  EXPECT_TRUE(rec->events.empty());
  // With its ground gone the ball drops below the old surface, so it was not left asleep or held
  // by a stale contact.
  EXPECT_LT(b->transform().position().y, 0);
}

TEST_F(PhysicsTest, RaycastsFindClosestHitAndSkipTriggersWhenAsked) {
  box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  box("Shelf", {0, 2, 0}, {2, 0.2f, 2});
  box("Zone", {0, 4, 0}, {2, 2, 2}, true);
  RaycastHit hit;
  Physics& p = *physics(world);
  ASSERT_TRUE(p.raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.gameObject->name, "Zone");
  // The zone's top is at y = 5 and the ray starts at 10, hence 5. Without triggers the shelf's top
  // at 2.1 comes first, 7.9 away, which is why a limit of 4.5 finds nothing.
  EXPECT_NEAR(hit.distance, 5, 1e-3);
  ASSERT_TRUE(p.raycast({0, 10, 0}, {0, -1, 0}, 100, hit, false));
  EXPECT_EQ(hit.gameObject->name, "Shelf");
  EXPECT_NEAR(hit.point.y, 2.1f, 1e-3);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3);
  EXPECT_FALSE(p.raycast({0, 10, 0}, {0, -1, 0}, 4.5f, hit, false));
  auto all = p.raycastAll({0, 10, 0}, {0, -1, 0}, 100, false);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].gameObject->name, "Shelf");
  EXPECT_EQ(all[1].gameObject->name, "Floor");
  // At x = 3 the segment passes beside the shelf, which ends at x = 1, and meets only the floor.
  // The second segment stops at y = 0.5, above it.
  EXPECT_TRUE(p.linecast({3, 1, 0}, {3, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject->name, "Floor");
  EXPECT_FALSE(p.linecast({3, 1, 0}, {3, 0.5f, 0}, hit));
}

TEST_F(PhysicsTest, SingleColliderRayIgnoresOthersAndSeesAMoveMadeThisFrame) {
  auto* near = box("Near", {0, 0, 2}, {1, 1, 1});
  auto* far = box("Far", {0, 0, 6}, {1, 1, 1});
  auto* c = far->getComponent<BoxCollider>();
  RaycastHit hit;
  Ray ray{{0, 0, 0}, {0, 0, 1}};
  ASSERT_TRUE(c->raycast(ray, hit, 10));
  EXPECT_EQ(hit.gameObject, far);
  // The far box's front face is at 6 - 0.5. The near box lies in between and must not count.
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3);
  EXPECT_FALSE(c->raycast(ray, hit, 5.5f));  // only hits closer than the limit count
  far->transform().setPosition({0, 0, 20});   // no physics step in between
  EXPECT_FALSE(c->raycast(ray, hit, 10));
  EXPECT_TRUE(near->getComponent<BoxCollider>()->raycast(ray, hit, 10));
  EXPECT_FALSE(c->raycast({{0, 0, 0}, {0, 0, 0}}, hit, 10));  // no direction, no hit
}

// The box pre-check may only skip rays that the exact test would miss too.
TEST_F(PhysicsTest, BoxPrecheckNeverChangesASingleColliderResult) {
  auto mesh = std::make_shared<Mesh>(meshes::ramp({3, 0.5f, 5}, 1.5f));
  std::vector<Collider*> colliders;
  auto* b = box("Box", {1, 0, 0}, {2, 1, 3});
  b->transform().setEulerAngles({10, 35, 0});
  colliders.push_back(b->getComponent<Collider>());
  auto* s = world.createObject("Sphere");
  s->transform().setPosition({-2, 1, 1});
  s->addComponent<SphereCollider>()->radius = 1.2f;
  // The collider was enabled with the default radius when it was added to an active object, so the
  // new radius reaches the shape only through this call.
  s->getComponent<SphereCollider>()->rebuild();
  colliders.push_back(s->getComponent<Collider>());
  auto* cap = world.createObject("Capsule");
  cap->transform().setEulerAngles({0, 0, 40});
  auto* cc = cap->addComponent<CapsuleCollider>();
  cc->direction = 2;
  cc->rebuild();
  colliders.push_back(cc);
  auto* m = world.createObject("Ramp");
  m->transform().setPosition({0, -1, 2});
  m->transform().setEulerAngles({0, -60, 0});
  m->transform().setLocalScale({1, 2, 1});
  // The mesh has to be in place before the collider is added, since a MeshCollider without one
  // builds no shape.
  m->addComponent<MeshFilter>()->mesh = mesh;
  colliders.push_back(m->addComponent<MeshCollider>());
  // A fixed seed repeats the same rays on each run, so a failing ray index can be reproduced.
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-6, 6);
  int hits = 0;
  for (auto* c : colliders)
    for (int i = 0; i < 3000; ++i) {
      Vec3 o(u(gen), u(gen), u(gen)), d(u(gen), u(gen), u(gen));
      if (glm::length(d) < 1e-3f) continue;
      Ray ray{o, glm::normalize(d)};
      float len = std::abs(u(gen)) * 2;
      RaycastHit h1, h2;
      bool a = c->raycast(ray, h1, len), e = c->raycastExact(ray, h2, len);
      ASSERT_EQ(a, e) << c->gameObject().name << " ray " << i;
      if (a) {
        ++hits;
        EXPECT_FLOAT_EQ(h1.distance, h2.distance);
      }
    }
  EXPECT_GT(hits, 200);  // the sample really exercises hits
}

TEST_F(PhysicsTest, ForcesGravityAndVelocity) {
  auto* a = ball({0, 10, 0});
  auto* b = ball({5, 10, 0});
  b->getComponent<Rigidbody>()->setUseGravity(false);
  steps(50);
  // One second of free fall covers about 4.9 units, from 10 to about 5.1.
  EXPECT_LT(a->transform().position().y, 6);
  EXPECT_NEAR(b->transform().position().y, 10, 1e-4);
  // A continuous force acts for one fixed step only: 1 N on 1 kg for 0.02 s.
  auto* rb = b->getComponent<Rigidbody>();
  rb->addForce({50, 0, 0});
  steps(3);
  // 50 N on the default mass of 1 for 0.02 s gives 1 m/s. A force kept for all three steps would
  // give 3.
  EXPECT_NEAR(rb->getVelocity().x, 1.0f, 1e-3);
  rb->addForce({0, 0, 2}, ForceMode::Impulse);
  // No step lies between the call and this check: impulses and velocity changes show at once.
  EXPECT_NEAR(rb->getVelocity().z, 2.0f, 1e-4);
  rb->addForce({0, 0, -2}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb->getVelocity().z, 0.0f, 1e-4);
}

TEST_F(PhysicsTest, KinematicPlatformCarriesAndChildBodyFollowsItsParent) {
  auto* lift = box("Lift", {0, 0, 0}, {4, 0.5f, 4}, false, true);
  // The lift's top is at 0.25 and the radius is 0.5, so the ball starts 0.01 above its resting
  // height. Fifty lifts of 0.02 should then raise it by 1.
  auto* b = ball({0, 0.76f, 0});
  steps(20);
  float y0 = b->transform().position().y;
  for (int i = 0; i < 50; ++i) {
    lift->transform().translate({0, 0.02f, 0});
    steps(1);
  }
  EXPECT_NEAR(b->transform().position().y - y0, 1.0f, 0.1f);
  // A dynamic body parented to a moving object rides along with it.
  auto* carrier = world.createObject("Carrier");
  auto* rider = ball({10, 0, 0});
  rider->getComponent<Rigidbody>()->setUseGravity(false);
  rider->transform().setParent(&carrier->transform());
  // This step stores the rider's pose, so the next one can tell that the carrier has moved it.
  steps(1);
  carrier->transform().setPosition({0, 0, 3});
  steps(1);
  EXPECT_NEAR(rider->transform().position().z, 3, 1e-3);
  EXPECT_NEAR(rider->transform().position().x, 10, 1e-3);
}

TEST_F(PhysicsTest, SleepingBodiesWakeOnForceAndTheBallNeverSleeps) {
  box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* dozer = world.createObject("Dozer");
  dozer->transform().setPosition({3, 0.5f, 0});
  dozer->addComponent<SphereCollider>();
  auto* rd = dozer->addComponent<Rigidbody>();
  auto* b = ball({-3, 0.5f, 0});
  // Four seconds are well past the two that Bullet by default waits before a still body may sleep.
  steps(200);
  EXPECT_TRUE(rd->isSleeping());
  EXPECT_FALSE(b->getComponent<Rigidbody>()->isSleeping());
  for (int i = 0; i < 25; ++i) {
    // A force lasts one step, so it is given again before each of the 25.
    rd->addForce({20, 0, 0});
    steps(1);
  }
  EXPECT_GT(rd->getVelocity().x, 1);
}

TEST_F(PhysicsTest, MeshColliderUsesTheMeshFilterGeometryAndBounds) {
  auto* o = world.createObject("Deck");
  o->transform().setPosition({0, 1, 0});
  o->addComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(meshes::box({4, 0.5f, 8}));
  o->addComponent<MeshCollider>();
  RaycastHit hit;
  ASSERT_TRUE(physics(world)->raycast({1, 5, 3}, {0, -1, 0}, 10, hit));
  // The deck is 0.5 thick and centred at y = 1, which puts its top at 1.25.
  EXPECT_NEAR(hit.point.y, 1.25f, 1e-3);
  Bounds local;
  ASSERT_TRUE(meshLocalBounds(*o, local));
  EXPECT_EQ(local.size(), Vec3(4, 0.5f, 8));
  Bounds wb = o->getComponent<Collider>()->worldBounds();
  // The bounds are tested as inequalities because a Bullet shape's box may be slightly larger than
  // the mesh.
  EXPECT_LE(wb.min.z, -4.0f);
  EXPECT_GE(wb.max.y, 1.25f);
}

}  // namespace
}  // namespace kv
