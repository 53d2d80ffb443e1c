// Lifecycle and frame-order rules, checked by ticking the real loop.
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace kv {
namespace {

// Holds the probes' calls as "id:hook" in the order they were made. Most checks compare the whole
// list, so a missing, extra or misplaced call fails a test as surely as a wrong one.
std::vector<std::string> g_events;

// Logs its lifecycle hooks under its id and does nothing else, so the log shows the loop's own
// order.
class Probe : public Component {
  KV_COMPONENT(Probe)
 public:
  std::string id;
  void onCreate() override { g_events.push_back(id + ":create"); }
  void onEnable() override { g_events.push_back(id + ":enable"); }
  void onStart() override { g_events.push_back(id + ":start"); }
  void onFixedStep() override { g_events.push_back(id + ":fixed"); }
  void onFrame() override { g_events.push_back(id + ":frame"); }
  void onLateFrame() override { g_events.push_back(id + ":late"); }
  void onDisable() override { g_events.push_back(id + ":disable"); }
  void onDestroy() override { g_events.push_back(id + ":destroy"); }
};

// The id is set before the component is attached, because attaching to an active, finished object
// runs onCreate at once and that call already logs the id.
Probe* addProbe(GameObject* o, const std::string& id) {
  auto p = std::make_unique<Probe>();
  p->id = id;
  return static_cast<Probe*>(o->addComponent(std::move(p)));
}

// An interface beside Component, as the game's refresh and language hooks are.
struct Tagged {
  virtual ~Tagged() = default;
  int mark = 0;
};
// Has a Component base through Probe and a separate Tagged base, so the two base pointers hold
// different addresses. The search by interface below depends on that difference being handled.
class TaggedProbe : public Probe, public Tagged {
  KV_COMPONENT(TaggedProbe)
};

class WorldTest : public ::testing::Test {
 protected:
  // The log is shared by the whole program, and the previous fixture's world may add disable and
  // destroy entries while it is torn down. Clearing here, before the test body, drops those as
  // well.
  void SetUp() override { g_events.clear(); }
  World world;
};

// The child's probe is attached first on purpose, so that the two orders can be told apart.
// Creating, enabling and starting follow the hierarchy (r, then c), while the fixed, frame and
// late passes follow the order in which the components were added (c, then r).
TEST_F(WorldTest, BuiltTreeCreatesParentBeforeChildrenAndStartsBeforeFirstFrame) {
  GameObject* root = world.createObject("root", nullptr, true);
  GameObject* child = world.createObject("child", &root->transform(), true);
  addProbe(child, "c");
  addProbe(root, "r");
  EXPECT_TRUE(g_events.empty()) << "a tree being built gets no calls";
  world.finishBuilding(*root);
  EXPECT_EQ(g_events, (std::vector<std::string>{"r:create", "r:enable", "c:create", "c:enable"}));
  g_events.clear();
  // One frame of 0.02 s holds exactly one fixed step, so each probe logs "fixed" once, after its
  // start and before its frame call.
  world.frame(0.02);
  EXPECT_EQ(g_events, (std::vector<std::string>{"r:start", "c:start", "c:fixed", "r:fixed", "c:frame", "r:frame",
                                                "c:late", "r:late"}));
}

// Switching off and on before the first active frame gives two enables but one create and one
// start, since the start waits for a frame in which the component is active.
TEST_F(WorldTest, InactiveObjectGetsNothingUntilActivated) {
  GameObject* o = world.createObject("o", nullptr, true);
  o->setActive(false);
  addProbe(o, "p");
  world.finishBuilding(*o);
  world.frame(0.02);
  EXPECT_TRUE(g_events.empty());
  o->setActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"p:create", "p:enable"}));
  o->setActive(false);
  o->setActive(true);
  world.frame(0.001);  // too short for a fixed step
  EXPECT_EQ(g_events, (std::vector<std::string>{"p:create", "p:enable", "p:disable", "p:enable", "p:start", "p:frame",
                                                "p:late"}));
}

// Adds its probe from inside the frame pass, once; the stored pointer keeps later frames from
// adding more.
class Spawner : public Component {
  KV_COMPONENT(Spawner)
 public:
  Probe* spawned = nullptr;
  void onFrame() override {
    if (!spawned) spawned = addProbe(world().createObject("late"), "late");
  }
};

TEST_F(WorldTest, ComponentCreatedDuringUpdateStartsNextFrame) {
  world.createObject("s")->addComponent<Spawner>();
  world.frame(0.001);
  // Created in the update pass: created and enabled at once, but no start, frame or
  // late-frame call in this frame.
  EXPECT_EQ(g_events, (std::vector<std::string>{"late:create", "late:enable"}));
  g_events.clear();
  world.frame(0.001);
  EXPECT_EQ(g_events, (std::vector<std::string>{"late:start", "late:frame", "late:late"}));
}

// Destroys its victim in the middle of the frame pass. The victim's pointer must not be used after
// that frame ends, so the test runs a single frame.
class Killer : public Component {
  KV_COMPONENT(Killer)
 public:
  GameObject* victim = nullptr;
  void onFrame() override {
    world().destroy(victim);
  }
};

TEST_F(WorldTest, DestroyStopsCallsAtOnceAndFreesAtEndOfFrame) {
  GameObject* killer = world.createObject("k");
  GameObject* victim = world.createObject("v");
  // The killer's component is added before the probe and therefore comes first in the frame pass.
  // In the other order the probe would log a frame call before it was destroyed.
  killer->addComponent<Killer>()->victim = victim;
  addProbe(victim, "v");
  g_events.clear();
  world.frame(0.001);
  // Disabled at once, so no frame/late call reaches it; destroyed at the end.
  EXPECT_EQ(g_events, (std::vector<std::string>{"v:start", "v:disable", "v:destroy"}));
  EXPECT_EQ(world.find("v"), nullptr);
}

class Thrower : public Component {
  KV_COMPONENT(Thrower)
 public:
  void onFrame() override { throw std::runtime_error("boom"); }
};

// The failing object is created first, so the good probe's frame call comes after the throw and
// proves that the pass went on.
TEST_F(WorldTest, FailingComponentIsLoggedWithClassAndObjectAndFrameGoesOn) {
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
  world.createObject("bad")->addComponent<Thrower>();
  addProbe(world.createObject("good"), "g");
  world.frame(0.001);
  // The sink refers to the local vector, so it is removed before the checks: a failed ASSERT
  // leaves the test early and would otherwise leave a sink pointing at a dead vector.
  setLogSink(nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("Thrower on 'bad'"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("boom"), std::string::npos);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "g:frame"), g_events.end());
}

TEST_F(WorldTest, FixedStepsFollowScaledTimeWithCappedAccumulator) {
  auto* p = addProbe(world.createObject("p"), "p");
  (void)p;
  auto fixedCount = [] { return std::count(g_events.begin(), g_events.end(), "p:fixed"); };
  // 0.1 s at 0.02 s a step gives 5 steps.
  world.frame(0.1);
  EXPECT_EQ(fixedCount(), 5);
  g_events.clear();
  world.time().timeScale = 0;
  world.frame(0.1);
  EXPECT_EQ(fixedCount(), 0) << "time scale 0 stops fixed steps";
  g_events.clear();
  world.time().timeScale = 1;
  world.frame(10.0);  // a stall: capped, no spiral
  // The 10 s stall is cut to 0.25 s, and 0.25 / 0.02 = 12.5, so 12 whole steps fit. One more is
  // allowed for what earlier frames left in the accumulator, making 13 the limit instead of 500.
  EXPECT_LE(fixedCount(), static_cast<long>(world.time().maximumDeltaTime / world.time().fixedDeltaTime) + 1);
}

// ---- routines ----

class Timed : public Component {
  KV_COMPONENT(Timed)
 public:
  std::vector<std::string> log;
  bool flag = false;
  Routine inner() {
    log.push_back("inner");
    co_await NextFrame{};
    log.push_back("inner-done");
  }
  // Passes through the waits one after another and logs between them, so the last log entry tells
  // which wait the routine is standing at.
  Routine run() {
    log.push_back("begin");
    co_await NextFrame{};
    log.push_back("frame");
    co_await WaitSeconds{0.5f};
    log.push_back("game-0.5");
    co_await inner();
    log.push_back("after-inner");
    // The condition reads the flag through the component, so the component has to live as long as
    // the wait does.
    co_await WaitUntil{[this] { return flag; }};
    log.push_back("flag");
    co_await EndOfFrame{};
    log.push_back("end");
  }
};

TEST_F(WorldTest, RoutineWaitsResumeInOrder) {
  auto* t = world.createObject("t")->addComponent<Timed>();
  t->startRoutine(t->run());
  EXPECT_EQ(t->log, (std::vector<std::string>{"begin"})) << "runs at once up to the first wait";
  world.frame(0.1);
  EXPECT_EQ(t->log.back(), "frame");
  // The half-second wait began during the first frame, so these four frames bring it to 0.4 s.
  for (int i = 0; i < 4; ++i) world.frame(0.1);
  EXPECT_EQ(t->log.back(), "frame") << "0.4 s of game time is not 0.5";
  // The fifth frame completes 0.5 s. The routine logs "game-0.5" and runs straight on into
  // inner(), which logs "inner" before its own wait, all in one resume.
  world.frame(0.1);
  EXPECT_EQ(t->log.back(), "inner");
  // When inner() finishes, its caller continues in the same resume, so "inner-done" and
  // "after-inner" come in one frame.
  world.frame(0.1);
  EXPECT_EQ(t->log.back(), "after-inner");
  world.frame(0.1);
  EXPECT_EQ(t->log.back(), "after-inner");
  t->flag = true;
  world.frame(0.1);
  EXPECT_EQ(t->log.back(), "end") << "condition met, then end of the same frame";
  EXPECT_EQ(world.routineCount(), 0u);
}

struct Waiter : Component {
  KV_COMPONENT(Waiter)
  int game = 0, real = 0;
  Routine g() {
    co_await WaitSeconds{0.2f};
    ++game;
  }
  Routine r() {
    co_await WaitRealSeconds{0.2f};
    ++real;
  }
};

// Five frames of 0.1 s make 0.5 s of real time, enough for the 0.2 s real wait, while a time scale
// of 0 adds nothing to game time. The counters also show that a finished wait does not fire twice.
TEST_F(WorldTest, GameTimeWaitsFreezeAtTimeScaleZeroButRealTimeWaitsDoNot) {
  auto* w = world.createObject("w")->addComponent<Waiter>();
  w->startRoutine(w->g());
  w->startRoutine(w->r());
  world.time().timeScale = 0;
  for (int i = 0; i < 5; ++i) world.frame(0.1);
  EXPECT_EQ(w->game, 0);
  EXPECT_EQ(w->real, 1);
}

TEST_F(WorldTest, DeactivationStopsRoutinesAndDestructionFreesThem) {
  auto* o = world.createObject("t");
  auto* t = o->addComponent<Timed>();
  t->startRoutine(t->run());
  o->setActive(false);
  world.frame(0.1);
  // Activating the object again does not bring the stopped routine back; the log stays at "begin"
  // until a routine is started anew.
  o->setActive(true);
  world.frame(0.1);
  EXPECT_EQ(t->log, (std::vector<std::string>{"begin"}));
  t->startRoutine(t->run());
  world.destroy(o);
  world.frame(0.1);
  // Here the world is asked and not the component, because the component was freed at the end of
  // the frame.
  EXPECT_EQ(world.routineCount(), 0u);
}

// Throws in the inner routine after a wait, so the failure arises during a resume and has to
// travel through the outer routine's co_await.
struct Bad : Component {
  KV_COMPONENT(Bad)
  Routine nested() {
    co_await NextFrame{};
    throw std::runtime_error("nested failure");
  }
  Routine run() { co_await nested(); }
};

// The searches by type keep up with components added, deactivated, disabled and
// destroyed between them, in creation order, subclasses and interfaces included.
TEST_F(WorldTest, SearchesByTypeFollowEveryChangeInCreationOrder) {
  // Joins the ids in the order found, so one string shows both which probes the search returned
  // and their order.
  auto ids = [&](bool inactive) {
    std::string s;
    for (Probe* p : world.findObjectsOfType<Probe>(inactive)) s += p->id;
    return s;
  };
  GameObject* a = world.createObject("a", nullptr, true);
  addProbe(a, "1");
  world.finishBuilding(*a);
  GameObject* b = world.createObject("b", nullptr, true);
  auto* tagged = static_cast<TaggedProbe*>(b->addComponent(std::make_unique<TaggedProbe>()));
  tagged->id = "2";
  tagged->mark = 7;
  world.finishBuilding(*b);
  EXPECT_EQ(ids(false), "12");
  // Searching for Tagged finds the component by a type that does not derive from Component.
  ASSERT_EQ(world.findObjectsOfType<Tagged>().size(), 1u);
  EXPECT_EQ(world.findObjectOfType<Tagged>()->mark, 7) << "the interface's own pointer, not the component's";
  GameObject* c = world.createObject("c", nullptr, true);
  Probe* three = addProbe(c, "3");
  world.finishBuilding(*c);
  EXPECT_EQ(ids(false), "123");
  // Deactivation neither adds nor drops a component, so the stored type list stays the same; the
  // active check made during the search hides "2".
  b->setActive(false);
  EXPECT_EQ(ids(false), "13");
  EXPECT_EQ(ids(true), "123");
  EXPECT_EQ(world.findObjectOfType<Tagged>(), nullptr);
  // Disabling the component alone hides it from the search just as deactivating its object does.
  three->setEnabled(false);
  EXPECT_EQ(ids(false), "1");
  world.destroy(a);
  EXPECT_EQ(ids(true), "23") << "gone at once, before the end of the frame";
  // This frame frees the destroyed object, so the next search also covers the list after the
  // component is really gone.
  world.frame(1.0 / 60);
  EXPECT_EQ(ids(true), "23");
  GameObject* d = world.createObject("d", nullptr, true);
  addProbe(d, "4");
  world.finishBuilding(*d);
  EXPECT_EQ(ids(true), "234");
}

TEST_F(WorldTest, FailingRoutineIsLoggedAndDropped) {
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
  auto* b = world.createObject("b")->addComponent<Bad>();
  b->startRoutine(b->run());
  world.frame(0.1);
  world.frame(0.1);
  setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Bad on b"), std::string::npos) << lines[0];
  EXPECT_EQ(world.routineCount(), 0u);
}

// ---- scenes ----

TEST_F(WorldTest, SceneLoadKeepsKeptObjectsAndDestroysTheRest) {
  int builds = 0;
  // Counts its runs, so the test can tell that each of the two loads built exactly once.
  world.setSceneBuilder([&](World& w, const std::string& name) {
    ++builds;
    w.createObject("from-" + name);
    return true;
  });
  world.loadSceneNow("A");
  GameObject* kept = world.createObject("kept");
  world.keep(kept);
  world.loadScene("B");
  EXPECT_NE(world.find("from-A"), nullptr) << "the load waits for the end of the frame";
  world.frame(0.01);
  EXPECT_EQ(world.find("from-A"), nullptr);
  EXPECT_NE(world.find("from-B"), nullptr);
  EXPECT_EQ(world.find("kept"), kept);
  EXPECT_EQ(world.sceneName(), "B");
  EXPECT_EQ(builds, 2);
}

// The pattern the game's long-lived objects use: the first copy keeps itself, a later
// copy (the same scene loaded again) removes itself when created.
class KeepFirst : public Component {
  KV_COMPONENT(KeepFirst)
 public:
  // Static, so it outlives each world; the test clears it before and after use, or a later world
  // would be compared with a freed object.
  static inline GameObject* instance = nullptr;
  void onCreate() override {
    if (instance && instance != &gameObject()) {
      // The copy destroys itself while it is being created, which is allowed because its memory
      // stays valid until the end of a frame.
      world().destroy(&gameObject());
      return;
    }
    instance = &gameObject();
    world().keep(&gameObject());
  }
};

TEST_F(WorldTest, KeptObjectSurvivesReloadAndItsSecondCopyRemovesItself) {
  KeepFirst::instance = nullptr;
  world.setSceneBuilder([](World& w, const std::string&) {
    GameObject* o = w.createObject("Service", nullptr, true);
    // Attached while the object is still being built, so onCreate, and with it the choice to stay
    // or go, runs in finishBuilding().
    o->addComponent<KeepFirst>();
    w.createObject("Scenery");
    w.finishBuilding(*o);
    return true;
  });
  world.loadSceneNow("Menu");
  GameObject* first = world.find("Service");
  world.loadScene("Menu");
  world.frame(0.01);
  // The load happens at the very end of the first frame, after the destruction step. The copy that
  // removed itself there is freed by the second frame, and objects() would still list it before
  // that.
  world.frame(0.01);
  std::vector<GameObject*> services;
  for (auto& o : world.objects())
    if (o->name == "Service") services.push_back(o.get());
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0], first);
  EXPECT_EQ(world.roots().size(), 2u) << "the kept service and the new scenery";
  KeepFirst::instance = nullptr;
}

// Uses its own scope instead of the fixture, because the world has to be closed before the log is
// checked.
TEST(WorldTeardown, ClosingTheWorldDisablesAndDestroysLiveComponents) {
  g_events.clear();
  {
    World w;
    addProbe(w.createObject("a"), "a");
    GameObject* off = w.createObject("off", nullptr, true);
    off->setActive(false);
    addProbe(off, "never");
    w.finishBuilding(*off);
    w.frame(0.001);
    // Drops the entries of start-up and the one frame, leaving those of the teardown alone.
    g_events.clear();
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:disable", "a:destroy"}))
      << "a component that was never created gets no onDestroy";
}

TEST_F(WorldTest, LookupsByNameTagAndPath) {
  GameObject* a = world.createObject("A");
  GameObject* b = world.createObject("B", &a->transform());
  b->tag = "Ground";
  GameObject* c = world.createObject("C", &b->transform());
  EXPECT_EQ(world.find("A/B/C"), c);
  EXPECT_EQ(world.findWithTag("Ground"), b);
  // C is switched off through its parent, so the plain lookup misses it although C itself was
  // never deactivated.
  b->setActive(false);
  EXPECT_EQ(world.findWithTag("Ground"), nullptr);
  EXPECT_EQ(world.find("C"), nullptr);
  EXPECT_EQ(world.find("C", true), c);
  // The path is relative: it starts at A's children and does not name A. This lookup also reaches
  // inactive objects.
  EXPECT_EQ(a->transform().find("B/C"), &c->transform());
}

}  // namespace
}  // namespace kv
