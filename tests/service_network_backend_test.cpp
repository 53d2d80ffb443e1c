// The game's network backend against a real server in this process: answers on later
// frames, two data folders as two machines sharing one account, the sign-in kept
// owner-only, and each transport failure mapped to the status the game handles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/files.h"
#include "tests/service_support.h"

namespace kv::testing {
namespace {

// Runs the game's network code against a live HTTP server on the loopback address, using a fresh
// service for each fixture test. A request is started on a Machine or World, and its callback runs
// only while that world's frames are pumped, so the tests pump until a captured variable changes
// and then check it. The failure tests need no account: they swap the service for a small HTTP
// server whose canned reply is picked by a shared mode number. The last test only parses addresses
// and sends nothing.
class NetworkBackendTest : public ::testing::Test {
 protected:
  InProcessService svc;
  std::string url() const { return "http://127.0.0.1:" + std::to_string(svc.port()); }
};

TEST_F(NetworkBackendTest, AProfileSavedOnOneMachineIsReadOnTheOther) {
  // Zero bytes inside and at the end, plus 0xff and 0x80, would be cut or refused if the profile
  // were handled anywhere as a C string or as UTF-8 text.
  const std::vector<uint8_t> profile = {0, 1, 2, 0xff, 0x80, 'k', 'v', 0};
  {
    // A lives only in this block, so it is gone before B starts and the profile can reach B only
    // through the server.
    Machine a(url());
    ASSERT_TRUE(a.signIn("ann@example.org", "Ann"));
    EXPECT_EQ(a.gs->localUser()->name, "Ann");
    auto [s, g] = a.open("game_save_data");
    ASSERT_EQ(s, GsStatus::Success);
    // Version 0 means nothing is committed yet. The first commit moves the save to version 1,
    // while g still carries 0, so the second commit with it is a conflict and B later opens
    // version 1.
    EXPECT_EQ(g.version, 0);
    GsStatus rs;
    // An empty save gives no bytes but the status Success, which is how a caller tells it from a
    // failed read.
    EXPECT_FALSE(a.read(g, &rs)) << "nothing committed yet";
    EXPECT_EQ(rs, GsStatus::Success);
    ASSERT_EQ(a.commit(g, profile), GsStatus::Success);
    EXPECT_EQ(a.commit(g, {9}), GsStatus::Conflict) << "a commit on the version already replaced";
  }
  Machine b(url());
  EXPECT_FALSE(b.gs->isSignedIn());
  ASSERT_TRUE(b.signIn("ann@example.org"));
  auto [s, g] = b.open("game_save_data");
  ASSERT_EQ(s, GsStatus::Success);
  EXPECT_EQ(g.version, 1);
  EXPECT_EQ(b.read(g), profile);

  // B's sign-in is kept for B's next start, owner-only, and names the server.
  struct stat st {};
  ASSERT_EQ(stat(b.gs->tokenPath().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(files::readFile(b.gs->tokenPath())->find(url()), std::string::npos);
  NetworkServiceConfig again{url(), b.dir};
  // Checked without running a frame, so the stored sign-in has to be picked up in the constructor.
  NetworkGameService restarted(again);
  EXPECT_TRUE(restarted.isSignedIn());
  NetworkGameService otherServer({"http://127.0.0.1:1", b.dir});
  EXPECT_FALSE(otherServer.isSignedIn()) << "a token is never offered to another server";
}

TEST_F(NetworkBackendTest, AnswersArriveOnALaterFrameOnly) {
  Machine a(url());
  ASSERT_TRUE(a.signIn("ann@example.org", "Ann"));
  bool answered = false;
  a.gs->reportScore("leaderboard_best_score", 120, [&](bool) { answered = true; });
  // Waits up to 1000 times 5 ms for the reply without running a frame. The request count drops to
  // 0 when the reply is in, but the callback stays queued until world.frame().
  for (int i = 0; i < 1000 && a.gs->requestsInFlight() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Without this check, a slow server would also leave answered false and the next expectation
  // would prove nothing.
  ASSERT_EQ(a.gs->requestsInFlight(), 0);
  EXPECT_FALSE(answered) << "answered inside the call";
  a.world.frame(1.0 / 60);
  EXPECT_TRUE(answered);
}

TEST_F(NetworkBackendTest, TheLeaderboardShowsBothPlayersWithTheirNames) {
  Machine a(url()), b(url());
  ASSERT_TRUE(a.signIn("ann@example.org", "Ann"));
  ASSERT_TRUE(b.signIn("bob@example.org", "Bob"));
  // Both callbacks add to this counter, but each runs only on its own machine's frames, so the two
  // worlds are pumped in turn. A failed post adds 0, which the check for exactly 2 catches.
  int posted = 0;
  a.gs->reportScore("leaderboard_best_score", 300, [&](bool ok) { posted += ok; });
  b.gs->reportScore("leaderboard_best_score", 700, [&](bool ok) { posted += ok; });
  pumpUntil(a.world, [&] { return posted >= 1; });
  pumpUntil(b.world, [&] { return posted >= 2; });
  ASSERT_EQ(posted, 2);

  std::optional<GsScorePage> page;
  a.gs->loadScores("leaderboard_best_score", GsLeaderboardStart::Top, 10, GsCollection::Public, GsTimeSpan::AllTime,
                   [&](GsScorePage p) { page = p; });
  ASSERT_TRUE(pumpUntil(a.world, [&] { return page.has_value(); }));
  ASSERT_TRUE(page->valid);
  ASSERT_EQ(page->scores.size(), 2u);
  EXPECT_EQ(page->scores[0].value, 700);
  // Ranks count from 1 with the highest score first: Bob's 700 is rank 1 and Ann's 300 is rank 2.
  EXPECT_EQ(page->playerScore->rank, 2);
  EXPECT_EQ(page->playerScore->userId, a.gs->localUser()->id);

  std::optional<std::vector<GsUserProfile>> users;
  // An unknown id is left out of the answer and does not fail the whole request, so two ids give
  // one user.
  a.gs->loadUsers({page->scores[0].userId, "nobody"}, [&](auto u) { users = u; });
  ASSERT_TRUE(pumpUntil(a.world, [&] { return users.has_value(); }));
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ((*users)[0].name, "Bob");
}

TEST_F(NetworkBackendTest, ASignOutRevokesTheTokenAndForgetsIt) {
  Machine a(url());
  ASSERT_TRUE(a.signIn("ann@example.org", "Ann"));
  // The token has to be read before signOut(), which deletes the file.
  std::string token = nlohmann::json::parse(*files::readFile(a.gs->tokenPath()))["token"];
  a.gs->signOut();
  EXPECT_FALSE(a.gs->isSignedIn());
  EXPECT_FALSE(files::exists(a.gs->tokenPath()));
  ApiClient c(svc.port());
  c.token = token;
  // The local sign-out is immediate, but the server learns of it through a request, so this polls
  // with the old token until it is refused. The loop can also end by its count, hence the check
  // repeated after it.
  for (int i = 0; i < 100 && c.send("GET", "/v1/me").status != 401; ++i) {
    a.world.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(c.send("GET", "/v1/me").status, 401);
  // Without a stored sign-in and no panel to ask in, signIn fails as a declined one.
  std::optional<bool> ok;
  a.gs->signIn([&](bool r, std::string) { ok = r; });
  ASSERT_TRUE(pumpUntil(a.world, [&] { return ok.has_value(); }));
  EXPECT_FALSE(*ok);
}

// A second game on a folder another one owns signs in for the run only: no token, no
// avatar file, nothing in the folder.
TEST_F(NetworkBackendTest, ASecondGameSignsInWithoutWritingTheFolder) {
  World world;
  NetworkServiceConfig c;
  c.url = url();
  c.dataDir = serviceTempDir("kv-second-net");
  c.readOnly = true;
  // The world owns the service; gs is a plain pointer that is valid only as long as the world is.
  auto* gs = &world.addSystem(std::make_unique<NetworkGameService>(c));
  std::optional<bool> ok;
  gs->signInWithPassword("ann@example.org", "correct horse", std::string("Ann"), [&](bool r, std::string) { ok = r; });
  ASSERT_TRUE(pumpUntil(world, [&] { return ok.has_value(); }));
  ASSERT_TRUE(*ok);
  // Waiting for the last request as well gives a stray file write the time to show up before the
  // folder is checked.
  EXPECT_TRUE(pumpUntil(world, [&] { return gs->localUserAvatar() != nullptr && gs->requestsInFlight() == 0; }))
      << "the avatar is read into memory";
  gs->signOut();
  EXPECT_TRUE(std::filesystem::is_empty(c.dataDir));
  std::filesystem::remove_all(c.dataDir);
}

// Answers every GET with `answer` on a port of its own until stopped or gone.
struct FakeServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // The port is bound before the thread starts, so url() is already right when the constructor
  // returns.
  explicit FakeServer(httplib::Server::Handler answer) {
    server.Get(".*", std::move(answer));
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~FakeServer() { stop(); }
  void stop() {
    // Makes a second call harmless: a test may stop the server itself and the destructor then
    // calls stop() again. The join matters, because destroying a joinable std::thread ends the
    // program.
    if (!thread.joinable()) return;
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// A server that answers every request the same way, to see each failure's status.
TEST(NetworkBackendFailures, EachFailureMapsToTheStatusTheGameHandles) {
  // Atomic because the test thread sets it while the server's threads read it. It is declared
  // before the server, which holds a reference to it and is destroyed first.
  std::atomic<int> mode{0};
  FakeServer fake([&](const httplib::Request&, httplib::Response& res) {
    switch (mode.load()) {
      case 0: res.status = 503; break;
      case 1: res.status = 401; break;
      // Sleeps 1.5 s, well past the 0.5 given to each Machine below, so the client gives up first.
      case 2: std::this_thread::sleep_for(std::chrono::milliseconds(1500)); res.status = 200; break;
      case 3: res.status = 200; res.set_content("not json", "application/json"); break;
    }
  });
  const std::string url = fake.url();

  struct Case {
    int mode;
    GsStatus expected;
  } cases[] = {{0, GsStatus::InternalError}, {1, GsStatus::AuthenticationError}, {2, GsStatus::Timeout},
               {3, GsStatus::InternalError}};
  for (auto& c : cases) {
    mode = c.mode;
    // A new machine for each case, so no online state or pending request carries over from the one
    // before.
    Machine m(url, 0.5);
    EXPECT_EQ(m.open("game_save_data").first, c.expected) << "mode " << c.mode;
  }
  fake.stop();
  // Nobody listens any more.
  Machine m(url, 0.5);
  EXPECT_EQ(m.open("game_save_data").first, GsStatus::Offline);
  EXPECT_FALSE(m.gs->isOnline());
  // The scheme is refused as bad input, a status kept apart from Offline, which means a usable
  // address that nobody answers.
  Machine bad("ftp://example.invalid");
  EXPECT_EQ(bad.open("game_save_data").first, GsStatus::BadInput);
}

TEST(NetworkBackendFailures, AHostileReplayAnswerIsRefusedWithinItsBounds) {
  std::atomic<int> mode{0};
  const std::string endless(20u << 20, 'A');  // beyond any reply the game reads
  FakeServer fake([&](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    switch (mode.load()) {
      case 0: res.set_content(endless, "application/json"); break;
      case 1:  // a replay longer than any the game plays, as base64
        // Dividing before multiplying keeps whole groups of four: 5242880 / 3 is 1747626, times 4
        // is 6990504 letters, which decode to 5242878 bytes. The text is valid base64, so only its
        // length can be the reason for refusal.
        res.set_content("{\"replay\":\"" + std::string((5u << 20) / 3 * 4, 'A') + "\"}", "application/json");
        break;
      case 2: res.set_content("{\"replay\":\"not base64!\"}", "application/json"); break;
      case 3: res.set_content("{\"replay\":12}", "application/json"); break;
      case 4: res.set_content("{\"replay\":\"S1ZSUA==\"}", "application/json"); break;  // "KVRP"
    }
  });
  const std::string url = fake.url();
  struct Case {
    int mode;
    GsStatus expected;
    bool bytes;
  } cases[] = {{0, GsStatus::InternalError, false}, {1, GsStatus::BadInput, false}, {2, GsStatus::BadInput, false},
               {3, GsStatus::BadInput, false}, {4, GsStatus::Success, true}};
  for (auto& c : cases) {
    mode = c.mode;
    // A longer limit than in the test above, so that the large bodies are judged by their size and
    // do not end as Timeout.
    Machine m(url, 5);
    auto r = m.loadReplay("leaderboard_best_score", "1");
    EXPECT_EQ(r.first, c.expected) << "mode " << c.mode;
    EXPECT_EQ(r.second.has_value(), c.bytes) << "mode " << c.mode;
    if (c.bytes) EXPECT_EQ(*r.second, "KVRP");  // handed on as it is: the decoder judges it
  }
}

TEST(NetworkBackendFailures, ServiceAddresses) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
  } cases[] = {
      {"http://127.0.0.1:8080", true, false, "127.0.0.1", 8080}, {"https://games.example:8443/", true, true, "games.example", 8443},
      {"http://[::1]:9000", true, false, "::1", 9000},          {"https://h", true, true, "h", 443},
      {"http://h:0", false}, {"http://h:99999", false}, {"http://user@h:1", false}, {"http://h/path", false},
      {"ftp://h", false},    {"h:80", false},           {"http://", false},
  };
  for (auto& c : cases) {
    auto a = parseServiceUrl(c.url);
    ASSERT_EQ(a.has_value(), c.ok) << c.url;
    if (!a) continue;
    EXPECT_EQ(a->tls, c.tls) << c.url;
    EXPECT_EQ(a->host, c.host) << c.url;
    EXPECT_EQ(a->port, c.port) << c.url;
  }
}

}  // namespace
}  // namespace kv::testing
