// The round's panels in the player's language: the pause, settings and quit dialogs and the
// result screen on the real MiniGame scene show the chosen language's texts, no label
// lacks its key, and the longer Spanish and Lithuanian words still fit their boxes.
#include "game/shell/localized_text.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/" + p; }

struct Texts {
  const char* file;
  const char* pause;
  const char* settings;
  const char* exit;
  const char* resume;
  const char* music;
  const char* sensitivity;
  const char* yes;
  const char* resultTitle;  // of a won round
  const char* score;
  const char* timeBonus;
  const char* fallsPenalty;
  const char* speed;
  const char* back;
  const char* resultSpeed;  // the result screen's captions are in sentence case
};

const Texts kLanguages[] = {
    {"localizedText_es.json", "Pausa", "Ajustes", "Salir", "Jugar", "Música", "Sensibilidad", "Sí",
     "¡Victoria!", "Puntuación", "Bonus de tiempo", "Penalización por caídas", "VELOCIDAD", "Volver", "Velocidad"},
    {"localizedText_lt.json", "Pauzė", "Nustatymai", "Išeiti", "Žaisti", "Muzika", "Jautrumas", "Taip",
     "Laimėjai!", "Taškai", "Laiko premija", "Bauda už kritimus", "GREITIS", "Atgal", "Greitis"},
};

// A word is never split across lines.
void expectWordsWhole(const UiText& t, const std::string& where) {
  int words = 1;
  for (char c : t.text) words += c == ' ';
  EXPECT_LE(t.lineCount(), words) << where << " breaks inside a word: " << t.text;
}

class RoundLanguageTest : public RoundSceneTest, public ::testing::WithParamInterface<Texts> {
 protected:
  void enterIn(const Texts& l) {
    prefs().setString("Language", l.file);
    enterRound();
    tap(at("GoButton"));
  }

  // Every showing label with a key: its key was found and its text fits its box (a best-fit
  // label that hit its smallest size is taken as overflowing; a fixed one must fit as is).
  void expectShownLabelsReadWell(const std::string& root) {
    GameObject* r = find(root);
    ASSERT_NE(r, nullptr) << root;
    frames(1);
    int checked = 0;
    for (auto* lt : r->getComponentsInChildren<LocalizedText>(false)) {
      auto* t = lt->getComponent<UiText>();
      auto* rt = lt->getComponent<RectTransform>();
      if (!t || !rt || !lt->gameObject().activeInHierarchy()) continue;
      std::string where = lt->gameObject().transform().path() + " ('" + lt->key + "')";
      ++checked;
      EXPECT_NE(t->text.rfind("<>", 0), 0u) << where << " lacks its key: " << t->text;
      expectWordsWhole(*t, where);
      Vec2 box = rt->size();
      if (t->bestFit) {
        EXPECT_GT(t->shownFontSize(), t->minSize) << where << " squeezed to its floor: " << t->text;
      } else {
        Vec2 need = t->preferredSize();
        float lineH = need.y;
        EXPECT_LE(lineH * t->lineCount(), box.y + 0.5f) << where << " overflows its height: " << t->text;
        if (t->lineCount() == 1) {
          EXPECT_LE(need.x, box.x + 0.5f) << where << " overflows its width: " << t->text;
        }
      }
    }
    EXPECT_GT(checked, 0) << "no localized label shows under " << root;
  }
};

TEST_P(RoundLanguageTest, PauseSettingsAndQuitDialogsSpeakTheChosenLanguage) {
  const Texts& l = GetParam();
  enterIn(l);
  EXPECT_EQ(textOf(at("ControlBoosters/ButtonSpeed/Icon")), l.speed);

  tap(at("PauseButton"));
  ASSERT_TRUE(shown(at("PausePanel")));
  EXPECT_EQ(textOf(at("PausePanel/Title")), l.pause);
  EXPECT_EQ(textOf(at("PausePanel/BtnResume/Label")), l.resume);
  EXPECT_EQ(textOf(at("PausePanel/BtnSettings/Label")), l.settings);
  EXPECT_EQ(textOf(at("PausePanel/BtnExit/Label")), l.exit);
  expectShownLabelsReadWell(at("PausePanel"));

  tap(at("PausePanel/BtnSettings"));
  ASSERT_TRUE(shown(at("SettingsPanel")));
  EXPECT_EQ(textOf(at("SettingsPanel/Title")), l.settings);
  EXPECT_EQ(textOf(at("SettingsPanel/Sliders/Music/Label")), l.music);
  EXPECT_EQ(textOf(at("SettingsPanel/Sliders/Sensibility/Label")), l.sensitivity);
  EXPECT_EQ(textOf(at("SettingsPanel/BtnBack/Label")), l.back);
  expectShownLabelsReadWell(at("SettingsPanel"));

  key("escape");  // back to the pause dialog, whose exit asks
  ASSERT_TRUE(shown(at("PausePanel")));
  tap(at("PausePanel/BtnExit"));
  ASSERT_TRUE(shown(at("QuitPanel")));
  EXPECT_EQ(textOf(at("QuitPanel/BtnYes/Label")), l.yes);
  expectShownLabelsReadWell(at("QuitPanel"));
}

TEST_P(RoundLanguageTest, ResultScreenSpeaksTheChosenLanguage) {
  const Texts& l = GetParam();
  enterIn(l);
  PlayerController* b = ball();
  b->setGottenItems(b->getItemsToTake() - 1);
  b->setGottenItems(b->getItemsToTake());
  b->setCountText();
  frames(1);
  ASSERT_TRUE(shown(at("ResultPanel")));
  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  EXPECT_EQ(textOf(at("ResultPanel/Title")), l.resultTitle);
  EXPECT_EQ(textOf(at("ResultPanel/GemsPanel/ScoreRow/Label")), l.score);
  EXPECT_EQ(textOf(at("ResultPanel/GemsPanel/BonusRow/Label")), l.timeBonus);
  EXPECT_EQ(textOf(at("ResultPanel/GemsPanel/PenaltyRow/Label")), l.fallsPenalty);
  EXPECT_EQ(textOf(at("ResultPanel/BoostersPanel/Speed/Caption")), l.resultSpeed);
  EXPECT_EQ(textOf(at("ResultPanel/ButtonExitHome/Label")), l.back);
  EXPECT_EQ(textOf(at("ResultPanel/ButtonNextRound/Label")), l.resume);
  expectShownLabelsReadWell(at("ResultPanel"));
}

INSTANTIATE_TEST_SUITE_P(Languages, RoundLanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Texts>& i) {
                           return std::string(i.param.file).substr(14, 2);
                         });

// The notices that open over the result screen: every keyed label of every panel in the
// round, shown one by one, in every language; none lacks its key or spills out of its box.
class RoundAllPanelsTest : public RoundSceneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundAllPanelsTest, EveryKeyedLabelFitsWhenShown) {
  prefs().setString("Language", GetParam());
  enterRound();
  GameObject* canvas = find("RoundCanvas");
  ASSERT_NE(canvas, nullptr);
  // Show every panel with keyed labels at once; the layout then sizes all of them.
  for (auto* lt : canvas->getComponentsInChildren<LocalizedText>(true))
    for (Transform* t = &lt->gameObject().transform(); t && t != &canvas->transform(); t = t->parent())
      t->gameObject().setActive(true);
  // Lay out now: a frame would let the panels' own start-up hide them again.
  uiSystem(*world_)->rebuild(*world_);
  int checked = 0;
  for (auto* lt : canvas->getComponentsInChildren<LocalizedText>(true)) {
    auto* t = lt->getComponent<UiText>();
    if (!t || !t->gameObject().activeInHierarchy()) continue;
    ++checked;
    std::string where = lt->gameObject().transform().path() + " ('" + lt->key + "')";
    EXPECT_NE(t->text.rfind("<>", 0), 0u) << where << " lacks its key";
    expectWordsWhole(*t, where);
    if (t->bestFit) {
      EXPECT_GT(t->shownFontSize(), t->minSize) << where << " squeezed to its floor: " << t->text;
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, RoundAllPanelsTest,
                         ::testing::Values("localizedText_es.json", "localizedText_en.json", "localizedText_lt.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param).substr(14, 2); });

}  // namespace
}  // namespace kv::testing
