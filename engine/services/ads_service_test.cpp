// The local advertising service: warm-up, the played overlay with its countdown and skip
// button, the scripted outcomes, answers always on a later frame and exactly once, and
// what a scene change or a failing handler does.
#include "engine/services/ads_service.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

// Fixture with a World that has input and UI but is driven by hand: nothing moves until frame() is
// called. install() must come before show(), countdown() or anything else that uses ads, which
// stays null until then.
struct Ads : ::testing::Test {
  World world;
  LocalAdsService* ads = nullptr;
  std::vector<AdResult> results;
  void SetUp() override {
    setLogSink([](LogLevel, const std::string&) {});
    installInput(world, false);
    installUi(world);
    uiSystem(world)->setScreenSize(1920, 1080);
    // Accepts any scene name, so that loadScene("Next") below succeeds without real scene content.
    world.setSceneBuilder([](World&, const std::string&) { return true; });
  }
  void TearDown() override { setLogSink(nullptr); }
  void install(AdsMode mode, float warmUp = 1, float duration = 5) {
    AdsConfig c;
    c.mode = mode;
    c.warmUpSeconds = warmUp;
    c.durationSeconds = duration;
    // The scripted length is fixed at a quarter second, so seconds(0.5f) covers a scripted answer
    // with room to spare.
    c.scriptedSeconds = 0.25f;
    ads = &installAds(world, c);
  }
  void frame() { world.frame(0.05); }
  // Runs s as whole frames of 0.05 s, so 1.1 becomes 22 frames. Rounding matters: a float quotient
  // a hair below 22 would otherwise be cut to 21.
  void seconds(float s) {
    for (int i = 0; i < int(std::lround(s / 0.05f)); ++i) frame();
  }
  void show() {
    ads->show(kRewardedVideoPlacement, [this](AdResult r) { results.push_back(r); });
  }
  // Looks the text up afresh at each call because the overlay comes and goes; null when there is
  // no overlay or no such child.
  UiText* countdown() const {
    auto* o = ads->overlay() ? ads->overlay()->transform().find("Screen/Countdown/Seconds") : nullptr;
    return o ? o->gameObject().getComponent<UiText>() : nullptr;
  }
  // Press and release fall on separate frames, so the UI sees each state once. A tap therefore
  // also advances the advert by 0.1 s.
  void tap(Vec2 p) {
    input(world).scripted().touchDown(0, p);
    frame();
    input(world).scripted().touchUp(0);
    frame();
  }
};

TEST_F(Ads, ReadyAfterTheWarmUpAndAgainAfterEachAdvert) {
  install(AdsMode::Play, 1);
  EXPECT_EQ(adsService(world), ads);
  EXPECT_FALSE(ads->isReady(kRewardedVideoPlacement));
  world.time().timeScale = 0;  // a paused game does not stop the service's clock
  seconds(1.1f);
  EXPECT_TRUE(ads->isReady(kRewardedVideoPlacement));
  EXPECT_FALSE(ads->isReady("interstitial")) << "unknown placements are never ready";
  show();
  EXPECT_FALSE(ads->isReady(kRewardedVideoPlacement)) << "not while one plays";
  // Skipping starts a new warm-up: one frame later the placement is still not ready, and 1.1 s
  // more passes the one-second wait.
  ads->skip();
  frame();
  EXPECT_FALSE(ads->isReady(kRewardedVideoPlacement));
  seconds(1.1f);
  EXPECT_TRUE(ads->isReady(kRewardedVideoPlacement));
}

TEST_F(Ads, APlayedAdvertCountsDownAndFinishesOnceOnALaterFrame) {
  install(AdsMode::Play, 0, 3);
  frame();
  adsService(world)->setTexts({"Reklama", "Žiūrėk iki galo ir gausi prizą.", "Praleisti"});
  show();
  EXPECT_TRUE(results.empty()) << "never inside show()";
  ASSERT_TRUE(ads->overlay());
  ASSERT_TRUE(countdown());
  auto textOf = [&](const char* path) { return ads->overlay()->transform().find(path)->gameObject().getComponent<UiText>()->text; };
  EXPECT_EQ(textOf("Screen/Title"), "Reklama");
  EXPECT_EQ(textOf("Screen/Message"), "Žiūrėk iki galo ir gausi prizą.");
  // rfind with position 0 tests for a prefix, so the label may carry more text after the given
  // word.
  EXPECT_EQ(textOf("Screen/Skip/Label").rfind("Praleisti", 0), 0u);
  frame();
  // One frame in, 2.95 s remain and the text reads 3; 30 frames later 1.45 s remain and it reads
  // 2. The expected number is thus the remaining time rounded up.
  EXPECT_EQ(countdown()->text, "3");
  EXPECT_TRUE(ads->isShowing());
  seconds(1.5f);
  EXPECT_EQ(countdown()->text, "2");
  // The overlay is drawn above everything and its veil takes every press.
  auto* under = world.createObject("Canvas");
  under->addComponent<Canvas>();
  under->addComponent<RectTransform>();
  auto* b = world.createObject("Play", &under->transform());
  // The button fills the screen, so the same tap at (200, 200) proves both halves: blocked under
  // the overlay, counted once the overlay is gone.
  b->addComponent<RectTransform>()->sizeDelta = {1920, 1080};
  b->addComponent<UiImage>();
  int clicks = 0;
  b->addComponent<Button>()->onClick.addListener([&] { ++clicks; });
  tap({200, 200});
  EXPECT_EQ(clicks, 0);
  // Frames so far add up to 0.05 + 1.5 + 0.1 for the tap + 1.5 = 3.15 s, just past the
  // three-second advert.
  seconds(1.5f);
  ASSERT_EQ(results, std::vector<AdResult>{AdResult::Finished});
  EXPECT_FALSE(ads->isShowing());
  frame();
  EXPECT_EQ(ads->overlay(), nullptr);
  EXPECT_EQ(world.find("AdvertOverlay"), nullptr) << "the overlay is gone";
  seconds(2);
  EXPECT_EQ(results.size(), 1u) << "exactly once";
  tap({200, 200});
  EXPECT_EQ(clicks, 1) << "the game takes presses again";
}

// The circling stars never cross the title or the message.
TEST_F(Ads, TheStarsKeepClearOfTheTitle) {
  // Thirty seconds keep the advert playing through all 160 frames, which take eight.
  install(AdsMode::Play, 0, 30);
  frame();
  show();
  ASSERT_TRUE(ads->overlay());
  auto rectOf = [&](Transform* t) { return t->gameObject().getComponent<RectTransform>()->screenRect(); };
  // Strict comparisons: rectangles that merely share an edge do not overlap.
  auto overlaps = [](Rect a, Rect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  Transform* screen = ads->overlay()->transform().find("Screen");
  for (int step = 0; step < 160; ++step) {  // eight seconds: more than a whole turn
    frame();
    Rect title = rectOf(screen->find("Title")), message = rectOf(screen->find("Message"));
    for (Transform* c : screen->children()) {
      if (c->gameObject().name != "Star") continue;
      Rect r = rectOf(c);
      ASSERT_FALSE(overlaps(r, title)) << "a star over the title at step " << step;
      ASSERT_FALSE(overlaps(r, message)) << "a star over the message at step " << step;
    }
  }
}

TEST_F(Ads, TheSkipButtonAnswersSkippedByPointerOrKeyboard) {
  // Both rounds use one service, installed in the first. The second show() relies on the zero
  // warm-up making the placement ready again after a frame.
  for (bool keyboard : {false, true}) {
    results.clear();
    if (!ads) install(AdsMode::Play, 0, 5);
    frame();
    show();
    frame();
    auto* skip = ads->overlay()->transform().find("Screen/Skip");
    ASSERT_TRUE(skip);
    if (keyboard) {
      // Only the skip button is reachable; the first Enter focuses it, the second presses.
      for (int i = 0; i < 2; ++i) {
        input(world).scripted().tapKey("return");
        frame();
        frame();
      }
    } else {
      tap(skip->gameObject().getComponent<RectTransform>()->screenRect().center());
    }
    frame();
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped}) << (keyboard ? "keyboard" : "pointer");
    EXPECT_FALSE(ads->isShowing());
  }
}

TEST_F(Ads, ScriptedModesAnswerAsToldAndNotReadyAnswersFailed) {
  // What each mode should give: the isReady answer, whether show() brings up an overlay, and the
  // one result delivered.
  struct Case {
    AdsMode mode;
    bool ready, overlay;
    AdResult result;
  };
  const Case cases[] = {
      {AdsMode::Finished, true, true, AdResult::Finished},
      {AdsMode::Skipped, true, true, AdResult::Skipped},
      {AdsMode::Failed, true, false, AdResult::Failed},
      {AdsMode::Unready, false, false, AdResult::Failed},
  };
  // The cases share this service and switch it with setMode, so each one also checks that the
  // previous case left nothing behind.
  install(AdsMode::Play, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    results.clear();
    ads->setMode(c.mode);
    frame();
    EXPECT_EQ(ads->isReady(kRewardedVideoPlacement), c.ready);
    show();
    EXPECT_EQ(ads->overlay() != nullptr, c.overlay);
    frame();
    // Only the cases without an overlay are tested here: they must have their single answer after
    // one frame. The others are checked after the scripted time.
    EXPECT_TRUE(c.overlay || results.size() == 1) << "failures answer on the next frame";
    seconds(0.5f);
    EXPECT_EQ(results, std::vector<AdResult>{c.result});
  }
  EXPECT_EQ(parseAdsMode("finished"), AdsMode::Finished);
  EXPECT_EQ(parseAdsMode("unready"), AdsMode::Unready);
  EXPECT_EQ(parseAdsMode("Finished"), std::nullopt);
}

TEST_F(Ads, ASecondShowFailsAndTheFirstPlaysOn) {
  install(AdsMode::Play, 0, 1);
  frame();
  show();
  std::vector<AdResult> second;
  // The second caller gets its own list, so a refusal sent to the wrong handler would show up in
  // results.
  ads->show(kRewardedVideoPlacement, [&](AdResult r) { second.push_back(r); });
  frame();
  frame();
  EXPECT_EQ(second, std::vector<AdResult>{AdResult::Failed});
  EXPECT_TRUE(ads->isShowing());
  seconds(1.2f);
  EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
}

TEST_F(Ads, ASceneChangeDropsThePlayingAdvertAndAThrowingHandlerIsContained) {
  install(AdsMode::Play, 0, 2);
  frame();
  show();
  frame();
  world.loadScene("Next");
  frame();
  // Three seconds outlast the two-second advert, so an answer that survived the scene change would
  // have arrived by now.
  seconds(3);
  EXPECT_TRUE(results.empty()) << "the waiting component went with the scene";
  EXPECT_FALSE(ads->isShowing());
  EXPECT_EQ(world.find("AdvertOverlay"), nullptr);

  seconds(0.1f);
  ads->show(kRewardedVideoPlacement, [](AdResult) { throw std::runtime_error("boom"); });
  // The advert ends within these 2.2 s and its handler throws inside a frame; an exception
  // escaping world.frame would fail the test here.
  seconds(2.2f);
  frame();
  show();  // the service still works after a handler failed
  ads->skip();
  frame();
  frame();
  EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped});
}

// The manual service holds the handler until answer() is called. answer() returns false when
// nothing is waiting, before show() and again after the one delivery.
TEST(ManualAds, AnswersOnlyWhenTold) {
  ManualAdsService m;
  std::vector<AdResult> got;
  EXPECT_FALSE(m.answer(AdResult::Finished));
  m.show("rewardedVideo", [&](AdResult r) { got.push_back(r); });
  EXPECT_TRUE(m.isShowing());
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(m.answer(AdResult::Skipped));
  EXPECT_FALSE(m.answer(AdResult::Finished));
  EXPECT_EQ(got, std::vector<AdResult>{AdResult::Skipped});
  EXPECT_EQ(m.shown, std::vector<std::string>{"rewardedVideo"});
}

}  // namespace
}  // namespace kv
