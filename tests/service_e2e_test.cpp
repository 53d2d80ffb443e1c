// The real kelvora-service process: two game data folders as two machines, no
// acknowledged write lost to kill -9, a clean stop on SIGTERM, and the game running on
// while the service is down.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <mutex>

#include "tests/service_support.h"
#include "tests/support/run_command.h"

namespace kv::testing {
namespace {

using nlohmann::json;

std::string url(const ServiceProcess& p) { return "http://127.0.0.1:" + std::to_string(p.port()); }

bool integrityOk(const std::string& db) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  std::string result;
  sqlite3_exec(
      h, "PRAGMA integrity_check",
      [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) += v[0] ? v[0] : "";
        return 0;
      },
      &result, nullptr);
  sqlite3_close(h);
  return result == "ok";
}

TEST(ServiceEndToEnd, TwoMachinesShareOneAccountsSaveThroughTheRealServer) {
  std::string dir = serviceTempDir("kv-e2e");
  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/service.db", "--password-cost", "min"}));
  const std::vector<uint8_t> profile = {'p', 'r', 'o', 0, 1, 0xfe};
  {
    Machine a(url(p));
    ASSERT_TRUE(a.signIn("ann@example.org", "Ann"));
    auto [s, g] = a.open("game_save_data");
    ASSERT_EQ(s, GsStatus::Success);
    ASSERT_EQ(a.commit(g, profile), GsStatus::Success);
  }
  Machine b(url(p));
  ASSERT_TRUE(b.signIn("ann@example.org"));
  auto [s, g] = b.open("game_save_data");
  ASSERT_EQ(s, GsStatus::Success);
  EXPECT_EQ(b.read(g), profile);

  ApiClient health(p.port());
  EXPECT_EQ(health.send("GET", "/health").status, 200);
  EXPECT_EQ(p.stop(SIGTERM), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, KillNineDuringWritesLosesNoAcknowledgedWrite) {
  std::string dir = serviceTempDir("kv-kill");
  std::string db = dir + "/service.db";
  const std::vector<std::string> args = {"--db", db, "--password-cost", "min", "--score-rate", "1000000"};
  auto p = std::make_unique<ServiceProcess>();
  ASSERT_TRUE(p->start(args));

  constexpr int kClients = 8;
  struct Client {
    std::string token;
    int64_t ackedVersion = 0;   // the last version the server confirmed
    int64_t ackedScore = -1;    // the best score the server confirmed
  };
  std::vector<Client> clients(kClients);
  // A game on the same service, which must keep playing while it is down.
  Machine game(url(*p), 2);
  ASSERT_TRUE(game.signIn("gamer@example.org", "Gamer"));
  for (int i = 0; i < kClients; ++i) {
    ApiClient c(p->port());
    ASSERT_FALSE(c.signUp("P" + std::to_string(i), "p" + std::to_string(i) + "@example.org").empty());
    clients[i].token = c.token;
  }
  auto payload = [](int client, int64_t version) {
    return "client " + std::to_string(client) + " version " + std::to_string(version) + std::string(2000, 'x');
  };
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int i = 0; i < kClients; ++i)
    writers.emplace_back([&, i] {
      ApiClient c(p->port());
      c.token = clients[i].token;
      for (int64_t k = 1; !stop; ++k) {
        auto w = c.send("PUT", "/v1/saves/game_save_data",
                        json{{"baseVersion", clients[i].ackedVersion},
                             {"data", service::base64Encode(payload(i, clients[i].ackedVersion + 1))}});
        if (w.status != 200) return;
        clients[i].ackedVersion = w.body["version"];
        auto s = c.send("POST", "/v1/leaderboards/leaderboard_best_score/scores", json{{"score", k}});
        if (s.status != 200) return;
        clients[i].ackedScore = k;
      }
    });
  // Let the writes run, then kill the server in the middle of them.
  for (int i = 0; i < 500; ++i) {
    bool allWrote = true;
    for (auto& c : clients) allWrote = allWrote && c.ackedVersion >= 5;
    if (allWrote) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(p->stop(SIGKILL), -SIGKILL);
  stop = true;
  for (auto& t : writers) t.join();

  EXPECT_TRUE(integrityOk(db));
  auto [downStatus, downGame] = game.open("game_save_data");
  EXPECT_EQ(downStatus, GsStatus::Offline);
  EXPECT_FALSE(game.gs->isOnline());
  EXPECT_TRUE(game.gs->isSignedIn()) << "being offline is no reason to sign out";

  // The same port again, so the game's address still holds.
  const int port = p->port();
  p = std::make_unique<ServiceProcess>();
  std::vector<std::string> samePort = args;
  samePort.insert(samePort.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(p->start(samePort));
  auto [upStatus, upGame] = game.open("game_save_data");
  EXPECT_EQ(upStatus, GsStatus::Success) << "the game reconnects by itself";
  EXPECT_TRUE(game.gs->isOnline());
  for (int i = 0; i < kClients; ++i) {
    ApiClient c(p->port());
    c.token = clients[i].token;  // sessions are stored too
    auto got = c.send("GET", "/v1/saves/game_save_data");
    ASSERT_EQ(got.status, 200);
    int64_t v = got.body["version"];
    ASSERT_GE(clients[i].ackedVersion, 1);
    // The stored version is the last acknowledged one, or the one in flight at the kill.
    EXPECT_GE(v, clients[i].ackedVersion) << "client " << i << " lost an acknowledged save";
    EXPECT_LE(v, clients[i].ackedVersion + 1);
    EXPECT_EQ(*service::base64Decode(got.body["data"]), payload(i, v));
    auto page = c.send("GET", "/v1/leaderboards/leaderboard_best_score/scores?start=player&rows=10");
    ASSERT_TRUE(page.body["playerScore"].is_object());
    EXPECT_GE(page.body["playerScore"]["value"].get<int64_t>(), clients[i].ackedScore);
  }
  EXPECT_EQ(p->stop(SIGTERM), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, SigtermAnswersTheRequestsInFlightAndExitsCleanly) {
  std::string dir = serviceTempDir("kv-term");
  std::string db = dir + "/service.db";
  auto p = std::make_unique<ServiceProcess>();
  ASSERT_TRUE(p->start({"--db", db, "--password-cost", "min"}));
  ApiClient owner(p->port());
  ASSERT_FALSE(owner.signUp("Ann", "ann@example.org").empty());

  constexpr int kWriters = 16;
  std::vector<int> statuses(kWriters, -1);
  std::atomic<int> started{0}, finished{0};
  std::vector<std::thread> writers;
  const std::string big = service::base64Encode(std::string(400u << 10, 'z'));
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] {
      ApiClient c(p->port());
      c.token = owner.token;
      ++started;
      statuses[i] = c.send("PUT", "/v1/saves/game" + std::to_string(i), json{{"baseVersion", 0}, {"data", big}}).status;
      ++finished;
    });
  // Stop once the first answer is out: the other writers are sending or waiting then.
  while (finished == 0) std::this_thread::yield();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(p->stop(SIGTERM), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
  for (auto& t : writers) t.join();

  p = std::make_unique<ServiceProcess>();
  ASSERT_TRUE(p->start({"--db", db, "--password-cost", "min"}));
  ApiClient again(p->port());
  again.token = owner.token;
  int answered = 0;
  for (int i = 0; i < kWriters; ++i) {
    if (statuses[i] == 0) continue;  // never reached the server before it stopped listening
    ++answered;
    EXPECT_EQ(statuses[i], 200) << "writer " << i;
    EXPECT_EQ(again.send("GET", "/v1/saves/game" + std::to_string(i)).body["version"], 1) << "writer " << i;
  }
  EXPECT_GT(answered, 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, TheGamePlaysOnWhileTheServiceIsDown) {
  std::string dir = serviceTempDir("kv-offline");
  // A port nobody listens on: every request fails at once, the game goes on.
  auto r = runCommand(std::string(KV_KELVORA_BIN) + " --headless --data-dir " + dir +
                      " --service http://127.0.0.1:1 --frames 240 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("game service: http://127.0.0.1:1"), std::string::npos) << r.out;
  auto bad = runCommand(std::string(KV_KELVORA_BIN) + " --headless --data-dir " + dir + " --service nope 2>&1");
  EXPECT_EQ(bad.code, 2) << bad.out;
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, ASettingsFileSetsEveryOptionAndTheCommandLineWins) {
  std::string dir = serviceTempDir("kv-conf");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  // The shipped example, every setting uncommented, must be taken as it is.
  std::ifstream example(std::string(KV_SOURCE_DIR) + "/docs/kelvora-service.conf");
  std::string all, line;
  while (std::getline(example, line)) {
    if (line.rfind("# ", 0) == 0 && line.find(" = ") != std::string::npos && line.find(' ', 2) > line.find('=') - 2)
      line = line.substr(2);
    if (line.rfind("db = ", 0) == 0 || line.rfind("cert = ", 0) == 0 || line.rfind("key = ", 0) == 0 ||
        line.rfind("listen = ", 0) == 0)
      continue;
    all += line + "\n";
  }
  EXPECT_NE(all.find("\nsign-ups-per-hour = "), std::string::npos) << all;
  all += "db = " + dir + "/s.db   # trailing comment\nscore-rate = 2\npassword-cost = min\n";
  std::string conf = write("all.conf", all);
  {
    ServiceProcess p;
    ASSERT_TRUE(p.start({"--config", conf}));
    ApiClient c(p.port());
    ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", i}}).status, 200);
    EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", 9}}).status, 429) << "the file's score-rate";
  }
  {
    ServiceProcess p;
    ASSERT_TRUE(p.start({"--config", conf, "--score-rate", "5", "--db", dir + "/t.db"}));
    ApiClient c(p.port());
    ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", i}}).status, 200) << "the command line wins";
  }
  struct Bad {
    std::string text, says;
  };
  for (const Bad& bad : {Bad{"nonsense = 1\n", "unknown setting nonsense"}, Bad{"score-rate = many\n", "score-rate"},
                         Bad{"just words\n", "name = value"}, Bad{"config = other.conf\n", "another"}}) {
    auto r = runCommand(std::string(KV_SERVICE_BIN) + " --config " + write("bad.conf", bad.text) + " 2>&1");
    EXPECT_EQ(r.code, 2) << bad.text << r.out;
    EXPECT_NE(r.out.find("bad.conf:1:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(bad.says), std::string::npos) << r.out;
  }
  auto missing = runCommand(std::string(KV_SERVICE_BIN) + " --config " + dir + "/none.conf 2>&1");
  EXPECT_EQ(missing.code, 2) << missing.out;
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, TheServerRefusesBadCommandLinesAndServesHttps) {
  std::string dir = serviceTempDir("kv-tls");
  const std::string db = " --db " + dir + "/x.db";
  for (std::string args : {std::string(), db, db + " --listen nowhere", db + " --listen 127.0.0.1:1 --cert a.pem",
                           db + " --listen 127.0.0.1:1 --score-rate 0", db + " --listen 127.0.0.1:1 --bogus 1"}) {
    auto r = runCommand(std::string(KV_SERVICE_BIN) + " " + args + " 2>&1");
    EXPECT_EQ(r.code, 2) << args << ": " << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.db")) << "a refused command line made a database";
  if (runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + dir +
                 "/key.pem -out " + dir + "/cert.pem 2>&1")
          .code != 0)
    GTEST_SKIP() << "no openssl command to make a test certificate";
  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/s.db", "--cert", dir + "/cert.pem", "--key", dir + "/key.pem"}));
  httplib::SSLClient c("127.0.0.1", p.port());
  c.enable_server_certificate_verification(false);  // self-signed for the test
  auto res = c.Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  httplib::Client plain("127.0.0.1", p.port());
  plain.set_read_timeout(2);
  auto clear = plain.Get("/health");
  EXPECT_TRUE(!clear || clear->status != 200) << "plain HTTP on the TLS port";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::testing
