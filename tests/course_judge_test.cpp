// Every grown course can be won without a fall: the course judge over many seeds, levels
// and difficulties of the round's own piece library, and the judge shown to catch the
// faults it is for on small hand-made courses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "game/course/course_judge.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/push_platform.h"
#include "game/course/modular_world_generator.h"
#include "game/course/module.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

std::string contentDir() {
  const char* d = std::getenv("KV_CONTENT_DIR");
  return d ? d : std::string(KV_SOURCE_DIR) + "/content";
}

// The round scene grown headless for one profile; only the course matters here.
class Grower {
 public:
  Grower() {
    dir = (std::filesystem::temp_directory_path() / ("kv-judge-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    setDataDir(dir);
    SaveLoadManager::PLAYERFILEPATH = files::join(dir, "player.sav");
    app::registerAllComponents(registry);
    setLogLevel(LogLevel::Error);
  }
  ~Grower() {
    setLogLevel(LogLevel::Info);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ModularWorldGenerator* grow(int level, int difficulty, uint64_t seed, const char* scene = "MiniGame") {
    // One world for every course: each load replaces the last scene, as a replay does.
    if (!world) {
      world = std::make_unique<World>();
      content = std::make_unique<Content>(*world, registry, contentDir());
      app::attachContent(*world, *content);
      installPhysics(*world);
    }
    PlayerData d;
    d.setLevel(level);
    d.setExperience(level > 1 ? 100 : 0);
    d.setDifficulty(difficulty);
    EXPECT_TRUE(SaveLoadManager::SavePrefs(d));
    random().seed(seed);
    if (!world->loadSceneNow(scene)) return nullptr;
    auto* gen = world->findObjectOfType<ModularWorldGenerator>();
    // Up to the last ring and no further: the ball placement that follows reloads the scene
    // for a one-gem course, and the course would be gone.
    auto grown = [&] { return gen->Iterations > 0 && gen->report().ringMs.size() >= size_t(gen->Iterations); };
    for (int f = 0; f < 40 && gen && !grown(); ++f) world->frame(1.0 / 60);
    return gen && grown() ? gen : nullptr;
  }

  ComponentRegistry registry;
  std::unique_ptr<World> world;
  std::unique_ptr<Content> content;
  std::string dir;
};

TEST(CourseJudge, EveryGrownCourseCanBeWonWithoutAFall) {
  Grower g;
  int courses = 0, pushers = 0, bands = 0, restarts = 0;
  double judgeMs = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int level : {1, 2, 3, 4, 5, 6, 9})
    for (int difficulty = 1; difficulty <= 4; ++difficulty)
      for (uint64_t seed = 1; seed <= 10; ++seed) {
        auto* gen = g.grow(level, difficulty, seed * 7919 + level * 31 + difficulty);
        ASSERT_NE(gen, nullptr);
        ++courses;
        auto j0 = std::chrono::steady_clock::now();
        CourseVerdict v = judgeCourse(*gen);
        judgeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - j0).count();
        if (v.gems < 2) ++restarts;  // played as a fresh course, as the rules say
        std::string where = "level " + std::to_string(level) + ", difficulty " + std::to_string(difficulty) +
                            ", seed " + std::to_string(seed);
        for (auto& f : v.faults) ADD_FAILURE() << where << ": " << f;
        // The live pusher stays on the course whatever the walls rule did.
        for (auto* p : g.world->findObjectsOfType<PushPlatform>(true)) {
          ++pushers;
          EXPECT_TRUE(p->gameObject().activeInHierarchy()) << where << ": a pusher was switched off";
        }
        bands += static_cast<int>(g.world->findObjectsOfType<Dissapear>().size());
      }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("grew and judged %d courses in %.0f ms, %.0f ms of it judging (%d pushers, %d tile bands, %d one-gem "
              "courses)\n",
              courses, ms, judgeMs, pushers, bands, restarts);
  // The hazards under test did turn up.
  EXPECT_GT(pushers, 0);
  EXPECT_GT(bands, 0);
}

// Puts a copy of `key` on the course at a pose of its own, as a generator gone wrong would.
GameObject* place(Grower& g, ModularWorldGenerator& gen, const std::string& key, Vec3 at) {
  const Blueprint* b = g.content->blueprint(key);
  EXPECT_NE(b, nullptr) << key;
  GameObject* o = g.content->instantiate(*b, at, Quat(1, 0, 0, 0), &gen.transform());
  g.world->frame(1.0 / 60);
  return o;
}

TEST(CourseJudge, FindsAPieceOverADeckAStartUnderItAndAPieceLeftUnjoined) {
  Grower g;
  // Level 1 gives the start piece and four gem platforms, nothing in the way.
  auto* gen = g.grow(1, 1, 11, "CourseLab");
  ASSERT_NE(gen, nullptr);
  CourseVerdict clean = judgeCourse(*gen);
  ASSERT_TRUE(clean.ok()) << clean.faults.front();
  EXPECT_EQ(clean.gems, 4);
  EXPECT_EQ(clean.joins, 4);

  // A straight two units over the start piece: a pocket under it, and nothing joins it.
  place(g, *gen, "pieces/Straight", Vec3(0, 2, 0));
  CourseVerdict v = judgeCourse(*gen);
  bool over = false, unjoined = false;
  for (auto& f : v.faults) {
    over |= f.find("above the deck of Start") != std::string::npos;
    unjoined |= f.find("cannot be reached") != std::string::npos;
  }
  EXPECT_TRUE(over) << ::testing::PrintToString(v.faults);
  EXPECT_TRUE(unjoined) << ::testing::PrintToString(v.faults);
}

TEST(CourseJudge, FindsAStartPointThatLandsOnAnotherPiece) {
  Grower g;
  auto* gen = g.grow(1, 1, 11, "CourseLab");
  ASSERT_NE(gen, nullptr);
  // A deck between the first platform's gem and the point two units over it.
  GameObject* first = nullptr;
  for (auto* t : gen->transform().children())
    if (t->gameObject().compareTag("PlatGem")) {
      first = &t->gameObject();
      break;
    }
  ASSERT_NE(first, nullptr);
  place(g, *gen, "pieces/JunctionCross", first->transform().position() + Vec3(0, 2.1f, 0));
  bool lands = false;
  for (auto& f : judgeCourse(*gen).faults) lands |= f.find("a ball started on " + first->name) != std::string::npos;
  EXPECT_TRUE(lands);
}

TEST(Headroom, APieceWithinABallsRoomOverAnotherConflictsAndJoinedOnesDoNot) {
  Grower g;
  auto* gen = g.grow(1, 1, 11, "CourseLab");
  ASSERT_NE(gen, nullptr);
  GameObject* low = place(g, *gen, "pieces/Straight", Vec3(40, 0, 0));
  struct Case {
    const char* what;
    const char* key;
    Vec3 at;
    float yaw;
    bool conflict;
  } cases[] = {
      {"crossing one rise up", "pieces/Straight", {40, 2, 0}, 90, true},
      {"crossing a steep rise up", "pieces/Straight", {40, 3, 0}, 90, true},
      {"crossing one rise down", "pieces/Straight", {40, -2, 0}, 90, true},
      {"crossing two rises up", "pieces/Straight", {40, 4, 0}, 90, false},
      {"joined end to end", "pieces/StraightWalls", {40, 0, 8}, 0, false},
      {"side by side", "pieces/Straight", {44.6f, 0, 0}, 0, false},
      // Its side wall reaches over the deck below, though its deck does not.
      {"walls over a lower deck", "pieces/StraightWalls", {44.05f, 2, 0}, 0, true},
  };
  HeadroomBox base = headroomBox(*low);
  for (auto& c : cases) {
    GameObject* o = place(g, *gen, c.key, c.at);
    o->transform().setEulerAngles(Vec3(0, c.yaw, 0));
    EXPECT_EQ(headroomOverlap(base, headroomBox(*o)), c.conflict) << c.what;
    g.world->destroy(o);
    g.world->frame(1.0 / 60);
  }
}

// Six tiles of two in a row, the band moving toward the far end.
BandTrack plainRow(float hideSpeed) {
  BandTrack t;
  t.solid = {{0, 2}, {14, 16}};
  for (int i = 0; i < 6; ++i) t.tiles.push_back({2.05f + 2 * i, 3.95f + 2 * i});
  t.hideSpeed = hideSpeed;
  t.offset = 3;
  t.from = 0;
  t.to = 16;
  return t;
}

// The same six tiles with a short pad between each two.
BandTrack padded(float hideSpeed) {
  BandTrack t = plainRow(hideSpeed);
  t.tiles.clear();
  for (int i = 0; i < 6; ++i) t.tiles.push_back({2.4f + 2 * i, 3.6f + 2 * i});
  t.solid = {{0, 2.4f}};
  for (int i = 0; i < 5; ++i) t.solid.push_back({3.6f + 2 * i, 4.4f + 2 * i});
  t.solid.push_back({13.6f, 16});
  return t;
}

// One pad in the middle: the three tiles beyond it stand together for one step of the band.
BandTrack middlePad(float hideSpeed) {
  BandTrack t = plainRow(hideSpeed);
  t.solid = {{0, 2}, {7.f, 9.f}, {14, 16}};
  t.tiles = {{2.05f, 3.6f}, {3.7f, 5.3f}, {5.4f, 6.95f}, {9.05f, 10.6f}, {10.7f, 12.3f}, {12.4f, 13.95f}};
  return t;
}

TEST(CourseJudge, TilesAgainstTheBandNeedGroundToWaitOn) {
  struct Case {
    const char* what;
    BandTrack track;
    bool forward, backward;
  } cases[] = {
      // With the band the ball rides its head; against it the gap always comes at the ball,
      // however slow the band.
      {"a plain row", plainRow(1.1f), true, false},
      {"a plain row, slow", plainRow(3.0f), true, false},
      {"pads between the tiles", padded(1.1f), true, true},
      {"a pad in the middle", middlePad(1.5f), true, true},
      // ... where the three beyond must be crossed within one step.
      {"a pad in the middle, fast", middlePad(0.8f), true, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(bandCrossable(c.track, true, 4.f), c.forward) << c.what;
    EXPECT_EQ(bandCrossable(c.track, false, 4.f), c.backward) << c.what;
  }
}

TEST(CourseJudge, TheRoundsTilesPieceCanBeCrossedFromEitherEnd) {
  Grower g;
  ASSERT_TRUE(g.grow(1, 1, 1) != nullptr);
  const Blueprint* b = g.content->blueprint("pieces/hazard_Dissapear");
  ASSERT_NE(b, nullptr);
  GameObject* o = g.content->instantiate(*b, Vec3(20, 0, 20), Quat(glm::radians(Vec3(0, 90, 0))));
  g.world->frame(1.0 / 60);
  auto* d = o->getComponentInChildren<Dissapear>(true);
  ASSERT_NE(d, nullptr);
  BandTrack t = bandTrackOf(*d);
  ASSERT_EQ(t.tiles.size(), 6u);
  EXPECT_EQ(t.solid.size(), 7u) << "the pads at both ends and between the tiles";
  EXPECT_TRUE(bandCrossable(t, true, 4.f));
  EXPECT_TRUE(bandCrossable(t, false, 4.f));
}

}  // namespace
}  // namespace kv
