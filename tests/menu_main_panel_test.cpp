// The main menu on its real content with a set clock (a Wednesday, 2026-12-23 12:00) and
// a temporary data folder: lives refill at start-up and by the countdown, the week's
// end and its reward, the past days, play without lives, the advert, the level rewards
// and the account reset.
#include <algorithm>
#include <limits>

#include "engine/ui/icon.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/video_player.h"
#include "game/menus/video_controller.h"
#include "game/menus/main_panel.h"
#include "game/online/ads_panel.h"
#include "game/profile/profile_test_support.h"
#include "game/results/reward_controller.h"
#include "game/results/week_challenge.h"
#include "game/shell/links.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// The tests store a profile, start the menu on it and compare what is drawn with what is stored
// back, in places also with the analytics events sent. save() comes before enter(), because the
// menu settles refills, an ended week and past days while it starts. Dates and refill times are
// written relative to the set clock, and seconds() moves that time on, so the countdown values can
// be worked out beforehand. The advert service is a manual one held by the fixture: an advert has
// no outcome until the test answers it.
constexpr int64_t kMinute = 60 * kTicksPerSecond;

class MainMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
    analytics_ = std::make_shared<RecordingAnalytics>();
    setAnalyticsService(analytics_);
  }
  void TearDown() override {
    // Unhooked first, so nothing the base teardown does reports to this test's recorder.
    setAnalyticsService(nullptr);
    ShellTest::TearDown();
  }
  // Experience 0 and level 1, with a week made at the clock's current time. refillStart is when
  // the refill countdown began, or kRefillReferenceTicks when none is running.
  PlayerData profile(int lives, int64_t refillStart) {
    PlayerData p(0, 1, lives, refillStart, 1, 10, 10, 10);
    p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
    return p;
  }
  MainPanel& menu() { return *MainPanel::find(world()); }
  void enter() {
    boot();
    // The world gets a pointer to the fixture's own member, so the test can see which adverts were
    // asked for and answer them. It is set after each boot because the service belongs to the
    // world.
    world().setService<AdsService>(&ads_);
    ASSERT_TRUE(load("MainMenu")) << logText();
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    seconds(1.5);
  }
  int64_t now() const { return clock_->localTicks(); }
  // Counts the AdsVideo events whose Status equals the given text; an exact count shows an outcome
  // reported twice as well as one not reported.
  int adsEvents(const std::string& status) const {
    int n = 0;
    for (auto& e : analytics_->events)
      if (e.name == "AdsVideo")
        for (auto& p : e.params)
          if (p.name == "Status" && p.text == status) ++n;
    return n;
  }
  std::shared_ptr<RecordingAnalytics> analytics_;
  ManualAdsService ads_;
};

TEST_F(MainMenuTest, AProfileWhoseRefillStartIsTheReferenceInstantGetsItsLivesBack) {
  save(profile(1, PlayerData::kRefillReferenceTicks));
  enter();
  EXPECT_EQ(stored().getLivesNumber(), 5);
  EXPECT_EQ(textOf("Canvas/LivesSM/LivesText"), "5");
  EXPECT_TRUE(shown("Canvas/LivesSM"));
  EXPECT_FALSE(shown("Canvas/LivesLG"));
  EXPECT_EQ(prefs().getInt("firstTime", 1), 0);
}

TEST_F(MainMenuTest, TheExtraLivesSkillRaisesTheMaximum) {
  PlayerData p = profile(1, PlayerData::kRefillReferenceTicks);
  Skill s(1, 100, "lives", 1.9f);
  s.setLevel(1);
  p.skills.push_back(s);
  save(p);
  enter();
  // The skill's 1.9 at level 1 adds one whole life to the base of 5; the fraction is dropped, not
  // rounded up, or this would read 7.
  EXPECT_EQ(menu().getLivesToRefill(), 6);
  EXPECT_EQ(stored().getLivesNumber(), 6);
}

// The refill period of the scene is 2 minutes per life of a maximum of 5: 10 minutes.
TEST_F(MainMenuTest, NoLivesCountsDownFromTheRemainingTimeAndRefillsAtZero) {
  // The refill began 6:55 ago out of 10:00, so 3:05 is left at the save and 183.5 s after the 1.5
  // s of enter(), drawn as "3:03" with the fraction cut. The bar shows the share still left: 183.5
  // / 600, about 0.306.
  save(profile(0, now() - (10 * kMinute - (3 * kMinute + 5 * kTicksPerSecond))));
  enter();  // 1.5 s pass while the doors open
  EXPECT_TRUE(shown("Canvas/LivesLG"));
  EXPECT_FALSE(shown("Canvas/LivesSM"));
  EXPECT_EQ(textOf("Canvas/LivesLG/TimeRemaining"), "3:03");
  float fill = find("Canvas/LivesLG/BarBack/Fill")->getComponent<UiImage>()->fillAmount;
  EXPECT_NEAR(fill, 183.5 / 600.0, 0.01);

  // 183.5 - 182 leaves 1.5 s, so nothing is given yet. After 1.1 s more about 0.4 s would remain,
  // and the lives are already back: the refill comes when the whole seconds reach zero and does
  // not wait for the last fraction.
  seconds(182.0);
  EXPECT_TRUE(shown("Canvas/LivesLG")) << "a second and a half is still left";
  EXPECT_EQ(stored().getLivesNumber(), 0);
  seconds(1.1);
  EXPECT_TRUE(shown("Canvas/LivesSM"));
  EXPECT_EQ(textOf("Canvas/LivesSM/LivesText"), "5");
  EXPECT_EQ(stored().getLivesNumber(), 5);
}

TEST_F(MainMenuTest, TheCountdownShowsMinutesAndTwoDigitSeconds) {
  // Fractions are cut (3:05.5 reads "3:05"), minutes run past 59 without an hours part (75 minutes
  // read "75:00"), and a countdown already over reads "0:00" instead of going negative.
  struct Case {
    int64_t ticks;
    const char* text;
  } cases[] = {{5 * kMinute + 7 * kTicksPerSecond, "5:07"},
               {12 * kMinute + 30 * kTicksPerSecond, "12:30"},
               {3 * kMinute + 5 * kTicksPerSecond + kTicksPerSecond / 2, "3:05"},
               {0, "0:00"},
               {-kMinute, "0:00"},
               {75 * kMinute, "75:00"}};
  for (auto& c : cases) EXPECT_EQ(MainPanel::countdownText(c.ticks), c.text) << c.ticks;
}

// A period of an hour or more must not end when its minutes and seconds of the hour read
// 0:00 with a whole hour still to go.
TEST_F(MainMenuTest, ALongRefillPeriodDoesNotEndAtTheFirstFullHour) {
  save(profile(0, now()));
  boot();
  ASSERT_TRUE(load("MainMenu"));
  frames(1);
  // 30 minutes times 5 lives make a period of 150 minutes, and a start 90 minutes ago leaves 60:
  // the minutes and seconds of the hour are both zero while the total is not. The fields are set
  // on the live panel, and the changed profile must be saved before refreshDataPanels() so that
  // the panel works from it.
  menu().startTimeToRefill = 30;  // 30 minutes x 5 lives
  menu().startLivesAux = 5;
  PlayerData p = stored();
  p.setLivesRefillTime(now() - 90 * kMinute);  // exactly one hour left
  save(p);
  menu().refreshDataPanels();
  frames(2);
  EXPECT_TRUE(shown("Canvas/LivesLG"));
  EXPECT_EQ(stored().getLivesNumber(), 0);
}

TEST_F(MainMenuTest, PlayWithoutLivesOpensTheAdvertOfferAndStays) {
  save(profile(0, now()));
  enter();
  tap("Canvas/PlayButton");
  EXPECT_TRUE(shown("Canvas/AdsPanel"));
  EXPECT_TRUE(WindowsLoading::levelToLoad.empty());
  EXPECT_FALSE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
  // No Language preference is set, so the text comes in Spanish; the 5 is the maximum the advert
  // would restore.
  EXPECT_EQ(textOf("Canvas/AdsPanel/Box/Text"), "Mira un vídeo y recupera 5 vidas");
  seconds(1);
  EXPECT_EQ(world().sceneName(), "MainMenu");
}

TEST_F(MainMenuTest, AFinishedAdvertGivesTheMaximumLivesAndClearsTheCountdown) {
  save(profile(0, now()));
  enter();
  tap("Canvas/PlayButton");
  tap("Canvas/AdsPanel/Box/Watch");
  EXPECT_FALSE(shown("Canvas/AdsPanel"));
  ASSERT_EQ(ads_.shown, std::vector<std::string>{"rewardedVideo"});
  ASSERT_TRUE(ads_.answer(AdResult::Finished));
  frames(1);
  EXPECT_EQ(stored().getLivesNumber(), 5);
  // The reference instant is how the profile says that no countdown is running. Were the old start
  // time kept, a countdown would still be pending beside full lives.
  EXPECT_EQ(stored().getLivesRefillTime(), PlayerData::kRefillReferenceTicks);
  EXPECT_EQ(textOf("Canvas/LivesSM/LivesText"), "5");
  EXPECT_TRUE(shown("Canvas/LivesSM"));
  EXPECT_EQ(adsEvents("Completed"), 1);
  EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);

  // The next start finds nothing pending.
  ASSERT_TRUE(load("MainMenu"));
  seconds(1.5);
  EXPECT_TRUE(shown("Canvas/LivesSM"));
  EXPECT_EQ(stored().getLivesNumber(), 5);
}

TEST_F(MainMenuTest, EveryAdvertOutcomeIsReportedOnceAndOnlyTheFinishedOneGrants) {
  struct Case {
    // The numbers are cast to AdResult, so they tie these two outcomes to their enum values; the
    // finished outcome has its own test above.
    int result;
    const char* status;
  } cases[] = {{0, "Failed"}, {1, "Skipped"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.status);
    analytics_->events.clear();
    save(profile(0, now()));
    enter();
    tap("Canvas/PlayButton");
    tap("Canvas/AdsPanel/Box/Watch");
    ASSERT_TRUE(ads_.answer(static_cast<AdResult>(c.result)));
    EXPECT_EQ(stored().getLivesNumber(), 0);
    EXPECT_EQ(adsEvents(c.status), 1);
  }
}

// The close button and the back key decline alike: each reports "Cancelled" once.
TEST_F(MainMenuTest, DecliningTheOfferReportsCancelledOnceAndGrantsNothing) {
  save(profile(0, now()));
  // With no advert ready, Watch leaves the offer open, so both rounds of the loop end in a
  // refusal. They share one world and one recorder, hence the count is compared with the one taken
  // before.
  ads_.ready = false;
  enter();
  for (bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "back key" : "close button");
    int before = adsEvents("Cancelled");
    tap("Canvas/PlayButton");
    tap("Canvas/AdsPanel/Box/Watch");  // not ready: the offer stays
    EXPECT_TRUE(shown("Canvas/AdsPanel"));
    if (backKey) key("escape");
    else tap("Canvas/AdsPanel/Box/Close");
    EXPECT_FALSE(shown("Canvas/AdsPanel"));
    // The back key must be used up by the offer: were it passed on, the quit question would open
    // as well.
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
    EXPECT_EQ(adsEvents("Cancelled"), before + 1);
    EXPECT_EQ(stored().getLivesNumber(), 0);
    EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
  }
}

TEST_F(MainMenuTest, AnEndedWeekIsReplacedWithoutStarsAndPaidWithThem) {
  // The three counts cover no reward, a plain multiple and the bonus. The factor is the number of
  // stars, except that 3 stars pay 4 times: 400 experience and 6 coins become 800 and 12 for two
  // stars, 1600 and 24 for three.
  for (int stars : {0, 2, 3}) {
    SCOPED_TRACE(stars);
    PlayerData p = profile(5, PlayerData::kRefillReferenceTicks);
    p.weekChallenge->setEndDate(DateTime::today().addDays(-3));
    p.weekChallenge->setStars(stars);
    p.weekChallenge->setRewardExperience(400);
    p.weekChallenge->setRewardCoins(6);
    save(p);
    enter();
    PlayerData after = stored();
    auto counter4 = [&](const PlayerData& d) {
      for (auto& r : d.rewards)
        if (r.Id() == 4) return r.Score();
      return 0;
    };
    if (stars == 0) {
      EXPECT_FALSE(shown("Canvas/ChallengeRewardPanel"));
      EXPECT_GE(after.weekChallenge->EndDate().ticks, DateTime::today().ticks) << "a new week at once";
      continue;
    }
    EXPECT_TRUE(shown("Canvas/ChallengeRewardPanel"));
    EXPECT_EQ(after.weekChallenge->Stars(), stars) << "the old week stays until the reward is taken";
    EXPECT_EQ(counter4(after), stars == 3 ? 1 : 0);
    int m = stars == 3 ? 4 : stars;
    EXPECT_EQ(textOf("Canvas/ChallengeRewardPanel/Box/Exp"), std::to_string(400 * m));
    EXPECT_EQ(textOf("Canvas/ChallengeRewardPanel/Box/Coins"), std::to_string(6 * m));
    tap("Canvas/ChallengeRewardPanel/Box/Take");
    PlayerData paid = stored();
    EXPECT_EQ(paid.getCoins(), 6 * m);
    EXPECT_EQ(paid.getExperience(), 400 * m);
    EXPECT_EQ(paid.weekChallenge->Stars(), 0);
    EXPECT_GE(paid.weekChallenge->EndDate().ticks, DateTime::today().ticks);
    EXPECT_FALSE(shown("Canvas/ChallengeRewardPanel"));
  }
}

// An ended three-star week waits for its reward over several start-ups: counter 4 rises
// once, the quit question's "no" leaves the reward panel blocking the menu, and the week
// that replaces it after "Take" is drawn as a restart would draw it.
TEST_F(MainMenuTest, AnEndedThreeStarWeekCountsOnceStaysVeiledAndIsRedrawnWhenReplaced) {
  PlayerData p = profile(5, PlayerData::kRefillReferenceTicks);
  p.weekChallenge->setEndDate(DateTime::today().addDays(-3));
  p.weekChallenge->setStars(3);
  // All seven days are completed, so that marks of the old week would show up in the new one if
  // the panel were not redrawn.
  for (auto& d : p.weekChallenge->Week()) d.setCompleted(true);
  save(p);
  auto counter4 = [&] {
    for (auto& r : stored().rewards)
      if (r.Id() == 4) return r.Score();
    return 0;
  };
  enter();
  EXPECT_EQ(counter4(), 1);
  // The ended week stays stored until Take, so each of these start-ups finds it again; the counter
  // must not rise with them.
  for (int restart = 0; restart < 3; ++restart) {
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
  }
  EXPECT_EQ(counter4(), 1) << "restarting before taking the reward farms the counter";
  ASSERT_TRUE(shown("Canvas/ChallengeRewardPanel"));

  // The quit question opens over the reward panel. Closing it must leave the veil for the panel
  // beneath, or the menu could be played past the reward.
  key("escape");
  ASSERT_TRUE(shown("Canvas/ExitPanel"));
  tap("Canvas/ExitPanel/Box/No");
  EXPECT_FALSE(shown("Canvas/ExitPanel"));
  EXPECT_TRUE(shown("Canvas/VeilPanel")) << "the reward panel lost its veil";
  tap("Canvas/PlayButton");
  EXPECT_TRUE(WindowsLoading::levelToLoad.empty()) << "the menu behind the reward panel works";

  // Stars as the scene tints them before any are earned.
  auto starColor = [&](int i) {
    return find("Canvas/WeekPanel/Box/Star" + std::to_string(i))->getComponent<UiImage>()->color;
  };
  tap("Canvas/ChallengeRewardPanel/Box/Take");
  EXPECT_FALSE(shown("Canvas/VeilPanel"));
  tap("Canvas/WeekButton");
  ASSERT_TRUE(shown("Canvas/WeekPanel"));
  auto bg = [&](int d) { return find("Canvas/WeekPanel/Box/Days/Day" + std::to_string(d))->getComponent<UiImage>()->color; };
  auto mark = [&](int d) { return shown("Canvas/WeekPanel/Box/Days/Day" + std::to_string(d) + "/Mark"); };
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  // A Wednesday: Monday and Tuesday are gone, today stands out, the rest are open.
  EXPECT_EQ(bg(0), grey);
  EXPECT_EQ(bg(1), grey);
  EXPECT_NE(bg(2), grey);
  EXPECT_NE(bg(2), bg(3)) << "today's highlight";
  for (int d = 3; d < 7; ++d) EXPECT_NE(bg(d), grey) << d;
  // Day 0 is marked because it is gone; day 4 is still to come, and a mark there would be left
  // from the completed old week.
  EXPECT_TRUE(mark(0));
  EXPECT_FALSE(mark(4));
  for (int i = 0; i < 3; ++i) EXPECT_NE(starColor(i), (Color{1, 1, 1, 1})) << "star " << i << " lit in a week of 0 stars";

  // What a restart draws is the same.
  std::vector<Color> before;
  // Taken from the panel as redrawn in place after Take; the colours drawn from the stored profile
  // after a reload must match them day by day.
  for (int d = 0; d < 7; ++d) before.push_back(bg(d));
  ASSERT_TRUE(load("MainMenu"));
  seconds(1.5);
  tap("Canvas/WeekButton");
  for (int d = 0; d < 7; ++d) EXPECT_EQ(bg(d), before[size_t(d)]) << d;
  EXPECT_EQ(counter4(), 1);
}

// Rating the game lights the rewards badge at once (its reward is claimable), and each
// prize is shown with the coin or experience icon after its amount.
TEST_F(MainMenuTest, RatingLightsTheBadgeAtOnceAndPrizesCarryTheirIcons) {
  save(profile(5, PlayerData::kRefillReferenceTicks));
  std::vector<std::string> opened;
  // The opener holds a reference to this local list, so it is taken out again before the test
  // ends; returning true tells the game the page was opened.
  setLinkOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  enter();
  EXPECT_FALSE(shown("Canvas/RewardsButton/Badge"));
  tap("Canvas/AccountButton");
  tap("Canvas/AccountPanel/Box/Rate");
  setLinkOpener(nullptr);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(shown("Canvas/RewardsButton/Badge")) << "the badge waits for a restart";
  key("escape");
  tap("Canvas/RewardsButton");
  const std::string pay = "Canvas/RewardsPanel/Box/List/Reward0/Pay/";
  for (auto [text, icon, glyph] : {std::tuple{"Coins", "CoinIcon", "monetization_on"}, {"Xp", "XpIcon", "trending_up"}}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(shown(pay + icon));
    EXPECT_EQ(find(pay + icon)->getComponent<UiIcon>()->icon, glyph);
    Rect t = find(pay + text)->getComponent<RectTransform>()->screenRect();
    Rect i = find(pay + icon)->getComponent<RectTransform>()->screenRect();
    EXPECT_GE(i.x, t.x + t.width - 1) << "the icon follows its amount";
    EXPECT_NE(textOf(pay + text), "0 x");
  }
}

// Rating with no browser to open the store: the player is told, with the address.
TEST_F(MainMenuTest, ALinkNoBrowserCouldOpenSaysSo) {
  save(profile(5, PlayerData::kRefillReferenceTicks));
  setLinkOpener([](const std::string&) { return false; });
  enter();
  tap("Canvas/AccountButton");
  tap("Canvas/AccountPanel/Box/Rate");
  setLinkOpener(nullptr);
  bool told = false;
  for (auto* t : world().findObjectsOfType<UiText>())
    told |= t->text.rfind("No se pudo abrir el navegador. La página es https://", 0) == 0;
  EXPECT_TRUE(told);
}

// Panels with room to breathe: the heart of the out-of-lives offer stands clear of its
// buttons, and the signed-out account panel says what signing in gives.
TEST_F(MainMenuTest, TheOfferAndTheSignedOutAccountPanelAreLaidOutClear) {
  save(profile(0, now()));
  enter();
  // Screen y grows upward: a rectangle's y is its lower edge and y + height its upper. So the
  // heart must clear the top of both buttons by 15, and the benefit rows must lie between the top
  // of Rate and the bottom of SignIn.
  auto rect = [&](const std::string& p) { return find(p)->getComponent<RectTransform>()->screenRect(); };
  tap("Canvas/PlayButton");
  ASSERT_TRUE(shown("Canvas/AdsPanel"));
  Rect heart = rect("Canvas/AdsPanel/Box/Heart");
  for (const char* b : {"Watch", "Close"})
    EXPECT_GE(heart.y - (rect(std::string("Canvas/AdsPanel/Box/") + b).y + rect(std::string("Canvas/AdsPanel/Box/") + b).height), 15.f)
        << "the heart touches " << b;
  key("escape");
  tap("Canvas/AccountButton");
  ASSERT_TRUE(shown("Canvas/AccountPanel/Box/LoginPanel/Benefits"));
  Rect signIn = rect("Canvas/AccountPanel/Box/LoginPanel/SignIn");
  Rect rate = rect("Canvas/AccountPanel/Box/Rate");
  for (int i = 0; i < 3; ++i) {
    const std::string row = "Canvas/AccountPanel/Box/LoginPanel/Benefits/Row" + std::to_string(i);
    EXPECT_FALSE(textOf(row + "/Text").empty()) << i;
    Rect r = rect(row);
    EXPECT_LT(r.y + r.height, signIn.y) << "row " << i << " under the sign-in button";
    EXPECT_GT(r.y, rate.y + rate.height) << "row " << i << " above the bottom buttons";
  }
}

// The out-of-lives offer plays the heart clip the game ships: once prepared the heart
// shows the clip's picture and moves on with time; stopVideo stops it, playVideo starts
// it over.
TEST_F(MainMenuTest, TheOfferPlaysItsHeartClip) {
  save(profile(0, now()));
  enter();
  tap("Canvas/PlayButton");
  ASSERT_TRUE(shown("Canvas/AdsPanel"));
  GameObject* heart = find("Canvas/AdsPanel/Box/Heart");
  auto* player = heart->getComponent<VideoPlayer>();
  auto* controller = heart->getComponent<VideoController>();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(controller, nullptr);
  // The clip needs some frames to get ready, so playback is awaited for at most 120 of them; a
  // clip that never starts then fails the ASSERT instead of hanging the test.
  for (int i = 0; i < 120 && !player->isPlaying(); ++i) frames(1);
  ASSERT_TRUE(player->isPlaying()) << "the clip never got ready";
  EXPECT_FALSE(player->failed());
  EXPECT_GT(player->frameCount(), 10);
  EXPECT_EQ(heart->getComponent<UiImage>()->sprite, player->texture());
  const int first = player->frame();
  seconds(0.5);
  EXPECT_NE(player->frame(), first) << "the clip moves on";
  controller->stopVideo();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), 0);
  controller->playVideo();
  frames(2);
  EXPECT_TRUE(player->isPlaying());
}

// Values no play can store (a flipped bit, another program): the menu reads them in range.
TEST_F(MainMenuTest, AHostileProfileGetsFiniteLivesSaneGoalsAndSaturatedCoins) {
  PlayerData p = profile(1, PlayerData::kRefillReferenceTicks);
  // 3e38 is still a finite float but far beyond any int, so a plain conversion to a number of
  // lives would be undefined. The extra lives stop at 95.
  Skill s(1, 100, "lives", 3e38f);
  s.setLevel(1);
  p.skills.push_back(s);
  // Level and coins are written to the fields directly, without the setters. The week's reward of
  // 6 x 4 = 24 coins has no room above the int32 maximum, so the sum must stop there and not wrap
  // to a negative balance.
  p.level = -5;
  p.coins = std::numeric_limits<int32_t>::max();
  p.weekChallenge->setEndDate(DateTime::today().addDays(-3));
  p.weekChallenge->setStars(3);
  p.weekChallenge->setRewardCoins(6);
  save(p);
  enter();
  EXPECT_EQ(menu().getLivesToRefill(), 5 + 95) << "the extra-lives skill tops out";
  tap("Canvas/ChallengeRewardPanel/Box/Take");
  PlayerData paid = stored();
  EXPECT_EQ(paid.getCoins(), std::numeric_limits<int32_t>::max());
  ASSERT_TRUE(paid.weekChallenge);
  // The week made on Take comes from a profile whose level was saved as -5, yet its goals must all
  // be positive.
  for (auto& day : paid.weekChallenge->Week())
    for (auto& c : day.Challenges()) EXPECT_GT(c.GoalValue(), 0) << c.Type();
}

TEST_F(MainMenuTest, DaysBeforeTodayAreMarkedGone) {
  struct Case {
    DateTimeParts day;
    int gone;  // days 0 .. gone-1 are gone
  } cases[] = {{{2026, 12, 21, 9, 0, 0}, 0},   // Monday
               {{2026, 12, 23, 9, 0, 0}, 2},   // Wednesday
               {{2026, 12, 27, 9, 0, 0}, 6}};  // Sunday
  for (auto& c : cases) {
    SCOPED_TRACE(c.gone);
    // The week is made while the clock stands on its Monday, then the clock moves on before the
    // menu starts, so a week from the same Monday is seen from three days. On Sunday, index 6,
    // days 0 to 5 are gone and today is not.
    clock_->setLocal({2026, 12, 21, 8, 0, 0});
    PlayerData p = profile(5, PlayerData::kRefillReferenceTicks);  // generated on the Monday
    save(p);
    clock_->setLocal(c.day);
    enter();
    auto w = stored().weekChallenge.value();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.Week()[size_t(i)].Gone(), i < c.gone) << i;
  }
}

TEST_F(MainMenuTest, TheWeekPanelShowsTodaysProgressAndGreysThePast) {
  PlayerData p = profile(5, PlayerData::kRefillReferenceTicks);
  // A reference into p, so the progress set through it is what gets saved, and the goal can still
  // be read from it after the menu has started.
  auto& today = p.weekChallenge->Week()[2];  // Wednesday
  today.Challenges()[0].setCurrentValue(1);
  save(p);
  enter();
  tap("Canvas/WeekButton");
  ASSERT_TRUE(shown("Canvas/WeekPanel"));
  const auto& c = today.Challenges()[0];
  EXPECT_EQ(textOf("Canvas/WeekPanel/Box/Days/Day2/Line0/Count"), "1/" + std::to_string(c.GoalValue()));
  auto bg = [&](int d) { return find("Canvas/WeekPanel/Box/Days/Day" + std::to_string(d))->getComponent<UiImage>()->color; };
  EXPECT_EQ(bg(0), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_NE(bg(2), bg(3)) << "today stands out";
  EXPECT_NE(find("Canvas/WeekPanel/Box/Days/Day2/Line0/Icon")->getComponent<UiIcon>()->icon, "");
  key("escape");
  EXPECT_FALSE(shown("Canvas/WeekPanel"));
  EXPECT_FALSE(shown("Canvas/ExitPanel"));
}

TEST_F(MainMenuTest, AClaimPaysSpendsTheTargetAndLightsTheBadgeUntilTaken) {
  PlayerData p = profile(5, PlayerData::kRefillReferenceTicks);
  RewardObject r(0);  // rounds won: 5, then 20, 80 (multiplier 4)
  // 7 rounds against a goal of 5: claiming spends the 5 and keeps 2, moves on to step 1 and raises
  // the goal to 5 x 4 = 20. With 2 of 20 nothing is claimable, so the button and the badge go.
  r.setScore(7);
  p.rewards.push_back(r);
  save(p);
  enter();
  EXPECT_TRUE(shown("Canvas/RewardsButton/Badge"));
  tap("Canvas/RewardsButton");
  const std::string e = "Canvas/RewardsPanel/Box/List/Reward0/";
  EXPECT_TRUE(shown(e + "Claim"));
  EXPECT_EQ(textOf(e + "Detail"), "Gana 5 rondas");
  tap(e + "Claim");
  PlayerData after = stored();
  auto it = std::find_if(after.rewards.begin(), after.rewards.end(), [](auto& x) { return x.Id() == 0; });
  ASSERT_NE(it, after.rewards.end());
  EXPECT_EQ(it->Score(), 2);
  EXPECT_EQ(it->Active(), 1);
  EXPECT_EQ(after.getCoins(), 20);
  EXPECT_EQ(after.getExperience(), 500);
  EXPECT_FALSE(shown(e + "Claim"));
  EXPECT_EQ(textOf(e + "Progress/Text"), "2 / 20");
  EXPECT_EQ(textOf(e + "Detail"), "Gana 20 rondas");
  EXPECT_FALSE(shown("Canvas/RewardsButton/Badge"));
  EXPECT_EQ(textOf("Canvas/CoinsBox/CoinsText"), "20");
}

TEST_F(MainMenuTest, AFullResetLeavesOnlyTheFirstRunFlagAndANewWeek) {
  PlayerData p = profile(2, PlayerData::kRefillReferenceTicks);
  p.setCoins(999);
  p.setLevel(7);
  save(p);
  prefs().setInt("sync", 1);
  prefs().setFloat("SfxVol", 0.2f);
  enter();
  menu().resetPlayer();
  ASSERT_TRUE(shown("Canvas/ModalPanel"));
  tap("Canvas/ModalPanel/Box/Yes");
  // Start-up sets this flag to 0, so the 1 was written by the reset; the default of 0 makes a
  // missing key fail.
  EXPECT_EQ(prefs().getInt("firstTime", 0), 1);
  EXPECT_FALSE(prefs().hasKey("sync"));
  EXPECT_FALSE(prefs().hasKey("privacy"));
  EXPECT_FALSE(prefs().hasKey("SfxVol"));
  PlayerData fresh = stored();
  EXPECT_EQ(fresh.getCoins(), 0);
  EXPECT_EQ(fresh.getLevel(), 1);
  EXPECT_TRUE(fresh.weekChallenge.has_value());
  EXPECT_TRUE(logged("NULL: No existe ningún challenge anterior."));
  EXPECT_EQ(WindowsLoading::levelToLoad, "MainMenu");
}

TEST_F(MainMenuTest, DecliningTheResetKeepsTheProfile) {
  PlayerData p = profile(2, PlayerData::kRefillReferenceTicks);
  p.setCoins(999);
  save(p);
  enter();
  menu().resetPlayer();
  tap("Canvas/ModalPanel/Box/No");
  EXPECT_EQ(stored().getCoins(), 999);
  EXPECT_TRUE(logged("Evita borrar cuenta"));
}

TEST_F(MainMenuTest, TheTutorialButtonCountsAndSavesTheStatistic) {
  save(profile(5, PlayerData::kRefillReferenceTicks));
  enter();
  tap("Canvas/TutorialButton");
  EXPECT_EQ(WindowsLoading::levelToLoad, "Tutorial");
  // at() throws if the counter was never stored, so a statistic not saved by the time the scene
  // change is asked for fails here.
  EXPECT_EQ(stored().StatItems().at("tutorial"), 1);
}

// Keyboard and gamepad players reach every panel's controls and leave it with the back key.
TEST_F(MainMenuTest, EveryPanelOpensFromTheKeyboardAndTheBackKeyClosesIt) {
  save(profile(5, PlayerData::kRefillReferenceTicks));
  enter();
  struct Case {
    const char* button;
    const char* panel;
    const char* inside;
    const char* back;
  } cases[] = {{"WeekButton", "WeekPanel", "WeekPanel/Box/Close", "escape"},
               {"RewardsButton", "RewardsPanel", "RewardsPanel/Box/Close", "gamepad b"},
               {"SettingsButton", "SettingsPanel", "SettingsPanel/Box/Music/Track", "escape"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.panel);
    const std::string canvas = "Canvas/";
    // A fatal failure inside the helper returns from the helper alone; the wrapper stops this test
    // too, so a panel left open does not upset the next case.
    ASSERT_NO_FATAL_FAILURE(
        opensByKeyboardAndCloses(canvas + c.button, canvas + c.panel, canvas + c.inside, c.back, "Canvas/PlayButton"));
  }
}

}  // namespace
}  // namespace kv::testing
