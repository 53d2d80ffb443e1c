// What the round tells the player, on the real MiniGame scene: the shield on the ball and
// its panel, the fall message, the camera-turning guide, the effects volume and the
// sensitivity taking effect at once, and a result screen that reads as a win or a loss
// with nothing of the round drawn over it.
#include "engine/ui/widgets.h"
#include "game/camera_controls/camera_controller.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/" + p; }
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class RoundFeedbackTest : public RoundSceneTest {
 protected:
  void play(const char* language = "localizedText_en.json") {
    prefs().setString("Language", language);
    enterRound();
    tap(at("GoButton"));
    ASSERT_FALSE(ball()->isPaused());
  }
  CameraController* camera() const { return world_->findObjectOfType<CameraController>(true); }
  // Puts the ball `below` units under the fall warning height, at rest.
  void dropBall(float below) {
    Vec3 p = ball()->transform().position();
    round::teleport(ball()->gameObject(), {p.x, ball()->getLowestPoint() - below, p.z});
    round::setVelocity(ball()->gameObject(), Vec3(0));
  }
  Slider* slider(const std::string& name) {
    GameObject* o = find(at("SettingsPanel/Sliders/" + name + "/Track"));
    return o ? o->getComponent<Slider>() : nullptr;
  }
  void openSettings() {
    tap(at("PauseButton"));
    tap(at("PausePanel/BtnSettings"));
    ASSERT_TRUE(shown(at("SettingsPanel")));
  }
  void closeSettingsAndResume() {
    tap(at("SettingsPanel/BtnBack"));
    tap(at("PausePanel/BtnResume"));
    ASSERT_FALSE(ball()->isPaused());
  }
  float mixer(const char* parameter) { return menus::getMixerFloat(*world_, parameter, 99); }
  // The turn the camera makes while Q is held for `s` seconds.
  float turnWhileQ(double s) {
    float before = camera()->getTurnAngle();
    input(*world_).scripted().setKey("q", true);
    seconds(s);
    input(*world_).scripted().setKey("q", false);
    frames(1);
    return std::fabs(camera()->getTurnAngle() - before);
  }

  // Every showing graphic of the round screen outside the result panel whose screen
  // rectangle meets the result title's, laid out as the frame would draw it now.
  std::vector<std::string> drawnUnderTheTitle() {
    uiSystem(*world_)->rebuild(*world_);
    GameObject* title = find(at("ResultPanel/Title"));
    GameObject* panel = find(at("ResultPanel"));
    Rect t = title->getComponent<RectTransform>()->screenRect();
    std::vector<std::string> out;
    for (auto* g : find("RoundCanvas")->getComponentsInChildren<UiGraphic>(false)) {
      GameObject& o = g->gameObject();
      if (o.transform().isChildOf(panel->transform()) || &o == panel || g->color.a <= 0) continue;
      if (auto* rt = o.getComponent<RectTransform>(); rt && overlap(rt->screenRect(), t))
        out.push_back(o.transform().path());
    }
    return out;
  }
};

TEST_F(RoundFeedbackTest, ShieldShowsAsABubbleOnTheBallAndItsPanelNamesTheRecharge) {
  play();
  GameObject* bubble = find("Player/Shield/Bubble");
  ASSERT_NE(bubble, nullptr) << "the round's ball has no shield visual";
  EXPECT_EQ(bubble->transform().localScale().x, 0) << "the bubble shows before any shield";

  tap(at("ControlBoosters/ButtonShield"));
  ASSERT_TRUE(ball()->isShield());
  seconds(0.5);
  EXPECT_GT(bubble->transform().localScale().x, 1) << "the shield is on but the ball looks the same";
  EXPECT_TRUE(bubble->activeInHierarchy());
  EXPECT_TRUE(shown(at("ShieldPanel")));
  EXPECT_EQ(round::text(ball()->shieldLabel), "Shield on");
  const Color onColor = round::color(ball()->shieldLabel);

  // It runs out: the bubble goes and the red bar that fills is named as the recharge.
  seconds(ball()->shieldTime + 0.5);
  EXPECT_FALSE(ball()->isShield());
  EXPECT_EQ(bubble->transform().localScale().x, 0);
  EXPECT_TRUE(shown(at("ShieldPanel")));
  EXPECT_EQ(round::text(ball()->shieldLabel), "Recharging");
  EXPECT_GT(round::color(ball()->shieldLabel).r, round::color(ball()->shieldLabel).b) << "the caption is not red";
  EXPECT_EQ(round::color(ball()->shieldBar).g, 0) << "the recharge bar is red";

  // Ready again: the next shield's caption is back in the panel's colour.
  seconds(ball()->shieldRecoverTime);
  tap(at("ControlBoosters/ButtonShield"));
  frames(2);
  EXPECT_TRUE(ball()->isShield());
  EXPECT_EQ(round::text(ball()->shieldLabel), "Shield on");
  EXPECT_EQ(round::color(ball()->shieldLabel), onColor);
}

struct FallCase {
  const char* file;
  const char* text;
};
class RoundFallTextTest : public RoundFeedbackTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(RoundFallTextTest, AFallSaysWhatHappenedInTheChosenLanguage) {
  play(GetParam().file);
  dropBall(1);
  frames(1);
  EXPECT_EQ(round::text(ball()->winText), GetParam().text);
  // Further down the ball is put back at the checkpoint with its countdown.
  dropBall(ball()->lowesPointOffset + 1);
  frames(1);
  EXPECT_TRUE(ball()->isLoadingCheckPoint());
  EXPECT_EQ(ball()->getDeads(), 1);
  EXPECT_NE(round::text(ball()->winText), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Languages, RoundFallTextTest,
                         ::testing::Values(FallCase{"localizedText_en.json", "Fell! Back to the checkpoint"},
                                           FallCase{"localizedText_es.json", "¡Caíste! Vuelves al punto de control"},
                                           FallCase{"localizedText_lt.json", "Nukritai! Grįžti į kontrolinį tašką"}),
                         [](const ::testing::TestParamInfo<FallCase>& i) {
                           return std::string(i.param.file).substr(14, 2);
                         });

TEST_F(RoundFeedbackTest, CameraGuideShowsOnTheFirstLevelUntilThePlayerHasTurned) {
  play();
  GameObject* guide = find(at("CamGuide"));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(camera()->camRotGuide, guide);
  EXPECT_TRUE(guide->activeInHierarchy()) << "go starts the round but the guide stays hidden";
  EXPECT_FALSE(round::getBool(guide, "off"));
  turnWhileQ(0.3);  // 45 degrees: not yet
  EXPECT_TRUE(guide->activeInHierarchy());
  turnWhileQ(0.6);
  EXPECT_TRUE(round::getBool(guide, "off"));
  seconds(1);
  EXPECT_FALSE(guide->activeInHierarchy()) << "the guide did not go away once the player turned";
}

// The guide sits between the stick and the boosters at every screen shape and for either
// hand, clear of the camera buttons it speaks of, and its text fits in it.
TEST_F(RoundFeedbackTest, CameraGuideKeepsClearOfTheControlsAtEveryShape) {
  struct Shape {
    int w, h, side;
    const char* language;
  };
  for (Shape s : {Shape{1024, 768, 1, "localizedText_en.json"}, Shape{1024, 768, 0, "localizedText_lt.json"},
                  Shape{960, 720, 1, "localizedText_es.json"}, Shape{1280, 720, 1, "localizedText_en.json"},
                  Shape{1280, 720, 0, "localizedText_en.json"}, Shape{844, 390, 1, "localizedText_lt.json"},
                  Shape{2560, 1080, 1, "localizedText_en.json"}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " side " + std::to_string(s.side) + " " +
                 s.language);
    tearDownWorld();
    prefs().deleteAll();
    saveProfile(PlayerData());
    prefs().setString("Language", s.language);
    prefs().setInt("ControlSide", s.side);
    app::Options opt;
    opt.width = s.w;
    opt.height = s.h;
    enterRound(opt);
    tap(at("GoButton"));
    frames(2);
    ASSERT_TRUE(shown(at("CamGuide")));
    uiSystem(*world_)->rebuild(*world_);
    auto rect = [&](const std::string& p) { return find(at(p))->getComponent<RectTransform>()->screenRect(); };
    const Rect guide = rect("CamGuide");
    for (const char* c : {"ControlBoosters/ButtonSpeed", "ControlBoosters/ButtonJump", "ControlBoosters/ButtonShield",
                          "ControlPad/PadFrame", "CamLeftButton", "CamRightButton"})
      EXPECT_FALSE(overlap(guide, rect(c))) << "the guide runs under " << c;
    auto* text = find(at("CamGuide/Text"))->getComponent<UiText>();
    EXPECT_LE(text->preferredSize().x * text->minSize / text->fontSize,
              text->getComponent<RectTransform>()->rect().width)
        << "\"" << text->text << "\" does not fit even at its smallest";
  }
}

TEST_F(RoundFeedbackTest, CameraGuideStaysHiddenPastTheFirstLevel) {
  PlayerData p;
  p.setLevel(2);
  saveProfile(p);
  play();
  EXPECT_FALSE(find(at("CamGuide"))->activeInHierarchy());
}

TEST_F(RoundFeedbackTest, SensitivityAndEffectsVolumeTakeEffectInTheSameRound) {
  prefs().setFloat("SfxVol", 0.5f);
  play();
  EXPECT_NEAR(mixer("master"), -6.0206f, 1e-3) << "the ball's effects volume is not in decibels";
  // Rolling on the ground fades the rolling level; the effects volume stays where it is.
  seconds(1);
  EXPECT_NEAR(mixer("master"), -6.0206f, 1e-3);
  float fullTurn = turnWhileQ(0.5);
  EXPECT_NEAR(fullTurn, 150 * 0.5 * 1.0, 5);

  openSettings();
  ASSERT_NE(slider("Sensibility"), nullptr);
  slider("Sensibility")->setValue(0.4f);
  slider("Sfx")->setValue(0);
  frames(1);
  EXPECT_LE(mixer("master"), -80) << "effects at 0 must be silence on the ball too";
  closeSettingsAndResume();
  EXPECT_NEAR(turnWhileQ(0.5), fullTurn * 0.4f, 3) << "the new sensitivity waits for the next round";
}

// The title says how the round went, in the colour of a win or of a loss.
TEST(ResultTitle, NamesTheOutcomeByStarsFirst) {
  struct Case {
    int stars;
    const char* way;
    const char* key;
  } cases[] = {{3, "success", "result_win"},   {1, "time out", "result_win"}, {2, "deads", "result_win"},
               {0, "time out", "result_time_out"}, {0, "deads", "result_deads"}, {0, "Resign", "result_lost"},
               {0, "success", "result_lost"}};
  for (const Case& c : cases)
    EXPECT_STREQ(ResultPanel::titleKey(c.stars, c.way), c.key) << c.stars << " stars, " << c.way;
}

TEST_F(RoundFeedbackTest, WonRoundLooksLikeAWinAndNothingOfTheRoundShowsUnderItsTitle) {
  play();
  ball()->setGottenItems(ball()->getItemsToTake());
  ball()->setCountText();  // the last gem: the round ends here, before any frame
  ASSERT_TRUE(shown(at("ResultPanel")));
  std::vector<std::string> under = drawnUnderTheTitle();
  EXPECT_TRUE(under.empty()) << "drawn where the title is: " << ::testing::PrintToString(under);
  EXPECT_EQ(round::text(find(at("ResultPanel/Title"))), "You win!");
  EXPECT_EQ(round::color(find(at("ResultPanel/Title"))), result()->winColor);
  EXPECT_EQ(round::text(ball()->winText), "");

  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  ASSERT_GT(result()->getNumStars(), 0);
  GameObject* burst = find(at("ResultPanel/Celebration"));
  ASSERT_NE(burst, nullptr);
  EXPECT_TRUE(burst->activeInHierarchy());
  EXPECT_TRUE(round::getBool(burst, "win"));
  EXPECT_GT(find(at("ResultPanel/StarsPanel/LeftStar/On"))->transform().localScale().x, 0.5f);
  EXPECT_TRUE(drawnUnderTheTitle().empty());
}

TEST_F(RoundFeedbackTest, TimedOutRoundLooksLikeALoss) {
  play();
  ball()->timeLeft = 0.1f;
  frames(2);
  ASSERT_TRUE(shown(at("ResultPanel")));
  ASSERT_EQ(ball()->getWayToEnd(), "time out");
  for (int i = 0; i < 60 * 30 && !result()->buttonsEnabled(); ++i) frames(1);
  EXPECT_EQ(result()->getNumStars(), 0);
  EXPECT_EQ(round::text(find(at("ResultPanel/Title"))), "Time's up!");
  EXPECT_EQ(round::color(find(at("ResultPanel/Title"))), result()->lossColor);
  EXPECT_FALSE(find(at("ResultPanel/Celebration"))->activeInHierarchy());
  EXPECT_EQ(find(at("ResultPanel/StarsPanel/LeftStar/On"))->transform().localScale().x, 0);
  EXPECT_TRUE(drawnUnderTheTitle().empty());
}

TEST_F(RoundFeedbackTest, LastLifeFallEndsTheRoundWithoutARespawnBehindTheResult) {
  PlayerData p;
  p.setLivesNumber(1);  // staked at the start: this round is played on the last life
  saveProfile(p);
  play();
  const Vec3 checkpoint = ball()->getCheckpoint();
  dropBall(ball()->lowesPointOffset + 1);
  frames(1);
  ASSERT_TRUE(ball()->isGameOver());
  ASSERT_EQ(ball()->getWayToEnd(), "deads");
  ASSERT_TRUE(shown(at("ResultPanel")));
  // The fading-in screen has neither the countdown nor the ball put back on the course.
  EXPECT_EQ(round::text(ball()->winText), "");
  EXPECT_FALSE(ball()->isLoadingCheckPoint());
  EXPECT_GT(glm::length(ball()->transform().position() - checkpoint), ball()->lowesPointOffset);
  EXPECT_TRUE(drawnUnderTheTitle().empty());
  seconds(2);
  EXPECT_EQ(round::text(ball()->winText), "");
  EXPECT_LT(ball()->transform().position().y, ball()->getLowestPoint());
  EXPECT_EQ(round::text(find(at("ResultPanel/Title"))), "Out of lives!");
  EXPECT_EQ(stored().getLivesNumber(), 0) << "the staked life comes back after the last fall";
}

}  // namespace
}  // namespace kv::testing
