// The round's touch controls from their content: the stick's formula, edges and
// restrictions, the swipe area's quarter rule and inertia, the hand layouts and the
// control-type and hand buttons of the settings.
#include <cmath>

#include "engine/content/content.h"
#include "game/shell/ae_button.h"
#include "game/shell/cam_control_on_screen.h"
#include "game/shell/control_pad.h"
#include "game/shell/control_layout.h"
#include "game/shell/control_side.h"
#include "game/shell/control_type.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// Puts the touch controls on the canvas of a booted main menu and drives them in two ways. press()
// calls the stick's handler directly and answers at once; in() scripts finger touches, which the
// tests follow with a frame so that they take effect. The pointers below are borrowed from the
// instantiated controls and are never freed here.
class Controls : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    boot();
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
    const Blueprint* bp = content_->blueprint("ui/TouchControls");
    ASSERT_NE(bp, nullptr);
    controls = content_->instantiate(*bp, &find("Canvas")->transform());
    frames(1);
    pad = controls->transform().find("ControlPad/Stick")->gameObject().getComponent<ControlPad>();
    swipe = controls->transform().find("SwipeArea")->gameObject().getComponent<CamControlOnScreen>();
    // gtest skips a test's body after a fatal failure in SetUp, so the tests use both pointers
    // unchecked.
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(swipe, nullptr);
  }
  // Turns fractions of the stick's rectangle into a screen point; values above 1 land outside it.
  // The rectangle is read on each call, so a changed pivot or layout is followed.
  Vec2 onStick(float fx, float fy) {
    Rect r = pad->getComponent<RectTransform>()->screenRect();
    return {r.x + fx * r.width, r.y + fy * r.height};
  }
  // Leaves the stick held, since no release is sent. No frame runs and nothing tests what lies
  // under the point, so a position outside the stick still reaches it.
  Vec2 press(Vec2 at) {
    PointerEventData e;
    e.position = at;
    pad->onPointerDown(e);
    return pad->InputDirection();
  }
  ScriptedInput& in() { return input(world()).scripted(); }
  GameObject* controls = nullptr;
  ControlPad* pad = nullptr;
  CamControlOnScreen* swipe = nullptr;
};

// Each axis is twice the fraction minus one: 0.75 across gives 0.5, and the middle gives 0.
TEST_F(Controls, StickSpansMinusOneToOneAcrossItsRectangleAndNeverExceedsLengthOne) {
  struct Case { float fx, fy, x, y; } cases[] = {
      {0, 0.5f, -1, 0}, {1, 0.5f, 1, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 1, 0, 1}, {0.75f, 0.5f, 0.5f, 0}};
  for (auto& c : cases) {
    Vec2 d = press(onStick(c.fx, c.fy));
    EXPECT_NEAR(d.x, c.x, 1e-3) << c.fx << "," << c.fy;
    EXPECT_NEAR(d.y, c.y, 1e-3) << c.fx << "," << c.fy;
  }
  // 1.5 works out to 2 on both axes, a length of about 2.83. Shortened to length 1, that leaves
  // about 0.707 on each, so the direction is kept.
  Vec2 corner = press(onStick(1.5f, 1.5f));
  EXPECT_NEAR(glm::length(corner), 1, 1e-4);
  EXPECT_NEAR(corner.x, corner.y, 1e-4);
  // The knob travels a third of the stick's width at full deflection; here it moves about 0.236 of
  // the width.
  Vec2 knob = pad->joystickImg->rectTransform()->anchoredPosition();
  Vec2 s = pad->getComponent<RectTransform>()->size();
  EXPECT_NEAR(knob.x, corner.x * s.x / 3, 1e-2);

  PointerEventData up;
  pad->onPointerUp(up);
  EXPECT_EQ(pad->InputDirection(), Vec2(0, 0));
  EXPECT_EQ(pad->joystickImg->rectTransform()->anchoredPosition(), Vec2(0, 0));
}

// The finger lifts while the stick is inactive, so a stick that waited for its release could stay
// at 1. No frame runs between showing it again and the check, so the direction must already be
// zero by then.
TEST_F(Controls, HidingTheStickWhileItIsHeldLetsGoOfIt) {
  in().touchDown(0, onStick(1, 0.5f));
  frames(1);
  ASSERT_NEAR(pad->InputDirection().x, 1, 1e-3);
  controls->transform().find("ControlPad")->gameObject().setActive(false);  // the pause menu hides it
  in().touchUp(0);
  frames(2);
  controls->transform().find("ControlPad")->gameObject().setActive(true);
  EXPECT_EQ(pad->InputDirection(), Vec2(0, 0));
}

// With the pivot on the right edge, local x runs from minus the width to 0. A formula that ignored
// the pivot would work out -3 at the left edge and -1 at the right, before any limit on length.
TEST_F(Controls, StickWithItsPivotOnTheRightEdgeStillGoesFromLeftToRight) {
  pad->getComponent<RectTransform>()->pivot = {1, 0};
  frames(1);
  EXPECT_NEAR(press(onStick(0, 0.5f)).x, -1, 1e-3);
  EXPECT_NEAR(press(onStick(1, 0.5f)).x, 1, 1e-3);
}

// The flag names the axis that stays: the vertical restriction zeroes x. 0.9 gives 0.8, and the
// full 0.8 must survive. Shortening (0.8, 0.8), whose length is 1.13, before dropping an axis
// would leave about 0.707.
TEST_F(Controls, RestrictionsKeepOneAxisAtZero) {
  pad->verticalRestriction = true;
  Vec2 d = press(onStick(0.9f, 0.9f));
  EXPECT_EQ(d.x, 0);
  EXPECT_NEAR(d.y, 0.8f, 1e-3);
  pad->verticalRestriction = false;
  pad->horizontalRestriction = true;
  d = press(onStick(0.9f, 0.9f));
  EXPECT_NEAR(d.x, 0.8f, 1e-3);
  EXPECT_EQ(d.y, 0);
}

TEST_F(Controls, AFingerOnTheStickSteersThroughTheRealInputPath) {
  in().touchDown(0, onStick(1, 0.5f));
  frames(1);
  EXPECT_NEAR(pad->InputDirection().x, 1, 1e-3);
  in().touchUp(0);
  frames(2);
  EXPECT_EQ(pad->InputDirection(), Vec2(0, 0));
}

TEST_F(Controls, SwipeFromTheStickQuarterNeverTurnsTheCameraButOneFromElsewhereDoes) {
  // These flags are static and other tests change them, so they are checked before the coordinates
  // below rely on them.
  ASSERT_TRUE(CamControlOnScreen::isPadControl);
  ASSERT_TRUE(CamControlOnScreen::controlPadOnTheLeft);
  in().touchDown(1, {100, 400});  // inside the left quarter (1280 / 4 = 320)
  frames(1);
  // Where the finger landed decides, not where it is now: 700 and 900 lie far outside the quarter
  // and still turn nothing.
  for (float x : {400.f, 700.f, 900.f}) {
    in().touchMove(1, {x, 400});
    frames(1);
    EXPECT_EQ(swipe->inputDirection, 0) << x;
  }
  in().touchUp(1);
  frames(1);

  in().touchDown(1, {800, 400});
  frames(1);
  in().touchMove(1, {840, 400});
  frames(1);
  // The turn is the frame's horizontal movement times 0.05, so 40 pixels give 2.
  EXPECT_NEAR(swipe->inputDirection, 40 * 0.05f, 1e-4);
  in().touchMove(1, {840, 420});
  frames(1);
  EXPECT_EQ(swipe->inputDirection, 0) << "no horizontal movement, no turn";
}

TEST_F(Controls, ReleaseKeepsTurningForTheInertiaTimeThenStops) {
  in().touchDown(1, {800, 400});
  frames(1);
  in().touchMove(1, {840, 400});
  frames(1);
  in().touchUp(1);
  frames(1);
  // The release frame itself turns nothing and only starts the inertia; the next one resumes with
  // the last swipe's 2.0.
  EXPECT_EQ(swipe->inputDirection, 0);
  EXPECT_TRUE(swipe->_underInertia);
  frames(1);
  float first = swipe->inputDirection;
  EXPECT_NEAR(first, 2.0f, 1e-4);
  frames(1);
  // The second inertia frame lies between 2 and 4: the value still grows, but by less than the
  // first step.
  EXPECT_GT(swipe->inputDirection, first);
  EXPECT_LT(swipe->inputDirection - first, first);
  seconds(1.1);
  EXPECT_EQ(swipe->inputDirection, 0);
  EXPECT_FALSE(swipe->_underInertia);
}

TEST_F(Controls, InTiltModeTheWholeScreenTurnsTheCamera) {
  prefs().setInt("ControlType", 0);
  // The mode is held in static members, so this must follow the write to the prefs. The finger
  // then lands at 100, inside the quarter the stick would claim, and its 20 pixels give 1.0.
  CamControlOnScreen::refreshControlSideOnTheLeft();
  in().touchDown(1, {100, 400});
  frames(1);
  in().touchMove(1, {120, 400});
  frames(1);
  EXPECT_NEAR(swipe->inputDirection, 1.0f, 1e-4);
}

TEST_F(Controls, WithTheStickOnTheRightItsQuarterIsOnTheRight) {
  prefs().setInt("ControlSide", 0);
  CamControlOnScreen::refreshControlSideOnTheLeft();
  // The right quarter begins at 960 of 1280, so this finger belongs to the stick. The one at 100
  // further down now turns the camera.
  in().touchDown(1, {1200, 400});
  frames(1);
  in().touchMove(1, {1100, 400});
  frames(1);
  EXPECT_EQ(swipe->inputDirection, 0);
  in().touchUp(1);
  frames(1);
  in().touchDown(1, {100, 400});
  frames(1);
  in().touchMove(1, {140, 400});
  frames(1);
  EXPECT_NEAR(swipe->inputDirection, 2.0f, 1e-4);
}

TEST_F(Controls, HandButtonStoresTheOtherSideAndLaysTheControlsOut) {
  GameObject* boosters = &controls->transform().find("ControlBoosters")->gameObject();
  GameObject* stick = &pad->gameObject();
  GameObject* o = world().createObject("SideButton", &find("Canvas")->transform(), true);
  GameObject* label = world().createObject("Label", &o->transform());
  auto* side = o->addComponent<ControlSide>();
  side->controlText = label->addComponent<UiText>();
  side->ControlPad = stick;
  side->ControlBoosters = boosters;
  world().finishBuilding(*o);
  frames(1);
  EXPECT_EQ(side->controlText->text, "Joystick a la derecha") << "unset: the label reads side 0";

  // From an unset preference the first press stores 1, stick on the left and boosters on the
  // right. The second stores 0 and mirrors the boosters: -145 becomes 145 and -300 becomes 300.
  side->changeControlSide();
  EXPECT_EQ(prefs().getInt("ControlSide", -1), 1);
  EXPECT_EQ(side->controlText->text, "Joystick a la izquierda");
  auto* brt = boosters->getComponent<RectTransform>();
  EXPECT_EQ(brt->anchorMin, Vec2(1, 0));
  EXPECT_EQ(brt->anchoredPosition(), Vec2(-145, 145));
  EXPECT_EQ(boosters->transform().find("ButtonSpeed")->localPosition(), Vec3(-300, 0, 0));
  EXPECT_EQ(stick->getComponent<RectTransform>()->anchoredPosition(), Vec2(50, 50));
  EXPECT_TRUE(CamControlOnScreen::controlPadOnTheLeft);

  side->changeControlSide();
  EXPECT_EQ(prefs().getInt("ControlSide", -1), 0);
  EXPECT_EQ(brt->anchorMin, Vec2(0, 0));
  EXPECT_EQ(brt->anchoredPosition(), Vec2(145, 145));
  EXPECT_EQ(boosters->transform().find("ButtonSpeed")->localPosition(), Vec3(300, 0, 0));
  EXPECT_EQ(stick->getComponent<RectTransform>()->anchorMin, Vec2(1, 0));
  EXPECT_EQ(stick->getComponent<RectTransform>()->anchoredPosition(), Vec2(-500, 50));
  EXPECT_FALSE(CamControlOnScreen::controlPadOnTheLeft);

  side->setSideControls(2);
  EXPECT_EQ(boosters->transform().find("ButtonJump")->localPosition(), Vec3(350, 0, 0));
  EXPECT_EQ(stick->getComponent<RectTransform>()->anchoredPosition(), Vec2(-500, 50)) << "hand 2 leaves the stick";
  // An unknown hand changes nothing, so the jump button stays where hand 2 put it.
  side->setSideControls(7);
  EXPECT_EQ(boosters->transform().find("ButtonJump")->localPosition(), Vec3(350, 0, 0));
  // The label is chosen from the stored number, and one that is neither 0 nor 1 reads as the
  // centre.
  prefs().setInt("ControlSide", 5);
  side->refreshData();
  EXPECT_EQ(side->controlText->text, "Botones en el centro");
}

// With nothing stored the stick is in use, so the first switch goes to tilt (0) and the second
// back to the stick (1). Label, calibration button, screen orientation and the camera's static
// flag must change together.
TEST_F(Controls, ControlTypeButtonSwitchesBetweenStickAndTilt) {
  GameObject* o = world().createObject("TypeButton", &find("Canvas")->transform(), true);
  GameObject* label = world().createObject("Label", &o->transform());
  GameObject* calib = world().createObject("Calibrate", &o->transform());
  auto* type = o->addComponent<ControlType>();
  type->controlText = label->addComponent<UiText>();
  type->calibrationButton = calib->addComponent<Button>();
  world().finishBuilding(*o);
  frames(1);
  EXPECT_EQ(type->controlText->text, "Control: joystick");
  EXPECT_FALSE(type->calibrationButton->interactable);

  type->changeControlType();
  EXPECT_EQ(prefs().getInt("ControlType", -1), 0);
  EXPECT_EQ(type->controlText->text, "Control: inclinación");
  EXPECT_TRUE(type->calibrationButton->interactable);
  EXPECT_EQ(orientationPolicy(), OrientationPolicy::LockedLandscapeLeft);
  EXPECT_FALSE(CamControlOnScreen::isPadControl);

  LocalizationManager::instance->LoadLocalizedText(LocalizationManager::EN);
  LocalizationManager::instance->refreshAllLocalizations();
  EXPECT_EQ(type->controlText->text, "Controls: tilt") << "a language change relabels it";

  type->changeControlType();
  EXPECT_EQ(prefs().getInt("ControlType", -1), 1);
  EXPECT_FALSE(type->calibrationButton->interactable);
  EXPECT_EQ(orientationPolicy(), OrientationPolicy::AutoLandscape);
  EXPECT_TRUE(CamControlOnScreen::isPadControl);

  // The first run's own buttons, one for each kind, relabel the panel and open the
  // calibration to tilt alone, as the switch does.
  type->setGyroControl();
  EXPECT_EQ(type->controlText->text, "Controls: tilt");
  EXPECT_TRUE(type->calibrationButton->interactable);
  EXPECT_EQ(orientationPolicy(), OrientationPolicy::LockedLandscapeLeft);
  type->setPadControl();
  EXPECT_EQ(type->controlText->text, "Controls: joystick");
  EXPECT_FALSE(type->calibrationButton->interactable);
  EXPECT_TRUE(CamControlOnScreen::isPadControl);
}

TEST_F(Controls, BoosterButtonsReportThePressOfThePrimaryPointerOnly) {
  auto* jump = controls->transform().find("ControlBoosters/ButtonJump")->gameObject().getComponent<AeButton>();
  ASSERT_NE(jump, nullptr);
  int downs = 0;
  jump->onDown.addListener([&] { ++downs; });
  PointerEventData e;
  // Button 1 is not the primary one, so neither its press nor its release may reach the listener.
  e.button = 1;
  jump->onPointerDown(e);
  jump->onPointerUp(e);
  EXPECT_EQ(downs, 0);
  // The tap goes by the object's full path, where the instantiated blueprint carries "(Clone)" in
  // its name.
  tap("Canvas/TouchControls(Clone)/ControlBoosters/ButtonJump");
  EXPECT_EQ(downs, 1);
}

}  // namespace
}  // namespace kv::testing
