// Localisation: the chosen language file, missing keys and files, the chooser, and the
// refresh of every text of the scene after a change.
#include <fstream>

#include "engine/content/content.h"
#include "game/shell/language_panel_selector.h"
#include "game/shell/localized_text.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// Checks translation against small language files written under dir_, in a bare World with its own
// Content instead of the real menu. A LocalizationManager loads one file into a table,
// LocalizedText components look up their key there and rewrite their UiText, and the chooser
// switches the file and refreshes the texts. The static instance pointer links them, so a test
// that needs a fresh manager clears it first; otherwise the new one removes itself as a duplicate.
class Localization : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(dir_ + "/content/lang");
    // The files differ on purpose: Spanish repeats "play" to show which duplicate wins, and
    // Lithuanian lacks "exit" to show how a missing key is marked.
    write("localizedText_es.json", R"({"items": [{"key": "play", "value": "Jugar"}, {"key": "exit", "value": "Salir"},
                                                 {"key": "play", "value": "otra vez"}]})");
    write("localizedText_en.json", R"({"items": [{"key": "play", "value": "Play"}, {"key": "exit", "value": "Quit"}]})");
    write("localizedText_lt.json", R"({"items": [{"key": "play", "value": "Žaisti"}]})");
    w_ = std::make_unique<World>();
    content_ = std::make_unique<Content>(*w_, reg_, dir_ + "/content");
    w_->setService(content_.get());
  }
  void TearDown() override {
    // The world holds a plain pointer to the content as a service, so it has to go first.
    w_.reset();
    content_.reset();
    ShellTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete when this
  // returns.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/content/lang/" + name) << text; }

  // The table is loaded inside addComponent, so the returned manager can answer keys without a
  // frame.
  LocalizationManager* manager() {
    GameObject* o = w_->createObject("LocalizationManager");
    return o->addComponent<LocalizationManager>();
  }
  // A label with its editor text and key.
  UiText* label(const std::string& key, const std::string& editorText, bool active = true) {
    GameObject* o = w_->createObject("Label_" + key, nullptr, true);
    auto* t = o->addComponent<UiText>();
    t->text = editorText;
    o->addComponent<LocalizedText>()->key = key;
    o->setActive(active);
    // Text, key and active state are set before this call. An active label is translated here,
    // while an inactive one keeps its editor text until it is activated.
    w_->finishBuilding(*o);
    return t;
  }
  void frame() { w_->frame(1.0 / 60); }

  ComponentRegistry reg_;
  std::unique_ptr<World> w_;
  std::unique_ptr<Content> content_;
};

TEST_F(Localization, FirstStartLoadsSpanishAndAnswersKeysOrNothing) {
  auto* m = manager();
  EXPECT_EQ(LocalizationManager::instance, m);
  EXPECT_EQ(m->GetLocalizedValue("play"), "Jugar") << "the first of a duplicated key is kept";
  EXPECT_FALSE(m->GetLocalizedValue("missing").has_value());
  // Three items in the file make two entries, because the repeated key is not stored again.
  EXPECT_TRUE(logged("Data loaded, dictionary contains: 2 entries"));
  EXPECT_TRUE(w_->isKept(m->gameObject()));
}

TEST_F(Localization, StoredChoiceIsLoadedAndASecondManagerRemovesItself) {
  prefs().setString("Language", LocalizationManager::EN);
  auto* first = manager();
  EXPECT_EQ(first->GetLocalizedValue("exit"), "Quit");
  auto* second = manager();
  EXPECT_EQ(LocalizationManager::instance, first);
  EXPECT_TRUE(second->gameObject().destroyed());
  // The duplicate is marked destroyed at once; a frame runs before the managers left in the world
  // are counted.
  frame();
  EXPECT_EQ(w_->findObjectsOfType<LocalizationManager>().size(), 1u);
}

TEST_F(Localization, WithoutAChoiceTheDevicesLanguageIsPreselectedWhenTheGameHasIt) {
  // The game has no French, so that case falls back to Spanish.
  struct Case {
    const char* lang;
    const char* play;
  } cases[] = {{"lt_LT.UTF-8", "Žaisti"}, {"en_GB.UTF-8", "Play"}, {"fr_FR.UTF-8", "Jugar"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // A stored choice would win over the device's language, so each round starts with empty
    // preferences.
    prefs().deleteAll();
    LocalizationManager::instance = nullptr;
    setenv("LANG", c.lang, 1);
    auto* m = manager();
    EXPECT_EQ(m->GetLocalizedValue("play"), c.play);
    w_->destroy(&m->gameObject());
    frame();
  }
  // LANG and the instance pointer belong to the whole process, so both are reset for the tests
  // that follow.
  setenv("LANG", "C.UTF-8", 1);
  LocalizationManager::instance = nullptr;
}

TEST_F(Localization, ALanguageCodeFromTheCommandLineBecomesItsFileName) {
  prefs().setString("Language", "lt");
  auto* m = manager();
  EXPECT_EQ(m->GetLocalizedValue("play"), "Žaisti");
  // The short code is replaced in the preferences by the full file name, the form that the
  // language constants use.
  EXPECT_EQ(prefs().getString("Language"), LocalizationManager::LT);
}

TEST_F(Localization, MissingKeyMarksTheEditorTextOncePerRefresh) {
  manager();
  UiText* t = label("nope", "Editor", false);
  EXPECT_EQ(t->text, "Editor") << "inactive: not refreshed yet";
  t->gameObject().setActive(true);
  EXPECT_EQ(t->text, "<>Editor");
  t->gameObject().setActive(false);
  t->gameObject().setActive(true);
  // The mark goes in front of the text as it stands, not the original, so each activation with a
  // missing key adds another.
  EXPECT_EQ(t->text, "<><>Editor");
  UiText* ok = label("exit", "Editor");
  EXPECT_EQ(ok->text, "Salir");
}

TEST_F(Localization, TextsBeforeAnyManagerWarnAndStayUnchanged) {
  UiText* t = label("play", "Editor");
  EXPECT_EQ(t->text, "Editor");
  EXPECT_TRUE(logged("NO ESTÁ CARGADO EL MÓDULO DE TRADUCCIÓN!: ", LogLevel::Warning));
  EXPECT_EQ(localized("play"), "");
}

TEST_F(Localization, MissingOrForeignFilesLeaveAnEmptyTable) {
  // A file that does not exist, a path that leaves the folder and comes back, and an absolute
  // path. The second points at a file that does exist, so the path itself must be refused.
  struct Case { std::string pref; } cases[] = {{"localizedText_xx.json"}, {"../lang/localizedText_es.json"}, {"/etc/hostname"}};
  for (auto& c : cases) {
    // Cleared so that the error found below comes from this round.
    log_.clear();
    prefs().setString("Language", c.pref);
    LocalizationManager::instance = nullptr;
    auto* m = manager();
    EXPECT_TRUE(m->localizedText.empty()) << c.pref;
    EXPECT_TRUE(logged("Cannot find file!", LogLevel::Error)) << c.pref;
    UiText* t = label("play", "Play");
    EXPECT_EQ(t->text, "<>Play") << c.pref;
  }
}

TEST_F(Localization, MalformedFilesAreRejectedWithoutCrashing) {
  // In order: an empty file, a list at the top level, items that are not a list, a mix of bad
  // items and one good one, bytes that are not JSON, and an item without a value.
  const char* bad[] = {"", "[]", "{\"items\": 3}", "{\"items\": [1, {\"key\": 2, \"value\": \"x\"}, {\"key\": \"ok\", \"value\": \"fine\"}]}",
                       "\xC3\x28", "{\"items\": [{\"key\": \"a\"}]}"};
  for (const char* text : bad) {
    // With no stored choice the manager loads the Spanish file, so that is the one to overwrite.
    write("localizedText_es.json", text);
    LocalizationManager::instance = nullptr;
    auto* m = manager();
    if (std::string(text).find("\"ok\"") != std::string::npos)
      EXPECT_EQ(m->GetLocalizedValue("ok"), "fine") << "bad items are skipped, good ones kept";
    else
      EXPECT_TRUE(m->localizedText.empty()) << text;
  }
}

TEST_F(Localization, ChoosingALanguageRefreshesTextsMarksItsButtonAndIsRemembered) {
  manager();
  UiText* play = label("play", "?");
  UiText* exit = label("exit", "?");
  std::vector<Button*> buttons;
  GameObject* chooser = w_->createObject("Chooser", nullptr, true);
  for (int i = 0; i < 3; ++i) {
    GameObject* b = w_->createObject("Lang" + std::to_string(i), &chooser->transform());
    b->addComponent<UiImage>();
    buttons.push_back(b->addComponent<Button>());
  }
  auto* sel = chooser->addComponent<LanguagePanelSelector>();
  // The position in this list must match parseLangToInt: Spanish 0, English 1, Lithuanian 2.
  sel->languagePanels = buttons;
  sel->panel = "off";
  sel->panelSel = "on";
  w_->finishBuilding(*chooser);
  frame();
  auto sprites = [&] {
    std::string s;
    for (auto* b : buttons) s += b->getComponent<UiImage>()->sprite + " ";
    return s;
  };
  EXPECT_EQ(sprites(), "on off off ") << "no stored choice: Spanish, the first button";

  sel->setLanguage(LocalizationManager::EN);
  // No frame runs after setLanguage, so the labels must be refreshed within the call.
  EXPECT_EQ(play->text, "Play");
  EXPECT_EQ(exit->text, "Quit");
  EXPECT_EQ(sprites(), "off on off ");
  EXPECT_EQ(prefs().getString("Language"), LocalizationManager::EN);

  sel->setLanguage(LocalizationManager::LT);
  EXPECT_EQ(play->text, "Žaisti");
  // The mark is put before the English word because that was the text on screen when the lookup
  // failed.
  EXPECT_EQ(exit->text, "<>Quit") << "a key the language lacks is marked";

  // A value that is none of the three selects the first button but is still loaded.
  sel->setLanguage("localizedText_xx.json");
  EXPECT_EQ(sprites(), "on off off ");
  EXPECT_TRUE(LocalizationManager::instance->localizedText.empty());
  EXPECT_EQ(sel->parseLangToInt(LocalizationManager::ES), 0);
  EXPECT_EQ(sel->parseLangToInt(LocalizationManager::LT), 2);
}

}  // namespace
}  // namespace kv::testing
