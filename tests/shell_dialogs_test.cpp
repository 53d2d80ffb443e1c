// The dialog panels in the main menu's real content: the yes/no question, a fading
// notice, the round's quit dialog and the tilt calibration panel.
#include "engine/content/content.h"
#include "game/shell/calibration.h"
#include "game/shell/modal_panel.h"
#include "game/shell/notification_panel.h"
#include "game/shell/quit_panel.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// Drives four dialog panels inside a loaded main menu, checking their texts, visibility, stored
// values and what their buttons set off. The fixture stores the privacy answer before the menu
// loads, then lets 1.5 seconds pass so that a test starts from a settled screen. The modal panel
// is already part of the scene, while the other three are instantiated from blueprints under the
// Canvas, which is why their paths contain "(Clone)".
class Dialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    boot();
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
  }
  // A missing blueprint records a failure and yields null, so callers assert on the result before
  // they use it.
  GameObject* add(const std::string& key) {
    const Blueprint* bp = content_->blueprint(key);
    EXPECT_NE(bp, nullptr) << key;
    return bp ? content_->instantiate(*bp, &find("Canvas")->transform()) : nullptr;
  }
};

TEST_F(Dialogs, ChoiceRunsTheCallersHandlerThenHidesAndASecondChoiceReplacesTheFirst) {
  ModalPanel* modal = ModalPanel::Instance(world());
  ASSERT_NE(modal, nullptr);
  EXPECT_FALSE(modal->gameObject().activeSelf());
  int yes1 = 0, no1 = 0, yes2 = 0;
  modal->Choice("First?", "circle", [&] { ++yes1; }, [&] { ++no1; });
  EXPECT_TRUE(shown("Canvas/ModalPanel"));
  EXPECT_TRUE(shown("Canvas/ModalPanel/Box/Icon"));
  EXPECT_EQ(modal->gameObject().transform().siblingIndex(),
            static_cast<int>(find("Canvas")->transform().childCount()) - 1)
      << "drawn above its siblings";

  // Asked while the first question is still open, so the text, the icon and both handlers have to
  // be replaced in place. The No handler may be null.
  modal->Choice("Second?", "", [&] { ++yes2; }, nullptr);
  frames(1);
  EXPECT_EQ(textOf("Canvas/ModalPanel/Box/Question"), "Second?");
  EXPECT_FALSE(shown("Canvas/ModalPanel/Box/Icon")) << "no picture: no icon";
  tap("Canvas/ModalPanel/Box/Yes");
  EXPECT_EQ(yes2, 1);
  EXPECT_EQ(yes1, 0) << "the first question's handlers are gone";
  EXPECT_FALSE(shown("Canvas/ModalPanel"));

  // no1 is shared with the first question, so a count of 1 after the tap means that only one of
  // the two No handlers ran.
  modal->Choice("Third?", "", nullptr, [&] { ++no1; });
  frames(1);
  tap("Canvas/ModalPanel/Box/No");
  EXPECT_EQ(no1, 1);
  EXPECT_FALSE(shown("Canvas/ModalPanel"));
}

TEST_F(Dialogs, NoticeFadesOutInItsTimeEvenWhilePaused) {
  GameObject* n = add("ui/Notification");
  ASSERT_NE(n, nullptr);
  n->getComponent<NotificationPanel>()->init("Hola", 2);
  // Game time stands still from here on, so the fade can only advance on unscaled time.
  world().time().timeScale = 0;
  frames(2);
  EXPECT_EQ(textOf("Canvas/Notification(Clone)"), "Hola");
  auto* img = n->getComponent<UiImage>();
  EXPECT_GT(img->color.a, 0.9f);
  seconds(1.0);
  // One second of a two-second fade leaves 1 - 1/2 = 0.5, and the tolerance covers the two frames
  // already run.
  EXPECT_NEAR(img->color.a, 0.5f, 0.05f);
  seconds(1.1);
  EXPECT_EQ(world().find("Canvas/Notification(Clone)", true), nullptr) << "gone after about two seconds";
}

TEST_F(Dialogs, QuittingARoundRestartsTheLivesRefillAndLeavesThroughTheDoors) {
  PlayerData p;
  p.setLivesNumber(1);
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  GameObject* q = add("ui/QuitPanel");
  ASSERT_NE(q, nullptr);
  auto* panel = q->getComponent<QuitPanel>();
  panel->closeQuitPanel();
  frames(1);
  world().time().timeScale = 0;
  panel->openQuitPanel();
  frames(1);
  EXPECT_EQ(textOf("Canvas/QuitPanel(Clone)/Box/Question"), "¿Volver al menú principal? Perderás la vida de esta partida.");
  clock_->advanceSeconds(90);
  // Read after the clock has moved and just before the tap, so the stored refill time must be the
  // moment of quitting, not that of the earlier save.
  int64_t now = clock().localTicks();
  tap("Canvas/QuitPanel(Clone)/Box/Yes");
  EXPECT_FLOAT_EQ(world().time().timeScale, 1);
  EXPECT_FALSE(panel->btnYes->interactable);
  EXPECT_FALSE(panel->btnNo->interactable);
  auto stored = SaveLoadManager::LoadPrefs();
  ASSERT_TRUE(stored.has_value());
  EXPECT_NEAR(static_cast<double>(stored->getLivesRefillTime()), static_cast<double>(now), 1e7);
  EXPECT_EQ(WindowsLoading::levelToLoad, "MainMenu");
  EXPECT_EQ(doorsState(), "Closing");
}

TEST_F(Dialogs, CalibratingPutsTheMarkerAtRestAndShowsANotice) {
  GameObject* c = add("ui/CalibrationPanel");
  ASSERT_NE(c, nullptr);
  input(world()).scripted().setAcceleration({0.123f, -0.456f, -0.9f});
  frames(2);
  auto* cal = c->transform().find("Box/Calibrator")->gameObject().getComponent<Calibration>();
  ASSERT_NE(cal, nullptr);
  // The reading is rounded to the nearest hundredth: -0.456 becomes -0.46, where cutting off would
  // give -0.45.
  EXPECT_FLOAT_EQ(cal->inX, 0.12f);
  EXPECT_FLOAT_EQ(cal->inY, -0.46f);
  Vec3 marker = c->transform().find("Box/Area/Marker")->localPosition();
  EXPECT_NEAR(marker.x, 0.12f * cal->SCREENX * 0.5f, 1e-3);
  EXPECT_NEAR(marker.y, -0.46f * cal->SCREENY * 0.5f, 1e-3);
  EXPECT_GT(cal->SCREENX, 0);

  // Stores the current reading as the zero point. The scripted tilt has not changed, so the
  // corrected values become 0.12 - 0.12 and -0.46 + 0.46, both 0.
  cal->calibrateAction();
  frames(1);
  EXPECT_FLOAT_EQ(prefs().getFloat("CalX"), 0.12f);
  EXPECT_FLOAT_EQ(prefs().getFloat("CalY"), -0.46f);
  marker = c->transform().find("Box/Area/Marker")->localPosition();
  EXPECT_NEAR(marker.x, 0, 1e-4);
  EXPECT_NEAR(marker.y, 0, 1e-4);
  EXPECT_EQ(textOf("Canvas/CalibrationPanel(Clone)/Box/Debug"), "X: 0.00\nY: 0.00");
  ASSERT_NE(c->transform().find("Box/CalibrationNotice(Clone)"), nullptr) << "the notice is a sibling of the calibrator";
  EXPECT_EQ(textOf("Canvas/CalibrationPanel(Clone)/Box/CalibrationNotice(Clone)"), "¡Calibrado!");
}

}  // namespace
}  // namespace kv::testing
