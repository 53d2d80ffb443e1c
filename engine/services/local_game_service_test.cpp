// The local game service through its interface, as the game's session uses it: answers
// on a later frame and exactly once, sign-in (scripted, remembered, refused headless),
// saved games with the conflict rule, achievements, scores and pages, events, every
// injected fault, a damaged database, and answers that outlive a scene change.
#include "engine/services/local_game_service.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/core/log.h"
#include "engine/input/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Hands out a new empty folder per call. The process id keeps parallel test runs apart and the
// counter keeps calls within one run apart; remove_all clears what an earlier process with the
// same id may have left, so a test cannot pick up an old database.
std::string tempDir() {
  static int n = 0;
  fs::path p = fs::temp_directory_path() / ("kv-lgs-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The fixture's calls queue answers and its frames deliver them. Handlers in these tests mostly
// capture locals by reference, so a test must run enough frames for its answers before those
// locals go out of scope.
struct Service : ::testing::Test {
  std::unique_ptr<World> world;
  LocalGameService* gs = nullptr;
  std::vector<std::string> warnings;
  void SetUp() override {
    // The sink captures this fixture, so TearDown has to remove it again; otherwise a later log
    // line would write into a destroyed object.
    setLogSink([this](LogLevel l, const std::string& m) {
      if (l >= LogLevel::Warning) warnings.push_back(m);
    });
  }
  void TearDown() override {
    // The world goes first, while the sink and the warnings list still exist, so anything logged
    // during its destruction has somewhere to go. After this line gs points at nothing.
    world.reset();
    setLogSink(nullptr);
  }
  // Stands for one run of the game. Calling it again in the same test destroys the previous world
  // with its service before the new service is installed, so two runs on one databasePath never
  // hold the file together; any reference to the former service is dead from then on.
  LocalGameService& make(GameServiceConfig c = {}) {
    world = std::make_unique<World>();
    installInput(*world, false);
    installUi(*world);
    uiSystem(*world)->setScreenSize(1920, 1080);
    // Accepts any scene name and builds nothing, which lets a test call loadScene() without real
    // scenes.
    world->setSceneBuilder([](World&, const std::string&) { return true; });
    gs = &installGameService(*world, std::move(c));
    // A fixed clock makes stamps comparable: the saved-game test expects exactly this value as
    // modifiedUnixMs.
    gs->setClockForTesting([] { return int64_t(1'766'000'000'000); });
    return *gs;
  }
  GameServiceConfig scripted(const std::string& name = "Ana", const std::string& email = "ana@example.com") {
    GameServiceConfig c;
    c.scriptedAccount = std::make_pair(name, email);
    return c;
  }
  void frame() { world->frame(1.0 / 60); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Fits the cases where the answer comes within two frames, as with a scripted or an already
  // signed-in account. The handler writes to a local of this method, so a slow answer or an open
  // chooser needs another way of waiting. An answer that has not come counts as false.
  bool signIn() {
    std::optional<bool> ok;
    gs->signIn([&](bool o, std::string) { ok = o; });
    frames(2);
    return ok.value_or(false);
  }
  // Runs frames until every queued answer is delivered.
  void settle(int max = 600) {
    // The cap of 600 frames is 10 s of game time, well past the 2 s of the slow fault, and stops a
    // stuck answer from hanging the test. Calls made inside handlers raise the count again and are
    // awaited too. A sign-in waiting for the chooser is kept in a separate list and is not counted
    // here.
    for (int i = 0; i < max && gs->pendingCount() > 0; ++i) frame();
  }
};

TEST_F(Service, InstalledAsTheWorldsServiceAndAnswersOnALaterFrameOnce) {
  make(scripted());
  EXPECT_EQ(gameService(*world), gs);
  EXPECT_TRUE(gs->isOnline());
  EXPECT_FALSE(gs->isSignedIn());
  EXPECT_EQ(gs->localUserAvatar(), nullptr);
  int calls = 0;
  // No frame has this number, so an answer that never came fails the comparison with calledIn
  // below.
  long answeredIn = -1;
  frame();
  const long calledIn = world->time().frameCount;
  gs->signIn([&](bool ok, std::string failure) {
    ++calls;
    answeredIn = world->time().frameCount;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(failure.empty());
  });
  EXPECT_EQ(calls, 0) << "never inside the call";
  // More frames than one answer needs: a second delivery of the same answer would raise calls to
  // 2.
  frames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_GT(answeredIn, calledIn);
  ASSERT_TRUE(gs->isSignedIn());
  auto user = gs->localUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "Ana");
  EXPECT_EQ(user->email, "ana@example.com");
  const Image* avatar = gs->localUserAvatar();
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->width, 128);

  // Every operation keeps the rule; a handler that calls the service again gets its
  // answer on a later frame still.
  int answers = 0;
  long openFrame = -1, readFrame = -1;
  gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame g) {
    ++answers;
    openFrame = world->time().frameCount;
    EXPECT_EQ(s, GsStatus::Success);
    gs->readSavedGame(g, [&](GsStatus, std::optional<std::vector<uint8_t>>) {
      ++answers;
      readFrame = world->time().frameCount;
    });
  });
  gs->reportProgress("a", 100, [&](bool) { ++answers; });
  gs->incrementAchievement("b", 1, [&](bool) { ++answers; });
  gs->reportScore("lb", 5, [&](bool) { ++answers; });
  gs->loadScores("lb", GsLeaderboardStart::Top, 3, GsCollection::Public, GsTimeSpan::AllTime, [&](GsScorePage) { ++answers; });
  gs->loadUsers({user->id}, [&](std::vector<GsUserProfile>) { ++answers; });
  gs->loadAchievements([&](GsStatus, std::vector<GsAchievement>) { ++answers; });
  EXPECT_EQ(answers, 0);
  frames(10);
  // Six calls made directly, plus the open and the read nested in its handler, give eight. The
  // total also fails if one of them is answered twice.
  EXPECT_EQ(answers, 8);
  // The read is queued while answers are being delivered, so this checks that an answer added
  // during delivery waits for a later frame and does not run in the same pass.
  EXPECT_GT(readFrame, openFrame);
}

TEST_F(Service, SavedGamesThroughTheInterface) {
  make(scripted());
  ASSERT_TRUE(signIn());
  GsSavedGame opened;
  gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame g) {
    ASSERT_EQ(s, GsStatus::Success);
    opened = g;
  });
  settle();
  ASSERT_TRUE(opened.isOpen);
  // The outer optional tells whether the handler ran, the inner one whether the game has any
  // bytes. A game that was opened but never committed reads as Success with no bytes, which is
  // different from an error.
  std::optional<std::optional<std::vector<uint8_t>>> read;
  gs->readSavedGame(opened, [&](GsStatus s, std::optional<std::vector<uint8_t>> b) {
    EXPECT_EQ(s, GsStatus::Success);
    read = b;
  });
  settle();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value()) << "nothing committed yet";

  std::vector<GsStatus> commits;
  // Both commits are queued before either runs, and both carry the version from the same open. The
  // first one moves the stored version on, so the second arrives with an outdated version and gets
  // Conflict; its bytes are dropped, as the later read of "first" shows.
  gs->commitSavedGame(opened, bytesOf("first"), {}, [&](GsStatus s) { commits.push_back(s); });
  // A second commit on the same opened version: the first one won.
  gs->commitSavedGame(opened, bytesOf("second"), {}, [&](GsStatus s) { commits.push_back(s); });
  settle();
  EXPECT_EQ(commits, (std::vector<GsStatus>{GsStatus::Success, GsStatus::Conflict}));
  // The handle is a copy and keeps the version it was opened with, so the game has to be opened
  // again before another commit can succeed.
  gs->openSavedGame("game_save_data", [&](GsStatus, GsSavedGame g) { opened = g; });
  settle();
  EXPECT_EQ(opened.version, 1);
  gs->readSavedGame(opened, [&](GsStatus, std::optional<std::vector<uint8_t>> b) { read = b; });
  settle();
  EXPECT_EQ(**read, bytesOf("first"));
  // Metadata change with the commit.
  GsSavedGameChange change;
  change.description = "Level 4";
  change.playedSeconds = 90;
  gs->commitSavedGame(opened, bytesOf("third"), change, [&](GsStatus s) { EXPECT_EQ(s, GsStatus::Success); });
  settle();
  gs->openSavedGame("game_save_data", [&](GsStatus, GsSavedGame g) { opened = g; });
  settle();
  EXPECT_EQ(opened.description, "Level 4");
  EXPECT_DOUBLE_EQ(opened.playedSeconds, 90);
  EXPECT_EQ(opened.modifiedUnixMs, 1'766'000'000'000);
  // Hostile names are refused (malformed, too long) or kept as data (quotes).
  const std::pair<std::string, GsStatus> names[] = {
      {"x\xff\xfe", GsStatus::BadInput},
      {std::string(129, 'n'), GsStatus::BadInput},
      {"", GsStatus::BadInput},
      {"'; DROP TABLE saved_games; --", GsStatus::Success},
  };
  for (const auto& [name, want] : names) {
    // None of the wanted statuses is InternalError, so an answer that never arrives fails the
    // check as well.
    GsStatus got = GsStatus::InternalError;
    gs->openSavedGame(name, [&](GsStatus st, GsSavedGame) { got = st; });
    settle();
    EXPECT_EQ(got, want) << name;
  }
  // The quoted name was stored as a plain name; the tables must still be whole after it.
  EXPECT_EQ(gs->store().integrityCheck(), "ok");
  // A game that was never opened.
  GsStatus s = GsStatus::Success;
  // A default-made handle never went through openSavedGame(), so it names no game. It has to be
  // turned down as bad input even though the player is signed in.
  gs->readSavedGame(GsSavedGame{}, [&](GsStatus st, std::optional<std::vector<uint8_t>>) { s = st; });
  settle();
  EXPECT_EQ(s, GsStatus::BadInput);
}

TEST_F(Service, SignedOutCallsFailAsAuthentication) {
  make();
  // These three start at the opposite of what is expected, so a call that is never answered fails
  // the test just like a wrong answer.
  GsStatus open = GsStatus::Success;
  bool reported = true;
  GsScorePage page;
  page.valid = true;
  gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame) { open = s; });
  gs->reportScore("lb", 1, [&](bool ok) { reported = ok; });
  gs->loadScores("lb", GsLeaderboardStart::Top, 3, GsCollection::Public, GsTimeSpan::AllTime, [&](GsScorePage p) { page = p; });
  settle();
  EXPECT_EQ(open, GsStatus::AuthenticationError);
  EXPECT_FALSE(reported);
  EXPECT_FALSE(page.valid);
}

TEST_F(Service, SignInWithoutAChooserFailsHeadless) {
  GameServiceConfig c;
  // With no chooser, no scripted account and nobody remembered, no account can be had. The sign-in
  // must then answer with a failure, since waiting would leave a headless run without an answer.
  c.chooser = false;
  make(c);
  std::optional<std::string> failure;
  gs->signIn([&](bool ok, std::string f) {
    EXPECT_FALSE(ok);
    failure = f;
  });
  settle();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("no account"), std::string::npos);
}

TEST_F(Service, TheSignedInAccountIsRememberedAndSignOutForgetsIt) {
  std::string dir = tempDir();
  GameServiceConfig c = scripted();
  c.databasePath = dir + "/game_service.db";
  make(c);
  ASSERT_TRUE(signIn());
  std::string id = gs->localUser()->id;
  // The next run starts signed in as the same account.
  GameServiceConfig again;
  // Just the path is carried over, not the scripted account, so whoever is signed in after make()
  // can only have come from the database.
  again.databasePath = c.databasePath;
  make(again);
  ASSERT_TRUE(gs->isSignedIn());
  EXPECT_EQ(gs->localUser()->id, id);
  ASSERT_TRUE(signIn()) << "already signed in: success without a chooser";
  EXPECT_EQ(gs->chooser().overlay(), nullptr);
  gs->signOut();
  EXPECT_FALSE(gs->isSignedIn());
  EXPECT_FALSE(gs->localUser());
  EXPECT_EQ(gs->localUserAvatar(), nullptr);
  // Starting once more shows that the sign-out was written to the database and did not just clear
  // the running service.
  make(again);
  EXPECT_FALSE(gs->isSignedIn());
  // A scripted run for another account starts signed out of the remembered one.
  make(c);
  ASSERT_TRUE(signIn());
  GameServiceConfig other = scripted("Bo", "bo@example.com");
  other.databasePath = c.databasePath;
  make(other);
  // The database still remembers Ana, but this run is scripted for Bo. Checking before signIn()
  // shows that the remembered account is already dropped when the service starts, so no call can
  // act on Ana's data in between.
  EXPECT_FALSE(gs->isSignedIn());
  ASSERT_TRUE(signIn());
  EXPECT_EQ(gs->localUser()->name, "Bo");
}

TEST_F(Service, LeaderboardPagesProfilesAndTheFormattedValue) {
  std::string db = tempDir() + "/game_service.db";
  // Three players post on the same device, one after another.
  const std::pair<const char*, int64_t> players[] = {{"Ana", 1500}, {"Bo", 2500}, {"Cy", 1500}, {"Di", 900}};
  std::map<std::string, std::string> ids;
  for (auto [name, score] : players) {
    GameServiceConfig c = scripted(name, std::string(name) + "@example.com");
    c.databasePath = db;
    make(c);
    ASSERT_TRUE(signIn());
    ids[name] = gs->localUser()->id;
    bool ok = false;
    gs->reportScore("leaderboard_best_score", score, [&](bool o) { ok = o; });
    // Half the score, for example 750 after Ana's 1,500. The board keeps the best score per
    // account, so the row must stay at 1,500.
    gs->reportScore("leaderboard_best_score", score / 2, [&](bool) {});  // worse: ignored
    settle();
    EXPECT_TRUE(ok);
  }
  // Di is signed in now.
  gs->setDisplayNames({{{"leaderboard_best_score", "Best score"}}, {}});
  GsScorePage top;
  gs->loadScores("leaderboard_best_score", GsLeaderboardStart::Top, 3, GsCollection::Public, GsTimeSpan::AllTime,
                 [&](GsScorePage p) { top = p; });
  settle();
  ASSERT_TRUE(top.valid);
  EXPECT_EQ(top.title, "Best score");
  ASSERT_EQ(top.scores.size(), 3u);
  EXPECT_EQ(top.scores[0].userId, ids["Bo"]);
  EXPECT_EQ(top.scores[0].formatted, "2,500");
  EXPECT_EQ(top.scores[1].userId, ids["Ana"]) << "ties: the earlier post first";
  EXPECT_EQ(top.scores[2].userId, ids["Cy"]);
  // The page holds three of the four rows, and Di at 900 is not among them. Her own row comes
  // separately with its rank on the whole board, 4, and not a place within the page.
  ASSERT_TRUE(top.playerScore);
  EXPECT_EQ(top.playerScore->userId, ids["Di"]);
  EXPECT_EQ(top.playerScore->rank, 4);
  EXPECT_EQ(top.playerScore->formatted, "900");
  GsScorePage around;
  gs->loadScores("leaderboard_best_score", GsLeaderboardStart::PlayerCentered, 5, GsCollection::Social,
                 GsTimeSpan::AllTime, [&](GsScorePage p) { around = p; });
  settle();
  ASSERT_TRUE(around.valid);
  // Five rows are asked for around Di, but the board has four, so the page is the whole board with
  // Di at its end. A page may therefore be shorter than rowCount.
  ASSERT_EQ(around.scores.size(), 4u);
  EXPECT_EQ(around.scores.back().userId, ids["Di"]);

  std::vector<GsUserProfile> users;
  // Six ids go in and two profiles come out: Bo, then Ana, in the order of first mention. The
  // unknown number, the text that is no number, the empty id and the second Bo each add nothing,
  // and none of them makes the call fail.
  gs->loadUsers({ids["Bo"], "999999", "not-a-number", "", ids["Bo"], ids["Ana"]},
                [&](std::vector<GsUserProfile> u) { users = u; });
  settle();
  ASSERT_EQ(users.size(), 2u) << "unknown ids are left out, repeats once";
  EXPECT_EQ(users[0].name, "Bo");
  EXPECT_EQ(users[1].name, "Ana");
}

TEST_F(Service, TheReplayOfEachAccountsBestScoreIsKeptForItsRow) {
  std::string db = tempDir() + "/game_service.db";
  std::map<std::string, std::string> ids;
  auto load = [&](const std::string& user) {
    // Starts as an error without bytes, which none of the checks below expects, so a missing
    // answer cannot pass for a result.
    std::pair<GsStatus, std::optional<std::string>> got{GsStatus::InternalError, std::nullopt};
    gs->loadReplay("leaderboard_best_score", user, [&](GsStatus s, std::optional<std::string> b) { got = {s, b}; });
    settle();
    return got;
  };
  for (const char* name : {"Ana", "Bo"}) {
    GameServiceConfig c = scripted(name, std::string(name) + "@example.com");
    c.databasePath = db;
    make(c);
    ASSERT_TRUE(signIn());
    ids[name] = gs->localUser()->id;
    // The scores 900, 1200 and 1000 come in this order: 1200 replaces 900 together with its
    // replay, and 1000 must replace neither. The replay has to follow the best score, not the
    // latest one, so each account ends with its "-1200" text.
    gs->reportScoreWithReplay("leaderboard_best_score", 900, std::string(name) + "-900", [](bool) {});
    gs->reportScoreWithReplay("leaderboard_best_score", 1200, std::string(name) + "-1200", [](bool) {});
    gs->reportScoreWithReplay("leaderboard_best_score", 1000, std::string(name) + "-1000", [](bool) {});  // worse
    // Too long to be a replay: the score counts, the bytes are not kept.
    bool ok = false;
    // One byte over the limit. The report still answers true, and as 1100 is below the stored
    // 1200, the row and its replay stay as they were.
    gs->reportScoreWithReplay("leaderboard_best_score", 1100,
                              std::string(GameService::kMaxServiceReplayBytes + 1, 'x'), [&](bool o) { ok = o; });
    settle();
    EXPECT_TRUE(ok);
  }
  // Bo is signed in and watches both rows.
  EXPECT_EQ(load(ids["Ana"]), std::pair(GsStatus::Success, std::optional<std::string>("Ana-1200")));
  EXPECT_EQ(load(ids["Bo"]), std::pair(GsStatus::Success, std::optional<std::string>("Bo-1200")));
  // An id that matches no account is no error: the answer is Success without a replay, the same
  // shape whether the id is unknown, not a number or empty.
  for (const std::string who : {"999999", "not-a-number", ""})
    EXPECT_EQ(load(who), std::pair(GsStatus::Success, std::optional<std::string>())) << who;
  gs->setFault(GsFault::Offline);
  EXPECT_EQ(load(ids["Ana"]).first, GsStatus::Offline);
}

TEST_F(Service, AchievementsAndEventsReachTheStore) {
  make(scripted());
  ASSERT_TRUE(signIn());
  // Three steps unlock this achievement. The two increments of 2 add up to 4, but the stored count
  // stops at the total, so it reads 3 of 3 and unlocked.
  gs->setAchievementSteps("ach_steps", 3);
  std::vector<bool> done;
  gs->reportProgress("achievement_gems_seeker_level_1", 100, [&](bool ok) { done.push_back(ok); });
  gs->incrementAchievement("ach_steps", 2, [&](bool ok) { done.push_back(ok); });
  gs->incrementAchievement("ach_steps", 2, [&](bool ok) { done.push_back(ok); });
  // An empty id is refused with false and must leave no row behind; the list below has just the
  // two real ids.
  gs->reportProgress("", 100, [&](bool ok) { done.push_back(ok); });
  gs->incrementEvent("event_level_up", 1);
  gs->incrementEvent("event_level_up", 2);
  settle();
  EXPECT_EQ(done, (std::vector<bool>{true, true, true, false}));
  std::vector<GsAchievement> list;
  gs->loadAchievements([&](GsStatus s, std::vector<GsAchievement> l) {
    EXPECT_EQ(s, GsStatus::Success);
    list = l;
  });
  settle();
  ASSERT_EQ(list.size(), 2u);  // in id order
  EXPECT_EQ(list[0].id, "ach_steps");
  EXPECT_EQ(list[0].currentSteps, 3);
  EXPECT_EQ(list[0].totalSteps, 3);
  EXPECT_TRUE(list[0].unlocked);
  EXPECT_EQ(list[1].id, "achievement_gems_seeker_level_1");
  EXPECT_TRUE(list[1].unlocked);
  // Events have no callback and no loading call in the interface, so the count is read from the
  // store itself: 1 + 2 = 3. The store knows accounts by number while the interface passes the id
  // as text, hence the conversion.
  EXPECT_EQ(gs->store().eventCount(std::stoll(gs->localUser()->id), "event_level_up"), 3);
}

// Each injected fault as the game sees it on every kind of call.
TEST_F(Service, InjectedFaults) {
  // One row per fault with what the game should see. Only Offline makes isOnline() false, and only
  // Auth makes the player appear signed out. The slow fault is not listed because its calls
  // succeed, just later.
  struct Case {
    GsFault fault;
    GsStatus status;
    bool online;
    bool signedIn;
    const char* signInFailure;
  } cases[] = {
      {GsFault::Offline, GsStatus::Offline, false, true, "offline"},
      {GsFault::Timeout, GsStatus::Timeout, true, true, "timeout"},
      {GsFault::Internal, GsStatus::InternalError, true, true, "internal error"},
      {GsFault::Auth, GsStatus::AuthenticationError, true, false, "authentication error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(gsFaultName(c.fault));
    make(scripted());
    ASSERT_TRUE(signIn());
    GsSavedGame opened;
    // Opened before the fault is set, so the read and the commit below carry a valid handle and
    // can fail for no reason but the fault.
    gs->openSavedGame("game_save_data", [&](GsStatus, GsSavedGame g) { opened = g; });
    settle();
    gs->setFault(c.fault);
    // Checked without running a frame: setFault() just changes the setting, so both answers must
    // look at the fault when asked and not wait for the next delivery.
    EXPECT_EQ(gs->isOnline(), c.online);
    EXPECT_EQ(gs->isSignedIn(), c.signedIn);
    std::vector<GsStatus> statuses;
    std::vector<bool> oks;
    GsScorePage page;
    page.valid = true;
    // The page and the user count start at values no failed call may leave: loadScores() must
    // clear valid, and loadUsers(), which has no status, must hand over an empty list.
    size_t users = 99;
    gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame g) {
      statuses.push_back(s);
      EXPECT_FALSE(g.isOpen);
    });
    gs->readSavedGame(opened, [&](GsStatus s, std::optional<std::vector<uint8_t>> b) {
      statuses.push_back(s);
      EXPECT_FALSE(b);
    });
    gs->commitSavedGame(opened, bytesOf("x"), {}, [&](GsStatus s) { statuses.push_back(s); });
    gs->loadAchievements([&](GsStatus s, std::vector<GsAchievement>) { statuses.push_back(s); });
    gs->reportProgress("a", 100, [&](bool ok) { oks.push_back(ok); });
    gs->incrementAchievement("a", 1, [&](bool ok) { oks.push_back(ok); });
    gs->reportScore("lb", 1, [&](bool ok) { oks.push_back(ok); });
    gs->loadScores("lb", GsLeaderboardStart::Top, 3, GsCollection::Public, GsTimeSpan::AllTime, [&](GsScorePage p) { page = p; });
    gs->loadUsers({"1"}, [&](std::vector<GsUserProfile> u) { users = u.size(); });
    gs->incrementEvent("e", 1);
    settle();
    // The four calls with a status are open, read, commit and loadAchievements. The three with a
    // plain flag can just say false, without the reason.
    EXPECT_EQ(statuses, std::vector<GsStatus>(4, c.status));
    EXPECT_EQ(oks, std::vector<bool>(3, false));
    EXPECT_FALSE(page.valid);
    EXPECT_EQ(users, 0u);
    // Sign-in fails with the fault's text; a signed-out player cannot sign in either.
    gs->signOut();
    std::optional<std::string> failure;
    gs->signIn([&](bool ok, std::string f) {
      EXPECT_FALSE(ok);
      failure = f;
    });
    settle();
    EXPECT_EQ(failure, std::string(c.signInFailure));
    // Nothing reached the store meanwhile.
    gs->setFault(GsFault::None);
    ASSERT_TRUE(signIn());
    // Starts with bytes in it, so the check passes only if the read was answered and found nothing
    // stored.
    std::optional<std::vector<uint8_t>> stored = bytesOf("?");
    gs->readSavedGame(opened, [&](GsStatus, std::optional<std::vector<uint8_t>> b) { stored = b; });
    settle();
    EXPECT_FALSE(stored) << "the failed commit stored nothing";
  }
}

TEST_F(Service, SlowAnswersComeAfterTwoSecondsOfRealTime) {
  make(scripted());
  ASSERT_TRUE(signIn());
  gs->setFault(GsFault::Slow);
  // Stops game time but not the real time that answers wait on. If the delay were counted in
  // scaled time, the answer would never come.
  world->time().timeScale = 0;  // a paused game still gets its answers
  bool answered = false;
  gs->reportScore("lb", 10, [&](bool ok) {
    answered = true;
    EXPECT_TRUE(ok);
  });
  // 110 frames are 1.83 s, still short of the 2 s delay; the 15 frames after them bring the total
  // to 125, or 2.08 s.
  frames(60 + 50);  // 1.83 s
  EXPECT_FALSE(answered);
  frames(15);
  EXPECT_TRUE(answered);
}

TEST_F(Service, AnswersOutliveASceneChange) {
  make(scripted());
  ASSERT_TRUE(signIn());
  gs->setFault(GsFault::Slow);
  bool answered = false;
  gs->reportScore("lb", 10, [&](bool) { answered = true; });
  world->loadScene("MiniGame");
  // The answer is still waiting when the scene changes. 200 frames are 3.3 s, enough for the 2 s
  // delay to end in the new scene.
  frames(200);
  EXPECT_TRUE(answered);
}

TEST_F(Service, AThrowingHandlerIsLoggedAndOthersStillRun) {
  make(scripted());
  ASSERT_TRUE(signIn());
  bool second = false;
  // Handlers belong to the game and may throw. The exception must stop at this one answer: the
  // second report is still answered, and the message ends up in the log as a warning.
  gs->reportScore("lb", 1, [](bool) { throw std::runtime_error("boom"); });
  gs->reportScore("lb", 2, [&](bool) { second = true; });
  settle();
  EXPECT_TRUE(second);
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](auto& w) { return w.find("boom") != std::string::npos; }));
}

TEST_F(Service, ADamagedDatabaseIsMovedAsideAndAnUnusableOneFailsEverything) {
  std::string dir = tempDir();
  std::string path = dir + "/game_service.db";
  // The stream is a temporary and is closed at the end of this statement, so the text is in the
  // file before the service opens it.
  std::ofstream(path) << "garbage that is not a database, with some length to it ..................";
  GameServiceConfig c = scripted();
  c.databasePath = path;
  make(c);
  // The damaged file is kept under a new name and not deleted, and a fresh database takes its
  // place, which is why the sign-in below works.
  EXPECT_TRUE(fs::exists(path + ".damaged-1"));
  EXPECT_TRUE(signIn());

  // A database that cannot be made at all: every call fails, nothing crashes.
  GameServiceConfig bad = scripted();
  // SQLite creates a missing file but not a missing folder, so this path cannot be opened, and
  // there is nothing to move aside either.
  bad.databasePath = dir + "/missing-folder/game_service.db";
  make(bad);
  std::optional<std::string> failure;
  gs->signIn([&](bool ok, std::string f) {
    EXPECT_FALSE(ok);
    failure = f;
  });
  GsStatus open = GsStatus::Success;
  gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame) { open = s; });
  settle();
  ASSERT_TRUE(failure);
  EXPECT_EQ(open, GsStatus::InternalError);
}

TEST(GsOptions, FaultAndAccountTexts) {
  EXPECT_EQ(parseGsFault(""), GsFault::None);
  EXPECT_EQ(parseGsFault("none"), GsFault::None);
  // Each fault's name must parse back to the same fault, so a fault added to one of the two
  // functions has to be added to the other. The names are matched with their case, as "Offline"
  // below shows.
  for (GsFault f : {GsFault::Offline, GsFault::Timeout, GsFault::Internal, GsFault::Auth, GsFault::Slow})
    EXPECT_EQ(parseGsFault(gsFaultName(f)), f);
  EXPECT_FALSE(parseGsFault("Offline"));
  EXPECT_FALSE(parseGsFault("broken"));
  std::string name, email, error;
  // The space after the comma is not part of the address, so the parts are trimmed. Splitting at
  // the last comma lets a name contain commas itself, as with "Smith, John".
  EXPECT_TRUE(parseGsAccount("Ana Maria, ana@example.com", name, email, error));
  EXPECT_EQ(name, "Ana Maria");
  EXPECT_EQ(email, "ana@example.com");
  EXPECT_TRUE(parseGsAccount("Smith, John,john@example.com", name, email, error));
  EXPECT_EQ(name, "Smith, John");
  EXPECT_FALSE(parseGsAccount("no comma", name, email, error));
  EXPECT_FALSE(parseGsAccount("Ana,not-an-address", name, email, error));
  EXPECT_FALSE(parseGsAccount(",ana@example.com", name, email, error));
  EXPECT_FALSE(error.empty());
}

TEST(Avatar, AnInitialOnAColouredDisc) {
  Image a = makeAvatar("ana", "ana@example.com");
  Image b = makeAvatar("ana", "bo@example.com");
  ASSERT_EQ(a.width, 128);
  ASSERT_EQ(a.height, 128);
  EXPECT_EQ(a.at(0, 0)[3], 0) << "transparent outside the disc";
  // Some white letter pixels in the middle, disc colour near the rim.
  int white = 0;
  // Counts near-white pixels in the middle square of 68 by 68, 4,624 in all. More than 200 means a
  // letter was drawn; fewer than 2,312 means the square was not simply filled with white.
  for (int y = 30; y < 98; ++y)
    for (int x = 30; x < 98; ++x)
      if (a.at(x, y)[0] > 240 && a.at(x, y)[1] > 240 && a.at(x, y)[2] > 240) ++white;
  EXPECT_GT(white, 200);
  EXPECT_LT(white, 68 * 68 / 2);
  EXPECT_NE(std::vector<uint8_t>(a.at(64, 8), a.at(64, 8) + 3), std::vector<uint8_t>(b.at(64, 8), b.at(64, 8) + 3))
      << "the colour comes from the account";
  // Kept as PNG and read back the same.
  auto png = encodePng(a);
  Image back;
  ASSERT_TRUE(decodeImage(png.data(), png.size(), back));
  EXPECT_EQ(back.pixels, a.pixels);
  // A picture declaring a huge size (a bomb in a tampered database) is refused unread.
  auto bomb = encodePng(makeAvatar("x", "x@e.com", 8));
  // A PNG begins with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // so the width starts at byte 16 and the height at 20. The new size is 4096 x 4096, or
  // 16,777,216 pixels, against the limit of 262,144. The chunk's checksum no longer fits, yet the
  // error has to be about the size.
  for (int i : {16, 20}) {  // the header's width and height, big-endian: 4096 each
    bomb[i] = 0;
    bomb[i + 1] = 0;
    bomb[i + 2] = 0x10;
    bomb[i + 3] = 0;
  }
  std::string err;
  EXPECT_FALSE(decodeImage(bomb.data(), bomb.size(), back, &err, 512 * 512));
  EXPECT_NE(err.find("too large"), std::string::npos) << err;
  // The initial is a whole character and not a byte, is made a capital beyond ASCII as well, and
  // skips leading spaces. An empty name still gets a sign to draw.
  EXPECT_EQ(avatarInitial("žemyna"), "Ž");
  EXPECT_EQ(avatarInitial("  ąžuolas"), "Ą");
  EXPECT_EQ(avatarInitial("émile"), "É");
  EXPECT_EQ(avatarInitial(""), "?");
}

// A healthy database on a small file system of its own: the disk fills up, another
// process holds the file's lock, the folder turns read-only. None of these is damage:
// the file stays exactly as it is (no .damaged copy, no empty new database), every call
// answers an error, the player is told once, and the service comes back by itself once
// the cause is gone, with the accounts and cloud saves it had.
TEST_F(Service, AHealthyDatabaseOutlivesAFullDiskAHeldLockAndAReadOnlyFolder) {
  const std::string mnt = tempDir() + "/small";
  fs::create_directories(mnt);
  // A 2 MB file system in memory can be filled and made read-only without touching the real disk.
  // Mounting needs root, so elsewhere the test is skipped and not failed.
  if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  const std::string path = mnt + "/game_service.db";
  {
    // The store lives in this block alone, so the database is closed before the first case copies
    // its bytes or blocks the file.
    GameServiceStore s;
    ASSERT_TRUE(s.open(path)) << s.error();
    auto a = s.createAccount("Ana", "ana@example.com", {});
    GsSavedGame g;
    ASSERT_EQ(s.openSavedGame(a.id, "game_save_data", g, 1), GsStatus::Success);
    ASSERT_EQ(s.commitSavedGame(a.id, g, bytesOf("progress"), {}, 1), GsStatus::Success);
  }
  auto fileBytes = [&] {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  };
  std::string healthy;
  auto untouched = [&](const char* what) {
    EXPECT_TRUE(fileBytes() == healthy) << what << ": the file changed";
    for (auto& e : fs::directory_iterator(mnt))
      EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << what << ": " << e.path();
  };
  // Whether the service serves Ana's cloud save (signed in by the script).
  auto serves = [&] {
    std::optional<GsStatus> st;
    // The sign-in is queued ahead of the open, so by the time the open runs the account is there.
    // A failed sign-in makes the open fail too, and an answer that never came counts as not
    // served.
    gs->signIn([](bool, std::string) {});
    gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame) { st = s; });
    for (int i = 0; i < 4; ++i) world->frame(1.0 / 60);
    return st == GsStatus::Success;
  };
  auto waitForRetry = [&] {
    // 5 s at 60 frames a second is 300 frames; the extra 30 make sure that at least one new try
    // falls within the wait.
    for (int i = 0; i < int(LocalGameService::kRetrySeconds * 60) + 30; ++i) world->frame(1.0 / 60);
  };
  struct Case {
    const char* what;
    GsStoreTrouble trouble;
    std::function<void()> cause, cure;
  };
  const std::string filler = mnt + "/filler";
  // Shared by the cause and the cure of the lock case: the cure ends the process that the cause
  // started.
  pid_t holder = -1;
  int release[2] = {-1, -1};
  const Case cases[] = {
      {"full disk", GsStoreTrouble::Full,
       [&] {
         // Writes blocks until one fails, which is when the file system has no room left. Removing
         // this one file gives all the space back.
         std::ofstream f(filler, std::ios::binary);
         std::string block(4096, 'x');
         while (f.write(block.data(), block.size())) {
         }
       },
       [&] { fs::remove(filler); }},
      {"lock held by another process", GsStoreTrouble::Locked,
       [&] {
         ASSERT_EQ(::pipe(release), 0);
         int ready[2];
         ASSERT_EQ(::pipe(ready), 0);
         // The lock has to be held by a separate process, as it would be by a second copy of the
         // game. The child leaves through _exit so that it runs none of the test's own clean-up.
         holder = ::fork();
         if (holder == 0) {
           ::close(release[1]);
           sqlite3* db = nullptr;
           sqlite3_open(path.c_str(), &db);
           // BEGIN EXCLUSIVE takes the lock and the open transaction keeps it until the child
           // ends.
           sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM accounts;", nullptr,
                        nullptr, nullptr);
           char c = 1;
           (void)!::write(ready[1], &c, 1);
           (void)!::read(release[0], &c, 1);  // until the parent closes its end
           ::_exit(0);
         }
         char c;
         // Waits for the child's byte, which it sends after taking the lock. Without this the
         // service could open the file first and the case would test nothing.
         ASSERT_EQ(::read(ready[0], &c, 1), 1);
         ::close(ready[0]);
         ::close(ready[1]);
       },
       [&] {
         ::close(release[1]);
         ::waitpid(holder, nullptr, 0);
         ::close(release[0]);
       }},
      {"read-only folder", GsStoreTrouble::ReadOnly,
       [&] { ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=2m"), 0); },
       [&] { ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT, "size=2m"), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, because the service that recovered in the case before may have
    // written to the file.
    healthy = fileBytes();
    // The cause comes before make(), so the service meets it on its very first try to open the
    // database.
    c.cause();
    GameServiceConfig cfg = scripted();
    cfg.databasePath = path;
    make(cfg);
    EXPECT_FALSE(gs->store().isOpen());
    EXPECT_EQ(gs->store().trouble(), c.trouble) << gs->store().error();
    EXPECT_FALSE(serves()) << "calls answer an error";
    auto told = gs->takeStoreNotice();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->trouble, c.trouble);
    EXPECT_FALSE(gs->takeStoreNotice()) << "told once";
    waitForRetry();
    // At least one new try has happened by now and met the same cause. It must fail again without
    // moving the file aside or starting an empty one.
    EXPECT_FALSE(gs->store().isOpen()) << "still there: still closed";
    untouched(c.what);
    c.cure();
    waitForRetry();
    EXPECT_TRUE(gs->store().isOpen()) << "back once the cause is gone: " << gs->store().error();
    EXPECT_TRUE(serves());
    std::optional<std::vector<uint8_t>> bytes;
    auto id = gs->store().findAccountByEmail("ana@example.com");
    ASSERT_TRUE(id);
    EXPECT_EQ(gs->store().readSavedGame(*id, "game_save_data", bytes), GsStatus::Success);
    EXPECT_EQ(bytes, bytesOf("progress"));
    // Closes the database before the next case reads the file, forks or remounts the folder.
    world.reset();
  }
  ::umount2(mnt.c_str(), MNT_DETACH);
}

// The disk fills while the game plays: the commit that meets it fails, the player is told
// once (as at opening), nothing is moved aside, and the service comes back when space does.
TEST_F(Service, ADiskThatFillsDuringASessionIsToldOnceAndRecovers) {
  const std::string mnt = tempDir() + "/small";
  fs::create_directories(mnt);
  if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  const std::string path = mnt + "/game_service.db", filler = mnt + "/filler";
  GameServiceConfig cfg = scripted();
  cfg.databasePath = path;
  make(cfg);
  ASSERT_TRUE(gs->store().isOpen()) << gs->store().error();
  // Signs in, opens the game for its current version, then commits, and returns the first status
  // that is not Success. Opening anew each time keeps an old version from showing up as Conflict,
  // so a failure here comes from the store.
  auto commit = [&](const std::string& what) {
    std::optional<GsStatus> opened, committed;
    GsSavedGame game;
    gs->signIn([](bool, std::string) {});
    gs->openSavedGame("game_save_data", [&](GsStatus s, GsSavedGame g) {
      opened = s;
      game = g;
    });
    for (int i = 0; i < 4; ++i) world->frame(1.0 / 60);
    if (opened != GsStatus::Success) return opened.value_or(GsStatus::InternalError);
    gs->commitSavedGame(game, bytesOf(what), {}, [&](GsStatus s) { committed = s; });
    for (int i = 0; i < 4; ++i) world->frame(1.0 / 60);
    return committed.value_or(GsStatus::InternalError);
  };
  ASSERT_EQ(commit("first"), GsStatus::Success);
  EXPECT_FALSE(gs->takeStoreNotice()) << "nothing to tell while it works";
  {
    std::ofstream f(filler, std::ios::binary);
    std::string block(4096, 'x');
    while (f.write(block.data(), block.size())) {
    }
  }
  // 256 KB cannot fit in pages the database already has, so the commit needs new space on the full
  // disk.
  EXPECT_NE(commit(std::string(256 * 1024, 'p')), GsStatus::Success) << "no room for the commit";
  auto told = gs->takeStoreNotice();
  ASSERT_TRUE(told) << "the player is told, as at opening";
  EXPECT_EQ(told->trouble, GsStoreTrouble::Full) << told->detail;
  // The disk is still full, so a further commit fails too, but the notice was already taken and
  // must not come up again.
  EXPECT_NE(commit("again"), GsStatus::Success);
  EXPECT_FALSE(gs->takeStoreNotice()) << "told once";
  for (auto& e : fs::directory_iterator(mnt))
    EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << e.path();

  fs::remove(filler);
  for (int i = 0; i < int(LocalGameService::kRetrySeconds * 60) + 30; ++i) world->frame(1.0 / 60);
  EXPECT_TRUE(gs->store().isOpen()) << gs->store().error();
  EXPECT_EQ(commit("after"), GsStatus::Success) << "back once there is room";
  std::optional<std::vector<uint8_t>> bytes;
  auto id = gs->store().findAccountByEmail("ana@example.com");
  ASSERT_TRUE(id);
  // Reads past the service, straight from the store: the last successful commit is what counts,
  // with nothing left of the ones that failed on the full disk.
  EXPECT_EQ(gs->store().readSavedGame(*id, "game_save_data", bytes), GsStatus::Success);
  EXPECT_EQ(bytes, bytesOf("after"));
  world.reset();
  ::umount2(mnt.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace kv
