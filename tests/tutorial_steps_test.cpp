// The tutorial on its real scene, headless: the ten texts and pictures step by step, the
// exercises opened and closed by the ball's pickups, the control hint of the first text,
// the tilt settings of the first step, the timed last exercise failed and repeated, the
// hand-over to a round and the way out to the main menu.
#include <algorithm>

#include "engine/input/register.h"
#include "game/ball/control_keys.h"
#include "game/camera_controls/camera_controller.h"
#include "game/profile/profile_test_support.h"
#include "game/tutorial/tutorial_controller.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

// Plays the tutorial scene the way a player would, with taps, keys and a ball moved onto pickups,
// and checks what the screen, the ball and the analytics show after each action. Each test calls
// enterTutorial first, since it boots the world and creates the recorder that sent() reads. From
// there next() closes a dialog, collectAll() finishes the exercise it may have opened, and
// expectDialog() checks the dialog that follows. Steps 0, 1, 4 and 7 hold exercises; the other
// dialogs lead straight to the next one.
std::string at(const std::string& p) { return "RoundCanvas/" + p; }
const std::string kPanel = at("TutorialPanel");

class TutorialSceneTest : public RoundSceneTest {
 protected:
  // `touch`: the player has touched the screen, so the texts speak of the touch controls.
  void enterTutorial(int controlType = 1, bool touch = true) {
    prefs().setString("Language", "en");
    prefs().setInt("ControlType", controlType);
    boot();
    analytics_ = std::make_shared<RecordingAnalytics>();
    setAnalyticsService(analytics_);
    ASSERT_TRUE(world_->loadSceneNow("Tutorial"));
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    ASSERT_EQ(doorsState(), "Open");
    if (touch) {
      input(*world_).scripted().touchDown(1, {4, 4});
      frames(1);
      input(*world_).scripted().touchUp(1);
      frames(2);
    }
  }
  void TearDown() override {
    RoundSceneTest::TearDown();
    setAnalyticsService(nullptr);
  }

  TutorialController* tutorial() const { return world_->findObjectOfType<TutorialController>(true); }
  int step() const { return TutorialController::currentStep; }
  std::string localized(const std::string& key) { return round::localized(*world_, key); }
  std::string picture() const {
    GameObject* o = find(kPanel + "/Box/PictureFrame/Picture");
    auto* img = o ? o->getComponent<UiImage>() : nullptr;
    return img && img->enabled() ? img->sprite : "<none>";
  }
  bool sent(const std::string& event) const {
    return std::any_of(analytics_->events.begin(), analytics_->events.end(),
                       [&](const AnalyticsEvent& e) { return e.name == event; });
  }
  std::vector<GameObject*> livePickups() const {
    std::vector<GameObject*> out;
    for (GameObject* g : world_->findAllWithTag("PickUp"))
      if (g->activeInHierarchy() && !g->destroyed()) out.push_back(g);
    return out;
  }
  // The ball rolls into each pickup on show: the real trigger counts it.
  void collectAll(size_t most = 100) {
    std::vector<GameObject*> all = livePickups();
    if (all.size() > most) all.resize(most);
    for (GameObject* g : all) {
      round::teleport(ball()->gameObject(), g->transform().position());
      frames(3);
    }
    frames(2);
  }
  void next() { tap(kPanel + "/Box/Next"); }
  // Shows the dialog of step k expecting text index `text` (the text of `key` when given:
  // a keyboard player's variant) and its picture.
  void expectDialog(int k, int text, const std::string& key = "") {
    SCOPED_TRACE("step " + std::to_string(k));
    EXPECT_EQ(step(), k);
    ASSERT_TRUE(shown(kPanel));
    std::string want = localized(key.empty() ? "tutorial" + std::to_string(text) : key);
    if (size_t at = want.find("-TURN-"); at != std::string::npos) want.replace(at, 6, keyLabel(RoundAction::TurnCamera));
    if (k == 0) want.replace(want.find("-CONTROL-"), 9, localized("tutorial02"));
    EXPECT_EQ(textOf(kPanel + "/Box/Text"), want);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(picture(), "tutorial" + std::to_string(text));
    EXPECT_TRUE(ball()->isPaused()) << "the ball waits while a dialog shows";
  }
  // From the first dialog through to the dialog of step 7 (collecting every exercise).
  void playTo7() {
    for (int k = 0; k < 7; ++k) {
      next();
      if (k == 0 || k == 1 || k == 4) collectAll();
    }
    ASSERT_EQ(step(), 7);
  }
  CameraController* cam() const { return world_->findWithTag("MainCamera")->getComponent<CameraController>(); }

  std::shared_ptr<RecordingAnalytics> analytics_;
};

TEST_F(TutorialSceneTest, StepsZeroToEightShowTheirTextsPicturesAndExercisesThenARoundFollows) {
  enterTutorial();
  EXPECT_TRUE(sent("Tutorial_started"));
  EXPECT_TRUE(ball()->getTutorialMode());
  expectDialog(0, 0);
  EXPECT_FALSE(shown(kPanel + "/Box/Calibrate")) << "the tilt settings are for tilt control only";

  // Step 0: two gems ahead, the camera fixed; the clock held at 30 s.
  next();
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown("PickUps/PickUpGroupStep1"));
  EXPECT_FALSE(shown(at("PauseButton")));
  EXPECT_FALSE(shown(at("ControlBoosters")));
  EXPECT_TRUE(shown(at("GemsPanel")));
  EXPECT_TRUE(shown(at("ControlPad"))) << "the stick is the player's control";
  EXPECT_FALSE(cam()->getCamRotAct());
  EXPECT_FALSE(ball()->isPaused());
  EXPECT_EQ(ball()->getItemsToTake(), 2);
  EXPECT_EQ(livePickups().size(), 2u);
  seconds(3);
  EXPECT_FLOAT_EQ(ball()->getTimeLeft(), 30) << "the clock only runs in the last exercise";
  collectAll();
  expectDialog(1, 1);
  EXPECT_FALSE(shown(at("ControlPad"))) << "no stick over a dialog";

  // Step 1: two gems aside, the camera free.
  next();
  EXPECT_FALSE(shown("PickUps/PickUpGroupStep1"));
  EXPECT_TRUE(shown("PickUps/PickUpGroupStep2"));
  EXPECT_TRUE(cam()->getCamRotAct());
  EXPECT_EQ(ball()->getItemsToTake(), 2);
  EXPECT_EQ(find(at("GemsPanel/GemsBarBack/GemsBar"))->getComponent<UiImage>()->fillAmount, 0)
      << "a new exercise's bar starts empty";
  collectAll();
  expectDialog(2, 2);
  key("return");  // a keyboard player answers with Enter
  frames(1);
  expectDialog(3, 3);
  next();
  expectDialog(4, 4);

  // Step 4: three gems past the checkpoint.
  next();
  EXPECT_FALSE(shown("PickUps/PickUpGroupStep2"));
  EXPECT_TRUE(shown("PickUps/PickUpGroupStep5"));
  EXPECT_EQ(ball()->getItemsToTake(), 3);
  EXPECT_EQ(livePickups().size(), 3u);
  collectAll();
  expectDialog(5, 5);
  next();
  expectDialog(6, 6);
  next();
  expectDialog(7, 7);

  // Step 7: five gems against the clock, with every control.
  next();
  EXPECT_FALSE(shown("PickUps/PickUpGroupStep5"));
  EXPECT_TRUE(shown(at("PauseButton")));
  EXPECT_TRUE(shown(at("ControlBoosters")));
  EXPECT_TRUE(shown(at("ClockPanel")));
  EXPECT_EQ(ball()->getItemsToTake(), 5);
  EXPECT_EQ(livePickups().size(), 5u);
  seconds(2);
  // Two seconds off a 30 second clock leave about 28, so the limit of 29 tolerates a second of
  // slack but fails if the clock is still held.
  EXPECT_LT(ball()->getTimeLeft(), 29);
  collectAll();
  expectDialog(8, 8);
  // Checked again after the tap below: completion is reported when the last text is closed, not
  // when the last gem is taken.
  EXPECT_FALSE(sent("Tutorial_completed"));

  // Closing the last text leads into a round through the doors.
  next();
  EXPECT_TRUE(sent("Tutorial_completed"));
  // The destination is already set right after the tap, before any of the frames that wait for the
  // scene change.
  EXPECT_EQ(WindowsLoading::levelToLoad, WindowsLoading::GAME);
  for (int i = 0; i < 240 && world_->sceneName() != "MiniGame"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MiniGame");
}

// One control type with the key of the hint its first text must contain, and whether the
// calibration button shows beside it.
struct HintCase {
  int controlType;
  const char* hintKey;
  bool tiltSettings;
};

TEST_F(TutorialSceneTest, TheFirstTextNamesThePlayersControl) {
  for (HintCase c : {HintCase{0, "tutorial01", true}, HintCase{1, "tutorial02", false}}) {
    SCOPED_TRACE("ControlType " + std::to_string(c.controlType));
    enterTutorial(c.controlType, true);
    std::string text = textOf(kPanel + "/Box/Text");
    EXPECT_EQ(text.find("-CONTROL-"), std::string::npos) << text;
    EXPECT_NE(text.find(localized(c.hintKey)), std::string::npos) << text;
    EXPECT_EQ(shown(kPanel + "/Box/Calibrate"), c.tiltSettings);
    tearDownWorld();
    setAnalyticsService(nullptr);
  }
}

TEST_F(TutorialSceneTest, OnTiltTheFirstStepIsPassedByCalibrating) {
  enterTutorial(0);
  tap(kPanel + "/Box/Calibrate");
  const std::string settings = at("TutorialSettings");
  ASSERT_TRUE(shown(settings));
  ASSERT_TRUE(shown(at("CalibrationPanel")));
  // While the settings are open for calibrating, the other controls are locked; the end of the
  // test checks that Invert is usable again.
  EXPECT_FALSE(find(settings + "/Box/Invert")->getComponent<Button>()->interactable);
  EXPECT_FALSE(find(settings + "/Box/Music/Track")->getComponent<Slider>()->interactable);
  EXPECT_FALSE(find(settings + "/Box/Sfx/Track")->getComponent<Slider>()->interactable);

  // Leaving without calibrating stays at the first step.
  tap(at("CalibrationPanel/Box/Close"));
  tap(settings + "/Box/Back");
  EXPECT_FALSE(shown(settings));
  EXPECT_EQ(step(), 0);
  ASSERT_TRUE(shown(kPanel));

  tap(kPanel + "/Box/Calibrate");
  input(*world_).scripted().setAcceleration({0.2f, -0.3f, -1});
  // The scripted tilt gets two frames to reach the game before the tap that stores it.
  frames(2);
  tap(at("CalibrationPanel/Box/Calibrate"));
  // The fallback of 0 lies outside the tolerance around 0.2, so a preference that was never
  // written fails too.
  EXPECT_NEAR(prefs().getFloat("CalX", 0), 0.2f, 0.01f);
  tap(at("CalibrationPanel/Box/Close"));
  tap(settings + "/Box/Back");
  EXPECT_FALSE(shown(settings));
  // Step 0 is passed without collecting a single gem; leaving the settings after calibrating is
  // enough.
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(textOf(kPanel + "/Box/Text"), localized("tutorial1"));
  EXPECT_TRUE(find(settings + "/Box/Invert")->getComponent<Button>()->interactable);
}

TEST_F(TutorialSceneTest, TheLastExerciseFailedRepeatsWithTextNineAndOneFreshLayout) {
  enterTutorial();
  playTo7();
  // Failing twice shows that a repeat can itself be repeated, and gives leftover layouts a chance
  // to pile up before they are counted below.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    next();
    ASSERT_EQ(livePickups().size(), 5u);
    collectAll(4);  // the fifth is left: the clock runs out
    // Longer than the 30 second clock, so time runs out whatever the collecting used.
    seconds(31);
    ASSERT_TRUE(shown(kPanel)) << "the clock ran out";
    EXPECT_EQ(step(), 7);
    EXPECT_TRUE(tutorial()->lastStepRepeated);
    EXPECT_EQ(textOf(kPanel + "/Box/Text"), localized("tutorial9"));
    EXPECT_EQ(picture(), "tutorial9");
    // The four gems taken in the failed attempt no longer count.
    EXPECT_EQ(ball()->getGottenItems(), 0);
  }
  next();
  frames(2);
  int copies = 0;
  // Counts root objects whose name begins with the group's name, whatever suffix a copy has.
  // Destroyed ones may still be listed, so they are skipped.
  for (GameObject* o : world_->roots())
    if (o->name.rfind("PickUpGroupStep7", 0) == 0 && !o->destroyed()) ++copies;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(livePickups().size(), 5u);
  EXPECT_GT(ball()->getTimeLeft(), 28) << "a fresh attempt has the full clock";
  collectAll();
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(textOf(kPanel + "/Box/Text"), localized("tutorial8"));
}

TEST_F(TutorialSceneTest, TheBackKeyOverADialogAsksAndNoReturnsToThatDialog) {
  enterTutorial();
  next();
  collectAll();
  expectDialog(1, 1);
  for (const char* answer : {"button", "back key"}) {
    SCOPED_TRACE(answer);
    key("escape");
    frames(1);  // the key comes up before it goes down again
    ASSERT_TRUE(shown(at("QuitPanel")));
    if (std::string(answer) == "button")
      tap(at("QuitPanel/BtnNo"));
    else
      key("escape");
    EXPECT_FALSE(shown(at("QuitPanel")));
    EXPECT_FALSE(shown(at("PausePanel"))) << "no pause dialog over the tutorial's";
    // Answered with the keys, the text is the keyboard player's.
    expectDialog(1, 1, std::string(answer) == "button" ? "tutorial1" : "tutorial1_keys");
  }
  next();
  EXPECT_FALSE(ball()->isPaused());
}

TEST_F(TutorialSceneTest, TheBackKeyAndYesLeaveForTheMainMenuWithoutTouchingTheLives) {
  PlayerData p;
  // The profile is saved before the world boots, so the known count of 3 can be compared with the
  // stored one at the end.
  p.setLivesNumber(3);
  saveProfile(p);
  enterTutorial();
  next();
  key("escape");
  ASSERT_TRUE(shown(at("QuitPanel")));
  EXPECT_EQ(textOf(at("QuitPanel/Question")), localized("quit_tutorial_question"));
  // Here the question interrupts a running exercise, so the pause comes from the question itself
  // and must end with "no".
  EXPECT_TRUE(ball()->isPaused());
  tap(at("QuitPanel/BtnNo"));
  EXPECT_FALSE(shown(at("QuitPanel")));
  EXPECT_FALSE(ball()->isPaused()) << "no: back to the exercise";
  EXPECT_EQ(step(), 0);

  key("escape");
  tap(at("QuitPanel/BtnYes"));
  for (int i = 0; i < 240 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
  EXPECT_EQ(stored().getLivesNumber(), 3);
}

// "No" to the quit question puts back what the exercise shows of the round's controls,
// no more: the first steps keep the pause and map buttons and the boosters hidden.
TEST_F(TutorialSceneTest, NoToTheQuitQuestionInAnExerciseKeepsItsControls) {
  enterTutorial();
  struct Shows {
    int step;
    bool pause, map, boosters;
  };
  auto check = [&](Shows w) {
    SCOPED_TRACE("step " + std::to_string(w.step));
    ASSERT_EQ(step(), w.step);
    key("escape");
    ASSERT_TRUE(shown(at("QuitPanel")));
    tap(at("QuitPanel/BtnNo"));
    EXPECT_FALSE(ball()->isPaused());
    EXPECT_EQ(shown(at("PauseButton")), w.pause);
    EXPECT_EQ(shown(at("MapButton")), w.map);
    EXPECT_EQ(shown(at("ControlBoosters")), w.boosters);
    EXPECT_TRUE(shown(at("GemsPanel")));
  };
  next();
  check({0, false, false, false});
  collectAll();
  next();
  check({1, false, false, false});
  collectAll();
  next();
  next();
  next();
  check({4, false, false, true});
}

// The timed retry starts facing its gems, whichever way the player had turned.
TEST_F(TutorialSceneTest, TheRetryOfTheLastExerciseFacesItsNearestGem) {
  enterTutorial();
  playTo7();
  next();
  seconds(31);
  ASSERT_TRUE(shown(kPanel)) << "the clock ran out";
  next();
  frames(2);
  Vec3 b = ball()->transform().position();
  GameObject* nearest = nullptr;
  for (GameObject* g : livePickups())
    if (!nearest || glm::distance(g->transform().position(), b) < glm::distance(nearest->transform().position(), b))
      nearest = g;
  ASSERT_NE(nearest, nullptr);
  Vec3 view = b - world_->findWithTag("MainCamera")->transform().position();
  Vec3 toGem = nearest->transform().position() - b;
  view.y = toGem.y = 0;
  EXPECT_GT(glm::dot(glm::normalize(view), glm::normalize(toGem)), 0.9f) << "the retry looks toward its gems";
}

// The texts speak of the control last used: the keys (their names as bound), the
// gamepad's sticks and buttons, or the touch screen's stick and buttons; a text on show
// follows a change of control.
TEST_F(TutorialSceneTest, TheTextsNameTheControlsLastUsed) {
  enterTutorial(1, /*touch=*/false);
  std::string text = textOf(kPanel + "/Box/Text");
  EXPECT_NE(text.find(keyLabel(RoundAction::Steer)), std::string::npos) << text;
  EXPECT_EQ(text.find(localized("tutorial02")), std::string::npos) << "no joystick for a keyboard player: " << text;

  input(*world_).scripted().setStick({0.6f, 0});
  frames(2);
  input(*world_).scripted().setStick({0, 0});
  frames(1);
  EXPECT_NE(textOf(kPanel + "/Box/Text").find(localized("tutorial04")), std::string::npos) << textOf(kPanel + "/Box/Text");

  // Through the steps with Enter, as a keyboard player answers.
  auto answer = [&] {
    key("return");
    frames(1);
  };
  answer();
  collectAll();
  text = textOf(kPanel + "/Box/Text");
  EXPECT_NE(text.find(keyLabel(RoundAction::TurnCamera)), std::string::npos) << text;
  EXPECT_EQ(text.find("swip"), std::string::npos) << text;
  answer();
  collectAll();
  answer();
  answer();
  answer();
  collectAll();
  ASSERT_EQ(step(), 5);
  EXPECT_NE(textOf(kPanel + "/Box/Text").find(keyLabel(RoundAction::JumpBooster)), std::string::npos)
      << textOf(kPanel + "/Box/Text");
  answer();
  text = textOf(kPanel + "/Box/Text");
  EXPECT_NE(text.find(keyLabel(RoundAction::SpeedBooster)), std::string::npos) << text;
  EXPECT_NE(text.find(keyLabel(RoundAction::ShieldBooster)), std::string::npos) << text;

  // A finger on the screen: the touch texts again.
  input(*world_).scripted().touchDown(1, {4, 4});
  frames(1);
  input(*world_).scripted().touchUp(1);
  frames(2);
  EXPECT_EQ(textOf(kPanel + "/Box/Text"), localized("tutorial6"));
}

// The counters say what the tutorial does: boosters without count, no "+1" of the last
// exercise beside a fresh count, and no lives count (none is at stake).
TEST_F(TutorialSceneTest, TheCountersSayWhatTheTutorialDoes) {
  enterTutorial();
  GameObject* hint = &ball()->countText->transform().parent()->child(0)->gameObject();
  next();
  collectAll();
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    ASSERT_EQ(step(), k);
    next();
    if (k != 1 && k != 4 && k != 7) continue;
    EXPECT_EQ(round::text(ball()->countText).substr(0, 2), "0/") << round::text(ball()->countText);
    EXPECT_FALSE(hint->activeInHierarchy()) << "a stale +1 beside the fresh count";
    if (k == 7) {
      EXPECT_EQ(round::text(ball()->boosterJumpText), PlayerController::kUnlimited);
      EXPECT_FALSE(shown(at("LivesPanel")));
      break;
    }
    collectAll();
  }
}

// An exercise starts from rest: a ball still rolling when the last one ended, or thrown
// by the player into its last gem, does not roll on into the next, for each exercise
// that keeps the ball where the last one left it.
TEST_F(TutorialSceneTest, EachExerciseStartsWithTheBallAtRest) {
  enterTutorial();
  next();
  for (int k : {1, 4}) {
    SCOPED_TRACE("step " + std::to_string(k));
    // The last gem taken at speed.
    std::vector<GameObject*> gems = livePickups();
    ASSERT_FALSE(gems.empty());
    for (size_t i = 0; i + 1 < gems.size(); ++i) {
      round::teleport(ball()->gameObject(), gems[i]->transform().position());
      frames(3);
    }
    round::setVelocity(ball()->gameObject(), {6, 0, 6});
    round::teleport(ball()->gameObject(), gems.back()->transform().position());
    frames(3);
    while (step() < k) next();
    ASSERT_EQ(step(), k);
    ASSERT_TRUE(shown(kPanel));
    const Vec3 from = ball()->transform().position();
    next();
    EXPECT_FALSE(ball()->isPaused());
    EXPECT_LT(glm::length(round::velocity(ball()->gameObject())), 0.5f) << "the ball rolls on into the exercise";
    seconds(1);
    Vec3 moved = ball()->transform().position() - from;
    moved.y = 0;
    EXPECT_LT(glm::length(moved), 0.5f) << "with nothing pressed the ball stays where the exercise began";
  }
}

}  // namespace
}  // namespace kv::testing
