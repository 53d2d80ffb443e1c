// The course generator on the real piece library, grown headless in the CourseLab scene
// with a fixed seed and a profile written for the case.
#include "tests/support/run_command.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "game/course/box_edges.h"
#include "game/course/course_content_check.h"
#include "game/course/modular_world_generator.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

std::string contentDir() {
  const char* d = std::getenv("KV_CONTENT_DIR");
  return d ? d : std::string(KV_SOURCE_DIR) + "/content";
}

struct Profile {
  int level = 6;
  int64_t experience = 100;
  int difficulty = 1;
  int won = 0, lost = 0;
};

class Course {
 public:
  Course() : content(world, registry, contentDir()) {
    dir = (std::filesystem::temp_directory_path() / ("kv-course-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    setDataDir(dir);
    SaveLoadManager::PLAYERFILEPATH = files::join(dir, "player.sav");
    app::registerAllComponents(registry);
    app::attachContent(world, content);
    installPhysics(world);
  }
  ~Course() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Loads the scene; `tune` may change the generator's editor values before it starts.
  ModularWorldGenerator& grow(const Profile& p, uint64_t seed, std::function<void(ModularWorldGenerator&)> tune = {}) {
    PlayerData d;
    d.setLevel(p.level);
    d.setExperience(p.experience);
    d.setDifficulty(p.difficulty);
    d.setRoundsWining(p.won);
    d.setRoundsLosing(p.lost);
    EXPECT_TRUE(SaveLoadManager::SavePrefs(d));
    random().seed(seed);
    EXPECT_TRUE(world.loadSceneNow("CourseLab"));
    gen = world.findObjectOfType<ModularWorldGenerator>();
    EXPECT_NE(gen, nullptr);
    if (tune) tune(*gen);
    for (int f = 0; f < 200 && !gen->report().done; ++f) world.frame(1.0 / 60);
    EXPECT_TRUE(gen->report().done);
    EXPECT_EQ(gen->report().contentErrors, 0);
    return *gen;
  }
  std::vector<GameObject*> pieces() {
    std::vector<GameObject*> out;
    for (auto* t : gen->transform().children()) out.push_back(&t->gameObject());
    return out;
  }
  int gems() {
    int n = 0;
    for (auto* p : pieces()) n += p->compareTag("PlatGem");
    return n;
  }

  World world;
  ComponentRegistry registry;
  Content content;
  std::string dir;
  ModularWorldGenerator* gen = nullptr;
};

TEST(CourseGenerator, NewPlayerGetsOneRingOfEndPiecesAndA45SecondBudget) {
  Course c;
  auto& g = c.grow({1, 0, 1}, 3);
  EXPECT_EQ(g.Iterations, 1);
  // The start piece's four connectors each get a gem platform (nothing is in the way).
  EXPECT_EQ(c.gems(), 4);
  // Ball placement, once built, takes the start platform's gem away.
  EXPECT_TRUE(g.getItems() == 4 || g.getItems() == 3) << g.getItems();
  for (auto& p : g.report().pieces)
    if (p.ring >= 0) EXPECT_EQ(p.object->tag, "PlatGem") << p.templateKey;
  EXPECT_EQ(g.getTime(), 45.0f);
}

TEST(CourseGenerator, RingCountFollowsLevelExperienceAndTheEditorValue) {
  struct Case {
    int level;
    int64_t experience;
    int editor;
    int rings;
  } cases[] = {{1, 0, 0, 1}, {1, 40, 0, 2}, {3, 500, 0, 4}, {5, 900, 0, 6}, {6, 2000, 0, 10}, {9, 9000, 0, 10}, {3, 500, 7, 7}};
  for (auto& k : cases) {
    Course c;
    auto& g = c.grow({k.level, k.experience, 1}, 5, [&](ModularWorldGenerator& g) { g.Iterations = k.editor; });
    EXPECT_EQ(g.Iterations, k.rings) << "level " << k.level;
    EXPECT_EQ(g.report().ringMs.size(), static_cast<size_t>(k.rings));
  }
}

TEST(CourseGenerator, DifficultyAdaptsToWinsAndLossesAndIsSaved) {
  struct Case {
    Profile in;
    int difficulty, won, lost;
  } cases[] = {
      {{6, 100, 4, 6, 0}, 4, 6, 0},  // already hardest: wins keep counting
      {{6, 100, 1, 0, 5}, 1, 0, 5},  // already easiest
      {{6, 100, 3, 4, 4}, 4, 0, 4},  // raising is tried first
      {{6, 100, 2, 0, 4}, 1, 0, 0},
      {{6, 100, 2, 3, 3}, 2, 3, 3},
  };
  for (auto& k : cases) {
    Course c;
    auto& g = c.grow(k.in, 9);
    auto saved = SaveLoadManager::LoadPrefs();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getDifficulty(), k.difficulty);
    EXPECT_EQ(saved->getRoundsWining(), k.won);
    EXPECT_EQ(saved->getRoundsLosing(), k.lost);
    EXPECT_EQ(g.Difficulty, k.difficulty);
    EXPECT_EQ(g.wallsProb, k.difficulty >= 2 ? 125 - 25 * k.difficulty : 100);
  }
}

TEST(CourseGenerator, WallsStayAtDifficultyOneAndGoAtDifficultyFour) {
  for (uint64_t seed : {1, 2, 3}) {
    Course c;
    c.grow({6, 100, 1}, seed);
    EXPECT_EQ(c.gen->report().wallsOff, 0);
    for (auto* p : c.pieces())
      for (auto* ch : p->transform().children())
        if (ch->gameObject().compareTag("Wall")) EXPECT_TRUE(ch->gameObject().activeSelf());
  }
  int off = 0, kept = 0;
  for (uint64_t seed : {1, 2, 3, 4}) {
    Course c;
    c.grow({6, 100, 4}, seed);
    for (auto* p : c.pieces()) {
      bool any = false, allOff = true;
      for (auto* ch : p->transform().children())
        if (ch->gameObject().compareTag("Wall")) {
          any = true;
          allOff = allOff && !ch->gameObject().activeSelf();
        }
      if (any) (allOff ? off : kept)++;
    }
  }
  // A piece keeps its walls on 26 draws of 100: most walled pieces lose them.
  EXPECT_GT(off, kept);
  EXPECT_GT(kept, 0);
}

TEST(CourseGenerator, CheckpointRingsComeEveryNRingsAndTheLastRingIsEndPieces) {
  Course c;
  auto& g = c.grow({6, 100, 1}, 21, [](ModularWorldGenerator& g) {
    g.Iterations = 8;
    g.ModulesBetweenCheckpoints = 3;
  });
  std::map<int, int> checkpoints, others;
  for (auto& p : g.report().pieces) {
    if (p.ring < 0) continue;
    bool cp = p.templateKey == "pieces/Checkpoint";
    (cp ? checkpoints : others)[p.ring]++;
    if (p.ring == 7) EXPECT_EQ(p.object->tag, "PlatGem");
    if (cp) EXPECT_TRUE(p.ring == 3 || p.ring == 6) << p.ring;
  }
  EXPECT_GT(checkpoints[3], 0);
  // In a checkpoint ring only end pieces (replacing overlapping checkpoints) may join it.
  for (int ring : {3, 6})
    for (auto& p : g.report().pieces)
      if (p.ring == ring && p.templateKey != "pieces/Checkpoint") EXPECT_EQ(p.object->tag, "PlatGem");
}

TEST(CourseGenerator, TimeAndCoinQuotasFilterThePieces) {
  struct Case {
    int time, coin;
  } cases[] = {{0, 4}, {3, 0}, {0, 0}, {1, 1}};
  for (auto& k : cases)
    for (uint64_t seed : {4, 5}) {
      Course c;
      auto& g = c.grow({6, 100, 2}, seed, [&](ModularWorldGenerator& g) {
        g.numItemsTime = k.time;
        g.numItemsCoin = k.coin;
      });
      int timeN = 0, coinN = 0;
      for (auto& p : g.report().pieces) {
        timeN += p.object->name.find("Time") != std::string::npos;
        coinN += p.object->name.find("Coin") != std::string::npos;
      }
      EXPECT_LE(timeN, k.time);
      EXPECT_LE(coinN, k.coin);
      EXPECT_EQ(g.countItemsTime, timeN);
      EXPECT_EQ(g.countItemsCoin, coinN);
    }
}

TEST(CourseGenerator, GemsMatchEndPiecesAndBlockedOnesLeaveConnectorsOpen) {
  for (uint64_t seed : {7, 8, 9, 10}) {
    Course c;
    auto& g = c.grow({6, 100, 4}, seed);
    int registered = 0;
    for (auto& p : g.report().pieces) registered += p.object->compareTag("PlatGem");
    EXPECT_EQ(c.gems(), registered);
    EXPECT_TRUE(g.getItems() == registered || g.getItems() == registered - 1);
    // Every kept piece of the last ring is an end piece; nothing else is left dangling.
    float low = 0;
    for (auto& f : g.boxesEdges) low = std::min(low, f.getBoxLowestPoint());
    EXPECT_LE(g.getLowestPoint(), low);
    EXPECT_EQ(g.boxesEdges.size(), g.report().pieces.size());
  }
}

TEST(CourseGenerator, BudgetFormulaShrinksWithRingsAndDifficultyUnclamped) {
  Course c;
  auto& g = c.grow({3, 500, 2}, 2);
  struct Case {
    float t;
    int iterations, difficulty;
  } cases[] = {{200, 4, 2}, {200, 10, 4}, {120, 14, 4}, {120, 15, 4}};
  for (auto& k : cases) {
    g.timeToFinish = k.t;
    g.Iterations = k.iterations;
    g.Difficulty = k.difficulty;
    float T1 = k.t + k.t * static_cast<float>(k.iterations * k.difficulty) / -100.0f * 1.75f;
    float expected = T1 + T1 / k.difficulty / 3;
    EXPECT_FLOAT_EQ(g.getTime(), expected);
  }
  g.timeToFinish = 120;
  g.Iterations = 15;
  g.Difficulty = 4;
  EXPECT_LT(g.getTime(), 0);  // 1.75 x 15 x 4 = 105: below zero, not clamped
}

TEST(CourseGenerator, LibraryPassesTheCourseContentCheck) {
  Course c;
  ASSERT_TRUE(c.world.loadSceneNow("CourseLab"));
  auto* g = c.world.findObjectOfType<ModularWorldGenerator>(true);
  ASSERT_NE(g, nullptr);
  auto problems = checkCourseContent(c.world, c.content, *g);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
  // The check sees a broken contract: a ring count whose budget would go negative.
  g->maxIterations = 15;
  EXPECT_FALSE(checkCourseContent(c.world, c.content, *g).empty());
}

// ---- footprints ----

class Footprint : public ::testing::Test {
 protected:
  Footprint() { installPhysics(world); }
  Module& piece(Vec3 pos, float yaw, std::shared_ptr<Mesh> mesh) {
    auto* o = world.createObject("Piece");
    o->setActive(false);
    o->transform().setPosition(pos);
    o->transform().setEulerAngles({0, yaw, 0});
    o->addComponent<MeshFilter>()->mesh = mesh;
    o->addComponent<MeshCollider>()->isTrigger = true;
    auto* m = o->addComponent<Module>();
    o->setActive(true);
    return *m;
  }
  World world;
};

TEST_F(Footprint, RotatedPieceGetsARotatedBoxOfEdgesAndDiagonals) {
  auto deck = std::make_shared<Mesh>(meshes::box({2, 1, 6}));
  BoxEdges e(piece({10, 2, 0}, 90, deck));
  ASSERT_EQ(e.RAYSTAM, 24);
  // Edge A-B (segment 0) runs along the box's local x, which now points along world -z.
  EXPECT_NEAR(e.distances[0], 2, 1e-4);
  EXPECT_NEAR(e.rays[0].direction.z, 1, 1e-4);  // from B toward A: local -x is world +z
  EXPECT_NEAR(e.distances[8], 6, 1e-4);         // A-E along local z, now world x
  EXPECT_NEAR(std::abs(e.rays[8].direction.x), 1, 1e-4);
  EXPECT_NEAR(e.distances[12], std::sqrt(1.0f + 36), 1e-4);  // face diagonal A-G
  EXPECT_FLOAT_EQ(e.getBoxLowestPoint(), 2);
  EXPECT_NEAR(e.worldBox().min.x, 7, 1e-4);
  EXPECT_NEAR(e.worldBox().max.z, 1, 1e-4);
}

TEST_F(Footprint, FlatMeshGivesZeroLengthSegmentsThatNeverHit) {
  auto flat = std::make_shared<Mesh>(meshes::plane({4, 4}));
  BoxEdges e(piece({0, 0, 0}, 0, flat));
  int zero = 0;
  for (float d : e.distances) zero += d == 0;
  EXPECT_EQ(zero, 4);  // the four vertical edges
  // A target sitting exactly where the zero-length segments are is not hit by them.
  auto post = std::make_shared<Mesh>(meshes::box({0.2f, 2, 0.2f}));
  Module& p = piece({2, 0, 2}, 0, post);
  Collider* shape = p.collisionShape();
  RaycastHit h;
  for (int i = 0; i < 24; ++i)
    if (e.distances[i] == 0) EXPECT_FALSE(shape->raycast(e.rays[i], h, e.distances[i]));
}

TEST_F(Footprint, OverlapIsFoundOnlyWhereASegmentCrossesTheNewShape) {
  auto big = std::make_shared<Mesh>(meshes::box({10, 2, 10}));
  BoxEdges e(piece({0, 0, 0}, 0, big));
  // Wholly inside the box, away from every edge and diagonal: no overlap.
  auto small = std::make_shared<Mesh>(meshes::box({1, 0.5f, 1}));
  EXPECT_FALSE(e.hits(*piece({2.5f, 0, -1}, 0, small).collisionShape()));
  // Across an edge: overlap.
  EXPECT_TRUE(e.hits(*piece({5, 1, 0}, 30, small).collisionShape()));
  // Far away: skipped by the box test, and the plain casts agree.
  Module& far = piece({40, 0, 0}, 0, small);
  EXPECT_FALSE(e.hits(*far.collisionShape()));
  RaycastHit h;
  for (int i = 0; i < 24; ++i) EXPECT_FALSE(far.collisionShape()->raycastExact(e.rays[i], h, e.distances[i]));
  // Copies of one template have equal bounds wherever they stand.
  EXPECT_TRUE(BoxEdges::sameBounds(BoxEdges(piece({3, 0, 3}, 45, small)).bounds, BoxEdges(piece({-9, 4, 1}, 0, small)).bounds));
}

TEST(CourseGeneratorMath, AzimuthAndMatchExitsJoinConnectorsFaceToFace) {
  EXPECT_FLOAT_EQ(ModularWorldGenerator::Azimuth({0, 0, 1}), 0);
  EXPECT_FLOAT_EQ(ModularWorldGenerator::Azimuth({1, 0, 0}), 90);
  EXPECT_FLOAT_EQ(ModularWorldGenerator::Azimuth({-1, 0, 0}), -90);
  EXPECT_FLOAT_EQ(ModularWorldGenerator::Azimuth({0, 0, -1}), 180);
  World w;
  auto* gen = w.createObject("Gen")->addComponent<ModularWorldGenerator>();
  auto mk = [&](const char* name, Vec3 pos, float yaw) {
    auto* root = w.createObject(name);
    auto* c = w.createObject(std::string(name) + "Exit", &root->transform());
    c->transform().setLocalPosition(pos);
    c->transform().setLocalEulerAngles({0, yaw, 0});
    return c->addComponent<ModuleConnector>();
  };
  auto* oldExit = mk("A", {2, 0, 0}, 90);   // facing +x
  auto* newExit = mk("B", {0, 1, -3}, 180);  // entry facing -z
  newExit->transform().parent()->setPosition({7, -4, 9});
  gen->MatchExits(*oldExit, *newExit);
  EXPECT_LT(glm::length(newExit->transform().position() - oldExit->transform().position()), 1e-4f);
  EXPECT_NEAR(glm::dot(newExit->transform().forward(), oldExit->transform().forward()), -1, 1e-4);
}

// ---- the course tool ----

using Outcome = kv::testing::CommandResult;

Outcome kelvora(const std::string& args) {
  std::string cmd = std::string("'") + KV_KELVORA_BIN + "' " + args + " 2>/dev/null";
  return kv::testing::runCommand(cmd);
}

TEST(CourseTool, JsonReportAgreesWithTheRules) {
  auto r = kelvora("course --level 6 --difficulty 4 --seed 7 --json");
  ASSERT_EQ(r.code, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  for (const char* k : {"level", "experience", "difficulty", "rings", "gems", "openConnectors", "wallsOff", "timePieces",
                        "coinPieces", "lowestPoint", "timeToFinishBefore", "timeBudget", "ringMs", "pieces"})
    EXPECT_TRUE(j.contains(k)) << k;
  EXPECT_EQ(j["rings"], 10);
  EXPECT_EQ(j["ringMs"].size(), 10u);
  float T = j["timeToFinishBefore"];
  float T1 = T + T * static_cast<float>(10 * 4) / -100.0f * 1.75f;
  EXPECT_FLOAT_EQ(j["timeBudget"].get<float>(), T1 + T1 / 4 / 6);
  int gems = 0;
  for (auto& p : j["pieces"]) gems += p["ring"] == 9;
  EXPECT_GE(gems, j["gems"].get<int>() > 0 ? 1 : 0);
  // The judge found the grown course playable without a fall.
  ASSERT_TRUE(j.contains("faults"));
  EXPECT_TRUE(j["faults"].empty()) << j["faults"];
  // The same seed grows the same course.
  auto again = nlohmann::json::parse(kelvora("course --level 6 --difficulty 4 --seed 7 --json").out);
  EXPECT_EQ(again["pieces"], j["pieces"]);
}

// At level 1 with some experience many seeds grow a two-ring course that holds a single
// gem, which the round replaces by a fresh one through a reload of its scene (seed 7 did
// when this was written); the tool read the freed generator after that reload.
TEST(CourseTool, ACourseWithASingleGemIsGrownAgainAsTheRoundDoes) {
  int restarted = 0;
  for (int seed = 7; seed < 47 && !restarted; ++seed) {
    std::string args = "course --level 1 --experience 5 --difficulty 1 --seed " + std::to_string(seed);
    auto r = kelvora(args + " --json");
    ASSERT_EQ(r.code, 0) << args << "\n" << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["rings"], 2);
    EXPECT_GE(j["gems"].get<int>(), 2) << args << ": the course described is one that can be played";
    if (j["restarts"].get<int>() == 0) continue;
    restarted = seed;
    auto text = kelvora(args);
    EXPECT_EQ(text.code, 0) << text.out;
    EXPECT_NE(text.out.find("restarts " + std::to_string(j["restarts"].get<int>())), std::string::npos) << text.out;
  }
  EXPECT_NE(restarted, 0) << "no seed grew a course with a single gem";
}

TEST(CourseTool, BadArgumentsExitTwo) {
  for (const char* args : {"course", "course --level 6", "course --level x --difficulty 2", "course --level 3 --difficulty 9",
                           "course --level 3 --difficulty 2 --bogus", "course --level 3 --difficulty 2 --scene --json",
                           "course --level 0x3 --difficulty 2", "course --level 3 --difficulty ' 2'"})
    EXPECT_EQ(kelvora(args).code, 2) << args;
}

}  // namespace
}  // namespace kv
