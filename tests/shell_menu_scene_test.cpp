// The main menu as a player meets it: doors opening onto the title, the privacy notice on
// the first start, the language chooser, the play button leaving through the doors, the
// back key's exit dialog, and the tutorial's way back.
#include <algorithm>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/shell/audio_controller.h"
#include "game/online/play_games_controller.h"
#include "game/shell/shell_scene.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// SetUp boots the World but loads no scene, so a test can still store a preference, such as the
// language, or watch the doors from their first frame.
class MenuScene : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    // A returning player: the first run's panels and question are over.
    PlayerData p;
    // A fatal failure inside SetUp makes gtest skip the test body, so no test runs against a
    // missing profile.
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    boot();
  }
  // Hides ShellTest::enterMenu, which would boot a second World; here SetUp has already done that.
  // The 1.5 seconds let the doors finish opening. A failed ASSERT returns from this helper only,
  // and the calling test goes on.
  void enterMenu() {
    ASSERT_TRUE(load("MainMenu")) << logText();
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    seconds(1.5);
  }
  // Reads the play button's own flag. That says nothing about whether a veil lies over the button,
  // which the tests check by tapping or by asking for the reachable controls.
  bool buttonsOn() {
    auto* b = find("Canvas/PlayButton")->getComponent<Button>();
    return b->interactable;
  }
};

TEST_F(MenuScene, DoorsOpenOntoTitleAndPlayLeavesForTheRoundOnlyWhenTheyHaveClosed) {
  ASSERT_TRUE(load("MainMenu"));
  // A single frame, because the opening state has to be seen before the animation has run its
  // course.
  frames(1);
  EXPECT_EQ(doorsState(), "Opening");
  seconds(1.5);
  EXPECT_EQ(doorsState(), "Open");
  EXPECT_EQ(textOf("Canvas/Title"), "KELVORA");
  EXPECT_EQ(textOf("Canvas/PlayButton"), "Jugar");  // Spanish without a stored choice

  tap("Canvas/PlayButton");
  // The destination is named as soon as the button is pressed, while the scene itself changes
  // later. That is why other tests read levelToLoad instead of waiting for the load.
  EXPECT_EQ(WindowsLoading::levelToLoad, "MiniGame");
  EXPECT_EQ(doorsState(), "Closing");
  EXPECT_FALSE(buttonsOn());
  EXPECT_EQ(world().sceneName(), "MainMenu");
  // Brackets the wait: 0.4 s after the tap the menu must still be there, and after 0.4 + 0.6 = 1.0
  // s the round must have replaced it. A change to the length of the closing doors has to stay
  // between the two.
  seconds(0.4);
  EXPECT_EQ(world().sceneName(), "MainMenu") << "the scene must wait for the doors";
  seconds(0.6);
  EXPECT_EQ(world().sceneName(), "MiniGame");
  // The scene builder adds a name to loads_ at each build, so a count of 2 would reveal a load
  // started twice even though the final scene looks right.
  EXPECT_EQ(std::count(loads_.begin(), loads_.end(), "MiniGame"), 1);
}

TEST_F(MenuScene, PlayingMovesTheMixerToTheSceneChangeSnapshot) {
  enterMenu();
  auto* audio = sceneAudio(world());
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->audioMixer(), nullptr);
  tap("Canvas/PlayButton");
  // Read straight after the tap, whose two frames are far too short for the doors to close: the
  // snapshot changes when leaving begins, not when the new scene arrives.
  EXPECT_EQ(audio->audioMixer()->currentSnapshot(), "TotalPaused");
}

TEST_F(MenuScene, StoredLanguageIsShownAndTheChooserSwitchesEveryTextAtOnce) {
  // The World is already booted at this point, so the test also shows that a choice stored after
  // the boot is respected when the menu loads.
  prefs().setString("Language", LocalizationManager::EN);
  enterMenu();
  EXPECT_EQ(textOf("Canvas/PlayButton"), "Play");
  EXPECT_EQ(textOf("Canvas/Subtitle"), "Roll among the stars");
  const std::string row = "Canvas/SettingsPanel/Box/Languages/";
  // The background sprite marks the language in use: "rounded" for the current one, "shadow" for
  // the others.
  auto sprite = [&](const char* b) { return find(row + b)->getComponent<UiImage>()->sprite; };
  tap("Canvas/SettingsButton");
  ASSERT_TRUE(shown("Canvas/SettingsPanel"));
  EXPECT_EQ(sprite("En"), "rounded");
  EXPECT_EQ(sprite("Es"), "shadow");

  tap(row + "Lt");
  EXPECT_EQ(textOf("Canvas/PlayButton"), "Žaisti");
  EXPECT_EQ(textOf("Canvas/SettingsPanel/Box/Title"), "Nustatymai");
  // The choice is stored by the tap itself, with no confirming step and before the settings are
  // closed.
  EXPECT_EQ(prefs().getString("Language"), LocalizationManager::LT);
  EXPECT_EQ(sprite("Lt"), "rounded");
  EXPECT_EQ(sprite("En"), "shadow");
  // The hidden dialogs follow too, when they are opened; the back key first closes the
  // settings, then asks.
  key("escape");
  // One press closes one layer. The exit question must wait for the second press, and its text
  // must be Lithuanian although the panel was hidden when the language changed.
  EXPECT_FALSE(shown("Canvas/SettingsPanel"));
  key("escape");
  EXPECT_EQ(textOf("Canvas/ExitPanel/Box/Question"), "Ar nori išeiti iš žaidimo?");
}

TEST_F(MenuScene, BackKeyAsksBeforeLeavingTheGame) {
  enterMenu();
  key("escape");
  EXPECT_TRUE(shown("Canvas/ExitPanel"));
  EXPECT_TRUE(shown("Canvas/ExitPanel/Veil"));
  EXPECT_FALSE(buttonsOn());
  // The tap goes to the button's screen position, as a finger would, so it tests what lies on top
  // there and not only the button's disabled flag.
  tap("Canvas/PlayButton");  // under the veil: nothing happens
  EXPECT_TRUE(WindowsLoading::levelToLoad.empty());
  key("escape");  // pressed again, the question closes as its No would
  EXPECT_FALSE(shown("Canvas/ExitPanel"));
  EXPECT_TRUE(buttonsOn());
  EXPECT_FALSE(world().quitRequested());
  key("escape");
  ASSERT_TRUE(shown("Canvas/ExitPanel"));

  // The focus moves between the dialog's answers only.
  auto reach = uiSystem(world())->reachableSelectables();
  // Searches the list taken while the dialog was open. It is a snapshot, so it has to be fetched
  // again before asking about reach in another state.
  auto has = [&](const char* path) {
    auto* b = find(path)->getComponent<Button>();
    return std::find(reach.begin(), reach.end(), b) != reach.end();
  };
  EXPECT_TRUE(has("Canvas/ExitPanel/Box/Yes"));
  EXPECT_TRUE(has("Canvas/ExitPanel/Box/No"));
  EXPECT_FALSE(has("Canvas/PlayButton"));

  tap("Canvas/ExitPanel/Box/No");
  EXPECT_FALSE(shown("Canvas/ExitPanel"));
  EXPECT_TRUE(buttonsOn());
  EXPECT_FALSE(world().quitRequested());

  // The gamepad's B takes the same path as Escape. Yes then raises the World's quit request, which
  // the test can read because the World is still standing.
  key("gamepad b");
  EXPECT_TRUE(shown("Canvas/ExitPanel"));
  tap("Canvas/ExitPanel/Box/Yes");
  EXPECT_TRUE(world().quitRequested());
}

TEST_F(MenuScene, KeyboardReachesAndPressesThePlayButton) {
  enterMenu();
  auto* ui = uiSystem(world());
  ASSERT_NE(ui, nullptr);
  auto reach = ui->reachableSelectables();
  auto* play = find("Canvas/PlayButton")->getComponent<Button>();
  EXPECT_NE(std::find(reach.begin(), reach.end(), play), reach.end());
  for (const char* name : {"TutorialButton", "WeekButton", "RewardsButton", "SettingsButton"}) {
    auto* b = find(std::string("Canvas/") + name)->getComponent<Button>();
    EXPECT_NE(std::find(reach.begin(), reach.end(), b), reach.end()) << name;
  }
  // The focus is placed directly, so this part tests that Return presses the focused button; the
  // checks above cover whether the keyboard can get there.
  ui->setFocus(play);
  key("return");
  EXPECT_EQ(WindowsLoading::levelToLoad, "MiniGame");
}

// The test never sets a focus, so each Return rests on the default of whatever is on top. If the
// closed dialog kept that role, the second Return would not reach Play.
TEST_F(MenuScene, FirstEnterActsOnTheDefaultAnswer) {
  enterMenu();
  key("escape");
  ASSERT_TRUE(shown("Canvas/ExitPanel"));
  key("return");  // nothing focused yet: the leave question's safe answer, No
  EXPECT_FALSE(shown("Canvas/ExitPanel"));
  EXPECT_FALSE(world().quitRequested());
  EXPECT_TRUE(buttonsOn());
  frames(1);
  key("return");  // the menu's own default: Play
  EXPECT_EQ(WindowsLoading::levelToLoad, "MiniGame");
}

// The two destructive questions: the safe answer, No, is the highlighted default that
// Enter presses; Yes wears the warning colour.
TEST_F(MenuScene, DestructiveQuestionsHighlightTheSafeAnswer) {
  enterMenu();
  auto colorOf = [&](const std::string& path) { return find(path)->getComponent<UiImage>()->color; };
  // The two colour ranges cannot overlap: a warning colour has green below 0.4, a highlighted one
  // has green above 0.6.
  auto warning = [](Color c) { return c.r > 0.6f && c.g < 0.4f && c.b < 0.4f; };
  auto highlighted = [](Color c) { return c.r > 0.9f && c.g > 0.6f && c.b < 0.3f; };
  // The order matters. The second round opens the settings and leaves them open, which would make
  // Escape close them instead of asking to leave, and which the steps after the loop rely on to
  // reach Reset.
  for (const char* dialog : {"Canvas/ExitPanel", "Canvas/ModalPanel"}) {
    SCOPED_TRACE(dialog);
    const std::string d = dialog;
    if (d == "Canvas/ExitPanel") {
      key("escape");
    } else {
      tap("Canvas/SettingsButton");
      tap("Canvas/SettingsPanel/Box/Reset");
    }
    ASSERT_TRUE(shown(d));
    EXPECT_TRUE(warning(colorOf(d + "/Box/Yes")));
    EXPECT_TRUE(highlighted(colorOf(d + "/Box/No")));
    EXPECT_FALSE(highlighted(colorOf(d + "/Box/Yes")));
    EXPECT_TRUE(find(d + "/Box/No")->getComponent<Button>()->defaultFocus);
    key("return");
    EXPECT_FALSE(shown(d));
    EXPECT_FALSE(world().quitRequested());
    // The profile must still load, since the delete question was answered No. The empty level
    // below shows that the same Return did not also press Play, the default of the menu beneath.
    EXPECT_TRUE(SaveLoadManager::LoadPrefs().has_value());
    EXPECT_TRUE(WindowsLoading::levelToLoad.empty());
  }
  // The back key over the delete question answers it, and leaves the settings open.
  tap("Canvas/SettingsPanel/Box/Reset");
  ASSERT_TRUE(shown("Canvas/ModalPanel"));
  key("escape");
  EXPECT_FALSE(shown("Canvas/ModalPanel"));
  EXPECT_TRUE(shown("Canvas/SettingsPanel"));
  EXPECT_TRUE(SaveLoadManager::LoadPrefs().has_value());
}

// Arrows go only where they point, Tab walks the left column, the centre, then the bottom
// row, and the focus frame is not drawn over a dialog's veil.
TEST_F(MenuScene, TheFocusFollowsTheScreen) {
  enterMenu();
  UiSystem* ui = uiSystem(world());
  auto button = [&](const char* n) { return find(std::string("Canvas/") + n)->getComponent<Button>(); };
  ui->setFocus(button("AccountButton"));
  key("left");
  EXPECT_EQ(ui->focused(), button("AccountButton")) << "nothing lies left of the left column";
  std::vector<std::string> order;
  // Each name is noted before its Tab, so eleven names prove ten moves. Where the eleventh Tab
  // lands is not checked.
  for (int i = 0; i < 11; ++i) {
    order.push_back(ui->focused()->gameObject().name);
    key("tab");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"AccountButton", "RankingButton", "ShareButton", "PlayButton",
                                              "TutorialButton", "WeekButton", "RewardsButton", "SettingsButton",
                                              "ShopButton", "StatsButton", "AboutButton"}));
  // Counts the quads drawn in exactly the focus frame's colour. The floats are compared for
  // equality, so a change to that colour must be repeated here.
  auto ringQuads = [&] {
    int n = 0;
    for (const UiQuad& q : ui->drawList().quads) n += q.color.r == 1.f && q.color.g == 0.85f && q.color.b == 0.25f;
    return n;
  };
  ui->setFocus(button("PlayButton"));
  frames(1);
  // Proves that the counter can find the frame at all; without this, the later zero would also
  // pass with a wrong colour.
  EXPECT_GT(ringQuads(), 0);
  key("escape");
  ASSERT_TRUE(shown("Canvas/ExitPanel"));
  // Forces the focus onto a button that navigation cannot reach under the dialog, so the check
  // concerns the drawing alone.
  ui->setFocus(button("PlayButton"));
  frames(1);
  EXPECT_EQ(ringQuads(), 0) << "the menu's focus frame shows over the dialog";
}

TEST_F(MenuScene, ComingBackToTheMenuKeepsOneLongLivedObjectOfEachKind) {
  enterMenu();
  // Both objects are compared by address after the round trip: a fresh copy with the same content
  // would fail.
  GameObject* kept = DontDestroy::Instance;
  LocalizationManager* manager = LocalizationManager::instance;
  ASSERT_NE(kept, nullptr);
  tap("Canvas/PlayButton");
  seconds(1.2);
  ASSERT_EQ(world().sceneName(), "MiniGame");
  EXPECT_EQ(find("PlayGames"), kept);
  ASSERT_TRUE(load("MainMenu"));
  frames(2);
  EXPECT_EQ(DontDestroy::Instance, kept);
  EXPECT_EQ(LocalizationManager::instance, manager);
  int persistent = 0, managers = 0;
  for (auto* r : world().roots()) {
    // A surplus copy that is already destroyed may still be listed among the roots, so it does not
    // count as a second object.
    if (r->destroyed()) continue;
    persistent += r->name == "PlayGames";
    managers += r->name == "LocalizationManager";
  }
  EXPECT_EQ(persistent, 1);
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(textOf("Canvas/PlayButton"), "Jugar");  // the kept table still answers
}

// Stores neither the privacy answer nor a profile, and leaves the boot to the test, so the menu
// meets a truly empty start.
class FirstStart : public ShellTest {};

TEST_F(FirstStart, LanguageThenControlsThenPrivacyThenTheTutorialQuestion) {
  boot();
  ASSERT_TRUE(load("MainMenu"));
  ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
  seconds(1.5);
  // A new profile with the menu's defaults is saved at once.
  auto saved = SaveLoadManager::LoadPrefs();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->getLivesNumber(), 5);
  EXPECT_EQ(saved->getBoosterJump(), 10);
  EXPECT_TRUE(saved->weekChallenge.has_value());
  // The fallback differs from the expected value, so a key that was never written fails. The
  // control type below uses the same idea: fallback 1, expected 0.
  EXPECT_EQ(prefs().getInt("firstTime", 0), 1);

  // Language first, in a language the player can switch while reading.
  ASSERT_TRUE(shown("Canvas/FirstLanguage"));
  EXPECT_FALSE(shown("Canvas/PrivacyPanel"));
  tap("Canvas/FirstLanguage/Box/En");
  EXPECT_EQ(textOf("Canvas/FirstLanguage/Box/Title"), "Language");
  tap("Canvas/FirstLanguage/Box/Next");
  ASSERT_TRUE(shown("Canvas/ControlTypeFirstTime"));
  EXPECT_EQ(PlayGamesController::authenticationAttempts, 0) << "no sign-in while the first-run panels are open";
  tap("Canvas/ControlTypeFirstTime/Box/Tilt");
  EXPECT_EQ(prefs().getInt("ControlType", 1), 0);
  tap("Canvas/ControlTypeFirstTime/Box/Next");
  EXPECT_FALSE(shown("Canvas/ControlTypeFirstTime"));
  ASSERT_TRUE(shown("Canvas/PrivacyPanel"));
  // Gives a sign-in two frames in which to start wrongly; reading the counter at once could miss
  // it.
  frames(2);
  EXPECT_EQ(PlayGamesController::authenticationAttempts, 0) << "no sign-in before the privacy notice is accepted";

  GameObject* play = find("Canvas/PlayButton");
  UiGraphic* top = uiSystem(world())->raycast(play->getComponent<RectTransform>()->screenRect().center());
  ASSERT_NE(top, nullptr);
  // The topmost graphic at the button's centre may be neither the button nor a child such as its
  // label, either of which would let a tap through to Play.
  EXPECT_FALSE(top->transform().isChildOf(play->transform()) || &top->gameObject() == play) << "the notice covers the menu";

  // Agreeing with the box unticked is refused: the panel stays, nothing is stored, the warning
  // lights up and the error sounds.
  tap("Canvas/PrivacyPanel/Box/Agree");
  EXPECT_TRUE(shown("Canvas/PrivacyPanel"));
  EXPECT_EQ(prefs().getInt("privacy", 0), 0);
  auto* warning = find("Canvas/PrivacyPanel/Box/Check/Warning")->getComponent<UiImage>();
  EXPECT_TRUE(warning->enabled());
  auto* audio = sceneAudio(world());
  ASSERT_NE(audio->find("error"), nullptr);
  EXPECT_TRUE(audio->find("error")->source->isPlaying());

  tap("Canvas/PrivacyPanel/Box/Check");
  EXPECT_FALSE(warning->enabled()) << "ticking the box clears the highlight";
  tap("Canvas/PrivacyPanel/Box/Agree");
  EXPECT_FALSE(shown("Canvas/PrivacyPanel"));
  EXPECT_EQ(prefs().getInt("privacy", 0), 1);
  frames(2);
  EXPECT_EQ(PlayGamesController::authenticationAttempts, 1) << "one sign-in attempt once the notice is accepted";

  // The first Play asks about the tutorial; "no" starts a round.
  tap("Canvas/PlayButton");
  ASSERT_TRUE(shown("Canvas/ModalPanel"));
  EXPECT_EQ(textOf("Canvas/ModalPanel/Box/Question"), "Would you like to play the tutorial first?");
  EXPECT_TRUE(WindowsLoading::levelToLoad.empty());
  tap("Canvas/ModalPanel/Box/No");
  EXPECT_EQ(WindowsLoading::levelToLoad, "MiniGame");
  // Five more frames, after Play and the tutorial answer, show that neither of them starts a
  // second sign-in.
  frames(5);
  EXPECT_EQ(PlayGamesController::authenticationAttempts, 1);
}

}  // namespace
}  // namespace kv::testing
