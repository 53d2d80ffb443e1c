// The profile's list of best rounds on the real main menu: opened from the statistics
// panel, it lists the best kept replay of each level with its score, length and date,
// says so when none is kept, and each row's "Watch" plays that round in the watch mode.
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/files.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/replay/best_rounds_list.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_watch.h"
#include "game/replay/replay_watch_button.h"
#include "game/results/week_challenge.h"
#include "game/shell/localized_text.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// These tests store made-up rounds first and start the menu afterwards, so the list is checked
// against what it reads back from the replay store. The fixture points the data folder at the
// test's own directory, enter() boots and taps its way to the panel, and rows() and cell() read
// the list as drawn. Rounds have to be kept before enter(), since nothing here refreshes an open
// list. A parameterised fixture built on the first repeats the steps per language.
const std::string kPanel = "Canvas/BestRoundsPanel";
const std::string kRows = kPanel + "/Box/List/Viewport/Content";

class BestRoundsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    savedDataDir_ = dataDir();
    setDataDir(dir_);
    prefs().setInt("privacy", 1);
    PlayerData p(4321, 7, 5, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10);
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  }
  void TearDown() override {
    // The base teardown runs while the data folder is still the test's own; the folder in use
    // before is put back last.
    ShellTest::TearDown();
    setDataDir(savedDataDir_);
  }
  // A kept round of `level` that scored `score` in `seconds` of play on 2027-01-04.
  static void keep(int level, int score, int seconds) {
    Replay r;
    r.buildId = replayBuildId();
    r.level = level;
    r.recordedAtUtcTicks = ticksFrom({2027, 1, 4, 10, 30, 0});
    // The length goes in twice, in agreement: seconds * 60 here and as many frames of 1/60 s
    // below. A 65 s round has 3900 and is listed as "1:05".
    r.outcome = {true, 3, 3, 0, 0, score, 5, "success", {0, 0, 0}, seconds * 60};
    r.frames.assign(size_t(seconds) * 60, ReplayFrame{1.f / 60, {}});
    ASSERT_TRUE(ReplayStore::keep(r));
  }
  void enter() {
    boot();
    installReplays(world());
    ASSERT_TRUE(load("MainMenu")) << logText();
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    seconds(1.5);
    tap("Canvas/StatsButton");
    ASSERT_TRUE(shown("Canvas/StatsPanel"));
    tap("Canvas/StatsPanel/Box/Player/BestRounds");
    ASSERT_TRUE(shown(kPanel));
  }
  std::vector<Transform*> rows() {
    std::vector<Transform*> out;
    // A destroyed row can still hang under its parent, so the children as they stand could be too
    // many; only live ones are counted.
    for (Transform* t : find(kRows)->transform().children())
      if (!t->gameObject().destroyed()) out.push_back(t);
    return out;
  }
  std::string cell(Transform* row, const char* name) { return textOf(row->path() + "/" + name); }
  std::string savedDataDir_;
};

TEST_F(BestRoundsTest, ListsEachLevelsBestRoundInLevelOrderWithScoreLengthAndDate) {
  keep(3, 1500, 65);
  // Level 1 is kept after level 3, so the order of the rows below comes from the level and not
  // from the order of keeping.
  keep(1, 800, 42);
  keep(1, 950, 30);  // better: replaces the first of level 1
  keep(1, 700, 20);  // worse: kept as a round, not as the best
  enter();
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(shown(kPanel + "/Box/Empty"));
  EXPECT_EQ(cell(r[0], "Level"), localized("stat_level") + " 1");
  EXPECT_EQ(cell(r[0], "Score"), "950");
  EXPECT_EQ(cell(r[0], "Time"), "0:30");
  EXPECT_EQ(cell(r[0], "Date"), "2027-01-04");
  EXPECT_EQ(cell(r[1], "Level"), localized("stat_level") + " 3");
  EXPECT_EQ(cell(r[1], "Score"), "1500");
  EXPECT_EQ(cell(r[1], "Time"), "1:05");
  EXPECT_EQ(r[1]->gameObject().getComponentInChildren<ReplayWatchButton>()->path, ReplayStore::bestPath(3));
  // The back key closes it over the statistics, which stay open.
  key("escape");
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown("Canvas/StatsPanel"));
}

TEST_F(BestRoundsTest, SaysSoWhenNoRoundIsKeptAndSkipsADamagedFile) {
  std::filesystem::create_directories(ReplayStore::folder());
  ASSERT_TRUE(files::writeFileAtomic(ReplayStore::bestPath(2), "KVRP\x01 not a replay"));
  enter();
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(shown(kPanel + "/Box/Empty"));
  EXPECT_NE(textOf(kPanel + "/Box/Empty"), "");
}

TEST_F(BestRoundsTest, WatchPlaysTheRowsRoundInTheWatchMode) {
  keep(2, 1200, 10);
  enter();
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  tap(r[0]->path() + "/Watch");
  seconds(1);
  ASSERT_TRUE(ReplayWatch::watching(world())) << logText();
  EXPECT_EQ(loads_.back(), "MiniGame");
  ASSERT_NE(ReplayPlayer::of(world()), nullptr);
  EXPECT_TRUE(ReplayPlayer::of(world())->playing());

  // The buttons under the caption, for a finger (the app's loop asks the watch each frame).
  ReplayWatch& watch = *ReplayWatch::of(world());
  // One tap of finger 5. The watch is polled by hand after the press and again after the release,
  // because no app loop runs here to do it. The ASSERT leaves only this lambda: a missing button
  // fails the test, but the lines after the call still run.
  auto press = [&](GameObject* b) {
    ASSERT_NE(b, nullptr);
    input(world()).scripted().touchDown(5, b->getComponent<RectTransform>()->screenRect().center());
    frames(1);
    watch.handleKeys(world());
    input(world()).scripted().touchUp(5);
    frames(1);
    watch.handleKeys(world());
  };
  auto label = [&] { return watch.pauseButton()->getComponentInChildren<UiText>()->text; };
  EXPECT_EQ(label(), localized("replay_watch_pause"));
  press(watch.pauseButton());
  EXPECT_TRUE(watch.paused);
  EXPECT_EQ(label(), localized("replay_watch_resume"));
  press(watch.pauseButton());
  EXPECT_FALSE(watch.paused);
  press(watch.fastButton());
  EXPECT_TRUE(watch.fast);
  EXPECT_EQ(watch.framesThisTick(), 4);
  EXPECT_TRUE(ReplayPlayer::of(world())->playing()) << "the finger never reached the round";
  press(watch.stopButton());
  seconds(1);
  EXPECT_FALSE(ReplayWatch::watching(world()));
  EXPECT_EQ(loads_.back(), "MainMenu");
}

TEST_F(BestRoundsTest, TheLengthAndDateTextsHoldForOddValues) {
  // 59.6 is rounded to 60 before it is split, hence "1:00" and not "0:60"; minutes are not carried
  // into hours, so 3600 gives "60:00". Negative and NaN lengths read as zero.
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"}, {-3, "0:00"}, {59.6, "1:00"}, {3600, "60:00"}, {std::nan(""), "0:00"}};
  for (auto c : cases) EXPECT_EQ(BestRoundRow::lengthText(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(BestRoundRow::dateText(0), "-");
  EXPECT_EQ(BestRoundRow::dateText(ticksFrom({1999, 12, 31, 23, 59, 59})), "1999-12-31");
}

class BestRoundsLanguageTest : public BestRoundsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BestRoundsLanguageTest, EveryCaptionFits) {
  prefs().setString("Language", GetParam());
  keep(1, 900, 40);
  enter();
  // Rebuilds the layout so the font sizes and line counts read below belong to the texts as now
  // shown.
  uiSystem(world())->rebuild(world());
  int checked = 0;
  // The true takes in inactive captions: they still need their key, but the size and line checks
  // further down are left to those on screen.
  for (auto* lt : find(kPanel)->getComponentsInChildren<LocalizedText>(true)) {
    auto* t = lt->getComponent<UiText>();
    ++checked;
    const std::string where = lt->gameObject().transform().path() + " ('" + lt->key + "')";
    EXPECT_NE(t->text.rfind("<>", 0), 0u) << where << " lacks its key";
    if (!lt->gameObject().activeInHierarchy()) continue;
    EXPECT_TRUE(!t->bestFit || t->shownFontSize() > t->minSize) << where << " squeezed: " << t->text;
    EXPECT_TRUE(t->wrap || t->lineCount() <= 1) << where << " wraps";
  }
  // Without a floor the loop would also pass on a panel that has lost its captions.
  EXPECT_GE(checked, 7);
}

// The case name is the two letters after the 14 characters of "localizedText_", so
// "localizedText_es.json" runs as "es".
INSTANTIATE_TEST_SUITE_P(Languages, BestRoundsLanguageTest,
                         ::testing::Values("localizedText_es.json", "localizedText_en.json", "localizedText_lt.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param).substr(14, 2); });

}  // namespace
}  // namespace kv::testing

