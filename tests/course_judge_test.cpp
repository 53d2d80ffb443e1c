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
#include "engine/physics/physics.h"
#include "game/course/course_judge.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/pasarela.h"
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
  int courses = 0, pushers = 0, bands = 0, walkways = 0, restarts = 0;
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
        walkways += static_cast<int>(g.world->findObjectsOfType<Pasarela>().size());
      }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("grew and judged %d courses in %.0f ms, %.0f ms of it judging (%d pushers, %d tile bands, %d one-gem "
              "courses, %d walkway pieces)\n",
              courses, ms, judgeMs, pushers, bands, restarts, walkways);
  // The hazards under test did turn up.
  EXPECT_GT(pushers, 0);
  EXPECT_GT(bands, 0);
  EXPECT_GT(walkways, 0);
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

// Three boards 0.3 thick on a 16-unit piece between two 2-unit landings, deck tops at 0;
// each board turns about the middle of its top face, at deck height.
WalkwayTrack walkway(std::vector<float> centres, float length, std::vector<WalkwayTrack::Deck> pads) {
  WalkwayTrack t;
  t.to = 16;
  for (float c : centres) t.boards.push_back({c, 0, std::hypot(length / 2, 0.3f)});
  t.ground = {{0, 2, 0}};
  for (auto& p : pads) t.ground.push_back(p);
  t.ground.push_back({14, 16, 0});
  return t;
}

TEST(CourseJudge, WalkwaysNeedGroundToWaitOnBetweenEveryTwoBoards) {
  using Gaps = std::vector<int>;
  struct Case {
    const char* what;
    WalkwayTrack track;
    Gaps missing;
  } cases[] = {
      // Boards end to end with a hair between them: nowhere to stop until all three are level.
      {"long boards, no pads", walkway({4, 8, 12}, 3.6f, {}), Gaps{0, 1}},
      {"shorter boards, pads between", walkway({3.45f, 8, 12.55f}, 2.6f, {{4.9f, 6.55f, 0}, {9.45f, 11.1f, 0}}), Gaps{}},
      // The same pads under long boards: each board's end sweeps over the ball waiting there.
      {"pads within the boards' reach", walkway({4, 8, 12}, 3.6f, {{5.9f, 6.1f, 0}, {9.9f, 10.1f, 0}}), Gaps{0, 1}},
      {"a pad between the first two only", walkway({3.45f, 8, 12.55f}, 2.6f, {{4.9f, 6.55f, 0}}), Gaps{1}},
      // Clear of both boards, but too short to stop a ball on.
      {"a pad too short to stop on", walkway({3.45f, 8, 12.55f}, 2.6f, {{5.6f, 5.8f, 0}, {9.45f, 11.1f, 0}}), Gaps{0}},
  };
  for (auto& c : cases) EXPECT_EQ(walkwayGapsWithoutRest(c.track), c.missing) << c.what;
}

TEST(CourseJudge, TheRoundsWalkwayPieceLeavesGroundBetweenTheBoardsWhateverTheirAngle) {
  Grower g;
  ASSERT_TRUE(g.grow(1, 1, 1) != nullptr);
  // The turning copy of the bridge; the bridge itself is the same geometry.
  const Blueprint* b = g.content->blueprint("pieces/hazard_Pasarela");
  ASSERT_NE(b, nullptr);
  GameObject* o = g.content->instantiate(*b, Vec3(40, 2, -30), Quat(glm::radians(Vec3(0, 90, 0))));
  auto* w = o->getComponentInChildren<Pasarela>(true);
  ASSERT_NE(w, nullptr);
  for (int f = 0; f < 200; ++f) g.world->frame(1.0 / 60);  // the boards are turning by now
  WalkwayTrack t = walkwayTrackOf(*w);
  ASSERT_EQ(t.boards.size(), 3u);
  EXPECT_EQ(t.ground.size(), 4u) << "both landings and a pad between each two boards";
  EXPECT_NEAR(t.to, 16, 0.01f);
  for (auto& board : t.boards) {
    EXPECT_NEAR(board.reach, std::hypot(1.3f, 0.3f), 0.01f) << "at any angle";
    EXPECT_NEAR(board.height, 0, 0.01f);
  }
  for (auto& d : t.ground) EXPECT_NEAR(d.top, 0, 0.01f);
  EXPECT_EQ(walkwayGapsWithoutRest(t), std::vector<int>{});
  // With the ball a size larger the pads are too short: the check does look at them.
  EXPECT_EQ(walkwayGapsWithoutRest(t, 0.9f), (std::vector<int>{0, 1}));
}

TEST(CourseJudge, ABallWaitingOnAWalkwayPadIsNeverReachedByTheBoards) {
  Grower g;
  ASSERT_TRUE(g.grow(1, 1, 1) != nullptr);
  const Blueprint* b = g.content->blueprint("pieces/hazard_Pasarela");
  ASSERT_NE(b, nullptr);
  const Vec3 at(200, 0, 200);
  g.content->instantiate(*b, at, Quat(1, 0, 0, 0));
  // The pads' middles, where the judge's spot to wait on is.
  std::vector<Rigidbody*> balls;
  for (float z : {-0.275f, 4.275f}) {
    auto* ball = g.world->createObject("Ball");
    ball->setActive(false);
    ball->transform().setPosition(at + Vec3(0, 0.5f, z));
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->addComponent<Rigidbody>();
    rb->neverSleep = rb->continuousCollision = true;
    ball->setActive(true);
    balls.push_back(rb);
  }
  // Long enough for every board to turn several times, each at its own rate.
  for (int f = 0; f < 60 * 30; ++f) g.world->frame(1.0 / 60);
  for (size_t i = 0; i < balls.size(); ++i) {
    Vec3 p = balls[i]->transform().position() - at;
    EXPECT_NEAR(p.y, 0.5f, 0.05f) << "ball " << i;
    EXPECT_NEAR(p.z, i ? 4.275f : -0.275f, 0.2f) << "ball " << i << " was pushed";
    EXPECT_NEAR(p.x, 0, 0.2f) << "ball " << i;
  }
}

// A ball that rolls at 4 units a second from one spot to wait on to the next, setting off
// only when the next board will be level as the ball reaches its middle, gets across the
// turning walkways from either end.
TEST(CourseJudge, ABallThatWaitsBetweenTheBoardsCrossesTheWalkwaysFromEitherEnd) {
  Grower g;
  ASSERT_TRUE(g.grow(1, 1, 1) != nullptr);
  const Blueprint* b = g.content->blueprint("pieces/hazard_Pasarela");
  ASSERT_NE(b, nullptr);
  for (bool forward : {true, false}) {
    const Vec3 at(200, 0, forward ? 200.f : 240.f);
    GameObject* piece = g.content->instantiate(*b, at, Quat(1, 0, 0, 0));
    auto* w = piece->getComponentInChildren<Pasarela>(true);
    ASSERT_NE(w, nullptr);
    g.world->frame(1.0 / 60);  // the walkways start
    ASSERT_EQ(w->pasarelas.size(), 3u);
    std::vector<float> stops = {-5.f, -0.275f, 4.275f, 9.f};
    std::vector<GameObject*> boards = w->pasarelas;
    if (!forward) std::reverse(stops.begin(), stops.end()), std::reverse(boards.begin(), boards.end());
    auto* ball = g.world->createObject("Ball");
    ball->setActive(false);
    ball->transform().setPosition(at + Vec3(0, 0.5f, stops[0]));
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->addComponent<Rigidbody>();
    rb->neverSleep = rb->continuousCollision = true;
    ball->setActive(true);
    auto tilt = [](GameObject* board) {
      Vec3 f = board->transform().forward();
      return glm::degrees(std::atan2(-f.y, f.z));
    };
    const float speed = 4, dt = 1.f / 60;
    size_t leg = 0;
    bool rolling = false;
    float lastTilt = tilt(boards[0]), lowest = 1;
    for (int f = 0; f < 60 * 120 && leg + 1 < stops.size(); ++f) {
      float z = ball->transform().position().z - at.z, dir = stops[leg + 1] > stops[leg] ? 1.f : -1.f;
      GameObject* next = boards[leg];
      float now = tilt(next), rate = std::remainder(now - lastTilt, 180.f) / dt;
      lastTilt = now;
      if (!rolling) {
        float centre = next->transform().position().z - at.z;
        float ahead = std::remainder(now + rate * std::fabs(centre - z) / speed, 180.f);
        rolling = std::fabs(ahead) < 4.f;
      }
      Vec3 v = rb->getVelocity();
      if (rolling && (stops[leg + 1] - z) * dir > 0.05f) {
        rb->setVelocity({0, v.y, dir * speed});
      } else if (rolling) {
        rb->setVelocity({0, v.y, 0});
        rolling = false;
        if (++leg + 1 < stops.size()) lastTilt = tilt(boards[leg]);
      } else {
        rb->setVelocity({0, v.y, 0});
      }
      g.world->frame(dt);
      lowest = std::min(lowest, ball->transform().position().y - at.y);
    }
    EXPECT_EQ(leg + 1, stops.size()) << (forward ? "forward" : "backward") << ": stuck on leg " << leg;
    EXPECT_GT(lowest, 0.3f) << (forward ? "forward" : "backward") << ": the ball fell";
    EXPECT_NEAR(ball->transform().position().z - at.z, stops.back(), 0.3f);
  }
}

}  // namespace
}  // namespace kv
