// The shop on the real main-menu content, driven by taps and keys: buying boosters,
// items and skill levels, the confirmation question in each language, selection within
// a group, locks by level, the maximum skill level, the one-step back and the purchase
// report. Every check reads what a player sees or what reached the save file.
#include "engine/audio/audio_source.h"
#include "engine/core/files.h"
#include "engine/input/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/menus/main_panel.h"
#include "game/profile/profile_test_support.h"
#include "game/results/week_challenge.h"
#include "game/shell/audio_controller.h"
#include "game/shop/shop_element.h"
#include "game/menus/skill_stat.h"
#include "game/shell/localized_text.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// kBox is built from kShop and must stay below it, because globals in one source file are
// initialised in the order they are written.
const std::string kShop = "Canvas/ShopPanel";
const std::string kBox = kShop + "/Box";

// SetUp boots nothing. A test first saves its profile and preferences, then calls enterMenu, which
// builds the World and loads the menu from them.
class ShopTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    analytics_ = std::make_shared<RecordingAnalytics>();
    setAnalyticsService(analytics_);
  }
  // The analytics service is set globally, so it is taken away again here; otherwise later tests
  // would report into this one's recorder.
  void TearDown() override {
    setAnalyticsService(nullptr);
    ShellTest::TearDown();
  }
  // A profile with chosen coins and level and ten of each booster, so one bought pack reads as 11.
  PlayerData profile(int coins, int level = 1) {
    PlayerData p(0, level, 5, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10);
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    p.setCoins(coins);
    return p;
  }
  MainPanel& menu() { return *MainPanel::find(world()); }
  // Works only with the shop closed, since it starts from the menu's button. A test that has gone
  // back to the main page taps the page's button itself.
  void openPage(const std::string& button) {
    tap("Canvas/ShopButton");
    ASSERT_TRUE(shown(kShop));
    tap(kBox + "/Main/" + button);
  }
  std::string entry(const std::string& page, const std::string& name) { return kBox + "/" + page + "/" + name; }
  // The same label carries whatever stands in place of a price, such as the level that unlocks the
  // entry or the text for the maximum, so it is not always a number.
  std::string price(const std::string& e) { return textOf(e + "/Panel/Text"); }
  bool asking() { return shown("Canvas/ModalPanel"); }
  std::string question() { return textOf("Canvas/ModalPanel/Box/Question"); }
  void yes() { tap("Canvas/ModalPanel/Box/Yes"); }
  // Gives false when the sound or its source is missing too, so expecting true also proves that
  // the sound is set up.
  bool errorPlaying() {
    Sound* s = sceneAudio(world())->find("error");
    return s && s->source && s->source->isPlaying();
  }
  // Walks from the newest event back and skips those without a product, so events of other kinds
  // sent after the purchase do not hide it. The pointer leads into the recorder's list: read it
  // before anything else is recorded.
  const AnalyticsEvent* lastPurchase() const {
    for (auto it = analytics_->events.rbegin(); it != analytics_->events.rend(); ++it)
      for (auto& p : it->params)
        if (p.name == "Shop_product") return &*it;
    return nullptr;
  }
  // A missing parameter gives -1, which matches no price or wallet a test expects, so an absent
  // value fails the comparison.
  static int64_t number(const AnalyticsEvent& e, const std::string& name) {
    for (auto& p : e.params)
      if (p.name == name) return p.number;
    return -1;
  }
  static std::string textParam(const AnalyticsEvent& e, const std::string& name) {
    for (auto& p : e.params)
      if (p.name == name) return p.text;
    return "";
  }
  std::shared_ptr<RecordingAnalytics> analytics_;
};

TEST_F(ShopTest, ExactCoinsBuyABoosterPackLeavingNothingAndTheNextTapOnlySoundsTheError) {
  // The boundary case: 40 coins against a price of 40 must be enough, leaving exactly 0.
  save(profile(40));
  enterMenu();
  openPage("ExtrasButton");
  std::string pack = entry("Extras", "Pack_jump");
  EXPECT_EQ(price(pack), "40");
  tap(pack);
  ASSERT_TRUE(asking());
  EXPECT_EQ(question(), "¿Comprar Potenciador de salto por 40 monedas?");
  yes();
  EXPECT_FALSE(asking());
  // A purchase has to reach both the save file and the menu's counters behind the shop, so both
  // are read.
  EXPECT_EQ(stored().getCoins(), 0);
  EXPECT_EQ(stored().getBoosterJump(), 11);
  EXPECT_EQ(stored().getBoosterSpeed(), 10);
  EXPECT_EQ(textOf("Canvas/CoinsBox/CoinsText"), "0");
  EXPECT_EQ(textOf("Canvas/Jump/Count"), "11");

  // The event carries the price paid and the coins held before paying.
  const AnalyticsEvent* e = lastPurchase();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(textParam(*e, "Shop_product"), "jump_1");
  EXPECT_EQ(number(*e, "Price"), 40);
  EXPECT_EQ(number(*e, "Previous_wallet_status"), 40);

  // A booster can be bought again, but not without coins.
  EXPECT_EQ(price(pack), "40");
  // With 0 coins left the refusal comes before the question: no dialog opens, and the error sound
  // is the only answer.
  tap(pack);
  EXPECT_FALSE(asking());
  EXPECT_TRUE(errorPlaying());
  EXPECT_EQ(stored().getBoosterJump(), 11);
}

TEST_F(ShopTest, SayingNoChangesNothing) {
  save(profile(500, 2));
  enterMenu();
  openPage("BallsButton");
  tap(entry("Balls", "Marble2"));
  ASSERT_TRUE(asking());
  tap("Canvas/ModalPanel/Box/No");
  EXPECT_FALSE(asking());
  EXPECT_EQ(stored().getCoins(), 500);
  // The one element is the ball the profile already has; a declined purchase must not add a
  // second.
  EXPECT_EQ(stored().shopElements.size(), 1u);
  // Matched letter by letter against the log, so a change to the wording there must be made here
  // as well.
  EXPECT_TRUE(logged("User got regreted!"));
}

TEST_F(ShopTest, APurchaseThatCannotBeSavedShowsWhatTheSaveFileStillHolds) {
  save(profile(100));
  enterMenu();
  openPage("ExtrasButton");
  tap(entry("Extras", "Pack_shield"));
  ASSERT_TRUE(asking());
  // Installed only once the question is open, so the profile save and the menu's start work
  // normally. Returning false for the "write" stage makes that step of the purchase's save fail.
  files::setFaultHookForTesting([](std::string_view stage) { return stage != "write"; });
  yes();
  // Removed before the checks, so that nothing after the purchase meets the failing write.
  files::setFaultHookForTesting(nullptr);
  EXPECT_EQ(stored().getCoins(), 100);
  EXPECT_EQ(stored().getBoosterShield(), 10);
  // The counters must show the 100 coins and 10 shields still on disk, not the result of the
  // purchase that was lost.
  EXPECT_EQ(textOf("Canvas/CoinsBox/CoinsText"), "100");
  EXPECT_EQ(textOf("Canvas/Shield/Count"), "10");
  EXPECT_EQ(lastPurchase(), nullptr) << "nothing was bought";
}

TEST_F(ShopTest, TheQuestionNamesTheEntryAndItsPriceInEachLanguage) {
  struct Case {
    const std::string& file;
    const char* text;
  } cases[] = {{LocalizationManager::ES, "¿Comprar Bola de mármol por 250 monedas?"},
               {LocalizationManager::EN, "Buy Marble ball for 250 coins?"},
               {LocalizationManager::LT, "Pirkti „Marmurinis kamuolys“? Kaina monetomis: 250"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Set before enterMenu, which builds a new World in each round, so every language is read at a
    // fresh start.
    prefs().setString("Language", c.file);
    save(profile(500, 2));
    enterMenu();
    openPage("BallsButton");
    tap(entry("Balls", "Marble2"));
    ASSERT_TRUE(asking());
    // The Lithuanian sentence puts the price after the question, so the text has to come from a
    // whole pattern per language and not from joined pieces.
    EXPECT_EQ(question(), c.text);
  }
}

// A bought ball is put to use at once and says "Selected"; the others owned say "Owned".
TEST_F(ShopTest, ABoughtItemIsSelectedAndATapOnAnOwnedOneSelectsItAloneInItsGroup) {
  PlayerData p = profile(1000, 3);
  p.addShopElement("3", "marble");
  p.addShopElement("trail_comet", "effect");
  // back() is the trail added just above; an element added in between would receive the selection
  // instead.
  p.shopElements.back().selected = true;
  save(p);
  enterMenu();
  openPage("BallsButton");
  std::string two = entry("Balls", "Marble2"), three = entry("Balls", "Marble3");
  EXPECT_FALSE(shown(three + "/Panel")) << "an owned item shows no price";

  tap(two);
  ASSERT_TRUE(asking());
  yes();
  EXPECT_EQ(stored().getCoins(), 750);
  EXPECT_FALSE(shown(two + "/Panel"));
  // Empty when the item is not owned, and an empty optional does not equal false. Expecting false
  // therefore demands an item that is owned and not in use. The loop may run over a temporary
  // profile because it binds directly to its member, which keeps the profile alive; a getter
  // returning a reference would not.
  auto selectedOf = [this](const std::string& group, const std::string& id) {
    for (auto& e : stored().shopElements)
      if (e.groupId == group && e.id == id) return std::optional<bool>(e.selected);
    return std::optional<bool>();
  };
  EXPECT_EQ(selectedOf("marble", "2"), true) << "a ball just bought is the one in use";
  EXPECT_EQ(selectedOf("marble", "1"), false);
  EXPECT_EQ(textOf(two + "/Owned"), "Seleccionado");
  EXPECT_EQ(textOf(entry("Balls", "Marble1") + "/Owned"), "Ya lo tienes");

  // Owned: a tap selects without asking or paying.
  tap(three);
  EXPECT_FALSE(asking());
  EXPECT_EQ(stored().getCoins(), 750);
  EXPECT_EQ(selectedOf("marble", "3"), true);
  EXPECT_EQ(selectedOf("marble", "2"), false);
  EXPECT_EQ(selectedOf("marble", "1"), false);
  // Choosing a ball clears the selection of the other balls only; the trail belongs to the
  // "effect" group and stays in use.
  EXPECT_EQ(selectedOf("effect", "trail_comet"), true) << "another group keeps its choice";
  auto* el3 = find(three)->getComponent<ShopElement>();
  auto* el1 = find(entry("Balls", "Marble1"))->getComponent<ShopElement>();
  EXPECT_EQ(find(three)->getComponent<UiImage>()->color, el3->selectedColor);
  EXPECT_EQ(find(entry("Balls", "Marble1"))->getComponent<UiImage>()->color, el1->normalColor);
  EXPECT_EQ(textOf(three + "/Owned"), "Seleccionado");
  EXPECT_EQ(textOf(two + "/Owned"), "Ya lo tienes");

  // Reopening the page draws the choice from the save file.
  key("escape");
  // Escape went back one step to the shop's main page, so the page is opened from there. The
  // colours must be the same when the page is shown again.
  tap(kBox + "/Main/BallsButton");
  EXPECT_EQ(find(three)->getComponent<UiImage>()->color, el3->selectedColor);
  EXPECT_EQ(find(two)->getComponent<UiImage>()->color, el3->normalColor);
}

TEST_F(ShopTest, AnEntryBelowItsLevelIsLockedIgnoresTapsAndOpensWhenTheLevelIsReached) {
  // So many coins that only the level can be the reason for the refusal.
  save(profile(100000, 1));
  enterMenu();
  openPage("BallsButton");
  std::string six = entry("Balls", "Marble6");
  EXPECT_EQ(price(six), "Desde el nivel 10");
  EXPECT_TRUE(shown(six + "/LockIMG"));
  EXPECT_FALSE(shown(six + "/Panel/Image"));
  // A locked ball stays visible as a half-transparent black shape, while a locked skill below has
  // its picture switched off and keeps its title.
  EXPECT_EQ(find(six + "/ElementIMG")->getComponent<UiImage>()->color, (Color{0, 0, 0, 0.5f}));
  tap(six);
  EXPECT_FALSE(asking());
  EXPECT_EQ(stored().getCoins(), 100000);

  // A locked skill hides its picture and name.
  key("escape");
  tap(kBox + "/Main/SkillsButton");
  std::string coins = entry("Skills", "Skill7");
  EXPECT_EQ(price(coins), "Desde el nivel 5");
  EXPECT_FALSE(shown(coins + "/ElementIMG"));
  EXPECT_TRUE(shown(coins + "/Panel Title")) << "a locked skill keeps its name";
  EXPECT_FALSE(shown(coins + "/Level")) << "a locked skill shows no level";
  {
    auto rectOf = [&](const std::string& p) { return find(p)->getComponent<RectTransform>()->screenRect(); };
    Rect lock = rectOf(coins + "/LockIMG"), name = rectOf(coins + "/Panel Title");
    // Along y, the lock must begin at or beyond the far edge of the name; one unit of overlap is
    // tolerated.
    EXPECT_GE(lock.y, name.y + name.height - 1) << "the lock covers the name";
  }
  tap(coins);
  EXPECT_FALSE(asking());

  // Levelled up while the menu is open (developer tools): the refresh unlocks.
  PlayerData p = stored();
  p.setLevel(10);
  save(p);
  // Only the save file was changed, so the open menu learns of level 10 through this call. Skill7
  // needs level 5 and now shows its price of 300.
  menu().refreshDataPanels();
  EXPECT_EQ(price(coins), "300");
  EXPECT_TRUE(shown(coins + "/ElementIMG"));
  EXPECT_FALSE(shown(coins + "/LockIMG"));
  tap(coins);
  EXPECT_TRUE(asking());
}

// A skill has one name: the shop's entry and the profile's row read the same.
TEST_F(ShopTest, EachSkillHasOneNameInTheShopAndTheProfile) {
  save(profile(2000, 10));
  enterMenu();
  tap("Canvas/StatsButton");
  frames(2);
  int compared = 0;
  // The shop is closed while the profile is open, so the search must include inactive objects to
  // find the shop's entries.
  for (auto* row : world().findObjectsOfType<SkillStat>(true)) {
    for (auto* e : world().findObjectsOfType<ShopElement>(true)) {
      if (e->groupId != "skill" || e->id != std::to_string(row->id)) continue;
      Transform* title = e->transform().find("Panel Title");
      ASSERT_NE(title, nullptr);
      ASSERT_NE(row->description, nullptr);
      auto* key = title->gameObject().getComponent<LocalizedText>();
      ASSERT_NE(key, nullptr);
      // Compares the row with the text behind the title's key, not with the title's drawn text,
      // which may not be filled in while the shop has not been opened.
      EXPECT_EQ(row->description->text, localized(key->key)) << "skill " << row->id;
      ++compared;
    }
  }
  // Without this count the test would pass even if no row ever met its shop entry.
  EXPECT_EQ(compared, 8);
}

TEST_F(ShopTest, TheFirstPurchaseCreatesTheSkillAndEachLevelCostsMoreUpToTheMaximum) {
  save(profile(2000, 1));
  enterMenu();
  openPage("SkillsButton");
  std::string time = entry("Skills", "Skill8");
  // A skill missing from the profile is shown at level 0 and can be bought; its absence is logged
  // as a warning.
  EXPECT_EQ(textOf(time + "/Level/Value"), "0");
  EXPECT_TRUE(logged("Shop Skill: ", LogLevel::Warning));

  std::vector<std::string> row;
  int coins = 2000;
  for (int level = 1; level <= 5; ++level) {
    row.push_back(price(time));
    // The price is read and deducted before the tap, because the label shows the next level's
    // price after the purchase.
    coins -= std::stoi(row.back());
    tap(time);
    ASSERT_TRUE(asking()) << level;
    yes();
    EXPECT_EQ(textOf(time + "/Level/Value"), std::to_string(level));
    if (level == 1) {
      // Kept in a local variable because getSkill gives a pointer into the profile; taken from a
      // temporary, it would dangle on the next line.
      PlayerData now = stored();
      const Skill* s = now.getSkill(8);
      ASSERT_NE(s, nullptr) << "the first purchase creates the skill";
      EXPECT_EQ(s->price, 100);
      EXPECT_FLOAT_EQ(s->value, 2.f);
      EXPECT_EQ(s->description, "Más tiempo");
      // The price paid and the coins before, not the next level's price.
      const AnalyticsEvent* e = lastPurchase();
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(textParam(*e, "Shop_product"), "skill_8");
      EXPECT_EQ(number(*e, "Price"), 100);
      EXPECT_EQ(number(*e, "Previous_wallet_status"), 2000);
    }
  }
  // The five prices add up to 1112, so 2000 coins are enough for every level and 888 remain.
  EXPECT_EQ(row, (std::vector<std::string>{"100", "150", "200", "298", "364"}));
  EXPECT_EQ(stored().getCoins(), coins);
  EXPECT_EQ(stored().getSkill(8)->level, 5);
  // Five purchases raise one skill; they must not add a new entry for each level.
  EXPECT_EQ(stored().skills.size(), 1u);

  // At the maximum: the max-level text, no coin, and taps do nothing.
  EXPECT_EQ(price(time), "Nivel máximo");
  EXPECT_FALSE(shown(time + "/Panel/Image"));
  tap(time);
  EXPECT_FALSE(asking());
  EXPECT_EQ(stored().getCoins(), coins);
  EXPECT_EQ(stored().getSkill(8)->level, 5);
}

TEST_F(ShopTest, ASkillAlreadyAtItsLimitShowsTheMaximumFromTheStart) {
  PlayerData p = profile(5000, 5);
  Skill s(7, 300, "coins", 1.f);
  s.setLevel(2);
  // Level 2 is the limit for this skill, and with 5000 coins only that limit can keep the question
  // from opening.
  p.skills.push_back(s);
  save(p);
  prefs().setString("Language", LocalizationManager::EN);
  enterMenu();
  openPage("SkillsButton");
  std::string coins = entry("Skills", "Skill7");
  EXPECT_EQ(price(coins), "Max level");
  EXPECT_EQ(textOf(coins + "/Level/Value"), "2");
  tap(coins);
  EXPECT_FALSE(asking());
  EXPECT_EQ(stored().getCoins(), 5000);

  // A profile without the skill again (the account reset): buyable from level 0.
  p.skills.clear();
  // Overwrites what the running menu may have saved with the test's own copy, now without skills.
  // The refresh must drop the maximum text and offer level 0 at 300 again.
  save(p);
  menu().refreshDataPanels();
  EXPECT_EQ(textOf(coins + "/Level/Value"), "0");
  EXPECT_EQ(price(coins), "300");
  tap(coins);
  EXPECT_TRUE(asking());
}

TEST_F(ShopTest, TheExtraLivesSkillRaisesTheMenusMaximumLives) {
  save(profile(1000));
  enterMenu();
  EXPECT_EQ(menu().getLivesToRefill(), 5);
  openPage("SkillsButton");
  tap(entry("Skills", "Skill1"));
  yes();
  EXPECT_EQ(menu().getLivesToRefill(), 6) << "at once, not at the menu's next start";

  // The next start with the refill period over fills up to the new maximum.
  PlayerData p = stored();
  // Starts from the stored profile so that the bought skill stays in it. With 2 lives left, a
  // refill to the old maximum would give 5, and only the raised one gives 6.
  p.setLivesNumber(2);
  save(p);
  ASSERT_TRUE(load("MainMenu"));
  seconds(1.5);
  EXPECT_EQ(stored().getLivesNumber(), 6);
  EXPECT_EQ(textOf("Canvas/LivesSM/LivesText"), "6");
}

TEST_F(ShopTest, BackGoesFromAPageToTheMainPageThenClosesTheShop) {
  save(profile(0));
  enterMenu();
  tap("Canvas/ShopButton");
  EXPECT_EQ(textOf(kBox + "/Title"), "Tienda");
  // The menu's own buttons are switched off while the shop is open and must be usable again once
  // it closes.
  EXPECT_FALSE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
  struct Case {
    const char* button;
    const char* page;
    const char* title;
  } pages[] = {{"BallsButton", "Balls", "Tienda - Bolas"},
               {"SkillsButton", "Skills", "Tienda - Habilidades"},
               {"EffectsButton", "Effects", "Tienda - Efectos"},
               {"ExtrasButton", "Extras", "Tienda - Potenciadores"}};
  // Each round ends on the main page, where the next round finds its button.
  for (auto& c : pages) {
    SCOPED_TRACE(c.page);
    tap(kBox + "/Main/" + c.button);
    EXPECT_TRUE(shown(kBox + "/" + c.page));
    EXPECT_FALSE(shown(kBox + "/Main"));
    EXPECT_EQ(textOf(kBox + "/Title"), c.title);
    tap(kBox + "/" + c.page + "/Back");  // the arrow goes one step back
    EXPECT_TRUE(shown(kBox + "/Main"));
    EXPECT_FALSE(shown(kBox + "/" + c.page));
    EXPECT_EQ(textOf(kBox + "/Title"), "Tienda");
  }

  // The back key (Escape, gamepad B): page, main page, out.
  tap(kBox + "/Main/SkillsButton");
  key("gamepad b");
  EXPECT_TRUE(shown(kShop));
  EXPECT_TRUE(shown(kBox + "/Main"));
  key("escape");
  EXPECT_FALSE(shown(kShop));
  // The Escape that closes the shop must not also reach the menu, where the same key opens the
  // exit question.
  EXPECT_FALSE(shown("Canvas/ExitPanel")) << "one press, one step";
  EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
}

TEST_F(ShopTest, TheKeyboardOpensAPageAndBuysWithoutAPointer) {
  save(profile(100));
  enterMenu();
  tap("Canvas/ShopButton");
  key("return");  // the first page is the default
  ASSERT_TRUE(shown(kBox + "/Balls"));
  key("return");  // on a page, the first entry is: the owned skin is chosen again, no step back
  EXPECT_TRUE(shown(kBox + "/Balls"));
  EXPECT_FALSE(asking());
  key("escape");
  tap(kBox + "/Main/ExtrasButton");
  UiSystem& ui = *uiSystem(world());
  // The focus walks only the shop's controls; the menu beneath is out of reach.
  auto reachable = ui.reachableSelectables();
  // An empty list would make the loop below pass without checking anything.
  EXPECT_FALSE(reachable.empty());
  for (auto* s : reachable) EXPECT_TRUE(s->transform().isChildOf(find(kShop)->transform())) << s->gameObject().name;
  ui.setFocus(find(entry("Extras", "Pack_speed"))->getComponent<Button>());
  key("return");
  ASSERT_TRUE(asking());
  // The focus is moved to Yes on purpose, since this dialog's default is No and Return alone would
  // decline.
  ui.setFocus(find("Canvas/ModalPanel/Box/Yes")->getComponent<Button>());
  key("return");
  EXPECT_EQ(stored().getBoosterSpeed(), 11);
  // The pack cost 40 of the 100 coins, paid once: the Return that opened the question must not
  // have bought anything by itself.
  EXPECT_EQ(stored().getCoins(), 60);
}

}  // namespace
}  // namespace kv::testing
