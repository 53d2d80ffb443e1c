// The service's own screens driven as a player would, through taps, typed text and keys:
// the account chooser (create, pick, back, cancel, refused input), and the achievements
// and leaderboard views (rows, the player's row, failures, every way to close them).
#include "engine/services/game_service_views.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/register.h"
#include "engine/services/local_game_service.h"
#include "engine/ui/register.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

// A world with input, UI and the local service, answering any scene name with an empty scene. Each
// test starts its own sign-in, because what the store holds at that moment decides whether the
// chooser opens.
struct Views : ::testing::Test {
  World world;
  LocalGameService* gs = nullptr;
  // Empty until the sign-in callback has run, then its result. A test can so tell "still waiting"
  // from "refused", which a plain bool could not.
  std::optional<bool> signedIn;
  std::string failure;
  void SetUp() override {
    // The log sink is shared by the whole process, so the silent one set here is taken out again
    // in TearDown.
    setLogSink([](LogLevel, const std::string&) {});
    installInput(world, false);
    installUi(world);
    uiSystem(world)->setScreenSize(1920, 1080);
    world.setSceneBuilder([](World&, const std::string&) { return true; });
    gs = &installGameService(world, {});
  }
  void TearDown() override { setLogSink(nullptr); }
  ScriptedInput& in() { return input(world).scripted(); }
  void frame() { world.frame(1.0 / 60); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Clears the last answer before asking, so a result left from an earlier sign-in cannot pass for
  // the new one.
  void signIn() {
    signedIn.reset();
    failure.clear();
    gs->signIn([this](bool ok, std::string f) {
      signedIn = ok;
      failure = f;
    });
    // The request is queued and runs on a later frame, so frames must pass before there is an
    // answer or an open chooser.
    frames(3);
  }
  // Gives null for a null root as well as for a missing path, so a closed screen fails in tap()'s
  // check instead of being dereferenced here.
  GameObject* find(GameObject* root, const std::string& path) {
    if (!root) return nullptr;
    auto* t = root->transform().find(path);
    return t ? &t->gameObject() : nullptr;
  }
  // Press and release fall on different frames, so the UI sees a touch begin and then end at the
  // object's centre. The ASSERT leaves only this helper; the calling test goes on after it.
  void tap(GameObject* o) {
    ASSERT_NE(o, nullptr);
    Vec2 p = o->getComponent<RectTransform>()->screenRect().center();
    in().touchDown(0, p);
    frame();
    in().touchUp(0);
    frames(2);
  }
  void key(const std::string& k) {
    in().tapKey(k);
    frames(2);
  }
  GameObject* chooser() { return gs->chooser().overlay(); }
  // Creates an account through the creator as a player types it.
  void createThroughChooser(const std::string& name, const std::string& email) {
    // Needs the creator on screen already. With accounts in the store the chooser opens on its
    // list, and the test has to tap "Panel/Add" first.
    ASSERT_TRUE(gs->chooser().creating());
    tap(find(chooser(), "Panel/NameField"));
    in().typeText(name);
    frames(2);
    tap(find(chooser(), "Panel/EmailField"));
    in().typeText(email);
    frames(2);
    tap(find(chooser(), "Panel/Create"));
    frames(2);
  }
  std::vector<std::string> rows() { return gs->views().rowTexts(); }
};

TEST_F(Views, ChooserCreatesPicksAndCancels) {
  signIn();
  ASSERT_NE(chooser(), nullptr) << "no account yet: the chooser opens";
  EXPECT_TRUE(gs->chooser().creating()) << "and starts with the creator";
  // This asks whether the optional is empty, not whether it holds false: no answer may have been
  // given yet. The value itself is read with *signedIn.
  EXPECT_FALSE(signedIn) << "the game waits while the player chooses";
  createThroughChooser("Ana Žemaitė", "ana@example.com");
  EXPECT_EQ(chooser(), nullptr);
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(*signedIn);
  EXPECT_EQ(gs->localUser()->name, "Ana Žemaitė");
  // The picture was drawn from the name and address, stored as PNG with the account and decoded
  // again at sign-in, so a non-null avatar covers that whole path.
  ASSERT_NE(gs->localUserAvatar(), nullptr);

  // Signed out, a second account through "Add account", then picking the first.
  gs->signOut();
  signIn();
  ASSERT_NE(chooser(), nullptr);
  EXPECT_FALSE(gs->chooser().creating());
  tap(find(chooser(), "Panel/Add"));
  createThroughChooser("Bo", "bo@example.com");
  EXPECT_EQ(gs->localUser()->name, "Bo");
  gs->signOut();
  signIn();
  tap(find(chooser(), "Panel/List/Content/Account"));  // the first row
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(*signedIn);
  EXPECT_EQ(gs->localUser()->name, "Ana Žemaitė");

  // Cancel, by the button and by the back key (Escape, gamepad B).
  for (const char* how : {"button", "escape", "gamepad b"}) {
    SCOPED_TRACE(how);
    // Needed in the first round, where Ana is still signed in: signIn() answers at once for a
    // signed-in account and would never open the chooser.
    gs->signOut();
    signIn();
    ASSERT_NE(chooser(), nullptr);
    if (std::string(how) == "button") tap(find(chooser(), "Panel/Cancel"));
    else key(how);
    EXPECT_EQ(chooser(), nullptr);
    frames(2);
    ASSERT_TRUE(signedIn);
    EXPECT_FALSE(*signedIn);
    EXPECT_EQ(failure, "canceled");
    EXPECT_FALSE(gs->isSignedIn());
  }
  // Escape in the creator goes back to the list first.
  signIn();
  tap(find(chooser(), "Panel/Add"));
  ASSERT_TRUE(gs->chooser().creating());
  key("escape");
  ASSERT_NE(chooser(), nullptr);
  EXPECT_FALSE(gs->chooser().creating());
  // Going back to the list is not a cancel, so the request must still be unanswered.
  EXPECT_FALSE(signedIn);
}

TEST_F(Views, TheCreatorRefusesBadInputAndKeepsWhatWasTyped) {
  signIn();
  struct Case {
    std::string name, email;
    // A fragment the shown error must contain, so the test depends on which field is blamed and
    // not on the full wording.
    const char* says;
  } cases[] = {
      {"", "ana@example.com", "name"},
      {"Ana", "not an address", "e-mail"},
      {"Ana", "", "e-mail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.email);
    // Sets the texts directly, since this test is about the checks behind the Create button and
    // not about typing.
    gs->chooser().nameField()->setText(c.name);
    gs->chooser().emailField()->setText(c.email);
    tap(find(chooser(), "Panel/Create"));
    ASSERT_NE(chooser(), nullptr) << "a refused account leaves the creator open";
    EXPECT_NE(gs->chooser().errorText().find(c.says), std::string::npos) << gs->chooser().errorText();
    auto* err = find(chooser(), "Panel/Error")->getComponent<UiText>();
    // The label on screen and errorText() must agree, otherwise the player could see another
    // message than the one tested.
    EXPECT_EQ(err->text, gs->chooser().errorText());
  }
  // Three refusals later the sign-in is still waiting: a refused account is no answer to the game.
  EXPECT_FALSE(signedIn);
  // The fields bound what can be typed: 64 and 254 bytes.
  gs->chooser().nameField()->setText(std::string(100, 'n'));
  // 100 letters are cut to 64, and below 300 are cut to 254, also when the text is set by code.
  EXPECT_EQ(gs->chooser().nameField()->text().size(), 64u);
  gs->chooser().emailField()->setText(std::string(300, 'e'));
  EXPECT_EQ(gs->chooser().emailField()->text().size(), 254u);
  // Quotes are fine.
  gs->chooser().nameField()->setText("O'Brien \"Bob\"");
  gs->chooser().emailField()->setText("o'brien@example.com");
  tap(find(chooser(), "Panel/Create"));
  frames(2);
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(gs->localUser()->name, "O'Brien \"Bob\"");
  // The same address again is refused.
  gs->signOut();
  signIn();
  tap(find(chooser(), "Panel/Add"));
  gs->chooser().nameField()->setText("Other");
  gs->chooser().emailField()->setText("O'BRIEN@example.com");
  tap(find(chooser(), "Panel/Create"));
  EXPECT_NE(gs->chooser().errorText().find("exists"), std::string::npos);
}

// Walks the focus from name to e-mail with Tab, creates with Enter, then checks that Enter in the
// name field only moves on.
TEST_F(Views, AnAccountCanBeMadeWithTheKeyboardAlone) {
  signIn();
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(uiSystem(world)->focused(), gs->chooser().nameField()) << "typing starts in the name";
  in().typeText("Lukas");
  frames(2);
  key("tab");
  EXPECT_EQ(uiSystem(world)->focused(), gs->chooser().emailField());
  in().typeText("lukas@example.lt");
  frames(2);
  key("return");
  frames(2);
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(*signedIn);
  EXPECT_EQ(gs->localUser()->email, "lukas@example.lt");
  // Enter in the name field moves on to the e-mail field.
  gs->signOut();
  signIn();
  tap(find(chooser(), "Panel/Add"));
  // No field is tapped first: opening the creator through "Add" must put the focus in the name as
  // well.
  in().typeText("Ona");
  frames(2);
  key("return");
  EXPECT_EQ(uiSystem(world)->focused(), gs->chooser().emailField());
  EXPECT_EQ(gs->chooser().nameField()->text(), "Ona");
}

TEST_F(Views, AGamepadPicksAnAccount) {
  // The accounts go straight into the store, so the chooser opens on its list and not on the
  // creator.
  gs->store().createAccount("Ana", "ana@e.com", {});
  gs->store().createAccount("Bo", "bo@e.com", {});
  signIn();
  ASSERT_NE(chooser(), nullptr);
  key("gamepad dpad down");  // shows where the focus starts: the first account
  // The first press only made the focus visible on Ana, so this second one moves it to Bo, whom
  // the A button then picks.
  key("gamepad dpad down");
  key("gamepad a");
  frames(2);
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(*signedIn);
  EXPECT_EQ(gs->localUser()->name, "Bo");
}

TEST_F(Views, TheChooserComesBackAfterASceneChange) {
  signIn();
  ASSERT_NE(chooser(), nullptr);
  // The service keeps the waiting callback across the scene change and rebuilds the chooser
  // because of it. The account made afterwards must still answer the request from the old scene.
  world.loadScene("MainMenu");
  frames(3);
  ASSERT_NE(chooser(), nullptr) << "the sign-in still waits";
  createThroughChooser("Ana", "ana@example.com");
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(*signedIn);
}

TEST_F(Views, LeaderboardShowsTheTopAndThePlayerBelowIt) {
  std::vector<int64_t> accounts;
  for (const char* n : {"Ana", "Bo"}) accounts.push_back(gs->store().createAccount(n, std::string(n) + "@e.com", {}).id);
  gs->store().postScore("leaderboard_best_score", accounts[0], 1234, 1);
  gs->store().postScore("leaderboard_best_score", accounts[1], 99, 1);
  // Recorded in the store behind the service's back. The service has no user loaded at this point,
  // so signIn() reads the store again and finds Bo.
  gs->store().setSignedInAccount(accounts[1]);
  signIn();  // remembered: answers without the chooser
  // value_or(false) fails both for a refusal and for a missing answer.
  ASSERT_TRUE(signedIn.value_or(false));
  gs->setDisplayNames({{{"leaderboard_best_score", "Best score"}}, {}});
  gs->showLeaderboardUI("leaderboard_best_score");
  ASSERT_TRUE(gs->views().isOpen());
  // Read before any frame has run: the scores are queued, so the view must already be open with
  // its loading notice.
  EXPECT_EQ(gs->views().statusText(), "Loading...");
  frames(4);
  auto* title = find(gs->views().overlay(), "Panel/Title")->getComponent<UiText>();
  EXPECT_EQ(title->text, "Best score");
  // The signed-in player's own row is marked after the name, and 1234 is shown with a thousands
  // separator.
  EXPECT_EQ(rows(), (std::vector<std::string>{"1 | Ana | 1,234", "2 | Bo  (You) | 99"}));
  EXPECT_EQ(gs->views().statusText(), "");
  // Each row's texts sit in its middle, rank left and score right (they once sat on the
  // row's top edge, all centred).
  auto* content = find(gs->views().overlay(), "Panel/List/Content");
  ASSERT_NE(content, nullptr);
  for (Transform* row : content->transform().children()) {
    Rect r = row->gameObject().getComponent<RectTransform>()->screenRect();
    float x[3];
    int i = 0;
    for (const char* part : {"Left", "Middle", "Right"}) {
      Vec2 c = find(&row->gameObject(), part)->getComponent<RectTransform>()->screenRect().center();
      // Centres may differ by one pixel, which leaves room for rounding in the layout.
      EXPECT_NEAR(c.y, r.center().y, 1) << part;
      x[i++] = c.x;
    }
    // The rank's centre has to lie in the leftmost 15% of the row; a centred text would sit near
    // 50%.
    EXPECT_LT(x[0], r.x + r.width * 0.15f);
    EXPECT_LT(x[0], x[1]);
    EXPECT_LT(x[1], x[2]);
  }
  key("escape");
  EXPECT_FALSE(gs->views().isOpen());
  // An id without a display name shows as itself; with no score, the empty notice.
  gs->showLeaderboardUI("other_board");
  frames(4);
  EXPECT_EQ(find(gs->views().overlay(), "Panel/Title")->getComponent<UiText>()->text, "other_board");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(gs->views().statusText(), "Nothing here yet.");
  tap(find(gs->views().overlay(), "Panel/Close"));
  EXPECT_FALSE(gs->views().isOpen());
}

TEST_F(Views, LeaderboardPlayerOutsideTheTopGetsARowAfterAGap) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 14; ++i)
    ids.push_back(gs->store().createAccount("P" + std::to_string(i), "p" + std::to_string(i) + "@e.com", {}).id);
  // Scores run from 1000 down to 987, so account i has rank i + 1. The signed-in one, index 12,
  // has 988 points and rank 13, outside the ten rows of the top.
  for (int i = 0; i < 14; ++i) gs->store().postScore("lb", ids[i], 1000 - i, 1);
  gs->store().setSignedInAccount(ids[12]);
  signIn();
  gs->showLeaderboardUI("lb");
  frames(4);
  auto r = rows();
  // Ten top rows, one gap row and the player's own row. The gap has only its left text, hence the
  // empty columns in "... |  | ".
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[0], "1 | P0 | 1,000");
  EXPECT_EQ(r[10], "... |  | ");
  EXPECT_EQ(r[11], "13 | P12  (You) | 988");
  key("gamepad b");
  EXPECT_FALSE(gs->views().isOpen());
}

TEST_F(Views, AchievementsListTheGamesOwnInOrderWithTheirState) {
  gs->store().setSignedInAccount(gs->store().createAccount("Ana", "ana@e.com", {}).id);
  signIn();
  gs->setAchievementSteps("steps", 10);
  // The first map names leaderboards, the second achievements. The order here is the order of the
  // list, and gems_2 is listed as locked although no progress was ever reported for it.
  gs->setDisplayNames({{}, {{"gems_1", "Gem seeker I"}, {"gems_2", "Gem seeker II"}, {"steps", "Collector"}}});
  bool done = false;
  gs->reportProgress("gems_1", 100, [&](bool) { done = true; });
  gs->incrementAchievement("steps", 4, [](bool) {});
  // Has neither a display name nor a step total, so it comes after the named ones, under its id
  // and with a percentage.
  gs->reportProgress("unnamed", 30, [](bool) {});
  frames(3);
  ASSERT_TRUE(done);
  gs->showAchievementsUI();
  frames(4);
  EXPECT_EQ(find(gs->views().overlay(), "Panel/Title")->getComponent<UiText>()->text, "Achievements");
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NE(r[0].find("Gem seeker I | Unlocked"), std::string::npos) << r[0];
  EXPECT_NE(r[1].find("Gem seeker II | Locked"), std::string::npos) << r[1];
  EXPECT_NE(r[2].find("Collector | 4 / 10"), std::string::npos) << r[2];
  EXPECT_NE(r[3].find("unnamed | 30%"), std::string::npos) << r[3];
  // Only gems_1 reached 100 percent; the count covers all four rows, the unnamed one included.
  EXPECT_EQ(gs->views().statusText(), "1 / 4  Unlocked");
  // The game's words replace the English ones.
  GsViewTexts lt;
  lt.achievements = "Pasiekimai";
  lt.unlocked = "Atrakinta";
  gs->setViewTexts(lt);
  // Shown again without closing first: the new view has to take the place of the open one, with
  // the new words.
  gs->showAchievementsUI();
  frames(4);
  EXPECT_EQ(find(gs->views().overlay(), "Panel/Title")->getComponent<UiText>()->text, "Pasiekimai");
  EXPECT_NE(rows()[0].find("Atrakinta"), std::string::npos);
  key("escape");
  EXPECT_FALSE(gs->views().isOpen());
}

TEST_F(Views, AFailingServiceShowsItsNoticeAndLateAnswersAreDropped) {
  gs->store().setSignedInAccount(gs->store().createAccount("Ana", "ana@e.com", {}).id);
  signIn();
  // Set after the sign-in, because this fault would make the sign-in itself fail.
  gs->setFault(GsFault::Timeout);
  gs->showLeaderboardUI("lb");
  frames(4);
  EXPECT_EQ(gs->views().statusText(), "Cannot reach the game service.");
  EXPECT_TRUE(rows().empty());
  gs->showAchievementsUI();
  frames(4);
  EXPECT_EQ(gs->views().statusText(), "Cannot reach the game service.");
  // Closed before the slow answer: nothing is built on the closed view.
  gs->setFault(GsFault::Slow);
  gs->showLeaderboardUI("lb");
  key("escape");
  // 200 frames of 1/60 s are about 3.3 s. The service's slow delay has to stay below that, or the
  // late answer would never arrive within the test.
  frames(200);
  EXPECT_FALSE(gs->views().isOpen());
  // A scene change closes a view.
  gs->setFault(GsFault::None);
  gs->showAchievementsUI();
  world.loadScene("MiniGame");
  frames(3);
  EXPECT_FALSE(gs->views().isOpen());
}

// A game component that reads the back key, as the menus do.
struct BackReader : Component {
  KV_COMPONENT(BackReader)
 public:
  // Counts the frames in which the component could still see the back key as pressed.
  int backs = 0;
  void onFrame() override {
    if (input(world()).backPressed()) ++backs;
  }
};

TEST_F(Views, TheBackKeyThatClosesAScreenNeverReachesTheGame) {
  gs->store().setSignedInAccount(gs->store().createAccount("Ana", "ana@e.com", {}).id);
  signIn();
  auto* reader = world.createObject("Menu")->addComponent<BackReader>();
  frames(2);
  gs->showAchievementsUI();
  frames(3);
  key("escape");
  EXPECT_FALSE(gs->views().isOpen());
  EXPECT_EQ(reader->backs, 0);
  gs->signOut();
  signIn();
  ASSERT_NE(chooser(), nullptr);
  key("gamepad b");
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_EQ(reader->backs, 0);
  // Also proves that the reader works: without this press, the zeros above would hold for a
  // component that never sees the key.
  key("escape");  // nothing open: the game has it
  EXPECT_EQ(reader->backs, 1);
}

TEST_F(Views, ViewsCatchThePointerMeantForTheGame) {
  gs->store().setSignedInAccount(gs->store().createAccount("Ana", "ana@e.com", {}).id);
  signIn();
  GameObject* below = world.createObject("GameButton");
  below->addComponent<RectTransform>();
  below->addComponent<Canvas>();
  GameObject* b = world.createObject("B", &below->transform());
  auto* rt = b->addComponent<RectTransform>();
  // The button covers the whole 1920 x 1080 screen, so a touch anywhere would click it if the view
  // above let it through.
  rt->sizeDelta = {1920, 1080};
  b->addComponent<UiImage>();
  int clicks = 0;
  b->addComponent<Button>()->onClick.addListener([&] { ++clicks; });
  frames(2);
  gs->showAchievementsUI();
  frames(3);
  in().touchDown(0, {40, 40});  // on the veil, outside the panel
  frame();
  in().touchUp(0);
  frames(2);
  EXPECT_EQ(clicks, 0);
  // A tap beside the panel is swallowed but does not close the view.
  EXPECT_TRUE(gs->views().isOpen());
}

}  // namespace
}  // namespace kv
