// Rendering without and with the GPU: camera projection in the engine's left-handed
// frame, particles, pulsing lights, content fields, PNG files, and frames drawn by the
// real GL path into an offscreen framebuffer (SDL_VIDEODRIVER=offscreen in the tests).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/mesh.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace kv {
namespace {

// Screen::width and Screen::height are shared by everything in the process, so a size set for one
// test would leak into the next. The members take the old values in the initialiser list, before
// the body overwrites them, and the destructor puts them back on every way out, including the
// early return of a failed ASSERT.
struct ScreenSize {
  int w, h;
  ScreenSize(int nw, int nh) : w(Screen::width), h(Screen::height) {
    Screen::width = nw;
    Screen::height = nh;
  }
  ~ScreenSize() {
    Screen::width = w;
    Screen::height = h;
  }
};

// Adds one more camera to the world at each call and leaves its object untagged. Loops that call
// it therefore pile up cameras, and Camera::main must pass over them.
Camera* makeCamera(World& w, Vec3 pos, Vec3 euler, bool ortho = false) {
  auto* o = w.createObject("Cam");
  o->transform().setPosition(pos);
  o->transform().setEulerAngles(euler);
  auto* c = o->addComponent<Camera>();
  c->orthographic = ortho;
  return c;
}

// At 800 by 600 the middle of the screen is (400, 300). The z of a screen point is the distance in
// front of the camera, not a 0 to 1 depth: a point 10 ahead gives 10, and one behind gives a
// negative number. Both projections must agree on this.
TEST(Camera, ProjectsLeftHandedWithoutMirroring) {
  ScreenSize s(800, 600);
  World w;
  // Looking along +z from the origin: +x is right on screen, +y is up.
  for (bool ortho : {false, true}) {
    Camera* c = makeCamera(w, {0, 0, 0}, {0, 0, 0}, ortho);
    Vec3 centre = c->worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    EXPECT_GT(c->worldToScreenPoint({2, 0, 10}).x, 400) << "ortho " << ortho;
    EXPECT_GT(c->worldToScreenPoint({0, 2, 10}).y, 300) << "ortho " << ortho;
    EXPECT_LT(c->worldToScreenPoint({0, 0, -5}).z, 0);
  }
  // Turned 90 degrees about +y, the camera looks along +x and +z lies to its left.
  Camera* turned = makeCamera(w, {0, 0, 0}, {0, 90, 0});
  EXPECT_NEAR(turned->worldToScreenPoint({10, 0, 0}).x, 400, 1e-2);
  EXPECT_LT(turned->worldToScreenPoint({10, 0, 3}).x, 400);
}

// The cases cover a plain pitch, a camera with yaw and roll that draws only the right half of the
// screen (pixels 640 to 1280), and an orthographic one looking straight down. A viewport offset
// that is applied in one direction but not undone in the other shows up in the second case.
TEST(Camera, ScreenPointsAndRaysRoundTrip) {
  ScreenSize s(1280, 720);
  World w;
  struct Case {
    Vec3 pos, euler;
    bool ortho;
    Vec4 rect;
  } cases[] = {
      {{0, 5, -10}, {20, 0, 0}, false, {0, 0, 1, 1}},
      {{3, 2, 1}, {10, 135, 5}, false, {0.5f, 0, 0.5f, 1}},
      {{0, 50, 0}, {90, 30, 0}, true, {0, 0, 1, 1}},
  };
  for (auto& k : cases) {
    Camera* c = makeCamera(w, k.pos, k.euler, k.ortho);
    c->rect = k.rect;
    c->fieldOfView = 50;
    c->orthographicSize = 8;
    // These points are in the camera's own space with z from 2 to 6, so they lie in front of it
    // whatever its pose. transformPoint then takes them to the world.
    for (Vec3 p : {Vec3(1, 0, 2), Vec3(-3, 1.5f, 6), Vec3(0.5f, -2, 4)}) {
      Vec3 world = c->transform().transformPoint(p);
      Vec3 sp = c->worldToScreenPoint(world);
      // The z that worldToScreenPoint wrote into sp is needed here: a pixel alone names a whole
      // line of points, and the depth picks one of them.
      Vec3 back = c->screenToWorldPoint(sp);
      EXPECT_NEAR(glm::length(back - world), 0, 1e-3) << "camera at " << k.pos.x << "," << k.pos.y << "," << k.pos.z;
      // The ray through that pixel passes through the point.
      Ray r = c->screenPointToRay({sp.x, sp.y});
      Vec3 toPoint = world - r.origin;
      // The part of toPoint along the ray is taken away, and the length of what remains is the
      // point's distance from the ray. This holds only while r.direction has unit length.
      float along = glm::dot(toPoint, r.direction);
      EXPECT_NEAR(glm::length(toPoint - r.direction * along), 0, 2e-3);
    }
    // The centre of the viewport looks straight ahead.
    Ray centre = c->viewportPointToRay({0.5f, 0.5f});
    EXPECT_NEAR(glm::dot(centre.direction, c->transform().forward()), 1, 1e-4);
  }
}

// The tag sits on the parent and the camera on its child, so the lookup must accept a tag higher
// up the hierarchy. Once the child is inactive the answer is null, not the untagged camera that is
// still there.
TEST(Camera, MainIsTheActiveTaggedCamera) {
  World w;
  EXPECT_EQ(Camera::main(w), nullptr);
  auto* rig = w.createObject("Rig");
  rig->tag = "MainCamera";
  auto* child = w.createObject("Eye", &rig->transform());
  auto* cam = child->addComponent<Camera>();
  makeCamera(w, {}, {});  // untagged
  EXPECT_EQ(Camera::main(w), cam);
  child->setActive(false);
  EXPECT_EQ(Camera::main(w), nullptr);
}

// The expected values fit intensity * (1 + amount * sin(2 pi * speed * t)). With 2, 0.5 and 1, a
// quarter second gives 2 * 1.5 = 3 and three quarters give 2 * 0.5 = 1. An amount of 2 would reach
// 2 * (1 - 2) = -2 there, so the result has to be held at zero or above.
TEST(Light, PulseSwingsAroundTheIntensity) {
  Light l;
  l.intensity = 2;
  EXPECT_FLOAT_EQ(l.effectiveIntensity(0.37), 2);
  l.pulseAmount = 0.5f;
  l.pulseSpeed = 1;
  EXPECT_NEAR(l.effectiveIntensity(0), 2, 1e-5);
  EXPECT_NEAR(l.effectiveIntensity(0.25), 3, 1e-4);
  EXPECT_NEAR(l.effectiveIntensity(0.75), 1, 1e-4);
  l.pulseAmount = 2;  // never negative
  EXPECT_GE(l.effectiveIntensity(0.75), 0);
}

// Three keys stand at 0, 0.5 and 1, so 0.25 is halfway between the first two. Red is (1 + 0) / 2 =
// 0.5, green is 1 times the start's 0.5, and alpha is (1 + 0.5) / 2 = 0.75. With no keys the start
// colour comes back unchanged.
TEST(ColorOverLife, BlendsEvenlySpacedKeysTimesStart) {
  ColorOverLife c;
  Color start{1, 0.5f, 1, 1};
  EXPECT_EQ(c.evaluate(0.3f, start), start);
  c.keys = {{1, 1, 1, 1}, {0, 1, 0, 0.5f}, {0, 0, 0, 0}};
  Color mid = c.evaluate(0.25f, start);
  EXPECT_NEAR(mid.r, 0.5f, 1e-5);
  EXPECT_NEAR(mid.g, 0.5f, 1e-5);
  EXPECT_NEAR(mid.a, 0.75f, 1e-5);
  EXPECT_NEAR(c.evaluate(1, start).a, 0, 1e-6);
  EXPECT_NEAR(c.evaluate(7, start).a, 0, 1e-6);  // clamped
}

// Builds a particle system in two steps. Tests set its fields after the constructor and before
// start(), because finishBuilding is what makes playOnAwake act: the burst test counts its
// particles right after start(). The fixed seed makes each run repeat.
struct ParticleRig {
  World world;
  ParticleSystem* ps;
  ParticleRig() {
    auto* o = world.createObject("Fx", nullptr, true);
    ps = o->addComponent<ParticleSystem>();
    ps->randomSeed = 42;
  }
  void start() { world.finishBuilding(ps->gameObject()); }
  // Steps the system directly at 50 steps a second, without running world frames. Rounding keeps a
  // product such as 0.6 * 50 from being cut to 29 steps by a small float error.
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 50)); ++i) ps->simulate(0.02f);
  }
};

// Steps of 0.3 pass the 0.25 vertex distance, so every move in the loop lays a point. The newest
// eight are at most about 0.14 s old when the loop ends, well under the 0.5 s life, so it is
// maxPoints that limits them and not age. A further 0.3 s brings the oldest to about 0.44 s, still
// alive, and the next 0.3 s takes all of them past 0.5 s.
TEST(TrailRenderer, LaysPointsAsItMovesAndLetsThemAgeOut) {
  World world;
  auto* o = world.createObject("Trail", nullptr, true);
  auto* tr = o->addComponent<TrailRenderer>();
  tr->time = 0.5f;
  tr->minVertexDistance = 0.25f;
  tr->maxPoints = 8;
  world.finishBuilding(*o);
  tr->simulate(0.02f);
  ASSERT_EQ(tr->points().size(), 1u);
  o->transform().setPosition({0.1f, 0, 0});
  tr->simulate(0.02f);
  EXPECT_EQ(tr->points().size(), 1u) << "moved less than the vertex distance";
  for (int i = 1; i <= 20; ++i) {
    o->transform().setPosition({i * 0.3f, 0, 0});
    tr->simulate(0.02f);
  }
  EXPECT_EQ(tr->points().size(), 8u) << "held to maxPoints, the oldest dropped";
  EXPECT_NEAR(tr->points().back().position.x, 6.f, 1e-5);
  tr->emitting = false;
  o->transform().setPosition({9, 0, 0});
  tr->simulate(0.3f);
  EXPECT_EQ(tr->points().size(), 8u) << "not emitting: nothing new, the old ones still fading";
  EXPECT_NEAR(tr->points().back().position.x, 6.f, 1e-5);
  tr->simulate(0.3f);
  EXPECT_TRUE(tr->points().empty());
  EXPECT_NEAR(tr->widthAt(0.5f), (tr->startWidth + tr->endWidth) / 2, 1e-6);
  EXPECT_NEAR(tr->colorAt(1).a, tr->endColor.a, 1e-6);
}

// Faceted balls: every face points outward (the renderer culls the others), every
// corner lies on the sphere, and each split multiplies the faces by four.
TEST(Meshes, IcosphereFacesPointOutAndLieOnTheSphere) {
  for (int sub : {0, 1, 2}) {
    Mesh m = meshes::icosphere(0.5f, sub);
    // Twenty faces of three corners make 60 indices, and 1 << (2 * sub) is 4 to the power sub: 60,
    // 240 and 960.
    ASSERT_EQ(m.indices.size(), 60u * (1u << (2 * sub))) << sub;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
      // The ball is centred on the origin, so a + b + c points from the centre out through the
      // face. A positive dot product means the winding's normal points the same way.
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0) << "face " << t / 3;
      EXPECT_NEAR(glm::length(a), 0.5f, 1e-5);
      EXPECT_NEAR(glm::dot(m.normals[m.indices[t]], glm::normalize(a + b + c)), 1, 1e-5) << "flat normal";
    }
  }
  // The same convention as the round sphere, so both draw with the same culling.
  Mesh s = meshes::sphere(0.5f, 8, 6);
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    Vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], c = s.positions[s.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    // Triangles in the rows at the poles can have two corners in one place. They have no area and
    // no direction to test, so they are passed over.
    if (glm::length(n) > 1e-6f) EXPECT_GT(glm::dot(n, a + b + c), 0);
  }
}

// The first spec leaves out the subdivisions and still gives 80 triangles, which is 20 * 4, so the
// default is one split. Too many splits, too few segments and a value of the wrong type must each
// give a null mesh together with a message.
TEST(Meshes, BallShapesFromContentSpecs) {
  struct Case {
    const char* spec;
    bool ok;
    size_t triangles;
  } cases[] = {
      {R"({"shape": "icosphere", "radius": 0.5})", true, 80},
      {R"({"shape": "icosphere", "subdivisions": 0})", true, 20},
      {R"({"shape": "icosphere", "subdivisions": 9})", false, 0},
      {R"({"shape": "sphere", "segments": 40, "rings": 24})", true, 40 * 24 * 2},
      {R"({"shape": "sphere", "segments": 2})", false, 0},
      {R"({"shape": "sphere", "rings": "many"})", false, 0},
  };
  for (auto& c : cases) {
    std::string err;
    auto m = meshFromSpec(Json::parse(c.spec), err);
    EXPECT_EQ(m != nullptr, c.ok) << c.spec << ": " << err;
    if (m) EXPECT_EQ(m->indices.size() / 3, c.triangles) << c.spec;
    if (!c.ok) EXPECT_FALSE(err.empty()) << c.spec;
  }
}

// Playing and stopped are not opposites. After 0.6 s the 0.5 s duration is over, so it no longer
// plays, but the particles live for 1 s and keep it from counting as stopped. At 1.2 s they are
// gone. The lifetime variation is zero so that none dies early or late.
TEST(ParticleSystem, OneShotBurstEndsStopped) {
  ParticleRig r;
  r.ps->looping = false;
  r.ps->burst = 6;
  r.ps->emissionRate = 0;
  r.ps->duration = 0.5f;
  r.ps->startLifetime = 1;
  r.ps->lifetimeVariation = 0;
  r.start();  // plays on awake
  EXPECT_TRUE(r.ps->isPlaying());
  EXPECT_EQ(r.ps->particleCount(), 6u);
  r.run(0.6f);
  EXPECT_FALSE(r.ps->isPlaying());
  EXPECT_FALSE(r.ps->isStopped()) << "particles still alive";
  r.run(0.6f);
  EXPECT_TRUE(r.ps->isStopped());
}

// Particles live 10 s here, so none dies during the test and the count shows emission alone. Two
// more seconds at 20 a second would reach about 60, but the lowered cap holds it at 25, for emit()
// too. A plain stop() leaves live particles to finish, while stop(true) removes them at once.
TEST(ParticleSystem, EmitsAtItsRateWithinTheCap) {
  ParticleRig r;
  r.ps->emissionRate = 20;
  r.ps->startLifetime = 10;
  r.ps->maxParticles = 1000;
  r.start();
  r.run(1);
  EXPECT_NEAR(static_cast<int>(r.ps->particleCount()), 20, 1);
  r.ps->maxParticles = 25;
  r.run(2);
  EXPECT_EQ(r.ps->particleCount(), 25u);
  r.ps->emit(10);
  EXPECT_EQ(r.ps->particleCount(), 25u);
  r.ps->stop();
  EXPECT_FALSE(r.ps->isStopped());
  r.ps->stop(true);
  EXPECT_TRUE(r.ps->isStopped());
}

// With no spread and no variation the path can be worked out: 2 units a second for one second is x
// = 2, and the fall is half of 1 * 1 squared, about 0.5. The bound of -0.4 leaves room for the
// error of stepping. It also shows that emit() works on a system that is not playing.
TEST(ParticleSystem, ParticlesFlyAlongTheObjectsForwardAndFall) {
  ParticleRig r;
  r.ps->playOnAwake = false;
  r.ps->spread = 0;
  r.ps->startSpeed = 2;
  r.ps->speedVariation = 0;
  r.ps->startLifetime = 5;
  r.ps->gravity = {0, -1, 0};
  r.ps->gameObject().transform().setEulerAngles({0, 90, 0});  // forward is +x
  r.start();
  EXPECT_EQ(r.ps->particleCount(), 0u);
  r.ps->emit(1);
  r.run(1);
  Vec3 p = r.ps->particleWorldPosition(r.ps->particles()[0]);
  EXPECT_NEAR(p.x, 2, 0.05);
  EXPECT_NEAR(p.z, 0, 1e-3);
  EXPECT_LT(p.y, -0.4);
}

// Content: the components and material structs read from a scene file.
class RenderContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders, which
    // TearDown deletes whole.
    dir_ = std::filesystem::temp_directory_path() / ("kv-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    registerCoreComponents(registry_);
    registerRenderComponents(registry_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  bool load(const std::string& json) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Content reads the file.
    std::ofstream(dir_ / "scenes" / "T.json") << json;
    content_ = std::make_unique<Content>(world_, registry_, dir_.string());
    return content_->buildScene(world_, "T");
  }
  std::filesystem::path dir_;
  World world_;
  ComponentRegistry registry_;
  // Declared last so that it is destroyed first, while the world and the registry it was built
  // with still exist.
  std::unique_ptr<Content> content_;
};

// One scene exercises the field kinds together: enum names, colours as hex strings and as number
// lists, nested structs and a list of colours. Rect is given as x, y, width, height, so its z is
// the width.
TEST_F(RenderContent, ReadsEveryComponent) {
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Cam", "components": [
      {"type": "Camera", "orthographic": true, "orthographicSize": 12, "clearFlags": "color",
       "backgroundColor": "#102030", "rect": [0, 0, 0.5, 1]},
      {"type": "Skybox", "material": {"name": "red sky", "zenith": "#ff0000", "fogDensity": 0.02}}]},
    {"name": "Lamp", "components": [{"type": "Light", "lightType": "point", "range": 7, "pulseAmount": 0.3}]},
    {"name": "Box", "components": [
      {"type": "MeshFilter", "mesh": {"shape": "box"}},
      {"type": "MeshRenderer", "material": {"name": "gem_ICO", "color": "#80ff80", "emissive": [0, 1, 0, 1],
        "texture": "grid", "transparent": true, "unlit": true, "edges": 0}}]},
    {"name": "Fx", "components": [{"type": "ParticleSystem", "burst": 3, "colorOverLife": ["#ffffff", "#ffffff00"],
      "gravity": [0, -9.8, 0], "playOnAwake": false}]}
  ]})")) << (content_->errors().empty() ? "" : content_->errors()[0]);
  // The streamed message is evaluated only when the expectation fails, which means the list has an
  // element. That is why index 0 needs no guard here, unlike above, where load can fail for
  // another reason.
  EXPECT_TRUE(content_->errors().empty()) << content_->errors()[0];
  auto* cam = world_.find("Cam")->getComponent<Camera>();
  EXPECT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->clearFlags, ClearFlags::SolidColor);
  EXPECT_FLOAT_EQ(cam->rect.z, 0.5f);
  EXPECT_EQ(world_.find("Cam")->getComponent<Skybox>()->material.name, "red sky");
  auto* lamp = world_.find("Lamp")->getComponent<Light>();
  EXPECT_EQ(lamp->type, LightType::Point);
  EXPECT_FLOAT_EQ(lamp->range, 7);
  const Material& m = world_.find("Box")->getComponent<MeshRenderer>()->material;
  EXPECT_EQ(m.name, "gem_ICO");
  EXPECT_TRUE(m.transparent && m.unlit);
  EXPECT_EQ(m.texture, "grid");
  EXPECT_FLOAT_EQ(m.emissive.g, 1);
  auto* fx = world_.find("Fx")->getComponent<ParticleSystem>();
  EXPECT_EQ(fx->colorOverLife.keys.size(), 2u);
  EXPECT_FALSE(fx->isPlaying());
}

// The result of load is ignored because the error list is what matters. Each bad name gives one
// entry, in file order, and reading goes on to the second object after the first error. The
// searched text is the quoted list of accepted names.
TEST_F(RenderContent, BadNamesAreReportedWithTheChoices) {
  load(R"({"objects": [{"name": "L", "components": [{"type": "Light", "lightType": "spot"}]},
                       {"name": "C", "components": [{"type": "Camera", "clearFlags": "skybox"}]}]})");
  ASSERT_EQ(content_->errors().size(), 2u);
  EXPECT_NE(content_->errors()[0].find("\"directional\" \"point\""), std::string::npos) << content_->errors()[0];
  EXPECT_NE(content_->errors()[1].find("\"sky\""), std::string::npos) << content_->errors()[1];
}

// PNG loses nothing, so the pixels must come back exactly equal. The same path is loaded again
// after its file is removed, to check that a failed load explains itself, and an image without
// pixels must be refused by the writer.
TEST(Image, PngRoundTripAndBuiltins) {
  Image img;
  ASSERT_TRUE(proceduralTexture("checker", img));
  EXPECT_EQ(img.width, 256);
  for (const char* n : {"white", "grid", "tiles", "stripes", "noise", "panel", "glow"}) {
    Image t;
    EXPECT_TRUE(proceduralTexture(n, t)) << n;
    EXPECT_FALSE(t.empty()) << n;
  }
  Image none;
  EXPECT_FALSE(proceduralTexture("no such texture", none));
  auto path = (std::filesystem::temp_directory_path() / ("kv-img-" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(writePng(path, img));
  Image back;
  ASSERT_TRUE(loadImage(path, back));
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.pixels, img.pixels);
  std::filesystem::remove(path);
  std::string err;
  EXPECT_FALSE(loadImage(path, back, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(writePng(path, Image{}, &err));
}

// ---- the GL path ----

class Gpu : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::Options o;
    o.width = 160;
    o.height = 120;
    o.hidden = true;
    o.offscreenWithoutDisplay = true;
    std::string err;
    auto win = Window::open(o, &err);
    // A machine without a usable display or GL skips these tests. Once a window has opened, a
    // renderer that cannot be made is a real failure, hence the ASSERT further down.
    if (!win) GTEST_SKIP() << "no GL here: " << err;
    Renderer::Config rc;
    rc.offscreen = true;
    rc.width = 160;
    rc.height = 120;
    auto r = Renderer::create(std::move(win), rc, &err);
    ASSERT_TRUE(r) << err;
    // The world takes over the renderer and this pointer only borrows it, so it is good for as
    // long as the world member lives.
    renderer = &world.addSystem(std::move(r));
  }
  // The callback must be queued before the frame runs. The renderer calls it inside that same
  // frame, after drawing, so out is filled by the time world.frame returns and the captured
  // reference is not used later.
  Image frame() {
    Image out;
    renderer->requestCapture([&out](Image& img) { out = img; });
    world.frame(1.0 / 60);
    return out;
  }
  GameObject* object(const char* name, std::shared_ptr<const Mesh> mesh, Vec3 pos, Color color) {
    auto* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->addComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->addComponent<MeshRenderer>();
    r->material.color = color;
    // Edge outlines would change the colour of pixels near a box's borders, so they are off for
    // tests that compare colours.
    r->material.edges = 0;
    return o;
  }
  // Captured images start at the top row, so y = 0 is the top of the picture. Alpha is set to 1 as
  // captures are made opaque.
  static Color px(const Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
  World world;
  Renderer* renderer = nullptr;
};

TEST_F(Gpu, DrawsNotMirroredWithTheSkyBehind) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>();
  auto box = std::make_shared<Mesh>(meshes::box(Vec3(1)));
  // Half the height divided by tan(30 degrees) is about 104 pixels per unit of slope, so x = 2 at
  // z = 8 lands 2 / 8 * 104 = 26 pixels right of 80. That is the column 106 probed below.
  object("Red", box, {2, 0, 8}, {1, 0, 0, 1})->getComponent<MeshRenderer>()->material.unlit = true;
  object("Blue", box, {-2, 0, 8}, {0, 0, 1, 1})->getComponent<MeshRenderer>()->material.unlit = true;
  Image img = frame();
  ASSERT_EQ(img.width, 160);
  ASSERT_EQ(img.height, 120);
  // World +x is on the right of the picture.
  int redRight = 0, redLeft = 0, blueLeft = 0, blueRight = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Color c = px(img, x, y);
      bool red = c.r > 0.8f && c.g < 0.2f && c.b < 0.2f, blue = c.b > 0.8f && c.r < 0.2f && c.g < 0.2f;
      (x >= 80 ? redRight : redLeft) += red;
      (x < 80 ? blueLeft : blueRight) += blue;
    }
  // The near face is about 14 pixels wide and high, close to 190 pixels, so 50 leaves room for
  // rounding at its borders. The zero counts are what catch a mirrored picture.
  EXPECT_GT(redRight, 50);
  EXPECT_EQ(redLeft, 0);
  EXPECT_GT(blueLeft, 50);
  EXPECT_EQ(blueRight, 0);
  // The box sits on the horizon line, well below the top row.
  EXPECT_GT(px(img, 106, 60).r, 0.8f);
  EXPECT_LT(px(img, 106, 5).r, 0.5f);
}

TEST_F(Gpu, OutsideFacesFaceTheCameraForEveryBuilder) {
  // A light from behind the camera: faces the camera sees are lit, inside faces are not.
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>()->clearFlags = ClearFlags::SolidColor;
  cam->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
  auto& sky = cam->addComponent<Skybox>()->material;  // no ambient light
  // Ambient light and reflections take their colours from the sky material, so all of these must
  // be black. Then only the sun can brighten a pixel.
  sky.ambientTop = sky.ambientBottom = sky.zenith = sky.horizon = sky.nadir = {0, 0, 0, 1};
  sky.starDensity = sky.nebulaStrength = sky.fogDensity = 0;
  auto* sun = world.createObject("Sun");
  sun->addComponent<Light>()->intensity = 1.5f;  // shines along +z, away from the camera
  struct Case {
    const char* name;
    Mesh mesh;
  } cases[] = {{"box", meshes::box(Vec3(2))},
               {"sphere", meshes::sphere(1)},
               {"cylinder", meshes::cylinder(1, 2)},
               {"ramp", meshes::ramp(Vec3(2, 0.5f, 2), 1)}};
  for (auto& c : cases) {
    auto* o = object(c.name, std::make_shared<Mesh>(c.mesh), {0, 0, 5}, {1, 1, 1, 1});
    if (std::string(c.name) == "ramp") {  // its high end toward the camera, centred on the view
      o->transform().setEulerAngles({0, 180, 0});
      o->transform().setPosition({0, -0.75f, 5});
    }
    // If a builder wound its faces the wrong way, the near ones would be culled and the camera
    // would see the far inside, whose normals do not face the light. The centre pixel would then
    // stay dark.
    Image img = frame();
    Color centre = px(img, 80, 60);
    EXPECT_GT(centre.r, 0.5f) << c.name << " looks inside out";
    world.destroy(o);
    world.frame(1.0 / 60);
  }
}

// Without nebula and stars the sky is one flat colour, so any pixel will do. Sky colours are
// handed to its shader as they are, not squared as mesh colours are, and 0.5 must read back as
// about 0.5.
TEST_F(Gpu, SkyFillsEmptyPixelsAndTexturesAreCached) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>();
  auto* sky = cam->addComponent<Skybox>();
  sky->material.zenith = sky->material.horizon = sky->material.nadir = {0.5f, 0, 0, 1};
  sky->material.nebulaStrength = 0;
  sky->material.starDensity = 0;
  Image img = frame();
  Color c = px(img, 10, 10);
  EXPECT_NEAR(c.r, 0.5f, 0.03f);
  EXPECT_LT(c.g, 0.05f);
  // A missing texture falls back to white and a second frame draws the same picture.
  auto* o = object("T", std::make_shared<Mesh>(meshes::box(Vec3(2))), {0, 0, 5}, {0, 1, 0, 1});
  o->getComponent<MeshRenderer>()->material.texture = "does-not-exist";
  o->getComponent<MeshRenderer>()->material.unlit = true;
  Image a = frame(), b = frame();
  EXPECT_GT(px(a, 80, 60).g, 0.9f);
  EXPECT_EQ(a.pixels, b.pixels);
  // Stats start afresh each frame, and the sky's triangle is not counted, so the box alone gives
  // 1.
  EXPECT_EQ(renderer->stats().drawCalls, 1);
}

// The shader's own "grid" must look like the picture it stands for: the same lines in the
// same places near the camera, the same average where lines are finer than a pixel.
TEST_F(Gpu, AnalyticGridMatchesTheGridPicture) {
  world.createObject("Cam")->addComponent<Camera>();
  Image grid;
  ASSERT_TRUE(proceduralTexture("grid", grid));
  renderer->updateTexture("grid picture", grid, 1);
  struct Case {
    const char* what;
    float z, size, scale;
    bool linesShow;
    double meanTol;  // far off, the picture's mipmaps average a little lighter
  } cases[] = {{"near: lines a few pixels wide", 1, 2, 1, true, 0.004},
               {"middle: lines about a pixel", 3, 2, 1, false, 0.004},
               {"far: lines finer than a pixel", 30, 16, 24, false, 0.015}};
  for (const Case& c : cases) {
    auto* o = object("Floor", std::make_shared<Mesh>(meshes::box(Vec3(c.size, c.size, 0.1f))), {0, 0, c.z}, {1, 1, 1, 1});
    auto& mat = o->getComponent<MeshRenderer>()->material;
    mat.unlit = true;
    mat.textureScale = {c.scale, c.scale};
    mat.texture = "grid";
    Image analytic = frame();
    mat.texture = "grid picture";
    Image sampled = frame();
    double sumA = 0, sumS = 0;
    int n = 0, lineA = 0, lineS = 0, lineBoth = 0;
    for (int y = 0; y < analytic.height; ++y)
      for (int x = 0; x < analytic.width; ++x) {
        float a = px(analytic, x, y).r, s = px(sampled, x, y).r;
        if (s < 0.3f || a < 0.3f) continue;  // the sky around the floor
        sumA += a;
        sumS += s;
        ++n;
        bool la = a < 0.85f, ls = s < 0.85f;
        lineA += la;
        lineS += ls;
        lineBoth += la && ls;
      }
    ASSERT_GT(n, 1000) << c.what;
    EXPECT_NEAR(sumA / n, sumS / n, c.meanTol) << c.what;
    if (c.linesShow) {
      // The same pixels are on a line in both: the overlap of the two line masks.
      EXPECT_GT(lineS, 200) << c.what;
      EXPECT_GT(double(lineBoth) / (lineA + lineS - lineBoth), 0.6) << c.what;
    }
    world.destroy(o);
    world.frame(1.0 / 60);
  }
}

// Overlay coordinates are pixels with y going down. The quad ends at y = 20, so (5, 30) lies just
// under it and must show the scene. The box's near face is one unit from the camera and fills the
// whole view with blue. An empty texture name stands for plain white.
TEST_F(Gpu, OverlayDrawsOnTopInTopLeftPixels) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>();
  object("Box", std::make_shared<Mesh>(meshes::box(Vec3(4))), {0, 0, 3}, {0, 0, 1, 1})
      ->getComponent<MeshRenderer>()
      ->material.unlit = true;
  renderer->setOverlayProvider([](OverlayFrame& f, int w, int h) {
    auto v = [](float x, float y) { return OverlayVertex{x, y, 0, 0, 1, 1, 0, 1}; };
    f.quad("", v(0, 0), v(40, 0), v(40, 20), v(0, 20));  // yellow, top-left corner
  });
  Image img = frame();
  Color tl = px(img, 5, 5), below = px(img, 5, 30), centre = px(img, 80, 60);
  EXPECT_GT(tl.r, 0.9f);
  EXPECT_GT(tl.g, 0.9f);
  EXPECT_LT(below.g, 0.5f);
  EXPECT_GT(centre.b, 0.9f);
}

// Draws that cannot change a pixel are skipped; a plain white texture tints without a
// fetch and a real texture is still sampled.
TEST_F(Gpu, OverlaySkipsInvisibleDrawsAndKeepsTexturesAndTints) {
  world.createObject("Cam")->addComponent<Camera>();
  uint8_t checker[4 * 4] = {};
  // Texels 0 and 3 are set, one diagonal of the 2 by 2 square. One byte per texel is read, so only
  // the first four bytes of the array matter.
  for (int i = 0; i < 4; ++i) checker[i] = (i % 3 == 0) ? 255 : 0;  // two black, two white texels
  renderer->updateAlphaTexture("half", 2, 2, checker, 1);
  const uint8_t white[4] = {255, 255, 255, 255};
  renderer->updateTexture("plain", 1, 1, white, 1);
  renderer->setOverlayProvider([](OverlayFrame& f, int w, int h) {
    auto v = [](float x, float y, float a, float u = 0, float t = 0) { return OverlayVertex{x, y, u, t, 0, 1, 0, a}; };
    f.quad("plain", v(-90, 0, 1), v(-10, 0, 1), v(-10, 40, 1), v(-90, 40, 1));    // left of the screen
    f.quad("half", v(0, 60, 0), v(w, 60, 0), v(w, h, 0), v(0, h, 0));             // fully transparent
    f.quad("plain", v(0, 0, 1), v(40, 0, 1), v(40, 20, 1), v(0, 20, 1));          // green, tinted white
    f.quad("half", v(60, 0, 1, 0, 0), v(100, 0, 1, 1, 0), v(100, 40, 1, 1, 1), v(60, 40, 1, 0, 1));
    f.quad("plain", v(-200, -200, 0.5f), v(w + 200, -200, 0.5f), v(w + 200, -150, 0.5f), v(-200, -150, 0.5f));  // above
  });
  Image img = frame();
  // Five quads are given and two may be drawn: the first lies wholly left of the screen, the
  // second has zero alpha at every corner and the last lies wholly above.
  EXPECT_EQ(renderer->stats().overlayDraws, 2);
  EXPECT_GT(px(img, 5, 5).g, 0.9f);
  EXPECT_LT(px(img, 5, 80).g, 0.2f);  // the transparent quad left the scene alone
  // The 2x2 coverage texture shows both coverage levels across its quad.
  float lo = 1, hi = 0;
  // The 40-pixel quad stretches two texels across, and linear filtering blends between them. The
  // grid of samples is wide enough to meet spots near the middle of a covered and of an uncovered
  // texel.
  for (int x = 60; x < 100; x += 2)
    for (int y = 0; y < 40; y += 2) {
      float g = px(img, x, y).g;
      lo = std::min(lo, g);
      hi = std::max(hi, g);
    }
  EXPECT_LT(lo, 0.3f);
  EXPECT_GT(hi, 0.7f);
}

// Pieces that share a texture join into one draw across others they do not overlap;
// where pieces overlap, the later one still ends on top.
TEST_F(Gpu, OverlayJoinsDisjointDrawsAndKeepsOverlapsInOrder) {
  world.createObject("Cam")->addComponent<Camera>();
  const uint8_t white[4] = {255, 255, 255, 255};
  renderer->updateTexture("a", 1, 1, white, 1);
  renderer->updateTexture("b", 1, 1, white, 1);
  renderer->setOverlayProvider([](OverlayFrame& f, int, int) {
    auto q = [&f](const char* tex, float x0, float y0, float x1, float y1, float r, float g) {
      auto v = [&](float x, float y) { return OverlayVertex{x, y, 0, 0, r, g, 0, 1}; };
      f.quad(tex, v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y1));
    };
    q("a", 0, 0, 20, 20, 1, 0);    // three pieces side by side: a, b, a
    q("b", 30, 0, 50, 20, 0, 1);
    q("a", 60, 0, 80, 20, 1, 0);   // joins the first
    q("b", 0, 30, 20, 50, 0, 1);   // joins the second
    q("a", 10, 30, 30, 50, 1, 0);  // overlaps the green one below: must stay after it
  });
  Image img = frame();
  EXPECT_EQ(renderer->stats().overlayDraws, 3);
  EXPECT_GT(px(img, 70, 10).r, 0.9f);
  EXPECT_GT(px(img, 40, 10).g, 0.9f);
  EXPECT_GT(px(img, 5, 40).g, 0.9f);
  EXPECT_GT(px(img, 15, 40).r, 0.9f);  // red over green
  EXPECT_LT(px(img, 15, 40).g, 0.1f);
}

// Opaque plain pieces hide what is drawn before them: the 3D view and earlier overlay
// draws are only drawn where nothing opaque comes later, and the picture stays the same.
TEST_F(Gpu, OpaqueOverlayPiecesHideTheViewWithoutChangingThePicture) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>();
  object("Box", std::make_shared<Mesh>(meshes::box(Vec3(3))), {0, 0, 6}, {1, 0, 0, 1});
  // A translucent veil, then two opaque doors that leave a gap of 60 pixels.
  float doorsAt = 50;
  bool doors = false;
  renderer->setOverlayProvider([&](OverlayFrame& f, int w, int h) {
    auto v = [](float x, float y, float r, float g, float b, float a) { return OverlayVertex{x, y, 0, 0, r, g, b, a}; };
    auto quad = [&](float x0, float x1, float r, float g, float b, float a) {
      f.quad("", v(x0, 0, r, g, b, a), v(x1, 0, r, g, b, a), v(x1, h, r, g, b, a), v(x0, h, r, g, b, a));
    };
    quad(0, w, 0, 0, 0.5f, 0.5f);
    if (!doors) return;
    quad(-20, doorsAt, 0, 1, 0, 1);
    quad(w - doorsAt, w + 20, 0, 0.6f, 1, 1);
  });
  Image open = frame();
  const int fullDraws = renderer->stats().drawCalls;
  ASSERT_GT(fullDraws, 0);
  doors = true;
  Image half = frame();
  for (int y = 0; y < 120; y += 3)
    for (int x = 0; x < 160; ++x) {
      Color c = px(half, x, y), o = px(open, x, y);
      if (x < 50)
        ASSERT_TRUE(c.g > 0.99f && c.r < 0.01f && c.b < 0.01f) << x << "," << y;
      else if (x >= 110)
        ASSERT_TRUE(c.g > 0.59f && c.g < 0.61f && c.b > 0.99f) << x << "," << y;
      else  // the gap shows the same view and veil as without the doors
        ASSERT_TRUE(c.r == o.r && c.g == o.g && c.b == o.b) << x << "," << y;
    }
  doorsAt = 80;  // closed: the view is not drawn at all
  Image closed = frame();
  EXPECT_EQ(renderer->stats().drawCalls, 0);
  EXPECT_GT(px(closed, 79, 60).g, 0.99f);
  EXPECT_GT(px(closed, 80, 60).b, 0.99f);
  // At half scale the gap still matches the half-scale picture without doors.
  renderer->setRenderScale(0.5f);
  doors = false;
  Image openHalf = frame();
  doors = true;
  doorsAt = 50;
  Image halfHalf = frame();
  for (int y = 0; y < 120; y += 3)
    for (int x = 50; x < 110; ++x) {
      Color c = px(halfHalf, x, y), o = px(openHalf, x, y);
      ASSERT_TRUE(c.r == o.r && c.g == o.g && c.b == o.b) << x << "," << y;
    }
}

TEST_F(Gpu, ParticlesAndPointLightsShow) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>()->clearFlags = ClearFlags::SolidColor;
  cam->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
  auto* wall = object("Wall", std::make_shared<Mesh>(meshes::box(Vec3(20, 20, 1))), {0, 0, 10}, {1, 1, 1, 1});
  // With no light in the world this frame shows the wall under ambient light alone, and it is the
  // base the lit frame is compared with. The lamp goes 1.5 in front of the wall's near face, well
  // within its range of 6.
  Image dark = frame();
  auto* lamp = world.createObject("Lamp");
  lamp->transform().setPosition({0, 0, 8});
  auto* l = lamp->addComponent<Light>();
  l->type = LightType::Point;
  l->intensity = 3;
  l->range = 6;
  Image lit = frame();
  EXPECT_GT(px(lit, 80, 60).r, px(dark, 80, 60).r + 0.3f);
  world.destroy(wall);
  world.destroy(lamp);
  auto* fx = world.createObject("Fx");
  fx->transform().setPosition({0, 0, 5});
  auto* ps = fx->addComponent<ParticleSystem>();
  ps->startSpeed = 0;
  ps->emissionRate = 0;
  ps->startSize = 2;
  ps->startColor = {1, 0.5f, 0, 1};
  // With no emission and no speed, this single particle stays at the centre of the view, 2 units
  // wide. The wall and the lamp are gone by then, so the red can come only from it.
  ps->emit(1);
  Image fxImg = frame();
  EXPECT_GT(px(fxImg, 80, 60).r, 0.5f);
  EXPECT_GE(renderer->stats().particles, 1);
}

TEST_F(Gpu, AHaloGlowsInItsLightsColourDimmedBelowItsIntensityAndAFullScreenCameraHidesTheOnesBefore) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>()->clearFlags = ClearFlags::SolidColor;
  cam->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
  auto* lamp = world.createObject("Lamp");
  lamp->transform().setPosition({0, 0, 6});
  auto* l = lamp->addComponent<Light>();
  l->type = LightType::Point;
  l->color = {0, 1, 0, 1};
  l->intensity = 2;
  l->range = 0.1f;  // lights nothing: only the halo shows
  l->halo = 3;
  l->haloIntensity = 2;
  Image full = frame();
  EXPECT_GT(px(full, 80, 60).g, 0.8f);
  EXPECT_LT(px(full, 80, 60).r, 0.1f);
  // A halo's strength is the light's intensity over haloIntensity, held to 1. It was 2 / 2 = 1
  // before and is now 0.5 / 2 = 0.25, so the green falls but does not vanish.
  l->intensity = 0.5f;
  Image dim = frame();
  EXPECT_LT(px(dim, 80, 60).g, px(full, 80, 60).g - 0.3f);
  EXPECT_GT(px(dim, 80, 60).g, 0.05f);

  // A second camera over the whole screen, drawn later, hides the first.
  auto* over = world.createObject("Over");
  auto* c2 = over->addComponent<Camera>();
  c2->clearFlags = ClearFlags::SolidColor;
  c2->backgroundColor = {0, 0, 1, 1};
  c2->depth = 1;
  Image covered = frame();
  EXPECT_EQ(renderer->stats().cameras, 1);
  EXPECT_GT(px(covered, 80, 60).b, 0.9f);
  // With x at 0.5 this camera no longer covers the left half, so the renderer may not drop the one
  // before it.
  c2->rect = {0.5f, 0, 0.5f, 1};  // half the screen: both draw
  frame();
  EXPECT_EQ(renderer->stats().cameras, 2);
}

// A trail seen from the side: a band along the path the object took, fading toward the
// tail; nothing beyond where it went, and nothing new once it stops emitting.
TEST_F(Gpu, TrailDrawsABandAlongThePathTaken) {
  auto* cam = world.createObject("Cam");
  cam->addComponent<Camera>()->clearFlags = ClearFlags::SolidColor;
  cam->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
  auto* o = world.createObject("Comet");
  o->transform().setPosition({-3, 0, 8});
  auto* tr = o->addComponent<TrailRenderer>();
  tr->time = 10;
  tr->startWidth = tr->endWidth = 0.6f;
  tr->startColor = {1, 0.5f, 0, 1};
  tr->endColor = {1, 0.5f, 0, 1};
  world.finishBuilding(*o);
  // The 31 frames last about half a second against a life of 10 s, so the tail hardly ages and
  // both ends keep the same width and colour. Column 60 is then about x = -1.5, on the path, and
  // column 100 about x = 1.5, which the object never reached. Row 30 is over 2 units above a band
  // only 0.6 wide.
  for (int i = 0; i <= 30; ++i) {
    o->transform().setPosition({-3 + i * 0.1f, 0, 8});  // to x = 0, the screen's centre
    world.frame(1.0 / 60);
  }
  Image img = frame();
  // 160 px across a 60-degree view at 8 m: x = -3 m is about 26 px left of the centre's 80.
  EXPECT_GT(px(img, 60, 60).r, 0.5f) << "on the path";
  EXPECT_GT(px(img, 78, 60).r, 0.5f) << "at the head";
  EXPECT_LT(px(img, 100, 60).r, 0.05f) << "ahead of the object";
  EXPECT_LT(px(img, 60, 30).r, 0.05f) << "well off the band";
  EXPECT_GE(renderer->stats().particles, 20);
}

}  // namespace
}  // namespace kv
