// The shop's looks in the real round: the selected ball skin dresses the ball (material
// and mesh), the selected effect shows (a trail while the ball rolls, a burst where it
// takes a gem), and with nothing selected the ball keeps the scene's look and no effect.
#include <array>
#include <set>

#include "app/app.h"
#include "app/platform.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/input/register.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/ball/ball_effects.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/menus/pause_menu.h"
#include "game/shell/dont_destroy.h"
#include "game/shell/localization_manager.h"
#include "game/shell/windows_loading.h"
#include "tests/support/headless_world.h"

namespace kv {
// Declared here rather than through its header: the physics and render layers each have
// a Ray of their own, and this file reads render parts.
void installPhysics(World& world);
}  // namespace kv

namespace kv::testing {
namespace {

// The real MiniGame headless, as the round's scene tests boot it.
class RoundBallLooks : public HeadlessWorldTest {
 protected:
  void SetUp() override {
    resetStatics();
    setUpWorld("kv-looks", 1);
  }
  void TearDown() override {
    tearDownWorld();
    resetStatics();
    restoreEnvironment();
  }
  static void resetStatics() {
    WindowsLoading::levelToLoad.clear();
    DontDestroy::Instance = nullptr;
    LocalizationManager::instance = nullptr;
    round::scripted() = {};
  }
  void saveProfile(PlayerData p) { ASSERT_TRUE(SaveLoadManager::SavePrefs(p)); }
  // `draw`: with the real renderer, offscreen at 480x270 (the frames can be captured).
  void enterRound(bool draw = false) {
    world_ = std::make_unique<World>();
    registry_ = std::make_unique<ComponentRegistry>();
    app::registerAllComponents(*registry_);
    content_ = std::make_unique<Content>(*world_, *registry_, contentDir());
    app::attachContent(*world_, *content_);
    installPhysics(*world_);
    app::Options opt;
    opt.headless = true;
    if (draw) {
      opt.screenshot = dir_ + "/unused.png";  // offscreen drawing; never reached
      opt.frames = 1L << 40;
      opt.width = 480;
      opt.height = 270;
    }
    bool headless = true;
    std::string err;
    ASSERT_TRUE(app::installPlatform(*world_, opt, headless, err)) << err;
    ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
    for (int i = 0; i < 600 && !(ball() && ball()->getTotalTime() > 0); ++i) frames(1);
    ASSERT_NE(ball(), nullptr);
    ASSERT_GT(ball()->getTotalTime(), 0);
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    ASSERT_EQ(doorsState(), "Open");
  }
  void tap(const std::string& path) {
    GameObject* o = find(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path;
    Vec2 c = o->getComponent<RectTransform>()->screenRect().center();
    input(*world_).scripted().touchDown(1, c);
    frames(1);
    input(*world_).scripted().touchUp(1);
    frames(1);
  }
  PlayerController* ball() const {
    GameObject* p = world_->findWithTag("Player");
    return p ? p->getComponent<PlayerController>() : nullptr;
  }
  PauseMenu* menu() const { return world_->findObjectOfType<PauseMenu>(true); }
  // A fresh profile owning every skin and effect, with `skin` and `effect` selected
  // ("" selects none of that group).
  void select(const std::string& skin, const std::string& effect) {
    PlayerData p;
    p.shopElements.clear();
    for (const char* id : {"1", "2", "3", "4", "5", "6"}) p.shopElements.emplace_back(id, "marble", skin == id);
    for (const char* id : {"trail_comet", "trail_ion", "burst_star", "burst_prism"})
      p.shopElements.emplace_back(id, "effect", effect == id);
    saveProfile(p);
  }
  // Leaves the round for the next case, as SetUp found things.
  void reboot() {
    tearDownWorld();
    resetStatics();
    random().seed(1);  // the same course again
  }
  MeshRenderer* look() { return ball()->getComponent<MeshRenderer>(); }
  std::string meshName() {
    auto* f = ball()->getComponent<MeshFilter>();
    return f && f->mesh ? f->mesh->name : "<none>";
  }
  BallEffects* effects() { return ball()->getComponent<BallEffects>(); }
  GameObject* trail(const char* name) { return ball()->transform().find(name) ? &ball()->transform().find(name)->gameObject() : nullptr; }
  // Rolls the ball forward for about a second after the go button.
  void roll() {
    tap(menu()->goButton->transform().path());
    input(*world_).scripted().setKey("up", true);
    frames(60);
  }
  // Puts the nearest gem on the ball, as if it rolled into it, and lets physics see it.
  void takeAGem() {
    GameObject* gem = nullptr;
    Vec3 at = ball()->transform().position();
    for (GameObject* g : world_->findAllWithTag("PickUp"))
      if (!gem || glm::distance(g->transform().position(), at) < glm::distance(gem->transform().position(), at)) gem = g;
    ASSERT_NE(gem, nullptr);
    int before = ball()->getGottenItems();
    for (int i = 0; i < 10 && ball()->getGottenItems() == before; ++i) {
      gem->transform().setPosition(ball()->transform().position());
      frames(1);
    }
    ASSERT_EQ(ball()->getGottenItems(), before + 1) << "the gem was not taken";
  }
  int clones(const std::string& name) {
    int n = 0;
    for (GameObject* r : world_->roots()) n += r->name == name + "(Clone)" && !r->destroyed();
    return n;
  }
};

// Each skin has a look of its own: a material named after it, on the mesh its name asks
// for ("_ICO" the faceted ball, "_UV" the fine sphere, neither the scene's own).
TEST_F(RoundBallLooks, EachSkinDressesTheBall) {
  struct Case {
    const char* id;
    const char* material;
    const char* mesh;
  } cases[] = {{"1", "Marble_1", "sphere"},     {"2", "Marble_2_UV", "sphere"}, {"3", "Marble_3_ICO", "icosphere"},
               {"4", "Marble_4_UV", "sphere"},  {"5", "Marble_5", "sphere"},    {"6", "Marble_6_ICO", "icosphere"}};
  std::set<std::string> looks;
  size_t sceneTriangles = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id, "");
    enterRound();
    EXPECT_EQ(look()->material.name, c.material);
    EXPECT_EQ(meshName(), c.mesh);
    size_t tris = ball()->getComponent<MeshFilter>()->mesh->indices.size() / 3;
    if (std::string(c.id) == "1") sceneTriangles = tris;
    if (std::string(c.material).ends_with("_UV")) EXPECT_GT(tris, sceneTriangles) << "the finer sphere, mesh 1";
    const Material& m = look()->material;
    char key[160];
    std::snprintf(key, sizeof key, "%.2f %.2f %.2f %.2f %.2f %s", m.color.r, m.color.g, m.color.b, m.metallic,
                  m.smoothness, m.texture.c_str());
    looks.insert(key);
    reboot();
  }
  EXPECT_EQ(looks.size(), 6u) << "two skins look the same";
}

TEST_F(RoundBallLooks, NoSelectedSkinKeepsTheScenesLook) {
  PlayerData p;
  p.shopElements.clear();
  p.shopElements.emplace_back("3", "marble", false);
  p.shopElements.emplace_back("6", "effect", true);  // another group's selection is no skin
  saveProfile(p);
  enterRound();
  EXPECT_EQ(look()->material.name, "ball");
  EXPECT_EQ(meshName(), "sphere");
}

TEST_F(RoundBallLooks, NothingSelectedShowsNoEffect) {
  select("1", "");
  enterRound();
  ASSERT_NE(effects(), nullptr);
  EXPECT_EQ(effects()->active(), nullptr);
  roll();
  EXPECT_FALSE(trail("TrailComet")->activeInHierarchy());
  EXPECT_FALSE(trail("TrailIon")->activeInHierarchy());
  takeAGem();
  EXPECT_EQ(clones("BurstStar") + clones("BurstPrism"), 0);
}

TEST_F(RoundBallLooks, ASelectedTrailFollowsTheRollingBall) {
  for (const char* id : {"trail_comet", "trail_ion"}) {
    SCOPED_TRACE(id);
    select("1", id);
    enterRound();
    const std::string mine = std::string(id) == "trail_comet" ? "TrailComet" : "TrailIon";
    const std::string other = mine == "TrailComet" ? "TrailIon" : "TrailComet";
    GameObject* t = trail(mine.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->activeInHierarchy());
    EXPECT_FALSE(trail(other.c_str())->activeInHierarchy());
    auto* ribbon = t->getComponent<TrailRenderer>();
    auto* sparks = t->getComponent<ParticleSystem>();
    frames(30);
    EXPECT_LE(ribbon->points().size(), 1u) << "a ball standing still lays no trail";
    EXPECT_EQ(sparks->particleCount(), 0u);
    roll();
    EXPECT_GE(ribbon->points().size(), 5u);
    EXPECT_GT(sparks->particleCount(), 0u);
    // The ribbon runs from behind the ball to the ball, below its centre.
    Vec3 head = ribbon->points().back().position, tail = ribbon->points().front().position;
    Vec3 at = ball()->transform().position();
    EXPECT_LT(glm::distance(head, at), 1.0f);
    EXPECT_GT(glm::distance(tail, at), glm::distance(head, at));
    EXPECT_LT(head.y, at.y);
    // Put back elsewhere (as a respawn does): the trail starts afresh there, no streak.
    ball()->transform().setPosition(at + Vec3(0, 6, 0));
    frames(2);
    const auto& pts = ribbon->points();
    for (size_t i = 1; i < pts.size(); ++i)
      EXPECT_LT(glm::distance(pts[i - 1].position, pts[i].position), 1.f) << "a streak across the course";
    input(*world_).scripted().setKey("up", false);
    reboot();
  }
}

TEST_F(RoundBallLooks, ASelectedBurstGoesOffAtEachGemAndBurnsOut) {
  for (const char* id : {"burst_star", "burst_prism"}) {
    SCOPED_TRACE(id);
    select("1", id);
    enterRound();
    const std::string mine = std::string(id) == "burst_star" ? "BurstStar" : "BurstPrism";
    const std::string other = mine == "BurstStar" ? "BurstPrism" : "BurstStar";
    EXPECT_FALSE(trail("TrailComet")->activeInHierarchy());
    tap(menu()->goButton->transform().path());
    takeAGem();
    frames(1);
    EXPECT_EQ(clones(mine), 1);
    EXPECT_EQ(clones(other), 0);
    EXPECT_EQ(clones("GemBurst"), 1) << "the gem's own burst still shows";
    seconds(3);
    EXPECT_EQ(clones(mine), 0) << "a burnt-out burst is removed";
    EXPECT_EQ(clones("GemBurst"), 0) << "and so is the gem's own";
    reboot();
  }
}

// What a player sees: the ball's pixels on the round's first view. Two skins differ
// there; the same skin twice draws the same ball.
TEST_F(RoundBallLooks, TheSelectedSkinIsWhatTheBallShowsOnScreen) {
  struct Shot {
    std::vector<std::array<int, 3>> ball;  // the pixels inside the ball's outline
    std::array<double, 3> mean{};
  };
  auto shoot = [this](const char* skin, Shot& shot) {
    select(skin, "");
    enterRound(true);
    auto* renderer = world_->service<Renderer>();
    if (!renderer) GTEST_SKIP() << "no GL here";
    Camera* cam = Camera::main(*world_);
    ASSERT_NE(cam, nullptr);
    Image img;
    renderer->requestCapture([&img](Image& i) { img = i; });
    frames(1);
    ASSERT_FALSE(img.empty());
    // The ball's outline on screen, from its centre and a point on its rim.
    Vec3 centre = ball()->transform().position();
    Vec3 c = cam->worldToScreenPoint(centre), rim = cam->worldToScreenPoint(centre + cam->transform().right() * 0.5f);
    float r = glm::length(Vec2(rim) - Vec2(c));
    ASSERT_GT(r, 6) << "the ball is too small on screen to compare";
    for (int y = static_cast<int>(c.y - r); y <= c.y + r; ++y)
      for (int x = static_cast<int>(c.x - r); x <= c.x + r; ++x) {
        if (glm::length(Vec2(x, y) - Vec2(c)) > 0.75f * r) continue;  // the inside, clear of the rim
        int row = img.height - 1 - y;
        ASSERT_TRUE(x >= 0 && x < img.width && row >= 0 && row < img.height) << "the ball is off the screen";
        const uint8_t* p = img.at(x, row);
        shot.ball.push_back({p[0], p[1], p[2]});
        for (int k = 0; k < 3; ++k) shot.mean[k] += p[k];
      }
    for (auto& m : shot.mean) m /= shot.ball.size();
    reboot();
  };
  Shot plain, ruby, again;
  shoot("1", plain);
  if (HasFatalFailure() || IsSkipped()) return;
  shoot("3", ruby);
  shoot("1", again);
  if (HasFatalFailure()) return;
  ASSERT_EQ(plain.ball.size(), ruby.ball.size()) << "the ball stands in the same place for every skin";
  // Skin 1 is the silver ball, skin 3 the ruby: the red one's pixels are red.
  EXPECT_GT(ruby.mean[0], ruby.mean[1] + 40) << "the ruby skin is not on the ball";
  EXPECT_LT(std::abs(plain.mean[0] - plain.mean[2]), 40) << "the silver ball is not red";
  double diff = 0;
  for (size_t i = 0; i < plain.ball.size(); ++i)
    for (int k = 0; k < 3; ++k) diff += std::abs(plain.ball[i][k] - ruby.ball[i][k]);
  EXPECT_GT(diff / (plain.ball.size() * 3), 25) << "two skins, one look";
  ASSERT_EQ(plain.ball.size(), again.ball.size());
  int worst = 0;
  for (size_t i = 0; i < plain.ball.size(); ++i)
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(plain.ball[i][k] - again.ball[i][k]));
  EXPECT_LE(worst, 2) << "the same skin drew a different ball";
}

// The shop's pictures are drawn from the ball template; the round has its own copy of
// the ball. Both must carry the same skins and effects, or the pictures show other looks.
TEST(RoundBallLooksContent, TheRoundsBallAndTheBallTemplateCarryTheSameLooks) {
  auto read = [](const std::string& file) {
    std::string err;
    auto text = files::readFile(std::string(KV_SOURCE_DIR) + "/content/" + file, &err);
    EXPECT_TRUE(text) << file << ": " << err;
    Json j = parseJsonWithComments(text ? *text : "{}", &err);
    EXPECT_TRUE(err.empty()) << file << ": " << err;
    return j;
  };
  Json templ = read("round/Ball.json");
  Json scene = read("scenes/MiniGame.json");
  const Json* roundBall = nullptr;
  for (const Json& o : scene["objects"])
    if (o.value("name", "") == "Player") roundBall = &o;
  ASSERT_NE(roundBall, nullptr);
  auto component = [](const Json& ball, const std::string& type) {
    for (const Json& c : ball["components"])
      if (c.value("type", "") == type) return c;
    return Json();
  };
  auto child = [](const Json& ball, const std::string& name) {
    for (const Json& c : ball["children"])
      if (c.value("name", "") == name) return c;
    return Json();
  };
  Json a = component(templ, "PlayerController"), b = component(*roundBall, "PlayerController");
  EXPECT_FALSE(a["materials"].empty());
  EXPECT_EQ(a["materials"], b["materials"]);
  EXPECT_EQ(a["meshes"], b["meshes"]);
  EXPECT_EQ(component(templ, "MeshRenderer"), component(*roundBall, "MeshRenderer"));
  Json fx = component(templ, "BallEffects");
  ASSERT_FALSE(fx.is_null());
  EXPECT_EQ(fx, component(*roundBall, "BallEffects"));
  for (const Json& e : fx["effects"])
    if (e.contains("trail")) {
      std::string name = e["trail"];
      EXPECT_FALSE(child(templ, name).is_null()) << name;
      EXPECT_EQ(child(templ, name), child(*roundBall, name)) << name;
    }
}

}  // namespace
}  // namespace kv::testing
