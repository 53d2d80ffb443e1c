// The statistics panel on the real main menu: opened by the Profile button, it shows the
// saved profile's name (or a placeholder), level, experience bar, every statistic the
// game records, a bar per skill and the picture of the ball skin in use; it follows the
// menu's refresh and closes with the back key.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "engine/core/files.h"
#include "engine/ui/font.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/menus/borrar_cambia_exp.h"
#include "game/menus/main_panel.h"
#include "game/menus/profile_stats.h"
#include "game/menus/skill_stat.h"
#include "game/menus/stat.h"
#include "game/profile/experience_manager.h"
#include "game/results/week_challenge.h"
#include "game/shop/shop_element.h"
#include "game/shell/localized_text.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

const std::string kPanel = "Canvas/StatsPanel";
const std::string kPlayer = kPanel + "/Box/Player";

// Every counter the game writes into the profile's statistics table.
const char* const kRecordedKeys[] = {"lostRounds",  "lostLives",     "wonRounds",     "oneStarGames", "twoStarGames",
                                     "threeStarGames", "I_gem",      "I_coin",        "I_time",       "crystalBlue",
                                     "crystalPurple", "crystalYellow", "crystalGreen", "electricDeath", "voidFalls",
                                     "jumpUsed",    "speedUsed",     "shieldUsed",    "tutorial"};

class StatsPanelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
  }
  void TearDown() override {
    SkillStat::findShopEntry = nullptr;
    ShellTest::TearDown();
  }
  static PlayerData profile() {
    PlayerData p(4321, 7, 5, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10);
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    return p;
  }
  void open() {
    tap("Canvas/StatsButton");
    ASSERT_TRUE(shown(kPanel));
  }
  ProfileStats& stats() { return *find(kPanel)->getComponent<ProfileStats>(); }
  std::string statValue(const std::string& key) { return textOf(kPanel + "/Box/Stats/Lines/Stat_" + key + "/Value"); }
  UiImage* image(const std::string& path) { return find(path)->getComponent<UiImage>(); }
  std::string skillPath(int id) { return kPanel + "/Box/Skills/Skill" + std::to_string(id); }
  // The shop's entry of a skill, which the row reads.
  ShopElement* shopEntry(int id) {
    for (auto* e : find("Canvas/ShopPanel/Box/Skills")->getComponentsInChildren<ShopElement>(true))
      if (e->groupId == "skill" && e->id == std::to_string(id)) return e;
    return nullptr;
  }
};

TEST_F(StatsPanelTest, ProfileButtonShowsLevelExperienceAndEveryRecordedStatistic) {
  PlayerData p = profile();
  std::map<std::string, int32_t> recorded;
  for (int i = 0; auto* k : kRecordedKeys) recorded[k] = 10 + i++;
  recorded.erase("tutorial");
  recorded["lostLives"] = -2;  // counters may go below zero
  p.setStatItems(recorded);
  // A counter another writer stored as a 64-bit number shows as it prints.
  recorded.erase("I_time");
  p.StatItems().erase("I_time");
  p.otherStatItems["I_time"] = StoredValue{nrbf::Prim::Int64, 5000000000ull, ""};
  save(p);
  enterMenu();
  open();

  EXPECT_EQ(textOf(kPlayer + "/Level"), "Nivel 7");
  const int64_t target = ExperienceManager::maxExpForLevel(7);
  ASSERT_GT(target, 4321);
  EXPECT_EQ(textOf(kPlayer + "/ExpBack/ExpText"), "4321 / " + std::to_string(target));
  EXPECT_NEAR(image(kPlayer + "/ExpBack/ExpFill")->fillAmount, 4321.0 / double(target), 1e-6);

  for (auto* k : kRecordedKeys) {
    SCOPED_TRACE(k);
    const std::string line = kPanel + "/Box/Stats/Lines/Stat_" + k;
    ASSERT_TRUE(shown(line)) << "every statistic the game records has a line";
    std::string label = textOf(line + "/Label");
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(label.find(k), std::string::npos) << "a readable label, not the key: " << label;
    auto it = recorded.find(k);
    const std::string want = std::string(k) == "I_time" ? "5000000000"
                             : it == recorded.end()     ? "0"
                                                        : std::to_string(it->second);
    EXPECT_EQ(statValue(k), want);
  }
  EXPECT_TRUE(logged("tutorial", LogLevel::Warning)) << "the missing counter is logged";
}

// A counter the game starts writing later gets its line too: every key the game's code
// hands to the statistics table as a literal is among the panel's lines.
TEST_F(StatsPanelTest, EveryKeyTheCodeRecordsHasALine) {
  save(profile());
  enterMenu();
  std::set<std::string> lines;
  for (auto* st : world().findObjectsOfType<Stat>(true)) lines.insert(st->key);
  const std::regex use(R"re((?:increaseStatItem|decreaseStatItem|loseLive|recordPickup)\(\s*"(\w+)")re");
  int found = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(KV_SOURCE_DIR) + "/game")) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".cpp" || name.find("_test.") != std::string::npos) continue;
    auto text = files::readFile(e.path().string());
    ASSERT_TRUE(text);
    for (std::sregex_iterator it(text->begin(), text->end(), use), end; it != end; ++it, ++found)
      EXPECT_TRUE(lines.count((*it)[1])) << (*it)[1] << " from " << name << " has no line";
  }
  EXPECT_GT(found, 10);
  for (auto* k : kRecordedKeys) EXPECT_TRUE(lines.count(k)) << k;
}

TEST_F(StatsPanelTest, TheExperienceTargetIsWrittenAsASinglePrecisionNumber) {
  struct Case {
    float f;
    const char* text;
  } cases[] = {{10000.f, "10000"}, {60351.f, "60351"}, {123456789.f, "123456792"}, {0.f, "0"}, {2.5f, "2.5"}};
  for (auto& c : cases) EXPECT_EQ(ProfileStats::floatText(c.f), c.text) << c.f;
}

TEST_F(StatsPanelTest, TheNameComesFromTheProfileWithAPlaceholderUntilSignIn) {
  save(profile());
  enterMenu();
  open();
  EXPECT_EQ(textOf(kPlayer + "/Name"), "Jugador");
  PlayerData p = stored();
  p.setPlayerName("Aurelija Ž.");
  save(p);
  MainPanel::find(world())->refreshDataPanels();
  EXPECT_EQ(textOf(kPlayer + "/Name"), "Aurelija Ž.");
}

// Each row reads the shop's entry of its skill: the maximum, the level it is listed from,
// and the figures of a skill the profile has not started, which it starts on disk.
TEST_F(StatsPanelTest, EachSkillRowShowsItsLevelOutOfTheShopsMaximum) {
  PlayerData p = profile();
  Skill lives(1, 100, "lives", 1.f), coins(7, 300, "coins", 1.f);
  lives.setLevel(2);
  coins.setLevel(2);
  p.skills = {lives, coins};
  save(p);
  enterMenu();
  open();
  PlayerData after = stored();
  for (int id = 1; id <= 8; ++id) {
    SCOPED_TRACE(id);
    ShopElement* e = shopEntry(id);
    ASSERT_NE(e, nullptr) << "the shop sells every skill the game reads";
    ASSERT_GT(e->limitLevel, 0);
    EXPECT_EQ(shown(skillPath(id)), 7 >= e->minLevel);
    const Skill* s = after.getSkill(id);
    ASSERT_NE(s, nullptr) << "a skill the shop shows is started";
    const int L = id == 1 || id == 7 ? 2 : 0;
    EXPECT_EQ(s->Level(), L);
    if (L == 0) {
      EXPECT_EQ(s->Price(), e->price);
      EXPECT_FLOAT_EQ(s->value, e->value);
    }
    if (!shown(skillPath(id))) continue;
    EXPECT_EQ(textOf(skillPath(id) + "/Detail"), std::to_string(L) + " / " + std::to_string(e->limitLevel));
    EXPECT_FLOAT_EQ(image(skillPath(id) + "/Bar/Fill")->fillAmount, float(L) / float(e->limitLevel));
    EXPECT_FALSE(textOf(skillPath(id) + "/Name").empty());
  }
}

// At level 1 only some skills are listed: they follow one another with no gap where the
// hidden ones were.
TEST_F(StatsPanelTest, TheListedSkillsCloseUpOverTheHiddenOnes) {
  PlayerData p = profile();
  p.setLevel(1);
  save(p);
  enterMenu();
  open();
  frames(2);
  std::vector<Rect> rows;
  for (int id = 1; id <= 8; ++id)
    if (shown(skillPath(id))) rows.push_back(find(skillPath(id))->getComponent<RectTransform>()->screenRect());
  ASSERT_GE(rows.size(), 2u);
  ASSERT_LT(rows.size(), 8u) << "level 1 hides some skills";
  for (size_t i = 1; i < rows.size(); ++i) {
    const float gap = rows[i - 1].y - (rows[i].y + rows[i].height);
    EXPECT_GE(gap, 0.f) << i;
    EXPECT_LT(gap, 0.25f * rows[i].height) << "a gap before row " << i;
  }
}

// Without a shop entry a row shows the level against its own limit and creates nothing.
TEST_F(StatsPanelTest, WithoutAShopEntryARowKeepsItsOwnLimitAndStartsNoSkill) {
  SkillStat::findShopEntry = [](GameObject&, int) -> std::optional<SkillEntry> { return std::nullopt; };
  PlayerData p = profile();
  Skill lives(1, 100, "lives", 1.f), coins(7, 300, "coins", 1.f);
  lives.setLevel(3);
  coins.setLevel(5);
  p.skills = {lives, coins};
  save(p);
  enterMenu();
  open();
  struct Case {
    int id;
    float fill;
    const char* detail;
  } cases[] = {{1, 0.6f, "3 / 5"}, {7, 1.f, "5 / 5"}, {2, 0.f, "0 / 5"}, {8, 0.f, "0 / 5"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(shown(skillPath(c.id)));
    EXPECT_FLOAT_EQ(image(skillPath(c.id) + "/Bar/Fill")->fillAmount, c.fill);
    EXPECT_EQ(textOf(skillPath(c.id) + "/Detail"), c.detail);
  }
  EXPECT_EQ(stored().skills.size(), 2u) << "no skill record without the shop's figures";
}

// With the shop's entries the row takes their maximum, hides below their level and
// starts a missing skill at level 0 with their figures, on disk.
TEST_F(StatsPanelTest, TheShopsEntryDecidesTheMaximumTheLockAndANewSkill) {
  SkillStat::findShopEntry = [](GameObject&, int id) -> std::optional<SkillEntry> {
    if (id == 3) return SkillEntry{150, "speed", 0.5f, 9, 4, "", ""};  // above level 7
    if (id == 2) return SkillEntry{100, "jump", 2.f, 1, 4, "", "trending_up"};
    return std::nullopt;
  };
  save(profile());
  enterMenu();
  for (auto* r : world().findObjectsOfType<SkillStat>(true)) r->shopElementsContent = find("Canvas");
  open();

  EXPECT_FALSE(shown(skillPath(3))) << "a skill for a higher level is not listed";
  EXPECT_EQ(textOf(skillPath(2) + "/Detail"), "0 / 4");
  EXPECT_EQ(find(skillPath(2) + "/Icon")->getComponent<UiIcon>()->icon, "trending_up") << "the shop's picture";
  PlayerData p = stored();
  ASSERT_EQ(p.skills.size(), 2u) << "a locked skill is started too, as the shop shows it";
  ASSERT_NE(p.getSkill(3), nullptr);
  EXPECT_EQ(p.getSkill(3)->Level(), 0);
  const Skill* jump = p.getSkill(2);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->Level(), 0);
  EXPECT_EQ(jump->Price(), 100);
  EXPECT_EQ(jump->Description(), "jump");
  EXPECT_TRUE(logged("no skill 2", LogLevel::Warning));

  p.upSkill(2);
  save(p);
  MainPanel::find(world())->refreshDataPanels();
  EXPECT_EQ(textOf(skillPath(2) + "/Detail"), "1 / 4");
  EXPECT_FLOAT_EQ(image(skillPath(2) + "/Bar/Fill")->fillAmount, 0.25f);
}

TEST_F(StatsPanelTest, ThePictureIsTheFirstWhoseNameHoldsTheSelectedSkinsId) {
  PlayerData p = profile();
  p.shopElements = {{"1", "marble", false}, {"4", "marble", true}, {"2", "effect", true}};
  save(p);
  enterMenu();
  open();
  EXPECT_EQ(image(kPlayer + "/Frame/Marble")->sprite, "ui/shop/marble_4");
  // The skins' pictures are drawn separately; a picture that cannot be drawn yet leaves
  // a placeholder ball, not an empty square.
  bool drawable = uiSystem(world())->sprites().find("ui/shop/marble_4") != nullptr;
  EXPECT_EQ(shown(kPlayer + "/Frame/Placeholder"), !drawable);
  EXPECT_EQ(image(kPlayer + "/Frame/Marble")->enabled(), drawable);

  struct Case {
    std::vector<ShopElementData> items;
    std::vector<std::string> pictures;
    std::optional<std::string> picture;
  } cases[] = {
      {{{"1", "marble", true}}, {"ball_12", "ball_1"}, "ball_12"},          // the first in list order
      {{{"2", "marbleGlow", true}}, {"ball_1", "ball_2"}, "ball_2"},        // any group starting "marble"
      {{{"2", "marble", false}, {"3", "effect", true}}, {"ball_2", "ball_3"}, std::nullopt},
      {{{"7", "marble", true}}, {"ball_1", "ball_2"}, std::nullopt},
  };
  for (auto& c : cases) {
    PlayerData q = profile();
    q.shopElements = c.items;
    EXPECT_EQ(ProfileStats::marblePicture(q, c.pictures), c.picture);
  }

  // Without a match the picture stays as it was.
  stats().marbles = {"ball_9"};
  stats().refreshStats();
  EXPECT_EQ(image(kPlayer + "/Frame/Marble")->sprite, "ui/shop/marble_4");
}

TEST_F(StatsPanelTest, TheMenusRefreshRedrawsTheOpenPanel) {
  save(profile());
  enterMenu();
  open();
  EXPECT_EQ(statValue("I_gem"), "0");
  PlayerData p = stored();
  p.StatItems()["I_gem"] = 12;
  p.setLevel(8);
  p.setExperience(0);
  save(p);
  MainPanel::find(world())->refreshDataPanels();
  EXPECT_EQ(statValue("I_gem"), "12");
  EXPECT_EQ(textOf(kPlayer + "/Level"), "Nivel 8");
  EXPECT_EQ(image(kPlayer + "/ExpBack/ExpFill")->fillAmount, 0.f);
}

TEST_F(StatsPanelTest, SpeaksTheChosenLanguage) {
  struct Case {
    const char* file;
    const char* level;
    const char* won;
    const char* player;
  } cases[] = {{"localizedText_es.json", "Nivel 7", "Partidas ganadas", "Jugador"},
               {"localizedText_en.json", "Level 7", "Rounds won", "Player"},
               {"localizedText_lt.json", "Lygis 7", "Laimėti žaidimai", "Žaidėjas"}};
  save(profile());
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    resetShellStatics();
    prefs().setString("Language", c.file);
    enterMenu();
    open();
    EXPECT_EQ(textOf(kPlayer + "/Level"), c.level);
    EXPECT_EQ(textOf(kPanel + "/Box/Stats/Lines/Stat_wonRounds/Label"), c.won);
    EXPECT_EQ(textOf(kPlayer + "/Name"), c.player);
  }
}

// A save file the game leaves alone this run (here a folder in its place): the panel
// shows the profile the menu plays with instead of empty labels.
TEST_F(StatsPanelTest, AnUnreadableSaveShowsTheMenusProfile) {
  std::filesystem::create_directories(SaveLoadManager::playerFilePath());
  prefs().setInt("firstTime", 0);
  enterMenu();
  ASSERT_FALSE(SaveLoadManager::LoadPrefs());
  // The first run's panels lie over the menu; the button is pressed the way they leave it.
  MainPanel::find(world())->openStatsAction();
  frames(2);
  ASSERT_TRUE(shown(kPanel));
  EXPECT_EQ(textOf(kPlayer + "/Level"), "Nivel 1");
  EXPECT_EQ(textOf(kPlayer + "/Name"), "Jugador");
  EXPECT_EQ(statValue("wonRounds"), "0");
  EXPECT_EQ(textOf(skillPath(1) + "/Detail"), "0 / " + std::to_string(shopEntry(1)->limitLevel));
  EXPECT_TRUE(std::filesystem::is_directory(SaveLoadManager::playerFilePath())) << "left as it was";
}

TEST_F(StatsPanelTest, KeyboardAndGamepadOpenItAndTheBackKeyClosesIt) {
  save(profile());
  enterMenu();
  auto* ui = uiSystem(world());
  for (auto [press, back] : {std::pair{"return", "escape"}, std::pair{"gamepad a", "gamepad b"}}) {
    SCOPED_TRACE(back);
    ASSERT_TRUE(reachable("Canvas/StatsButton"));
    ui->setFocus(find("Canvas/StatsButton")->getComponent<Selectable>());
    key(press);
    ASSERT_TRUE(shown(kPanel));
    EXPECT_EQ(textOf(kPlayer + "/Level"), "Nivel 7");
    EXPECT_TRUE(reachable(kPanel + "/Box/Close"));
    EXPECT_FALSE(reachable("Canvas/PlayButton")) << "the menu under the panel is out of reach";
    key(back);
    EXPECT_FALSE(shown(kPanel));
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
    EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
  }
  // The close button, by mouse.
  open();
  tap(kPanel + "/Box/Close");
  EXPECT_FALSE(shown(kPanel));
}

// Every caption of the panel and of the developer buttons has its text in each language
// and fits its box without being squeezed to the smallest size.
class StatsPanelLanguageTest : public StatsPanelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StatsPanelLanguageTest, EveryCaptionFits) {
  BorrarCambiaExp::forcedOn = true;
  prefs().setString("Language", GetParam());
  save(profile());
  enterMenu();
  open();
  uiSystem(world())->rebuild(world());
  int checked = 0;
  for (const std::string& root : {kPanel, std::string("Canvas/DevTools")}) {
    for (auto* lt : find(root)->getComponentsInChildren<LocalizedText>(false)) {
      auto* t = lt->getComponent<UiText>();
      ASSERT_NE(t, nullptr);
      ++checked;
      const std::string where = lt->gameObject().transform().path() + " ('" + lt->key + "')";
      EXPECT_NE(t->text.rfind("<>", 0), 0u) << where << " lacks its key";
      EXPECT_TRUE(!t->bestFit || t->shownFontSize() > t->minSize) << where << " squeezed: " << t->text;
      EXPECT_TRUE(t->wrap || t->lineCount() <= 1) << where << " wraps";
    }
  }
  EXPECT_GT(checked, 19 + 8);
  BorrarCambiaExp::forcedOn = false;
}

INSTANTIATE_TEST_SUITE_P(Languages, StatsPanelLanguageTest,
                         ::testing::Values("localizedText_es.json", "localizedText_en.json", "localizedText_lt.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param).substr(14, 2); });

}  // namespace
}  // namespace kv::testing
