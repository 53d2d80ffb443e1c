// Two machines on a real kelvora-service, through the game's own session: the profile
// the periodic sync uploads on one is adopted by the other's first merge, the
// leaderboard panel shows two accounts' posted scores, and a server that goes away
// leaves the game playing offline until it syncs again once the server is back.
//
// One process plays the machines one after the other: each has its own data folder
// (save file, token), a fresh preference store and a fresh World with the real platform
// and the network backend installed from the "ServiceUrl" preference.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "app/app.h"
#include "engine/core/paths.h"
#include "game/online/leader_board_player.h"
#include "game/replay/replay.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_watch.h"
#include "tests/service_support.h"
#include "tests/shell_support.h"
#include "tests/support/run_command.h"

namespace kv::testing {
namespace {

using nlohmann::json;

const std::string kPassword = "correct horse";
const std::string kRows = "Canvas/LeaderBoardPanel/Box/Rows";

class SessionEndToEnd : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    oldDataDir_ = dataDir();
    std::vector<std::string> args = {"--db", dir_ + "/service.db", "--password-cost", "min"};
    for (auto& a : serverArgs()) args.push_back(a);
    ASSERT_TRUE(server_.start(args));
    port_ = server_.port();
  }
  void TearDown() override {
    server_.stop(SIGTERM);
    ShellTest::TearDown();
    setDataDir(oldDataDir_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  virtual std::vector<std::string> serverArgs() const { return {}; }

  // Switches to machine `name`: its own folder and preferences, no World yet.
  void machine(const std::string& name) {
    tearDownWorld();
    resetShellStatics();
    const std::string d = dir_ + "/" + name;
    std::filesystem::create_directories(d);
    setDataDir(d);
    SaveLoadManager::PLAYERFILEPATH = d + "/player.sav";
    SaveLoadManager::resetRunStateForTesting();
    prefs().deleteAll();
    prefs().setInt("privacy", 1);
    prefs().setString("ServiceUrl", url());
  }
  // A local profile with `coins`, stamped `minutesAgo` before now.
  void writeLocal(int coins, int minutesAgo) {
    PlayerData p;
    p.setCoins(coins);
    p.cloudLastSavedDate = clock().fileTimeUtc() - int64_t(minutesAgo) * 60 * kTicksPerSecond;
    ASSERT_TRUE(SaveLoadManager::writeProfileFile(SaveLoadManager::playerFilePath(), p));
  }
  // The game changes its profile as play does (SavePrefs stamps it now).
  void playerEarns(int coins) {
    auto p = SaveLoadManager::LoadPrefs();
    ASSERT_TRUE(p);
    p->setCoins(coins);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(*p));
  }
  std::optional<int> localCoins() {
    auto p = SaveLoadManager::LoadPrefs();
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  std::optional<int> beforeCloudCoins() {
    auto bytes = files::readFile(PlayGamesController::beforeCloudPath());
    if (!bytes) return std::nullopt;
    auto p = SaveLoadManager::byteArrayToPlayerData(*bytes);
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  NetworkGameService& net() {
    auto* n = dynamic_cast<NetworkGameService*>(world_->service<GameService>());
    EXPECT_NE(n, nullptr) << "the ServiceUrl preference installs the network backend";
    return *n;
  }
  // Frames at 60 per second of game time, with a little real time for the network.
  template <class F>
  bool pump(F done, double realSeconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Plays `s` seconds of game time, then until no request is left unanswered.
  void play(double s) {
    for (int i = 0; i < int(s * 60); ++i) {
      frames(1);
      if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle();
  }
  // Until the backend has been idle for a few frames: an answer delivered on a frame may
  // start the next request of a chain (open, then read or commit).
  void settle() {
    int idle = 0;
    EXPECT_TRUE(pump([&] {
      idle = net().requestsInFlight() == 0 && !(session() && session()->isProcessing) ? idle + 1 : 0;
      return idle >= 10;
    }));
  }
  // The platform and the network backend, the account signed in (the token kept in the
  // machine's folder, as the sign-in panel leaves it), then the menu with "sync" 1.
  void bootSignedIn(const std::string& email, std::optional<std::string> createAs = std::nullopt) {
    boot();
    std::optional<bool> ok;
    net().signInWithPassword(email, kPassword, createAs, [&](bool r, std::string) { ok = r; });
    ASSERT_TRUE(pump([&] { return ok.has_value(); }));
    ASSERT_TRUE(*ok) << email;
    prefs().setInt("sync", 1);
    ASSERT_TRUE(load("MainMenu"));
    ASSERT_TRUE(pump([&] { return session() && session()->isReady; })) << "the session's first merge finishes";
    settle();
  }
  PlayGamesController* session() { return PlayGamesController::current(); }

  // What the server holds as the account's saved profile, read by a client of its own.
  std::optional<int> cloudCoins(const std::string& email) {
    ApiClient c(port_);
    auto s = c.send("POST", "/v1/sessions", json{{"email", email}, {"password", kPassword}});
    if (s.status != 200) return std::nullopt;
    c.token = s.body["token"];
    auto g = c.send("GET", "/v1/saves/game_save_data");
    if (g.status != 200 || !g.body.contains("data") || !g.body["data"].is_string()) return std::nullopt;
    auto bytes = service::base64Decode(g.body["data"].get<std::string>());
    if (!bytes) return std::nullopt;
    auto p = SaveLoadManager::byteArrayToPlayerData(*bytes);
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  std::vector<std::string> rowTexts() {
    std::vector<std::string> seen;
    GameObject* rows = find(kRows);
    if (!rows) return seen;
    for (Transform* t : rows->transform().children())
      if (auto* p = t->gameObject().getComponent<LeaderBoardPlayer>(); p && !t->gameObject().destroyed())
        seen.push_back(p->rank->text + " " + p->playerName->text + " " + p->xp->text);
    return seen;
  }
  // The server again on the same port, so the machines' address still holds.
  void restartServer() {
    ASSERT_TRUE(server_.start({"--db", dir_ + "/service.db", "--password-cost", "min", "--listen",
                               "127.0.0.1:" + std::to_string(port_)}));
  }

  ServiceProcess server_;
  int port_ = 0;
  std::string oldDataDir_;
};

TEST_F(SessionEndToEnd, AProfileTravelsBetweenTwoMachinesAndSurvivesTheServerGoingAway) {
  // Machine A: Ann plays; the first merge uploads her profile (no cloud save yet), the
  // periodic sync uploads what she earned since.
  machine("a");
  writeLocal(111, 5);
  bootSignedIn("ann@example.org", "Ann");
  EXPECT_EQ(cloudCoins("ann@example.org"), 111);
  playerEarns(222);
  play(10.5);
  EXPECT_EQ(cloudCoins("ann@example.org"), 222) << "the periodic sync uploads the newer profile";
  EXPECT_EQ(localCoins(), 222);

  // Machine B: an older profile of its own; Ann signs in and the first merge adopts hers.
  machine("b");
  writeLocal(5, 60);
  bootSignedIn("ann@example.org");
  EXPECT_EQ(localCoins(), 222) << "B's player.sav holds A's profile";
  EXPECT_EQ(beforeCloudCoins(), 5) << "B's replaced save is kept aside";
  EXPECT_EQ(cloudCoins("ann@example.org"), 222);

  // The server goes away: B plays on and keeps its progress on disk.
  ASSERT_EQ(server_.stop(SIGKILL), -SIGKILL);
  playerEarns(333);
  play(12);
  EXPECT_FALSE(net().isOnline());
  EXPECT_TRUE(net().isSignedIn()) << "being offline is no reason to sign out";
  EXPECT_TRUE(session()->isAuthenticated());
  EXPECT_EQ(localCoins(), 333) << "a failed sync touches nothing local";
  EXPECT_EQ(beforeCloudCoins(), 5);
  playerEarns(334);
  play(1);
  EXPECT_EQ(localCoins(), 334);

  // Back again: the next periodic sync uploads what was earned offline.
  restartServer();
  EXPECT_TRUE(pump([&] { return net().isOnline(); })) << "the backend notices the server by itself";
  play(10.5);
  EXPECT_TRUE(net().isOnline());
  EXPECT_EQ(cloudCoins("ann@example.org"), 334);
  EXPECT_EQ(localCoins(), 334);
  EXPECT_EQ(beforeCloudCoins(), 5) << "nothing adopted, so nothing set aside again";
}

TEST_F(SessionEndToEnd, TheLeaderboardPanelShowsBothAccountsPostedScores) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers on a loaded machine the page request can time out, and an
  // invalid page rightly shows nothing; the release suite runs this round trip.
  GTEST_SKIP() << "leaderboard round trip runs in the release build only";
#endif
  machine("a");
  writeLocal(10, 5);
  bootSignedIn("ann@example.org", "Ann");
  ASSERT_TRUE(session()->addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, 500));
  settle();

  machine("c");
  writeLocal(20, 5);
  bootSignedIn("bob@example.org", "Bob");
  ASSERT_TRUE(session()->addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, 300));
  settle();
  tap("Canvas/RankingButton");
  EXPECT_TRUE(pump([&] { return rowTexts().size() >= 2 && net().requestsInFlight() == 0; }));
  frames(2);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1 Ann 500", "2 Bob 300"}));
}

// The server checks scores by their replays and keeps the best one of each account.
class CheckedScoresEndToEnd : public SessionEndToEnd {
 protected:
  std::vector<std::string> serverArgs() const override { return {"--check-replays", "on"}; }
};

TEST_F(CheckedScoresEndToEnd, WatchOnALeaderboardRowPlaysTheReplayTheServerKept) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the checked round trip runs in the release build only";
#endif
  // A round of this build, played by the autopilot.
  const std::string rec = dir_ + "/recorded";
  auto r = runCommand(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + KV_KELVORA_BIN +
                      " --headless --log error --autoplay 1 --level 1 --seed 9 --data-dir " + rec + " 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string file;
  for (auto& e : std::filesystem::directory_iterator(rec + "/replays"))
    if (e.path().filename().string().rfind("round-", 0) == 0) file = e.path().string();
  auto bytes = files::readFile(file);
  ASSERT_TRUE(bytes) << file;
  auto recorded = decodeReplay(*bytes);
  ASSERT_TRUE(recorded);
  ASSERT_GT(recorded->outcome.score, 0);

  machine("a");
  writeLocal(10, 5);
  bootSignedIn("ann@example.org", "Ann");
  installReplays(world());
  ASSERT_TRUE(session()->addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, recorded->outcome.score, *bytes));
  settle();
  tap("Canvas/RankingButton");
  ASSERT_TRUE(pump([&] { return !rowTexts().empty() && net().requestsInFlight() == 0; }));
  ASSERT_EQ(rowTexts().size(), 1u);
  EXPECT_EQ(rowTexts()[0].rfind("1 Ann ", 0), 0u) << "the checked score is on the board: " << rowTexts()[0];
  tap(kRows + "/Row1/Watch");
  EXPECT_TRUE(pump([&] { return ReplayWatch::watching(world()) && !loads_.empty() && loads_.back() == "MiniGame"; }))
      << logText();
}

TEST_F(SessionEndToEnd, QuittingUploadsWhatWasPlayedSinceTheLastSync) {
  machine("a");
  writeLocal(100, 5);
  bootSignedIn("ann@example.org", "Ann");
  ASSERT_EQ(cloudCoins("ann@example.org"), 100);
  // A round's worth of progress, then the player quits well before the next periodic sync.
  playerEarns(1266);
  play(3);
  ASSERT_EQ(cloudCoins("ann@example.org"), 100) << "no periodic sync has run yet";
  app::syncBeforeQuit(world());
  EXPECT_EQ(cloudCoins("ann@example.org"), 1266) << "the quit uploads it";

  // The next machine starts from it.
  machine("b");
  writeLocal(7, 60);
  bootSignedIn("ann@example.org");
  EXPECT_EQ(localCoins(), 1266);
}

// A server that takes the connection and never answers: the game still quits at once
// (the quit's upload waits a few seconds at most, the request in flight is cut off).
TEST_F(SessionEndToEnd, ASilentServerDoesNotHoldTheExit) {
  int lsock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(lsock, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(lsock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(lsock, 16), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(lsock, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  // The kernel completes the handshakes; nobody ever reads or answers.
  const std::string d = dir_ + "/silent";
  std::filesystem::create_directories(d);
  ASSERT_TRUE(files::writeFileAtomic(d + "/service-token.json",
                                     json{{"url", silent},
                                          {"token", std::string(64, 'a')},
                                          {"user", {{"id", "1"}, {"name", "Ann"}, {"email", "ann@example.org"}}}}
                                         .dump()));
  ASSERT_TRUE(files::writeFileAtomic(d + "/prefs.json", json{{"int", {{"sync", 1}, {"privacy", 1}}}}.dump()));
  const auto start = std::chrono::steady_clock::now();
  int rc = runArgv({KV_KELVORA_BIN, "--headless", "--frames", "120", "--data-dir", d, "--service", silent,
                    "--content-dir", std::string(KV_SOURCE_DIR) + "/content"},
                   d + "/run.log");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(lsock);
  EXPECT_EQ(rc, 0);
  // The read time-out is 8 s; the quit's wait is 2.5 s. (Under the sanitizers the
  // start-up alone takes seconds, so only the release build holds the run to the bound.)
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(took, 6.0) << "the exit waited for the silent server";
#else
  (void)took;
#endif
  auto log = files::readFile(d + "/run.log").value_or("");
  EXPECT_NE(log.find("did not answer in time"), std::string::npos) << "a request was in flight at the quit:\n" << log;
}

}  // namespace
}  // namespace kv::testing
