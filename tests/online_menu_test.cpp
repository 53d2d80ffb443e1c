// The main menu's online parts on the real MainMenu content with a scripted game
// service: the account panel signed out and in, sign-in failure, sign-out, the status
// line's three states and countdown, the developer buttons for administrators, the
// leaderboard panel, and sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/render/image.h"
#include "engine/ui/ui_system.h"
#include "game/online/connection_status.h"
#include "game/online/leader_board_controller.h"
#include "game/online/leader_board_player.h"
#include "game/online/play_games_auth.h"
#include "game/online/social_utils.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_watch.h"
#include "game/shell/localization_manager.h"
#include "game/shell/links.h"
#include "tests/shell_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

const std::string kAccount = "Canvas/AccountPanel";
const std::string kBox = kAccount + "/Box";
// This object carries the LeaderBoardController, and its children are a mix of score rows,
// separators and the PanelConnect notice, so code that walks them has to sort out what each child
// is.
const std::string kRows = "Canvas/LeaderBoardPanel/Box/Rows";

// Nothing is loaded until a test calls start(), which lets the test choose the stored prefs, the
// sign-in state and the service's answers first. A test that calls start() more than once ends
// each pass with tearDownWorld(), so that no world is left over from the pass before.
class OnlineMenu : public ShellTest {
 protected:
  // A returning player (no first-run panels) and the fake service, then the menu.
  void start(bool signedIn = false, int sync = 0, std::function<void()> beforeLoad = {}) {
    // Prefs and the save are written before boot(), so whatever starts with the world already
    // finds them. Prefs set by a test beforehand survive, apart from "privacy" and "sync", which
    // are overwritten here.
    prefs().setInt("privacy", 1);
    prefs().setInt("sync", sync);
    PlayerData p;
    // The 42 coins mark this local save; the cloud adoption test looks for them in the kept copy.
    p.setCoins(42);
    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    boot();
    fake_ = nullptr;
    fake_ = &FakeGameService::install(world());
    // A 4x4 picture with four bytes per pixel needs 4 * 4 * 4 = 64 bytes, the size assigned on the
    // next line.
    fake_->avatar.width = fake_->avatar.height = 4;
    fake_->avatar.pixels.assign(64, 200);
    if (signedIn) fake_->signInNow();
    // The hook runs once the fake is installed and possibly signed in, but before the menu exists.
    // It can therefore script fake_, use world() or replace the save written above, and the menu
    // will load with the result.
    if (beforeLoad) beforeLoad();
    ASSERT_TRUE(load("MainMenu"));
    // Long enough for the first merge when signed in with sync 1; several tests check the merged
    // state straight after start().
    seconds(1.5);
  }
  ConnectionStatus* status() { return find("Canvas/SyncStatus")->getComponent<ConnectionStatus>(); }
  UiImage* statusIcon() { return find("Canvas/SyncStatus/Indicator/Icon")->getComponent<UiImage>(); }
  // Loads the profile again on each call, so a test sees what was saved and not what the menu
  // holds in memory. A failed load is recorded as a test failure and yields a default profile, so
  // the caller can carry on without dereferencing an empty result.
  PlayerData stored() {
    auto p = SaveLoadManager::LoadPrefs();
    EXPECT_TRUE(p);
    return p ? *p : PlayerData();
  }
  void openAccount() {
    tap("Canvas/AccountButton");
    ASSERT_TRUE(shown(kAccount));
  }
  // Stand-ins for the developer buttons when the menu does not carry them.
  void devButtons() {
    // Only the first name is looked up: the menu is taken to carry all six buttons or none.
    if (find("btnExp1")) return;
    GameObject* tools = world().createObject("DevTools", &find("Canvas")->transform());
    tools->setActive(false);
    for (const char* n : {"btnExp1", "btnExp2", "btnCoins1", "btnCoins2", "btnLifes1", "btnLifes2"})
      world().createObject(n, &tools->transform())->setActive(false);
  }
  bool devShown() {
    for (const char* n : {"btnExp1", "btnExp2", "btnCoins1", "btnCoins2", "btnLifes1", "btnLifes2"})
      if (!shown(n)) return false;
    return true;
  }
  // Not the opposite of devShown(): with one button of the six visible both return false. Tests
  // that expect no buttons check this one too, so a partly shown set fails.
  bool devHidden() {
    for (const char* n : {"btnExp1", "btnExp2", "btnCoins1", "btnCoins2", "btnLifes1", "btnLifes2"})
      if (shown(n)) return false;
    return true;
  }
  // Flattens the panel into one string per visible entry, in child order, as "rank name score"
  // with "---" for a separator. Objects marked destroyed can still be among the children after a
  // rebuild and are skipped.
  std::vector<std::string> rowTexts() {
    std::vector<std::string> out;
    for (Transform* t : find(kRows)->transform().children()) {
      GameObject& o = t->gameObject();
      if (o.destroyed() || o.name == "PanelConnect") continue;
      // rfind with position 0 can only match at the start, so this is a prefix test and accepts
      // separators with any suffix.
      if (o.name.rfind("LeaderBoardSeparator", 0) == 0) {
        out.push_back("---");
        continue;
      }
      // Whatever is neither the notice nor a separator must be a player row, since the component
      // is used without a check.
      auto* p = o.getComponent<LeaderBoardPlayer>();
      out.push_back(p->rank->text + " " + p->playerName->text + " " + p->xp->text);
    }
    return out;
  }
  // Gives one flag per player row, true where the row has the controller's userColor. Separators
  // get no entry, so after one the indices fall behind those of rowTexts().
  std::vector<bool> rowTints() {
    std::vector<bool> out;
    auto* lb = find(kRows)->getComponent<LeaderBoardController>();
    for (Transform* t : find(kRows)->transform().children()) {
      GameObject& o = t->gameObject();
      if (o.destroyed() || !o.getComponent<LeaderBoardPlayer>()) continue;
      out.push_back(o.getComponent<UiImage>()->color == lb->userColor);
    }
    return out;
  }

  // Environment variables set here are put back at the end of the test.
  void setEnv(const char* name, const std::string& value) {
    // Only the first call for a name records the old value; a second call in the same test must
    // not replace it with the test's own.
    if (!saved_.count(name)) {
      // Copied into a string before setenv runs, because the pointer from getenv may not stay
      // valid after the change.
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.c_str(), 1);
  }
  void TearDown() override {
    // An empty optional means the variable did not exist, so it is removed instead of being set to
    // an empty string. The void casts give both arms of the conditional the same type.
    for (auto& [k, v] : saved_) v ? (void)::setenv(k.c_str(), v->c_str(), 1) : (void)::unsetenv(k.c_str());
    ShellTest::TearDown();
  }
  int rewardScore(int id) {
    // The loop binds to a data member of the temporary profile, which keeps the whole temporary
    // alive until the loop ends. An accessor returning a reference would not extend it in the same
    // way.
    for (auto& r : stored().rewards)
      if (r.Id() == id) return r.Score();
    // A reward that is not stored reads as 0, the same as one stored with score 0.
    return 0;
  }

  // Null until start() runs. The fixture only borrows the service that install() returns and never
  // deletes it.
  FakeGameService* fake_ = nullptr;
  // Values from before the first setEnv() call for each name; nullopt stands for a variable that
  // was not set.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(OnlineMenu, SignInFromTheAccountPanelShowsNameAndAvatarAndRecordsTheAccount) {
  start();
  openAccount();
  EXPECT_TRUE(shown(kBox + "/LoginPanel"));
  EXPECT_FALSE(shown(kBox + "/UserInfoPanel"));
  EXPECT_FALSE(shown(kBox + "/LoginPanel/Msg"));

  // The delay splits the sign-in into two visible steps. One frame after the tap the name must be
  // there without the avatar; after six more, seven in all, the four-frame delay has passed and
  // the picture must be in place.
  fake_->avatarDelayFrames = 4;
  tap(kBox + "/LoginPanel/SignIn");
  frames(1);
  EXPECT_TRUE(shown(kBox + "/UserInfoPanel"));
  EXPECT_FALSE(shown(kBox + "/LoginPanel"));
  EXPECT_EQ(textOf(kBox + "/UserInfoPanel/UserName"), "Ana");
  EXPECT_EQ(prefs().getInt("sync", 0), 1);
  // Read after a single frame, so name and mail have to be saved with the sign-in itself and not
  // with the later cloud sync.
  PlayerData p = stored();
  EXPECT_EQ(p.PlayerName(), "Ana");
  EXPECT_EQ(p.Mail(), "ana@example.com");
  EXPECT_TRUE(logged("login success"));
  // The avatar arrives late; the picture waits for it.
  EXPECT_NE(find(kBox + "/UserInfoPanel/PicFrame/UserPic")->getComponent<UiImage>()->sprite,
            PlayGamesAuth::kAvatarSprite);
  frames(6);
  EXPECT_EQ(find(kBox + "/UserInfoPanel/PicFrame/UserPic")->getComponent<UiImage>()->sprite,
            PlayGamesAuth::kAvatarSprite);
  // The sign-in started a sync: the profile reached the cloud.
  seconds(0.5);
  EXPECT_TRUE(fake_->stored("u-ana"));
  // The service's views are offered once synchronising.
  EXPECT_TRUE(shown(kBox + "/BtnAchievements"));
  tap(kBox + "/BtnAchievements");
  tap(kBox + "/BtnLeaderBoard");
  EXPECT_EQ(fake_->viewsShown, (std::vector<std::string>{"achievements", "leaderboard leaderboard_best_score"}));
}

TEST_F(OnlineMenu, TheServicesViewsSpeakTheGamesLanguage) {
  start();
  EXPECT_EQ(fake_->viewTexts.achievements, "Logros");
  EXPECT_EQ(fake_->viewTexts.chooseAccount, "Elige una cuenta");
  // Returns a marker for an unknown id, so a missing title fails as a readable mismatch.
  auto title = [&](const std::string& id) {
    for (auto& [k, v] : fake_->displayNames.achievements)
      if (k == id) return v;
    return std::string("<none>");
  };
  // The level at the end of the id appears as a Roman numeral in the title: level_2 gives "II",
  // level_3 gives "III".
  EXPECT_EQ(title("achievement_gold_fever_level_2"), "Fiebre del oro II");
  EXPECT_EQ(title("achievement_challenge_cruisher_level_3"), "Rey de los retos III");
  EXPECT_EQ(fake_->displayNames.achievements.size(), 18u);
  ASSERT_EQ(fake_->displayNames.leaderboards.size(), 1u);
  EXPECT_EQ(fake_->displayNames.leaderboards[0].second, "Mejores puntuaciones");
  // A language chosen in the settings reaches the service too.
  tap("Canvas/SettingsButton");
  tap("Canvas/SettingsPanel/Box/Languages/En");
  // No scene is loaded between the choice and this check, so the texts must be sent again while
  // the menu is open.
  EXPECT_EQ(fake_->viewTexts.achievements, "Achievements");
  EXPECT_EQ(title("achievement_gold_fever_level_2"), "Gold fever II");
}

TEST_F(OnlineMenu, SignInFailureShowsTheNoticeAndStaysSignedOut) {
  start();
  // sync is 0 here, so opening the panel does not start a sign-in by itself and the tap below
  // makes the failing attempt.
  fake_->signInFails = true;
  openAccount();
  tap(kBox + "/LoginPanel/SignIn");
  frames(1);
  EXPECT_TRUE(shown(kBox + "/LoginPanel/Msg"));
  EXPECT_TRUE(shown(kBox + "/LoginPanel"));
  EXPECT_FALSE(shown(kBox + "/UserInfoPanel"));
  // A failed attempt must not opt the player in: with sync stored as 1, opening the panel would
  // try to sign in again.
  EXPECT_EQ(prefs().getInt("sync", 0), 0);
  EXPECT_TRUE(logged("LOGIN FAILED: the player closed the chooser"));
}

TEST_F(OnlineMenu, SignOutWritesTheAccountIntoTheProfileBeforeSigningOut) {
  start(true, 1);
  openAccount();
  ASSERT_TRUE(shown(kBox + "/UserInfoPanel"));
  // This marker tells a callback that never ran from one that found an empty address.
  std::string lastMailAtSignOut = "<not signed out>";
  // The save is read from inside the service's sign-out call. A check made afterwards could not
  // tell whether the address was written before or after it.
  fake_->onSignOut = [&] { lastMailAtSignOut = SaveLoadManager::LoadPrefs()->lastMail; };
  tap(kBox + "/UserInfoPanel/SignOut");
  EXPECT_EQ(lastMailAtSignOut, "ana@example.com");
  EXPECT_EQ(fake_->signOuts, 1);
  // The default is 1, so a pref that was deleted and not set to 0 would fail as well.
  EXPECT_EQ(prefs().getInt("sync", 1), 0);
  EXPECT_TRUE(shown(kBox + "/LoginPanel"));
  EXPECT_TRUE(logged("LAST MAIL: a**@example.com"));
  EXPECT_EQ(logText().find("ana@example.com"), std::string::npos) << "the address never appears whole in the log";
}

TEST_F(OnlineMenu, OpeningThePanelWhileSyncIsOnButSignedOutSignsInByItself) {
  // The session's own automatic sign-in at creation fails (the service dropped it).
  start(false, 1, [this] { fake_->signInFails = true; });
  EXPECT_FALSE(fake_->isSignedIn());
  fake_->signInFails = false;
  // Counted after start(), which leaves the session's own failed attempt out. Opening the panel
  // must then add exactly one sign-in.
  int before = fake_->signIns;
  openAccount();
  EXPECT_EQ(fake_->signIns, before + 1);
  frames(1);
  EXPECT_TRUE(shown(kBox + "/UserInfoPanel"));
}

TEST_F(OnlineMenu, StatusLineStatesAndCountdown) {
  start();
  // sync 0: nothing of the indicator shows.
  EXPECT_FALSE(shown("Canvas/SyncStatus/Indicator"));
  EXPECT_FALSE(shown("Canvas/SyncStatus/Date"));
  EXPECT_FALSE(shown(kBox + "/BtnAchievements"));

  // Opted in but signed out: red, counting down with the session's periodic sync.
  prefs().setInt("sync", 1);
  // Keeps the periodic sync from signing in, so the line stays in its waiting state through the
  // whole countdown.
  fake_->signInFails = true;
  auto& s = PlayGamesController::Instance(world());
  // Puts the countdown at a known point of its ten-second period. The text rounds the remaining
  // time up: after about 3.5 s, 6.5 s are left and it shows 7; after about 9.7 s, 0.3 s are left
  // and it shows 1; half a second later a new period has begun and it shows 10.
  s.timer = 0;
  frames(1);
  EXPECT_TRUE(shown("Canvas/SyncStatus/Indicator"));
  EXPECT_TRUE(shown("Canvas/SyncStatus/Date"));
  EXPECT_EQ(statusIcon()->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Esperando señal... (10)");
  seconds(3.5);
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Esperando señal... (7)");
  seconds(6.2);
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Esperando señal... (1)");
  seconds(0.5);
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Esperando señal... (10)") << "the countdown restarts with the sync";

  // Signed in: red until the first merge is done, then green with the kept profile's
  // stamp in local time.
  fake_->signInNow();
  // Starts the sync directly instead of waiting for the timer. One frame later it is still in
  // flight, and 0.3 s is enough for it to finish.
  s.updatePlayerData();
  frames(1);
  EXPECT_EQ(statusIcon()->color, (Color{1, 0, 0, 1})) << "not ready before the first merge";
  seconds(0.3);
  ASSERT_TRUE(s.isReady);
  EXPECT_EQ(statusIcon()->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Última sincronización: " + formatTicks(s.cloudLastSavedDate));
  // The line above relies on formatTicks() for its expected text. This one fixes the date and hour
  // literally, so a mistake in the formatter cannot pass on both sides; the minutes are left open.
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date").rfind("Última sincronización: 2026-12-23 12:", 0), 0u);

  // A later sync in flight: blue.
  s.updatePlayerData();
  frames(1);
  EXPECT_EQ(statusIcon()->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(textOf("Canvas/SyncStatus/Date"), "Sincronizando...");
  seconds(0.3);
  EXPECT_EQ(statusIcon()->color, (Color{0, 1, 0, 1}));
}

TEST_F(OnlineMenu, DeveloperButtonsOnlyForAdministrators) {
  struct Case {
    const char* admins;
    bool shown;
  };
  // The third list has the signed-in account second, after a comma and a space, so the list has to
  // be split and the blank ignored for it to match.
  const Case cases[] = {{"", false}, {"bo@example.com", false}, {"bo@example.com, ana@example.com", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.admins);
    // The order matters: clear what the last pass left, store the list, and only then call
    // start(), which writes its own prefs and loads the menu.
    prefs().deleteAll();
    prefs().setString("administratorEmails", c.admins);
    start(true, 1);
    devButtons();
    seconds(1.2);  // buttons added later are looked for once a second
    // Required before judging the buttons, so that hidden ones in the first two cases come from
    // the list and not from an unfinished sync.
    ASSERT_TRUE(PlayGamesController::Instance(world()).isReady);
    EXPECT_EQ(devShown(), c.shown);
    if (!c.shown) EXPECT_TRUE(devHidden());
    // Signing out (sync 0) hides them again.
    fake_->dropSignIn();
    prefs().setInt("sync", 0);
    frames(1);
    EXPECT_TRUE(devHidden());
    tearDownWorld();
    // sentScores is static and outlives the world, so it is emptied by hand to give the next pass
    // a fresh start.
    PlayGamesController::sentScores.clear();
  }
}

TEST_F(OnlineMenu, ACloudProfileAdoptedAtStartUpRefreshesTheMenu) {
  // The cloud save has to be in the fake before the menu loads, because the first merge takes
  // place during start() and the checks follow at once.
  start(true, 1, [this] {
    PlayerData cloud;
    cloud.setCoins(777);
    cloud.cloudLastSavedDate = clock().fileTimeUtc() + 60 * kTicksPerSecond;  // newer than the local save
    auto bytes = SaveLoadManager::playerDataToByteArray(&cloud);
    // The fake keeps saves by user id and then by save name, in the same encoding the game uses
    // for a profile.
    fake_->saves["u-ana"]["game_save_data"] = std::vector<uint8_t>(bytes->begin(), bytes->end());
  });
  EXPECT_EQ(stored().getCoins(), 777);
  EXPECT_EQ(textOf("Canvas/CoinsBox/CoinsText"), "777") << "the menu shows the adopted profile";
  // The replaced profile is read back through the game's own decoder, so the copy must be a
  // loadable save and not just an existing file.
  auto kept = SaveLoadManager::byteArrayToPlayerData(*files::readFile(PlayGamesController::beforeCloudPath()));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->getCoins(), 42) << "the replaced local save is kept beside it";
}

TEST_F(OnlineMenu, AClaimedRewardUnlocksItsAchievementAtTheServiceOnlyWhileSynchronising) {
  // The account is signed in on both passes and only the sync pref differs, so that pref alone
  // decides whether the unlock is sent.
  for (int sync : {0, 1}) {
    SCOPED_TRACE(sync);
    start(true, sync, [] {
      PlayerData p;
      RewardObject r(0);  // rounds won: the first tier is 5
      // A score of 7 is past the first tier of 5, so the reward can be claimed, and the expected
      // unlock is that tier's level 1 achievement.
      r.setScore(7);
      p.rewards.push_back(r);
      ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    });
    // Drops what was sent during start-up; only messages caused by the claim are examined.
    fake_->sent.clear();
    tap("Canvas/RewardsButton");
    tap("Canvas/RewardsPanel/Box/List/Reward0/Claim");
    frames(2);
    std::vector<std::string> progress;
    for (auto& x : fake_->sent)
      if (x.kind == "progress") progress.push_back(x.id + " " + std::to_string(int(x.amount)));
    if (sync) EXPECT_EQ(progress, (std::vector<std::string>{"achievement_space_cowboy_level_1 100"}));
    else EXPECT_TRUE(progress.empty());
    tearDownWorld();
  }
}

TEST_F(OnlineMenu, BothPanelsOpenFromTheKeyboardAndTheBackKeyClosesThem) {
  // Signed in because the control expected inside the account panel, SignOut, belongs to
  // UserInfoPanel, which is hidden while signed out.
  start(true, 1);
  struct Case {
    const char* button;
    const char* panel;
    const char* inside;
    const char* back;
  } cases[] = {{"Canvas/AccountButton", "Canvas/AccountPanel", "Canvas/AccountPanel/Box/UserInfoPanel/SignOut", "escape"},
               {"Canvas/RankingButton", "Canvas/LeaderBoardPanel", "Canvas/LeaderBoardPanel/Box/Close", "gamepad b"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.panel);
    // The helper's fatal failures would end only the helper. This macro ends the test too, so the
    // second panel is not tried on a menu left in an unknown state.
    ASSERT_NO_FATAL_FAILURE(opensByKeyboardAndCloses(c.button, c.panel, c.inside, c.back, "Canvas/ShareButton"));
  }
}

TEST_F(OnlineMenu, LeaderboardAsksToConnectWhileNotSynchronising) {
  start();
  tap("Canvas/RankingButton");
  EXPECT_TRUE(shown(kRows + "/PanelConnect"));
  // Gives a page request time to go out, so the empty list below means that none was made.
  frames(2);
  EXPECT_TRUE(fake_->pageRequests.empty());
  EXPECT_TRUE(rowTexts().empty());
  tap(kRows + "/PanelConnect/Connect");
  EXPECT_TRUE(shown(kAccount)) << "the notice leads to the account panel";
}

TEST_F(OnlineMenu, LeaderboardWithThePlayerInAndOutOfTheTopThree) {
  start(true, 1);
  // "u-gone" is deliberately absent: its score appears in the second page below without a profile
  // to name it.
  fake_->profiles = {{"u1", "Rita"}, {"u2", "Jonas"}, {"u3", "Marta"}, {"u-ana", "Ana"}, {"u5", "Eglė"}, {"u6", "Paulo"}};
  // The fields are user id, rank, value and the text for that value.
  auto score = [](const char* id, int rank, int v) { return GsScore{id, rank, v, std::to_string(v)}; };

  // In the top three: three rows, the player's tinted, nothing more asked for.
  fake_->topPage = {true, "Best", {score("u1", 1, 900), score("u-ana", 2, 800), score("u2", 3, 700)},
                    score("u-ana", 2, 800)};
  tap("Canvas/RankingButton");
  frames(3);
  EXPECT_FALSE(shown(kRows + "/PanelConnect"));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1 Rita 900", "2 Ana 800", "3 Jonas 700"}));
  EXPECT_EQ(rowTints(), (std::vector<bool>{false, true, false}));
  // The player's own score on the page has rank 2, inside the three rows, so no second page is
  // needed.
  ASSERT_EQ(fake_->pageRequests.size(), 1u);
  EXPECT_EQ(fake_->pageRequests[0].rows, 3);
  EXPECT_TRUE(logged("Leaderboard loading: Best count = 3"));
  // Closes the panel so that the next tap opens it anew and has to rebuild rows that already
  // exist.
  key("escape");

  // Seventh: the top three, the separator, then five rows around the player; a score
  // whose user has no profile shows as "**unk_" and its id, untinted.
  fake_->pageRequests.clear();
  // The page's last field is the player's own score. Rank 7 is not among the three rows, and that
  // is what leads to a second request centred on the player.
  fake_->topPage = {true, "Best", {score("u1", 1, 900), score("u2", 2, 800), score("u3", 3, 700)},
                    score("u-ana", 7, 300)};
  fake_->playerPage = {true, "Best",
                       {score("u5", 5, 500), score("u-gone", 6, 400), score("u-ana", 7, 300), score("u6", 8, 200),
                        score("u9", 9, 100)},
                       score("u-ana", 7, 300)};
  fake_->profiles.push_back({"u9", "Aušra"});
  tap("Canvas/RankingButton");
  frames(5);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1 Rita 900", "2 Jonas 800", "3 Marta 700", "---", "5 Eglė 500",
                                                  "6 **unk_u-gone 400", "7 Ana 300", "8 Paulo 200", "9 Aušra 100"}))
      << "rebuilt from scratch: nothing of the last showing stays";
  // The player is entry 6 in rowTexts() but entry 5 here, because the separator has no tint entry.
  EXPECT_EQ(rowTints(), (std::vector<bool>{false, false, false, false, false, true, false, false}));
  ASSERT_EQ(fake_->pageRequests.size(), 2u);
  EXPECT_EQ(fake_->pageRequests[1].start, GsLeaderboardStart::PlayerCentered);
  EXPECT_EQ(fake_->pageRequests[1].rows, 5);
}

TEST_F(OnlineMenu, WatchOnARowPlaysItsReplayOrSaysWhyNot) {
  start(true, 1, [this] { installReplays(world()); });
  fake_->profiles = {{"u1", "Rita"}, {"u2", "Jonas"}, {"u3", "Marta"}, {"u-ana", "Ana"}};
  auto score = [](const char* id, int rank, int v) { return GsScore{id, rank, v, std::to_string(v)}; };
  // The page carries no score for the player, so the panel holds just these three rows and Row1 to
  // Row3 match u1 to u3.
  fake_->topPage = {true, "Best", {score("u1", 1, 900), score("u2", 2, 800), score("u3", 3, 700)}, std::nullopt};
  auto recorded = files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/replay/level1-success.kvr");
  ASSERT_TRUE(recorded);
  // u1 gets no entry yet, which makes it the case of a player without a replay.
  fake_->replays["u2"] = {GsStatus::Offline, std::nullopt};
  // A server's damaged or hostile answer: refused by the decoder, never played.
  fake_->replays["u3"] = {GsStatus::Success, std::string("KVRP\x01") + std::string(5000, '\xff')};
  tap("Canvas/RankingButton");
  frames(3);
  const std::string notice = "Canvas/LeaderBoardPanel/Box/WatchNotice";
  EXPECT_FALSE(shown(notice));
  struct Case {
    const char* row;
    const char* user;
    const char* key;
  } cases[] = {{"/Row1/Watch", "u1", "replay_none"},
               {"/Row2/Watch", "u2", "replay_fetch_failed"},
               {"/Row3/Watch", "u3", "replay_unplayable"}};
  // All three rows share one notice, so its text is what tells the cases apart.
  for (const Case& c : cases) {
    tap(kRows + c.row);
    EXPECT_EQ(fake_->replayRequests.back(), c.user);
    frames(2);
    EXPECT_TRUE(shown(notice)) << c.user;
    EXPECT_EQ(textOf(notice), localized(c.key)) << c.user;
    EXPECT_FALSE(ReplayWatch::watching(world())) << c.user;
  }
  // A kept replay: the round is played in the watch mode.
  fake_->replays["u1"] = {GsStatus::Success, *recorded};
  tap(kRows + "/Row1/Watch");
  frames(2);
  EXPECT_TRUE(ReplayWatch::watching(world())) << logText();
  seconds(1);
  EXPECT_EQ(loads_.back(), "MiniGame");
}

TEST_F(OnlineMenu, AnInvalidPageAddsNothing) {
  start(true, 1);
  // The first field marks the page as invalid. The player is synchronising, so the panel must stay
  // empty without offering the connect notice.
  fake_->topPage = {false, "", {}, std::nullopt};
  tap("Canvas/RankingButton");
  frames(3);
  EXPECT_TRUE(rowTexts().empty());
  EXPECT_FALSE(shown(kRows + "/PanelConnect"));
}

// The stamp on real pixels. Rows of an Image count from the top; the stamp's rows count
// from the bottom, so the logo's bottom row lands on the picture's bottom row.
TEST(OnlineStamp, CombineTextureCases) {
  // Builds a one-colour image with four bytes per pixel, in the order red, green, blue, alpha.
  auto solid = [](int w, int h, std::array<uint8_t, 4> c) {
    Image i;
    i.width = w;
    i.height = h;
    for (int k = 0; k < w * h; ++k) i.pixels.insert(i.pixels.end(), c.begin(), c.end());
    return i;
  };
  // Turns a row counted from the bottom into an Image row: in a picture 5 high, 0 from the bottom
  // is row 4 and 1 is row 3.
  auto px = [](const Image& i, int x, int yFromBottom) {
    const uint8_t* p = i.at(x, i.height - 1 - yFromBottom);
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  {
    // Odd sizes: 7x5 picture, 3x2 logo: x0 = 3 - 1 = 2, rows 0 and 1 from the bottom.
    Image bg = solid(7, 5, {200, 100, 50, 255});
    Image logo = solid(3, 2, {10, 20, 30, 255});
    // 128 / 255 is about 0.502 and 127 / 255 about 0.498, one on each side of the limit.
    logo.at(0, 0)[3] = 128;  // top-left of the logo: alpha just above 0.5, multiplies
    logo.at(1, 0)[3] = 127;  // alpha just below 0.5: the picture shows through
    Image& out = SocialUtils::CombineTexture(bg, logo);
    EXPECT_EQ(&out, &bg) << "changed in place";
    EXPECT_EQ(px(bg, 1, 0), (std::array<uint8_t, 4>{200, 100, 50, 255})) << "left of x0";
    EXPECT_EQ(px(bg, 2, 0), (std::array<uint8_t, 4>{10, 20, 30, 255})) << "opaque: replaced";
    EXPECT_EQ(px(bg, 4, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(px(bg, 5, 0), (std::array<uint8_t, 4>{200, 100, 50, 255})) << "right of the logo";
    // Each channel is picture * logo / 255, rounded to the nearest: 200 * 10 / 255 = 7.8 gives 8,
    // 100 * 20 / 255 = 7.8 gives 8, 50 * 30 / 255 = 5.9 gives 6, and 255 * 128 / 255 = 128.
    EXPECT_EQ(px(bg, 2, 1), (std::array<uint8_t, 4>{8, 8, 6, 128})) << "multiplied, alpha included";
    EXPECT_EQ(px(bg, 3, 1), (std::array<uint8_t, 4>{200, 100, 50, 255})) << "alpha 0.5 or less: unchanged";
    EXPECT_EQ(px(bg, 2, 2), (std::array<uint8_t, 4>{200, 100, 50, 255})) << "above the logo";
  }
  {
    // A logo wider and taller than the picture: x0 < 0, only the part over it is stamped.
    Image bg = solid(4, 2, {0, 0, 0, 255});
    Image logo;
    logo.width = 9;
    logo.height = 3;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) {
        // Each pixel encodes its own position, red for the column and green for the row, so the
        // result shows which part of the logo landed where. The largest values, 160 and 100, fit
        // in a byte.
        std::array<uint8_t, 4> c{uint8_t(x * 20), uint8_t(y * 50), 7, 255};
        logo.pixels.insert(logo.pixels.end(), c.begin(), c.end());
      }
    SocialUtils::CombineTexture(bg, logo);  // x0 = 2 - 4 = -2
    for (int x = 0; x < 4; ++x) {
      // With x0 = -2 the first two logo columns fall off the left edge: picture column 0 shows
      // logo column 2, whose red is 40.
      EXPECT_EQ(px(bg, x, 0)[0], (x + 2) * 20) << x;
      EXPECT_EQ(px(bg, x, 0)[1], 100) << "the logo's bottom row (row 2 from the top)";
      // One row up is logo row 1, with green 50. Logo row 0 would lie above the two-row picture
      // and is cut off.
      EXPECT_EQ(px(bg, x, 1)[1], 50);
    }
  }
  {
    Image bg = solid(3, 3, {1, 2, 3, 255});
    Image empty;
    // A logo without pixels must leave the picture as it was.
    SocialUtils::CombineTexture(bg, empty);
    EXPECT_EQ(px(bg, 1, 0), (std::array<uint8_t, 4>{1, 2, 3, 255}));
  }
}

TEST_F(OnlineMenu, ShareWritesTheStampedPictureOverThePreviousOneAndHandsItOn) {
  start();
  // Points at a folder that is not created, so the pictures folder configured on the machine
  // running the test has no influence.
  setEnv("XDG_CONFIG_HOME", dir_ + "/nowhere");
  // The data folder is a global setting, so it is remembered here and put back at the end.
  const std::string oldData = dataDir();
  setDataDir(dir_);
  std::vector<std::string> opened;
  // Stands in for the desktop's file opener: it records each path and reports success, so nothing
  // is launched.
  SocialUtils::setFileOpener([&](const std::string& p) {
    opened.push_back(p);
    return true;
  });
  auto* social = find("Social")->getComponent<SocialUtils>();
  EXPECT_EQ(social->subject, "¡Mira mi puntuación en Kelvora!") << "read at creation, in the menu's language";
  Image shot;
  shot.width = 640;
  shot.height = 360;
  // Every byte is 90, alpha included, which lets the check below see that the written file is made
  // opaque.
  shot.pixels.assign(size_t(640) * 360 * 4, 90);
  std::string path = social->shareCapture(shot);
  EXPECT_EQ(path, dir_ + "/shared img.png") << "without a pictures folder, the data folder";
  Image back;
  ASSERT_TRUE(loadImage(path, back));
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.at(0, 0)[0], 90) << "the top is the shot";
  EXPECT_EQ(back.at(320, 359 - 48)[3], 255) << "opaque like the capture";
  EXPECT_EQ(back.at(320, 359 - 48)[0], 90) << "the menu's banner is drawn into the frame, not stamped over it";
  // A different grey for the second share, so reading the file back shows which of the two
  // pictures it holds.
  shot.pixels.assign(shot.pixels.size(), 30);
  EXPECT_EQ(social->shareCapture(shot), path) << "every share overwrites the same file";
  ASSERT_TRUE(loadImage(path, back));
  EXPECT_EQ(back.at(0, 0)[0], 30);
  EXPECT_EQ(opened, (std::vector<std::string>{path, path}));

  // An XDG pictures folder is preferred.
  std::filesystem::create_directories(dir_ + "/cfg");
  std::filesystem::create_directories(dir_ + "/Pics");
  ASSERT_TRUE(files::writeFileAtomic(dir_ + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + dir_ + "/Pics\"\n"));
  setEnv("XDG_CONFIG_HOME", dir_ + "/cfg");
  // Only Pics was created above, so the Kelvora folder inside it is left to the share to make.
  EXPECT_EQ(social->shareCapture(shot), dir_ + "/Pics/Kelvora/shared img.png");
  // The opener holds a reference to the local vector, so it has to be removed before the test
  // returns.
  SocialUtils::setFileOpener(nullptr);
  setDataDir(oldData);
}

TEST_F(OnlineMenu, RatingOpensTheStorePageAndCountsEachPress) {
  start();
  auto* social = find("Social")->getComponent<SocialUtils>();
  social->rateApp();
  social->rateApp();
  EXPECT_EQ(lastOpenedLink(), social->storeUrl + social->packageId);
  // The presses are counted as the score of reward 100 and read back from the saved profile, so
  // both must have been saved.
  EXPECT_EQ(rewardScore(100), 2);
  social->SocialFB();
  EXPECT_EQ(lastOpenedLink(), social->socialFbUrl);
  prefs().setString("socialTwUrl", "javascript:alert(1)");
  social->SocialTW();
  // The last opened link is still the one from the previous call, so the refused address was never
  // handed on.
  EXPECT_EQ(lastOpenedLink(), social->socialFbUrl) << "only http and https addresses open";
}

}  // namespace
}  // namespace kv::testing
