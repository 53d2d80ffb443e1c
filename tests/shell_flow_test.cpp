// The scene-change contract of the doors in the real content: nothing loads before the
// closing state ends, nothing loads without a chosen scene, the last choice wins, "idle"
// true also closes and loads, and the two-halves driver keeps its order of bools.
#include <algorithm>

#include "engine/audio/audio_mixer.h"
#include "game/shell/audio_controller.h"
#include "game/shell/doors_animation.h"
#include "game/shell/dont_destroy.h"
#include "engine/ui/ui_system.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// Exercises scene changes through the animator of the object tagged "Doors". Tests either call
// leaveScene or set levelToLoad and the animator's bools by hand, let time pass, and then read the
// door state, the scene name and loads_, which records loaded scenes by name. The fixture waits
// until the doors are Open, so each test begins in a settled menu with one load already recorded.
class Flow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    boot();
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
    ASSERT_EQ(doorsState(), "Open");
  }
  // Looks the animator up on every call, so a test that loads another scene does not keep using a
  // pointer from the old one.
  Animator* doors() { return world().findWithTag("Doors")->getComponent<Animator>(); }
};

// Shut, the two halves cover the whole screen; open, neither shows an edge, on every
// screen shape from square to 32:9 and at a very low window.
TEST_F(Flow, DoorsCoverTheScreenShutAndLeaveItOpenAtEveryShape) {
  const Vec2 sizes[] = {{1280, 720}, {2560, 1080}, {3440, 1440}, {3840, 1080}, {1024, 1024}, {1280, 300}};
  auto halves = [&] {
    GameObject* d = world().findWithTag("Doors");
    Rect l = d->transform().find("Left")->gameObject().getComponent<RectTransform>()->screenRect();
    Rect r = d->transform().find("Right")->gameObject().getComponent<RectTransform>()->screenRect();
    return std::pair{l, r};
  };
  auto check = [&](bool shut) {
    for (Vec2 s : sizes) {
      SCOPED_TRACE(std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)) + (shut ? " shut" : " open"));
      // The layout follows the new size only as frames run, so the rects are read after two of
      // them.
      uiSystem(world())->setScreenSize(int(s.x), int(s.y));
      frames(2);
      auto [l, r] = halves();
      // At 1280 wide, shut means that the left half starts at 0, the right half ends at 1280 and
      // they meet in between. Open means that the left half ends by 0 and the right one starts at
      // 1280. Half a pixel of slack allows for rounding.
      if (shut) {
        EXPECT_LE(l.x, 0.5f);
        EXPECT_GE(r.x + r.width, s.x - 0.5f);
        EXPECT_GE(l.x + l.width, r.x - 0.5f) << "a gap between the halves";
        EXPECT_LE(l.y, 0.5f);
        EXPECT_GE(l.y + l.height, s.y - 0.5f);
      } else {
        EXPECT_LE(l.x + l.width, 0.5f) << "the left door's edge shows";
        EXPECT_GE(r.x, s.x - 0.5f) << "the right door's edge shows";
      }
    }
  };
  check(false);
  // No scene has been chosen, so the doors stay Closed and the menu stays loaded while all the
  // sizes are tried.
  doors()->setBool("closingDoor", true);
  seconds(1.5);
  ASSERT_EQ(doorsState(), "Closed");
  check(true);
}

TEST_F(Flow, ClosingWithoutAChosenSceneLoadsNothing) {
  doors()->setBool("closingDoor", true);
  seconds(1.5);
  EXPECT_EQ(doorsState(), "Closed");
  EXPECT_EQ(world().sceneName(), "MainMenu");
  // The single entry is the fixture's own load of the menu.
  EXPECT_EQ(loads_.size(), 1u);
}

TEST_F(Flow, TheLastSceneChosenBeforeTheDoorsCloseWins) {
  leaveScene(world(), WindowsLoading::GAME);
  // The doors are still closing after 0.3 seconds, so the second call can still replace the
  // choice.
  seconds(0.3);
  leaveScene(world(), WindowsLoading::TUTORIAL);
  EXPECT_EQ(sceneAudio(world())->audioMixer()->currentSnapshot(), "TotalPaused");
  seconds(1.0);
  EXPECT_EQ(world().sceneName(), "Tutorial");
  EXPECT_EQ(std::count(loads_.begin(), loads_.end(), "MiniGame"), 0);
}

TEST_F(Flow, LeavingRestoresNormalTimeAndIdleTrueAlsoClosesAndLoads) {
  world().time().timeScale = 0;
  leaveScene(world(), WindowsLoading::TUTORIAL);
  // Checked before any frame runs: leaveScene itself lifts the pause.
  EXPECT_FLOAT_EQ(world().time().timeScale, 1);
  ASSERT_TRUE(load("MainMenu"));
  seconds(1.5);
  // Set by hand because this part drives the animator directly instead of going through
  // leaveScene.
  WindowsLoading::levelToLoad = WindowsLoading::MAIN;
  doors()->setBool("idle", true);
  frames(1);
  EXPECT_EQ(doorsState(), "Closing");
  seconds(1.0);
  // Three loads: the fixture's, the direct one above and the one made by the doors.
  EXPECT_EQ(std::count(loads_.begin(), loads_.end(), "MainMenu"), 3);
}

TEST_F(Flow, DoorsThatAreStillShutLoadAfterAShortHold) {
  ASSERT_TRUE(load("MainMenu"));
  leaveScene(world(), WindowsLoading::TUTORIAL);  // before the menu has opened them
  frames(1);
  EXPECT_EQ(doorsState(), "ClosingShut");
  // Shut doors have no closing movement to play, so half a second is enough for the hold and the
  // load.
  seconds(0.5);
  EXPECT_EQ(world().sceneName(), "Tutorial");
}

TEST_F(Flow, ASceneWithoutDoorsStillLeaves) {
  ASSERT_TRUE(load("CoreDemo"));
  frames(1);
  leaveScene(world(), WindowsLoading::MAIN);
  // With no doors to wait for, one frame replaces the whole closing time.
  frames(1);
  EXPECT_EQ(world().sceneName(), "MainMenu");
}

TEST_F(Flow, DoorHalvesStartOpenAndOpenRightAfterCloseLeavesBothNotClosing) {
  GameObject* left = world().createObject("LeftDoor", nullptr, true);
  GameObject* right = world().createObject("RightDoor", nullptr, true);
  // Both doors start inactive, so finding them active later shows that the driver switched them
  // on.
  for (GameObject* d : {left, right}) {
    d->addComponent<Animator>()->controller = "doors";
    d->setActive(false);
  }
  GameObject* o = world().createObject("DoorsDriver", nullptr, true);
  auto* driver = o->addComponent<DoorsAnimation>();
  driver->leftDoor = left->getComponent<Animator>();
  driver->rightDoor = right->getComponent<Animator>();
  // The controllers and the driver's door pointers are set before finishBuilding completes the
  // objects, and the doors are completed before the driver that uses them.
  world().finishBuilding(*left);
  world().finishBuilding(*right);
  world().finishBuilding(*o);
  frames(1);
  EXPECT_TRUE(left->activeSelf());
  EXPECT_TRUE(right->activeSelf());
  EXPECT_FALSE(driver->leftDoor->getBool("closingDoor"));
  driver->closeDoors();
  EXPECT_TRUE(driver->leftDoor->getBool("closingDoor"));
  EXPECT_TRUE(driver->rightDoor->getBool("closingDoor"));
  driver->openDoors();
  EXPECT_FALSE(driver->leftDoor->getBool("closingDoor"));
  EXPECT_FALSE(driver->rightDoor->getBool("closingDoor"));
}

TEST_F(Flow, ASecondKeptObjectRemovesItselfAtOnceAndTheFirstSurvivesLoads) {
  GameObject* first = DontDestroy::Instance;
  ASSERT_NE(first, nullptr) << "the menu's own";
  GameObject* copy = world().createObject("Copy");
  copy->addComponent<DontDestroy>();
  // No frame has run since addComponent, so the duplicate must remove itself while it is being
  // added.
  EXPECT_TRUE(copy->destroyed());
  EXPECT_EQ(DontDestroy::Instance, first);
  ASSERT_TRUE(load("Tutorial"));
  frames(1);
  EXPECT_EQ(DontDestroy::Instance, first);
  EXPECT_FALSE(first->destroyed());
  EXPECT_TRUE(world().isKept(*first));
}

}  // namespace
}  // namespace kv::testing
