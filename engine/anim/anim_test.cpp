/*
 * Checks the animator on a small door hierarchy and the camera shake on a bare camera, both
 * stepped by hand with fixed frame times so that clip positions can be predicted. The fixture
 * builds the doors with a controller from the content folder, and a probe on the same object
 * records the state exits and clip events that reach it. The tests set a parameter first and then
 * run a frame, since a parameter alone moves no state.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/anim/animator.h"
#include "engine/anim/camera_shake.h"
#include "engine/anim/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register.h"

namespace kv {
namespace {

// The animator finds this listener by class name, so the class must be called what the
// controller's behaviours list says.
class ExitProbe : public Component, public StateExitListener {
  KV_COMPONENT(ExitProbe)
 public:
  std::vector<std::string> left;
  std::vector<std::string> pings;
  void onStateExit(Animator&, const std::string& s) override { left.push_back(s); }
  void ping(const std::string& a) { pings.push_back(a); }
};

struct AnimFixture : ::testing::Test {
  World world;
  GameObject* doors = nullptr;
  GameObject* left = nullptr;
  Animator* anim = nullptr;
  ExitProbe* probe = nullptr;
  void SetUp() override {
    setenv("KV_CONTENT_DIR", KV_SOURCE_DIR "/content", 0);  // when the runner does not set it
    installUi(world);
    installAnim(world);
    // Clip events call methods by name through this table, so ping has to be registered before the
    // clip reaches its event.
    MethodTable::add<ExitProbe>("ping", &ExitProbe::ping);
    auto* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    doors = world.createObject("Doors", &canvas->transform(), true);
    doors->addComponent<RectTransform>();
    left = world.createObject("Left", &doors->transform());
    left->addComponent<RectTransform>();
    left->addComponent<UiImage>();
    probe = doors->addComponent<ExitProbe>();
    anim = doors->addComponent<Animator>();
    // onCreate loads the graph from this name, so it is set before finishBuilding completes the
    // object.
    anim->controller = "engine_example_doors";
    world.finishBuilding(*doors);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(0.05);
  }
};

TEST_F(AnimFixture, LeavingTheCarrierStateNotifiesOnlyAtItsEnd) {
  ASSERT_TRUE(anim->loaded());
  EXPECT_EQ(anim->currentState(), "Closed");
  frames(3);
  EXPECT_EQ(anim->currentState(), "Closed") << "waits for idle = false";
  anim->setBool("idle", false);
  // The transition is taken at the end of the frame and resets the playhead, so Opening starts
  // from 0 in the next one.
  frames(1);
  EXPECT_EQ(anim->currentState(), "Opening");
  frames(5);  // half-way: the clip event fired once, the door moved half-way (smooth)
  EXPECT_EQ(probe->pings, std::vector<std::string>{"half"});
  // Smooth easing gives 0.5 * 0.5 * (3 - 1) = 0.5 at the midpoint, the same as a linear move
  // would.
  EXPECT_NEAR(left->getComponent<RectTransform>()->anchoredPosition().x, -480, 1);
  frames(6);
  EXPECT_EQ(anim->currentState(), "Open");
  EXPECT_FALSE(left->activeSelf());
  anim->setBool("closingDoor", true);
  frames(1);
  EXPECT_EQ(anim->currentState(), "Closing");
  EXPECT_TRUE(left->activeSelf());
  // Eight frames are 0.4 s into Closing and eleven are 0.55 s, so the exit falls between the two
  // checks.
  frames(8);
  EXPECT_TRUE(probe->left.empty()) << "not before the closing clip has ended";
  frames(3);
  EXPECT_EQ(probe->left, std::vector<std::string>{"Closing"});
  EXPECT_EQ(anim->currentState(), "Loaded");
  // An integer condition from any state.
  anim->setInteger("step", 3);
  frames(1);
  EXPECT_EQ(anim->currentState(), "Closed");
}

TEST_F(AnimFixture, SpeedAndTimeScale) {
  anim->setBool("idle", false);
  frames(1);
  anim->speed = 2;
  frames(5);  // 0.5 s at double speed: done
  EXPECT_EQ(anim->currentState(), "Open");
  anim->setBool("closingDoor", true);
  world.time().timeScale = 0;  // paused: game-time animators stand still
  frames(5);
  EXPECT_EQ(anim->currentState(), "Open");
  // closingDoor was stored while paused; the first frame with a non-zero step takes the waiting
  // transition.
  anim->unscaledTime = true;
  frames(1);
  EXPECT_EQ(anim->currentState(), "Closing");
}

TEST(CameraShake, OffsetsFadeInAndOutAndReturnToRest) {
  World world;
  installAnim(world);
  auto* cam = world.createObject("Camera");
  // A rest position away from the origin tells a return to rest from a reset to zero.
  cam->transform().setLocalPosition({1, 2, 3});
  auto* shake = cam->addComponent<CameraShake>();
  world.frame(0.02);
  shake->shakeOnce(4, 4, 0.5f, 0.5f);
  float maxOffset = 0, early = 0;
  // 55 frames are 1.1 s, just past the 0.5 s fade in and 0.5 s fade out; the first three end at
  // 0.06 s.
  for (int i = 0; i < 55; ++i) {
    world.frame(0.02);
    float d = glm::length(cam->transform().localPosition() - Vec3(1, 2, 3));
    if (i < 3) early = std::max(early, d);
    maxOffset = std::max(maxOffset, d);
  }
  EXPECT_GT(maxOffset, 0.1f);
  EXPECT_LT(early, maxOffset * 0.5f) << "fades in";
  EXPECT_EQ(shake->activeShakes(), 0);
  world.frame(0.02);
  EXPECT_NEAR(glm::length(cam->transform().localPosition() - Vec3(1, 2, 3)), 0, 1e-5);
}

}  // namespace
}  // namespace kv
