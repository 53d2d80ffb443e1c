// The scenery's rules on bare objects: where satellites go and what they circle, the
// planets' spin, the breathing lights, the sky drawn for every camera and effects that
// remove themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/mesh.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/scenery/destroy_particle_system.h"
#include "game/scenery/orbit_rotation.h"
#include "game/scenery/planet_rotation.h"
#include "game/scenery/point_light.h"
#include "game/scenery/random_palette.h"
#include "game/scenery/random_skybox.h"

namespace kv {
namespace {

// Sixty of these frames make one second of game time at normal time scale.
constexpr double kFrame = 1.0 / 60;

// A planet of radius 4 at `at` (its mesh on a child, as the content has it) and one
// satellite parented to it.
struct Planet {
  // Each Planet owns its world, so every seed starts from a fresh scene.
  World w;
  GameObject *planet, *sat;
  OrbitRotation* orbit;
  Planet(bool fixed, Vec3 at = {10, -5, 20}) {
    planet = w.createObject("Planet");
    planet->transform().setPosition(at);
    GameObject* surface = w.createObject("Surface");
    // Passing false keeps the local transform, so the surface sits at the planet's centre; the
    // satellite below passes true and keeps its world position.
    surface->transform().setParent(&planet->transform(), false);
    surface->addComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(meshes::sphere(4));
    sat = w.createObject("Moon");
    sat->transform().setParent(&planet->transform(), true);
    orbit = sat->addComponent<OrbitRotation>();
    // The settings must be in place before the first frame, because onStart reads them there.
    orbit->fixedToOrbitRotation = fixed;
    orbit->speed = 10;
    w.frame(kFrame);  // starts it (and turns it by one frame)
  }
};

// Unit vector of a placementAxis value: 1 is x, 2 is z and anything else is y.
Vec3 axisOf(int k) { return k == 1 ? Vec3(1, 0, 0) : k == 2 ? Vec3(0, 0, 1) : Vec3(0, 1, 0); }

// Sixty seeds are tried so that both allowed placements come up and the limits are checked over
// many draws.
TEST(OrbitRotation, AFixedSatelliteSitsBesideItsPlanetAlongXOrZAndCirclesTheVertical) {
  std::set<int> placements;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Seeding has to come before the Planet is built, since its constructor runs the frame that
    // makes the draws.
    random().seed(seed);
    Planet p(true);
    placements.insert(p.orbit->placementAxis);
    EXPECT_EQ(p.orbit->direction, Vec3(0, 1, 0));
    EXPECT_NE(p.orbit->placementAxis, 3) << "never above its planet";
    EXPECT_NEAR(p.sat->transform().position().y, -5, 1e-4) << "level with the planet, also while it circles";
    // The sphere's half-extent is 4, so the offset lies between 4.4 and 8, with a little room for
    // float rounding.
    EXPECT_GE(p.orbit->offset, 1.1f * 4 - 1e-4f);
    EXPECT_LE(p.orbit->offset, 2 * 4 + 1e-4f);
  }
  EXPECT_EQ(placements, (std::set<int>{1, 2}));
}

// Counts the distinct pairs of placement and orbit axis over 300 seeds, while checking each single
// draw for a right angle, the distance and the first frame's turn.
TEST(OrbitRotation, ASatelliteNeverCirclesTheAxisItWasPlacedAlongAndEveryOtherAxisComesUp) {
  std::set<std::pair<int, std::string>> seen;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    random().seed(seed);
    Planet p(false, {0, 0, 0});
    const OrbitRotation& o = *p.orbit;
    EXPECT_EQ(glm::dot(o.direction, axisOf(o.placementAxis)), 0) << "placement " << o.placementAxis;
    char d[32];
    // The direction is turned into text so that it can be part of an ordered set's key.
    std::snprintf(d, sizeof d, "%g,%g,%g", o.direction.x, o.direction.y, o.direction.z);
    seen.insert({o.placementAxis, d});
    // Placed along its axis, just outside the planet, with the table's rotation.
    Vec3 start = axisOf(o.placementAxis) * o.offset;
    Vec3 now = p.sat->transform().position();
    // With the planet at the origin and initDistance at 1, the distance from the origin is the
    // offset itself.
    EXPECT_NEAR(glm::length(now), o.offset, 1e-3) << "it circles at the distance it was placed";
    // The orbit axis is square to the placement, so the angle between the two positions equals the
    // turn: 10 degrees per second for one frame, about 0.167 degrees. The clamp keeps rounding
    // from handing acos a value outside its range.
    EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(start), glm::normalize(now)), -1.f, 1.f))),
                10 * kFrame, 1e-2);
  }
  EXPECT_EQ(seen.size(), 12u) << "four candidate axes for each of three placements";
}

// The placement is drawn, not set, so each case walks through the seeds until its placement comes
// up, checks that one and leaves the loop.
TEST(OrbitRotation, ThePlacementTableGivesTheDistanceFactorAndTheRotation) {
  struct Case {
    int k;
    Vec3 euler;
  } cases[] = {{1, {0, 0, -90}}, {2, {90, 0, 0}}, {3, {0, 0, 0}}};
  for (const Case& c : cases) {
    for (uint64_t seed = 1; seed < 200; ++seed) {
      random().seed(seed);
      World w;
      GameObject* planet = w.createObject("Planet");
      planet->transform().setPosition({3, 2, 1});
      // Three different sides give half-extents of 1, 2 and 3, so using the wrong axis for the
      // offset range shows up.
      planet->addComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(meshes::box({2, 4, 6}));
      GameObject* sat = w.createObject("Moon");
      sat->transform().setParent(&planet->transform(), true);
      auto* o = sat->addComponent<OrbitRotation>();
      o->initDistance = 2;
      // The frame that starts the satellite also turns it; zero speed leaves it exactly where it
      // was placed.
      o->speed = 0;
      w.frame(kFrame);
      if (o->placementAxis != c.k) continue;
      Vec3 p = sat->transform().position();
      // The factor multiplies the whole world coordinate, planet's position included: along x with
      // an offset of 1.5 it is (3 + 1.5) * 2 = 9, while y and z stay at 2 and 1.
      Vec3 want = c.k == 1 ? Vec3((3 + o->offset) * 2, 2, 1) : c.k == 2 ? Vec3(3, 2, (1 + o->offset) * 2) : Vec3(3, (2 + o->offset) * 2, 1);
      EXPECT_NEAR(glm::length(p - want), 0, 1e-3);
      float half = c.k == 1 ? 1 : c.k == 2 ? 3 : 2;  // the box's half-extent along the axis
      EXPECT_GE(o->offset, 1.1f * half - 1e-4f);
      EXPECT_LE(o->offset, 2 * half + 1e-4f);
      Quat q = sat->transform().rotation(), want_q = quatFromEuler(c.euler);
      // A quaternion and its negative are the same rotation, so the absolute dot product is
      // compared with 1.
      EXPECT_NEAR(std::abs(glm::dot(q, want_q)), 1, 1e-4) << "placement " << c.k;
      break;
    }
  }
}

// The component keeps its default turnSpeed of 1, so 600 frames, ten seconds, turn it by 10
// degrees. Forward is square to up, so the angle it sweeps is the full turn.
TEST(PlanetRotation, TurnsOneDegreeASecondAboutItsOwnUpAndStopsWithTheGameTime) {
  World w;
  GameObject* o = w.createObject("Planet");
  o->transform().setEulerAngles({0, 0, 20});  // a tilted axis
  Vec3 axis = o->transform().up();
  Vec3 mark0 = o->transform().forward();
  o->addComponent<PlanetRotation>();
  for (int i = 0; i < 600; ++i) w.frame(kFrame);
  Vec3 mark = o->transform().forward();
  EXPECT_NEAR(glm::dot(o->transform().up(), axis), 1, 1e-5) << "the axis stays put";
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(mark0, mark), -1.f, 1.f))), 10, 0.05);
  // A time scale of zero makes the frame time zero, so another 60 frames must leave the planet
  // where it was.
  w.time().timeScale = 0;
  for (int i = 0; i < 60; ++i) w.frame(kFrame);
  EXPECT_NEAR(glm::dot(o->transform().forward(), mark), 1, 1e-6);
}

TEST(PointLight, ALightStartingAtAThirdColourHeadsForBThenSwingsBetweenBothColoursAndIntensities) {
  World w;
  GameObject* o = w.createObject("Beacon");
  o->setActive(false);  // set up as content is, before the components are created
  Light* l = o->addComponent<Light>();
  l->type = LightType::Point;
  l->color = {0.2f, 0.9f, 0.2f, 1};  // neither A nor B
  l->intensity = 0.5f;
  auto* p = o->addComponent<PointLight>();
  // Both ends are set before activation because onCreate copies colorB and intensityB as the first
  // targets.
  p->colorA = {1, 0, 0, 1};
  p->colorB = {0, 0, 1, 1};
  p->intensityA = 1;
  p->intensityB = 5;
  o->setActive(true);
  EXPECT_EQ(p->pointlight, l);
  auto dist = [](const Color& a, const Color& b) { return glm::length(Vec4(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a)); };
  float toB = dist(l->color, p->colorB);
  w.frame(kFrame);
  EXPECT_LT(dist(l->color, p->colorB), toB) << "first toward B";
  // Records the colour target each time it changes, beginning with B.
  std::vector<char> targets{'B'};
  float lo = 100, hi = -100;
  int swings = 0;
  float lastTarget = p->newIntensity;
  // 3600 frames are one minute of game time, enough for several swings.
  for (int i = 0; i < 60 * 60; ++i) {
    w.frame(kFrame);
    // The exact comparison with zero works because newColor is assigned straight from colorA or
    // colorB and never blended.
    char t = dist(p->newColor, p->colorA) == 0 ? 'A' : 'B';
    if (t != targets.back()) targets.push_back(t);
    if (p->newIntensity != lastTarget) {
      ++swings;
      lastTarget = p->newIntensity;
    }
    // The early frames are left out because the light starts at 0.5, below intensityA, and would
    // spoil the lower limit.
    if (i > 600) {
      lo = std::min(lo, l->intensity);
      hi = std::max(hi, l->intensity);
    }
  }
  ASSERT_GE(targets.size(), 4u);
  // Strict alternation: even entries are B and odd ones A.
  for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(targets[i], i % 2 ? 'A' : 'B');
  EXPECT_GE(swings, 4);
  // The light turns only within 1 of each end, so with 1 and 5 its lowest value must be 2 or less
  // and its highest 4 or more.
  EXPECT_LE(lo, 2.0f);
  EXPECT_GE(hi, 4.0f);
  EXPECT_GE(lo, 1.0f) << "it never goes past A";
  EXPECT_LE(hi, 5.0f);
}

// The second camera is inactive when the sky is drawn, so this also covers the search that
// includes inactive objects.
TEST(RandomSkybox, GivesEveryCameraIncludingHiddenOnesAndItselfTheSameDrawnSky) {
  std::set<int> drawn;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    random().seed(seed);
    World w;
    GameObject* a = w.createObject("Follow");
    a->addComponent<Camera>();
    Skybox* sa = a->addComponent<Skybox>();
    GameObject* b = w.createObject("Map");
    b->addComponent<Camera>();
    Skybox* sb = b->addComponent<Skybox>();
    b->setActive(false);
    GameObject* r = w.createObject("Sky");
    Skybox* own = r->addComponent<Skybox>();
    auto* rs = r->addComponent<RandomSkybox>();
    for (int i = 0; i < 3; ++i) {
      SkyMaterial s;
      s.name = "sky" + std::to_string(i);
      s.seed = 100 + i;
      rs->skyboxes.push_back(s);
    }
    // The first frame runs onStart, so the list has to be filled before it.
    w.frame(kFrame);
    ASSERT_GE(rs->chosen, 0);
    drawn.insert(rs->chosen);
    std::string want = "sky" + std::to_string(rs->chosen);
    EXPECT_EQ(sa->material.name, want);
    EXPECT_EQ(sb->material.name, want);
    EXPECT_EQ(own->material.name, want);
  }
  // Over 40 seeds all three skies must come up, the last index included.
  EXPECT_EQ(drawn.size(), 3u);
}

// Either palette entry is accepted, so the test does not depend on what the seed draws; the other
// object's texture must stay as it was.
TEST(RandomPalette, DressesOnlyItsOwnObject) {
  random().seed(5);
  World w;
  GameObject* a = w.createObject("A");
  a->addComponent<MeshRenderer>()->material.texture = "white";
  GameObject* b = w.createObject("B");
  auto* rb = b->addComponent<MeshRenderer>();
  rb->material.texture = "white";
  b->addComponent<RandomPalette>()->textures = {"checker", "noise"};
  w.frame(kFrame);
  EXPECT_TRUE(rb->material.texture == "checker" || rb->material.texture == "noise");
  EXPECT_EQ(a->getComponent<MeshRenderer>()->material.texture, "white");
}

TEST(DestroyParticleSystem, RemovesTheEffectOnceItsLastParticleIsGoneAndNotBefore) {
  World w;
  GameObject* o = w.createObject("Burst");
  auto* ps = o->addComponent<ParticleSystem>();
  ps->looping = false;
  ps->emissionRate = 0;
  // Ten particles are emitted in one burst and live exactly one second, since the variation is
  // zero and nothing more is emitted.
  ps->burst = 10;
  ps->duration = 0.2f;
  ps->startLifetime = 1;
  ps->lifetimeVariation = 0;
  ps->play();  // again, as configured
  o->addComponent<DestroyParticleSystem>();
  // The id is read now because the object will be gone when the last message needs it.
  uint64_t id = o->id();
  for (int i = 0; i < 30; ++i) w.frame(kFrame);
  // This is an ASSERT because the next line reads the particle system, which would be gone along
  // with the object.
  ASSERT_NE(w.find("Burst"), nullptr) << "still showing particles at half a second";
  EXPECT_GT(ps->particleCount(), 0u);
  // That makes 120 frames, two seconds in all, well past the particles' one second. From here on
  // only the lookup by name and the saved id are used, not the old pointers.
  for (int i = 0; i < 90; ++i) w.frame(kFrame);
  EXPECT_EQ(w.find("Burst"), nullptr) << "gone after its particles, object " << id;

  // A looping effect stays.
  GameObject* l = w.createObject("Loop");
  l->addComponent<ParticleSystem>();
  l->addComponent<DestroyParticleSystem>();
  // Five seconds of frames give the component many chances to remove an effect that never stops.
  for (int i = 0; i < 300; ++i) w.frame(kFrame);
  EXPECT_NE(w.find("Loop"), nullptr);
}

}  // namespace
}  // namespace kv
