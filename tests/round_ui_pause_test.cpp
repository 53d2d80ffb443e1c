// Pause, the quit question and the back key on the real MiniGame scene, by sequences a
// player types and by key mashing; and the keyboard during play (steering only).
#include <random>

#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

constexpr const char* C = "RoundCanvas";
std::string at(const std::string& p) { return std::string(C) + "/" + p; }

class RoundPauseTest : public RoundSceneTest {
 protected:
  int dialogsShown() const {
    return int(shown(at("PausePanel"))) + int(shown(at("SettingsPanel"))) + int(shown(at("QuitPanel")));
  }
  bool leaving() const { return !WindowsLoading::levelToLoad.empty(); }
  bool over() const { return shown(at("ResultPanel")); }
  // The next round starts from a fresh profile (each one stakes a life).
  void nextRound() {
    tearDownWorld();
    WindowsLoading::levelToLoad.clear();
    std::filesystem::remove(SaveLoadManager::PLAYERFILEPATH);
  }
  // A key typed: down for a frame, then up for a frame (a key must come up before it
  // can go down again).
  void type(const std::string& k) {
    key(k);
    frames(1);
  }

  // What must hold whatever the player pressed: one dialog at most; the game clock
  // stopped exactly while a dialog or the result shows (before go only the ball waits);
  // no dialog over a running round and no play controls over a dialog.
  void expectConsistent(const std::string& where) {
    if (leaving()) return;  // "yes" hands the round over to the doors
    SCOPED_TRACE(where);
    const int dialogs = dialogsShown();
    EXPECT_LE(dialogs, 1);
    if (over()) {
      EXPECT_EQ(dialogs, 0);
      EXPECT_FALSE(shown(at("PauseButton")));
      return;
    }
    const float scale = world_->time().timeScale;
    EXPECT_EQ(scale == 0, dialogs > 0)
        << "time scale " << scale << " with " << dialogs << " dialogs" << (shown(at("ResultPanel")) ? ", result" : "")
        << (shown(at("GoButton")) ? ", go" : "") << (ball()->isPaused() ? ", ball paused" : "");
    if (dialogs > 0) {
      EXPECT_FALSE(shown(at("PauseButton")));
      EXPECT_FALSE(shown(at("ControlPad")));
      EXPECT_TRUE(ball()->isPaused());
    }
    if (shown(at("GoButton"))) {
      EXPECT_TRUE(ball()->isPaused());
      EXPECT_EQ(dialogs, 0);
    } else if (scale != 0) {
      EXPECT_FALSE(ball()->isPaused());
      EXPECT_TRUE(shown(at("PauseButton")));
      EXPECT_FALSE(shown(at("Veil")));
    }
  }
};

// Each step is a key or a tap on a button ("@path").
struct Sequence {
  const char* name;
  std::vector<const char*> steps;
  const char* shows;  // the dialog on screen at the end, "" for none
  bool running;       // the round runs on at the end
};

TEST_F(RoundPauseTest, BackKeyAndAnswersReturnToWhereThePlayerWas) {
  const Sequence table[] = {
      {"pause, exit, no: back at the pause dialog", {"@PauseButton", "@PausePanel/BtnExit", "@QuitPanel/BtnNo"}, "PausePanel", false},
      {"pause, back: resumes", {"@PauseButton", "escape"}, "", true},
      {"pause key, back: resumes", {"p", "escape"}, "", true},
      {"pause, exit, back: back at the pause dialog", {"@PauseButton", "@PausePanel/BtnExit", "escape"}, "PausePanel", false},
      {"pause, settings, back: the pause dialog", {"@PauseButton", "@PausePanel/BtnSettings", "escape"}, "PausePanel", false},
      {"pause, settings, back, back: resumes", {"@PauseButton", "@PausePanel/BtnSettings", "escape", "escape"}, "", true},
      {"back, no: resumes", {"escape", "@QuitPanel/BtnNo"}, "", true},
      {"back, back: resumes", {"escape", "escape"}, "", true},
      {"back, enter: the safe answer", {"escape", "return"}, "", true},
      {"pause, enter: resumes", {"@PauseButton", "return"}, "", true},
  };
  for (const Sequence& s : table) {
    SCOPED_TRACE(s.name);
    enterRound();
    tap(at("GoButton"));
    for (const char* step : s.steps) {
      if (step[0] == '@') tap(at(step + 1));
      else type(step);
      expectConsistent(step);
    }
    for (const char* d : {"PausePanel", "SettingsPanel", "QuitPanel"}) EXPECT_EQ(shown(at(d)), std::string(s.shows) == d) << d;
    EXPECT_EQ(world_->time().timeScale, s.running ? 1.f : 0.f);
    float before = ball()->getTimeLeft();
    seconds(1);
    EXPECT_EQ(ball()->getTimeLeft() < before, s.running) << "the clock must run exactly when the round does";
    EXPECT_TRUE(WindowsLoading::levelToLoad.empty());
    nextRound();
  }
}

TEST_F(RoundPauseTest, QuitQuestionBeforeGoReturnsToTheGoButton) {
  enterRound();
  type("escape");
  EXPECT_TRUE(shown(at("QuitPanel")));
  EXPECT_FALSE(shown(at("GoButton")));
  type("escape");
  EXPECT_FALSE(shown(at("QuitPanel")));
  EXPECT_TRUE(shown(at("GoButton")));
  EXPECT_TRUE(ball()->isPaused());
  EXPECT_FALSE(shown(at("PauseButton")));
  EXPECT_EQ(world_->time().timeScale, 1) << "the scene runs on behind the go button";
  type("return");  // the go button is all there is: the first Enter starts the round
  EXPECT_FALSE(ball()->isPaused());
  EXPECT_TRUE(shown(at("PauseButton")));
}

TEST_F(RoundPauseTest, KeyMashingKeepsPauseAndDialogsConsistent) {
  const std::vector<std::string> keys = {"escape", "escape", "return", "space", "left", "right", "up",
                                         "down",   "tab",    "p",      "gamepad b", "gamepad start"};
  const std::vector<std::string> buttons = {"GoButton",          "PauseButton",         "PausePanel/BtnResume",
                                            "PausePanel/BtnSettings", "PausePanel/BtnExit", "SettingsPanel/BtnBack",
                                            "QuitPanel/BtnNo",   "QuitPanel/BtnYes"};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    enterRound();
    std::mt19937 rng(seed);
    for (int step = 0; step < 120 && !leaving() && !over(); ++step) {
      std::string what;
      if (rng() % 3 == 0) {
        // A tap on a button the player can see (the top-most thing under the finger).
        std::vector<std::string> visible;
        for (const auto& b : buttons) {
          GameObject* o = find(at(b));
          if (!o || !o->activeInHierarchy()) continue;
          // "Yes" ends the round's screen; keep it rare so the sequences get long.
          if (b == "QuitPanel/BtnYes" && rng() % 8 != 0) continue;
          Vec2 c = o->getComponent<RectTransform>()->screenRect().center();
          UiGraphic* top = uiSystem(*world_)->raycast(c);
          if (top && top->gameObject().transform().isChildOf(o->transform())) visible.push_back(b);
        }
        if (visible.empty()) continue;
        what = "@" + visible[rng() % visible.size()];
        tap(at(what.substr(1)));
      } else {
        what = keys[rng() % keys.size()];
        // A held key and a frame apart, as fingers on a keyboard.
        key(what);
        if (rng() % 2) frames(1);
      }
      expectConsistent("step " + std::to_string(step) + ": " + what);
      if (HasFailure()) return;
    }
    nextRound();
  }
}

TEST_F(RoundPauseTest, WhileRollingTheKeysSteerAndPressNoButton) {
  enterRound();
  type("return");  // go
  ASSERT_FALSE(ball()->isPaused());
  auto* ui = uiSystem(*world_);
  auto boosters = [&] {
    return textOf(at("ControlBoosters/ButtonSpeed/Counter/BoosterSpeedText")) +
           textOf(at("ControlBoosters/ButtonJump/Counter/BoosterJumpText")) +
           textOf(at("ControlBoosters/ButtonShield/Counter/BoosterShieldText"));
  };
  const std::string before = boosters();
  Vec3 start = ball()->transform().position();
  for (const char* k : {"up", "right", "left", "down", "w", "a", "s", "d", "tab", "return", "up", "return"}) {
    type(k);
    EXPECT_EQ(ui->focused(), nullptr) << k << " moved the focus during play";
  }
  auto& s = input(*world_).scripted();
  s.setKey("up", true);
  seconds(1);
  s.setKey("up", false);
  EXPECT_FALSE(ball()->isPaused()) << "no HUD button was pressed";
  EXPECT_FALSE(shown(at("PausePanel")));
  EXPECT_EQ(boosters(), before);
  EXPECT_GT(glm::length(ball()->transform().position() - start), 0.3f) << "the arrows steer";

  // Paused, the arrows walk the pause dialog's buttons and Enter presses the focused one.
  type("p");
  ASSERT_TRUE(shown(at("PausePanel")));
  type("down");
  ASSERT_NE(ui->focused(), nullptr);
  EXPECT_EQ(ui->focused()->name(), "BtnResume");
  type("down");
  EXPECT_EQ(ui->focused()->name(), "BtnSettings");
  type("return");
  EXPECT_TRUE(shown(at("SettingsPanel")));
  EXPECT_FALSE(shown(at("PausePanel")));
}

// The round's settings carry the render-scale choice: each tap steps it and the row says
// what is chosen (the frame loop reads the same preference).
TEST_F(RoundPauseTest, SettingsRenderScaleRowStepsTheStoredChoice) {
  enterRound();
  type("return");  // go
  type("p");
  tap(at("PausePanel/BtnSettings"));
  ASSERT_TRUE(shown(at("SettingsPanel")));
  const std::string caption = localized("settings_render_scale") + ": ";
  EXPECT_EQ(textOf(at("SettingsPanel/RenderScale/Label")), caption + localized("settings_render_scale_auto"));
  tap(at("SettingsPanel/RenderScale"));
  EXPECT_EQ(prefs().getInt("RenderScale", -1), 100);
  tap(at("SettingsPanel/RenderScale"));
  EXPECT_EQ(prefs().getInt("RenderScale", -1), 90);
  EXPECT_EQ(textOf(at("SettingsPanel/RenderScale/Label")), caption + "90%");
}

// On a wide and on a very low window the dialogs keep their layout: no label that is not
// a button's own lies over a button, and every button is wholly on screen.
TEST_F(RoundPauseTest, DialogsKeepTextsOffButtonsOnWideAndLowWindows) {
  enterRound();
  type("return");
  auto* ui = uiSystem(*world_);
  auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width - 1 && b.x < a.x + a.width - 1 && a.y < b.y + b.height - 1 && b.y < a.y + a.height - 1;
  };
  auto check = [&](const std::string& dialog, Vec2 screen) {
    SCOPED_TRACE(dialog + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    ui->setScreenSize(int(screen.x), int(screen.y));
    frames(2);
    GameObject* root = find(at(dialog));
    ASSERT_TRUE(root && root->activeInHierarchy());
    std::vector<Button*> buttons;
    for (auto* b : root->getComponentsInChildren<Button>()) buttons.push_back(b);
    ASSERT_FALSE(buttons.empty());
    for (auto* b : buttons) {
      Rect r = b->getComponent<RectTransform>()->screenRect();
      EXPECT_GE(r.x, -0.5f) << b->name();
      EXPECT_GE(r.y, -0.5f) << b->name();
      EXPECT_LE(r.x + r.width, screen.x + 0.5f) << b->name();
      EXPECT_LE(r.y + r.height, screen.y + 0.5f) << b->name();
    }
    for (auto* t : root->getComponentsInChildren<UiText>()) {
      if (t->text.empty()) continue;
      Rect tr = t->getComponent<RectTransform>()->screenRect();
      for (auto* b : buttons) {
        if (t->transform().isChildOf(b->transform())) continue;  // the button's own label
        EXPECT_FALSE(overlaps(tr, b->getComponent<RectTransform>()->screenRect()))
            << t->gameObject().transform().path() << " lies over " << b->name();
      }
    }
  };
  const Vec2 screens[] = {{1280, 720}, {2560, 1080}, {3840, 1080}, {1280, 360}, {1280, 280}, {800, 600}};
  type("p");
  for (Vec2 s : screens) check("PausePanel", s);
  tap(at("PausePanel/BtnSettings"));
  for (Vec2 s : screens) check("SettingsPanel", s);
  type("escape");
  tap(at("PausePanel/BtnExit"));
  for (Vec2 s : screens) check("QuitPanel", s);
}

}  // namespace
}  // namespace kv::testing
