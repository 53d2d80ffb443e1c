// The shop's looks in the real round: the selected ball skin dresses the ball (material
// and mesh), the selected effect shows (a trail while the ball rolls, a burst where it
// takes a gem), and with nothing selected the ball keeps the scene's look and no effect.
#include <set>

#include "app/app.h"
#include "app/platform.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/input/register.h"
#include "engine/render/components.h"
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
  void enterRound() {
    world_ = std::make_unique<World>();
    registry_ = std::make_unique<ComponentRegistry>();
    app::registerAllComponents(*registry_);
    content_ = std::make_unique<Content>(*world_, *registry_, contentDir());
    app::attachContent(*world_, *content_);
    installPhysics(*world_);
    app::Options opt;
    opt.headless = true;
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
    reboot();
  }
}

}  // namespace
}  // namespace kv::testing
