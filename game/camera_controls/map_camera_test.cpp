// The overview map's touch rules on a bare camera: the orientation, the pan scale, the
// height and size bounds, the glide, real time, and the follow camera's sky.
#include "game/camera_controls/map_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/register.h"
#include "engine/render/components.h"

namespace kv {
namespace {

constexpr double kFrame = 1.0 / 60;

// A map camera over a ball, with a follow camera, and nothing else.
struct BareMap {
  World w;
  GameObject *follow, *ball, *obj;
  Camera* cam;
  MapCamera* map;
  explicit BareMap(Vec3 followPos = {0, 4, -7}, float height = 60, bool orthographic = false) {
    installInput(w, false);
    follow = w.createObject("Follow");
    // MapCamera looks the tag up once, in onCreate, so the follow camera has to carry it before
    // the map is added.
    follow->tag = "MainCamera";
    follow->transform().setPosition(followPos);
    ball = w.createObject("Ball");
    ball->tag = "Player";
    obj = w.createObject("Map");
    obj->transform().setPosition({0, height, 0});
    cam = obj->addComponent<Camera>();
    cam->orthographic = orthographic;
    map = obj->addComponent<MapCamera>();
    // The map is active from the start and enableMapCam is not called, so the held position must
    // be set by hand before the first frame uses it.
    map->setCamOverPlayer();
    w.frame(kFrame);
  }
  ScriptedInput& in() { return input(w).scripted(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(kFrame);
  }
  Vec3 pos() const { return obj->transform().position(); }
  // One finger put down, moved by `delta` pixels over one frame, held still.
  void drag(Vec2 delta) {
    // Needs two frames: the first is seen as Began and clears any hold or glide, the second as
    // Moved and pans. The finger stays down, so a test that wants a glide lifts it itself.
    in().touchDown(0, {640, 360});
    frames(1);
    in().touchMove(0, Vec2(640, 360) + delta);
    frames(1);
  }
};

TEST(MapCameraRules, TheTopOfTheScreenPointsFromTheFollowCameraTowardTheBallInEveryQuadrant) {
  struct Case {
    Vec3 follow;
  } cases[] = {{{-3, 4, -4}}, {{3, 4, -4}}, {{-3, 4, 4}}, {{3, 4, 4}}, {{0, 4, -5}}, {{5, 4, 0}}};
  for (const Case& c : cases) {
    BareMap m(c.follow);
    Vec3 v = m.map->playerPosition - c.follow;
    v.y = 0;
    Vec3 up = m.obj->transform().up();
    // A dot product within 0.001 of 1 allows about 2.5 degrees, which leaves room for the rounding
    // to whole degrees, at most half a degree off.
    EXPECT_NEAR(glm::dot(glm::normalize(up), glm::normalize(v)), 1, 1e-3)
        << "follow camera at " << c.follow.x << "," << c.follow.z;
    EXPECT_NEAR(m.obj->transform().forward().y, -1, 1e-4) << "it looks straight down";
  }
}

TEST(MapCameraRules, TheTurnIsTheAngleFromForwardTakenTheOtherWayOnTheRightAndRoundedToWholeDegrees) {
  struct Case {
    Vec3 map, follow;
    float expected;
  } cases[] = {
      {{1, 0, 1}, {0, 0, 0}, 315},    // ahead right: 360 - 45
      {{-1, 0, 1}, {0, 0, 0}, 45},    // ahead left
      {{1, 0, -1}, {0, 0, 0}, 225},   // behind right
      {{-1, 0, -1}, {0, 0, 0}, 135},  // behind left
      {{0, 7, 5}, {0, 1, 0}, 360},    // straight ahead counts as the right-hand side
      // Whole degrees: 10.4 gives 10, 169.6 gives 170.
      {{-std::tan(glm::radians(10.4f)), 0, 1}, {0, 0, 0}, 10},
      {{-std::tan(glm::radians(10.4f)), 0, -1}, {0, 0, 0}, 170},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MapCamera::orientationAngle(c.map, c.follow), c.expected);
}

TEST(MapCameraRules, APanAtTheTopHeightMovesFiveTimesAsFarAsAtAFifthOfIt) {
  // With the default smothness the 40 pixels move the high map 0.05 x 40 = 2 units and the low one
  // 0.4.
  BareMap high({0, 4, -7}, 149.9f), low({0, 4, -7}, 149.9f / 5);
  high.drag({-40, 0});
  low.drag({-40, 0});
  Vec3 h = high.pos() - high.map->playerPosition, l = low.pos() - low.map->playerPosition;
  // Stops here if the low map did not pan, since its length is the divisor below.
  ASSERT_GT(glm::length(l), 0.01f);
  EXPECT_NEAR(glm::length(h) / glm::length(l), 5, 1e-3);
  EXPECT_NEAR(h.y, 0, 1e-4) << "a pan keeps the height";
  // Screen-right of a map whose top faces +z is +x: the finger pulled left, the view
  // went right (the course follows the finger).
  EXPECT_GT(h.x, 0);
  EXPECT_NEAR(h.z, 0, 1e-4);
}

TEST(MapCameraRules, PinchingKeepsAPerspectiveMapBetweenItsHeightsAndAnOrthographicOneAboveATenth) {
  BareMap m;
  // The distances are taken from the middle, so the spread is twice as large: 600 to 10 closes it
  // by 1180 pixels, or 59 units of height. Two such pinches already pass the top from 60, and the
  // rest press against the bound.
  auto pinch = [&](float from, float to) {
    // Both fingers land in the same frame, so the map sees two touches at once and counts no tap.
    m.in().touchDown(0, {640 - from, 360});
    m.in().touchDown(1, {640 + from, 360});
    m.frames(1);
    m.in().touchMove(0, {640 - to, 360});
    m.in().touchMove(1, {640 + to, 360});
    m.frames(1);
    m.in().touchUp(0);
    m.in().touchUp(1);
    m.frames(2);
  };
  for (int i = 0; i < 30; ++i) pinch(600, 10);  // fingers closing: up
  EXPECT_FLOAT_EQ(m.pos().y, 149.9f);
  for (int i = 0; i < 30; ++i) pinch(10, 600);  // spreading: down
  EXPECT_FLOAT_EQ(m.pos().y, 4.9f);
  // Three notches back are 3 x 160 = 480 pinch pixels, or 24 units a frame, so the top is reached
  // within seven frames and must then hold.
  for (int i = 0; i < 200; ++i) {
    m.in().scrollWheel({0, -3});
    m.frames(1);
  }
  EXPECT_FLOAT_EQ(m.pos().y, 149.9f) << "the wheel keeps the same bounds";

  BareMap o({0, 4, -7}, 60, true);
  o.cam->orthographicSize = 20;
  o.in().touchDown(0, {100, 360});
  o.in().touchDown(1, {1100, 360});
  o.frames(1);
  o.in().touchMove(0, {630, 360});
  o.in().touchMove(1, {650, 360});
  o.frames(1);
  // The spread falls from 1000 to 20 pixels, so the size grows by 980 x 0.05 = 49, to 69.
  EXPECT_NEAR(o.cam->orthographicSize, 20 + 980 * 0.05f, 1e-3);
  // Spreading the fingers again takes off the same 49, which would give -48 without the lower
  // bound.
  o.cam->orthographicSize = 1;
  o.in().touchMove(0, {100, 360});
  o.in().touchMove(1, {1100, 360});
  o.frames(1);
  EXPECT_FLOAT_EQ(o.cam->orthographicSize, 0.1f);
  EXPECT_FLOAT_EQ(o.pos().y, 60) << "an orthographic map zooms by its size, not its height";
}

TEST(MapCameraRules, TheGlideRunsForTimeOfInertiaAndNeverPassesFiveHundred) {
  BareMap m;
  m.map->timeOfInertia = 2;
  // The drag step would be 50 x 300 x 60 / 149.9, about 6000 units, and is cut to 500. The glide
  // starts from there with a velocity just as large, so its first step already meets the limit.
  m.map->smothness = 50;  // a flick that would carry far
  m.drag({-300, 0});
  m.in().touchUp(0);
  // The lift is read after the glide step, so this frame just arms the glide and the next one
  // moves.
  m.frames(1);
  std::vector<float> xs;
  // 200 frames are over three seconds, well past the two-second glide.
  for (int i = 0; i < 200; ++i) {
    m.frames(1);
    xs.push_back(m.pos().x);
  }
  EXPECT_FLOAT_EQ(m.pos().x, 500) << "clamped at the edge of the world";
  EXPECT_FALSE(m.map->_underInertia);

  // A gentle one, to see when it stops.
  BareMap g;
  g.map->timeOfInertia = 2;
  // About 0.4 units of drag, too little to reach the limit, so the glide ends by its time and not
  // at the edge.
  g.drag({-20, 0});
  g.in().touchUp(0);
  g.frames(1);
  float at1 = 0, at2 = 0, atEnd = 0;
  for (int i = 1; i <= 180; ++i) {
    g.frames(1);
    // Frame 60 is one second into the glide, 119 falls just short of its two seconds, and 180 is a
    // second past the end.
    if (i == 60) at1 = g.pos().x;
    if (i == 119) at2 = g.pos().x;
    if (i == 180) atEnd = g.pos().x;
  }
  EXPECT_GT(at2, at1) << "still gliding before two seconds";
  EXPECT_FALSE(g.map->_underInertia);
  float stop = g.pos().x;
  g.frames(60);
  EXPECT_FLOAT_EQ(g.pos().x, stop) << "nothing moves after the glide";
  EXPECT_FLOAT_EQ(atEnd, stop);
}

TEST(MapCameraRules, WithTheGameTimeStoppedTheMapStillPansGlidesAndZooms) {
  BareMap m;
  m.w.time().timeScale = 0;
  m.drag({-40, 0});
  float afterPan = m.pos().x;
  EXPECT_GT(afterPan, 0);
  // The first of the 30 frames takes the lift and the other 29 glide.
  m.in().touchUp(0);
  m.frames(30);
  EXPECT_GT(m.pos().x, afterPan) << "the glide runs on real time";
  // Two notches forward are -320 pinch pixels, which lower the map by 16 units, from 60 to about
  // 44.
  m.in().scrollWheel({0, 2});
  m.frames(1);
  EXPECT_LT(m.pos().y, 60);
}

TEST(MapCameraRules, TakesTheFollowCamerasSkyOrSaysWhyNot) {
  {
    BareMap m;  // a follow camera without a sky
    std::vector<std::string> warnings;
    // Set after m has run its first frame: the map in m has no sky box either and warns too, which
    // would spoil the count of one.
    setLogSink([&](LogLevel l, const std::string& t) {
      if (l >= LogLevel::Warning) warnings.push_back(t);
    });
    World w;
    installInput(w, false);
    GameObject* rig = w.createObject("Rig");
    rig->tag = "MainCamera";
    GameObject* map = w.createObject("Map");
    map->addComponent<Camera>();
    map->addComponent<Skybox>();
    map->addComponent<MapCamera>();
    w.frame(kFrame);
    // Removed before the assertion, which leaves the test on failure: the sink refers to warnings
    // and must not outlive it.
    setLogSink(nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 tests for a prefix, so the part that says which sky box is missing is
    // left open.
    EXPECT_EQ(warnings[0].rfind("No se encuentra el material de SkyBox de Main camera: ", 0), 0u) << warnings[0];
  }
  World w;
  installInput(w, false);
  GameObject* rig = w.createObject("Rig");
  rig->tag = "MainCamera";
  GameObject* cam = w.createObject("Camera");
  // The sky sits on a child of the tagged rig, so this passes only if the map searches below the
  // object it finds.
  cam->transform().setParent(&rig->transform(), false);
  cam->addComponent<Camera>();
  cam->addComponent<Skybox>()->material.name = "emberDrift";
  GameObject* map = w.createObject("Map");
  map->addComponent<Camera>();
  Skybox* mine = map->addComponent<Skybox>();
  map->addComponent<MapCamera>();
  w.frame(kFrame);
  EXPECT_EQ(mine->material.name, "emberDrift");
}

}  // namespace
}  // namespace kv
