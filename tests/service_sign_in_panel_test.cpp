// The network service's sign-in panel driven as a player would: pointer presses on its
// buttons and fields, typed text, Tab, Return and Escape.
#include <gtest/gtest.h>

#include "engine/input/register.h"
#include "engine/ui/register.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/service_support.h"

namespace kv::testing {
namespace {

// Builds a world with scripted input, the UI and the network game service, joined to a service in
// the same process. The tests queue touches, keys or text, run frames so that the panel handles
// them, and then read the panel's fields, focus and status. Whatever needs the server is waited
// for by pumping frames, and the result of a sign-in lands in the fixture's answer. The last test
// signs in directly and reads the rows of the leaderboard and achievement views.
class SignInPanelTest : public ::testing::Test {
 protected:
  InProcessService svc;
  std::string dir = serviceTempDir("kv-panel");
  World world;
  NetworkGameService* gs = nullptr;
  // Empty until the sign-in callback has run, so an empty value means the panel is still asking.
  // The pair holds the outcome and its reason.
  std::optional<std::pair<bool, std::string>> answer;

  void SetUp() override {
    installInput(world, false);
    installUi(world);
    uiSystem(world)->setScreenSize(1920, 1080);
    NetworkServiceConfig c;
    c.url = "http://127.0.0.1:" + std::to_string(svc.port());
    c.dataDir = dir;
    gs = &world.addSystem(std::make_unique<NetworkGameService>(c));
  }
  ScriptedInput& in() { return input(world).scripted(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
  }
  void tap(Component* c) {
    Rect r = c->gameObject().getComponent<RectTransform>()->screenRect();
    // Aims at the middle of the widget: a rect at x 100 with width 40 is pressed at x 120.
    Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
    in().touchDown(0, at);
    // The press gets a frame of its own before the release, so the UI sees both; the two frames
    // after it let the click take effect.
    frames(1);
    in().touchUp(0);
    frames(2);
  }
  void typeLine(const std::string& s) {
    in().typeText(s);
    frames(1);
  }
  SignInPanel* openPanel() {
    // The callback writes to the fixture later, on some frame. The panel is looked up after two
    // frames and the pointer may be null, so tests check it before use.
    gs->signIn([this](bool ok, std::string why) { answer = {ok, why}; });
    frames(2);
    return gs->panel();
  }
};

TEST_F(SignInPanelTest, ANewPlayerCreatesAnAccountWithTheKeyboard) {
  SignInPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(answer);
  tap(p->switchButton());
  ASSERT_TRUE(p->creating());
  EXPECT_EQ(p->focusedField(), SignInPanel::NameField);
  typeLine("Ann Žemaitė");
  in().tapKey("tab");
  frames(1);
  typeLine("ann@example.org");
  in().tapKey("tab");
  frames(1);
  // The wrong last letter is deliberate: backspace removes the X and the e completes the password,
  // which shows that editing works on a masked field's real text.
  typeLine("correct horsX");
  in().tapKey("backspace");
  frames(1);
  typeLine("e");
  EXPECT_EQ(p->fieldText(SignInPanel::PasswordField), "correct horse");
  in().tapKey("return");
  ASSERT_TRUE(pumpUntil(world, [&] { return answer.has_value(); }));
  EXPECT_TRUE(answer->first) << answer->second;
  EXPECT_TRUE(gs->isSignedIn());
  EXPECT_EQ(gs->localUser()->name, "Ann Žemaitė");
  // The service drops its panel by the time the answer arrives, so p must not be used from here
  // on. The object itself is looked for two frames later.
  EXPECT_EQ(gs->panel(), nullptr);
  frames(2);
  EXPECT_EQ(world.find("SignInPanel"), nullptr) << "the panel closes after signing in";
  EXPECT_TRUE(std::filesystem::exists(gs->tokenPath()));
}

// A keyboard sends a space as the Space key and as typed text: in the form it is a letter.
TEST_F(SignInPanelTest, ASpaceIsALetterOfThePasswordNotAPress) {
  ApiClient c(svc.port());
  ASSERT_FALSE(c.signUp("Cy", "cy@example.org", "two words").empty());
  SignInPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  // Nothing is tapped first: a newly opened sign-in form already has the focus in the email field.
  typeLine("cy@example.org");
  in().tapKey("tab");
  frames(1);
  ASSERT_EQ(p->focusedField(), SignInPanel::PasswordField);
  typeLine("two");
  in().tapKey("space");
  in().typeText(" ");
  frames(1);
  EXPECT_EQ(p->focusedField(), SignInPanel::PasswordField) << "the focus stays in the password";
  typeLine("words");
  // Exactly one space: the key and the typed text arrive in the same frame and must not both
  // insert one.
  EXPECT_EQ(p->fieldText(SignInPanel::PasswordField), "two words");
  EXPECT_EQ(p->fieldText(SignInPanel::EmailField), "cy@example.org");
  in().tapKey("return");
  ASSERT_TRUE(pumpUntil(world, [&] { return answer.has_value(); }));
  EXPECT_TRUE(answer->first) << answer->second;
}

TEST_F(SignInPanelTest, AWrongPasswordSaysSoAndEscapeDeclines) {
  ApiClient c(svc.port());
  ASSERT_FALSE(c.signUp("Bob", "bob@example.org").empty());
  SignInPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  tap(p->primaryButton());
  // Checked without waiting for the server, since empty fields are refused by the panel itself.
  // The address typed next still lands in the email field, although a button was just tapped.
  EXPECT_EQ(p->statusText(), "Fill in every field.");
  typeLine("bob@example.org");
  p->focusField(SignInPanel::PasswordField);
  typeLine("not his password");
  tap(p->primaryButton());
  ASSERT_TRUE(pumpUntil(world, [&] { return p->statusText() == SignInTexts{}.wrongPassword; })) << p->statusText();
  EXPECT_FALSE(answer) << "the sign-in is still open for another try";
  // A refused attempt clears the password but keeps the address, so only the password has to be
  // typed again.
  EXPECT_TRUE(p->fieldText(SignInPanel::PasswordField).empty());
  EXPECT_EQ(p->fieldText(SignInPanel::EmailField), "bob@example.org");

  in().tapKey("escape");
  ASSERT_TRUE(pumpUntil(world, [&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->first);
  EXPECT_FALSE(gs->isSignedIn());
  EXPECT_EQ(world.find("SignInPanel"), nullptr);
}

TEST_F(SignInPanelTest, FieldsKeepTheServicesLimitsAndNoControlCharacters) {
  SignInPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  typeLine(std::string(300, 'e'));
  // 300 letters are typed and the field stops at 254.
  EXPECT_EQ(p->fieldText(SignInPanel::EmailField).size(), 254u);
  p->setCreating(true);
  // Typed into the name field, which has the focus after setCreating(true). The input is 82 bytes;
  // without the tab, the 0x01 and the 20 zero bytes, 42 plain letters and nine two-byte letters
  // remain, 60 bytes in all. The limit of 64 counts bytes, not characters.
  typeLine("a\tb\x01" + std::string(40, 'x') + std::string(20, '\0') + "ąčęėįšųūž");
  const std::string& name = p->fieldText(SignInPanel::NameField);
  EXPECT_LE(name.size(), 64u);
  EXPECT_EQ(name.find('\t'), std::string::npos);
  EXPECT_TRUE(service::validUtf8(name)) << "cut inside a character";
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

TEST_F(SignInPanelTest, TheServicesOwnViewsListTheLeaderboardAndAchievements) {
  ApiClient bob(svc.port());
  ASSERT_FALSE(bob.signUp("Bob", "bob@example.org").empty());
  ASSERT_EQ(bob.send("POST", "/v1/leaderboards/leaderboard_best_score/scores", nlohmann::json{{"score", 900}}).status, 200);
  std::optional<bool> ok;
  gs->signInWithPassword("ann@example.org", "correct horse", "Ann", [&](bool r, std::string) { ok = r; });
  // The && matters: ok is read only if the wait succeeded, as it would otherwise be empty.
  ASSERT_TRUE(pumpUntil(world, [&] { return ok.has_value(); }) && *ok);
  // Counts answers whether they succeeded or not. All three must be in before a view opens, or its
  // rows could lack a score or progress still on its way.
  int done = 0;
  gs->reportScore("leaderboard_best_score", 400, [&](bool) { ++done; });
  gs->reportProgress("achievement_gems_seeker_level_1", 100, [&](bool) { ++done; });
  gs->incrementAchievement("achievement_gold_fever_level_1", 30, [&](bool) { ++done; });
  ASSERT_TRUE(pumpUntil(world, [&] { return done == 3; }));

  gs->showLeaderboardUI("leaderboard_best_score");
  ASSERT_TRUE(pumpUntil(world, [&] { return gs->views().rowTexts().size() == 2; }));
  auto rows = gs->views().rowTexts();
  EXPECT_EQ(rows[0], "1 | Bob | 900");
  EXPECT_EQ(rows[1], "2 | Ann  (You) | 400");
  gs->views().close();
  frames(1);
  EXPECT_FALSE(gs->views().isOpen());

  gs->showAchievementsUI();
  ASSERT_TRUE(pumpUntil(world, [&] { return gs->views().rowTexts().size() == 2; }));
  rows = gs->views().rowTexts();
  EXPECT_NE(rows[0].find("achievement_gems_seeker_level_1"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("Unlocked"), std::string::npos) << rows[0];
  // The increment of 30 leaves this achievement unfinished, so its row shows the steps, while the
  // one reported at 100 is listed first as unlocked.
  EXPECT_NE(rows[1].find("30 / 100"), std::string::npos) << rows[1];
  in().tapKey("escape");
  frames(2);
  EXPECT_FALSE(gs->views().isOpen());
}

}  // namespace
}  // namespace kv::testing
