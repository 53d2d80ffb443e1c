// The real kelvora-service process: two game data folders as two machines, no
// acknowledged write lost to kill -9, a clean stop on SIGTERM, and the game running on
// while the service is down.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <fstream>
#include <mutex>

#include "tests/service_support.h"
#include "tests/support/run_command.h"
#include <cstring>

namespace kv::testing {
namespace {

using nlohmann::json;

// The port is read at the time of the call, so the result fits one run of the service. It outlives
// a restart only if the new process listens on the same port, as the kill test arranges.
std::string url(const ServiceProcess& p) { return "http://127.0.0.1:" + std::to_string(p.port()); }

bool integrityOk(const std::string& db) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  std::string result;
  sqlite3_exec(
      h, "PRAGMA integrity_check",
      [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) += v[0] ? v[0] : "";
        // A nonzero return would make sqlite3_exec abort before the remaining rows.
        return 0;
      },
      &result, nullptr);
  sqlite3_close(h);
  return result == "ok";
}

// A raw TCP connection from a chosen loopback address (127.0.0.0/8 is all local), to
// play many clients, each as slow or as hostile as a test wants.
struct RawConnection {
  // -1 means no connection; the destructor then has nothing to close.
  int fd = -1;
  RawConnection(int port, const std::string& from = "127.0.0.1") {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroing leaves the source port 0, so the kernel picks a free one and only the address is
    // chosen here.
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &src.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
      ::close(fd);
      // Marks the descriptor as gone, so the destructor does not close the same number a second
      // time.
      fd = -1;
    }
  }
  ~RawConnection() {
    if (fd >= 0) ::close(fd);
  }
  // True once every byte has been handed to the kernel, which does not mean that the server has
  // read it. On false, part of the data may already have gone out.
  bool send(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error return; without it SIGPIPE would kill the whole test
      // program.
      ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }
  // What arrives within `ms`, until the server closes; `closed` says whether it did.
  std::string read(int ms, bool* closed = nullptr) {
    std::string out;
    // One deadline covers the whole read, so a server that trickles bytes cannot extend it.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (closed) *closed = false;
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return out;
      pollfd p{fd, POLLIN, 0};
      // A timeout or a poll error ends the read with `closed` still false.
      if (poll(&p, 1, left) <= 0) return out;
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative value an error such as a reset; both count as
      // closed by the server.
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buf, static_cast<size_t>(n));
    }
  }
};

// Finds a line such as "VmRSS:   1234 kB" in the Linux process status and returns 1234. `field`
// must include the colon; stol skips the padding and stops before the unit. Gives -1 if the field
// is absent or the process is gone.
long peakKilobytes(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
  return -1;
}

TEST(ServiceUnderAttack, SlowAndIdleClientsHoldNoOneUpAndAreCutOff) {
  std::string dir = serviceTempDir("kv-slow");
  ServiceProcess p;
  // With 8 threads against 160 stalled clients, the test can pass only if a waiting connection
  // does not occupy a thread.
  ASSERT_TRUE(p.start({"--db", dir + "/s.db", "--password-cost", "min", "--header-timeout", "2", "--idle-timeout",
                       "2", "--max-connections-per-address", "20", "--threads", "8"}));
  // 160 connections from eight addresses drip half a header: more than the old server
  // had threads. Twenty more from one address pass its cap and are turned away.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 160; ++i) {
    slow.push_back(std::make_unique<RawConnection>(p.port(), "127.0.0." + std::to_string(2 + i % 8)));
    ASSERT_GE(slow.back()->fd, 0);
    // The blank line that ends a header block never comes, so the server keeps waiting for the
    // rest of the request.
    slow.back()->send("GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ");
  }
  // Connection 21 from an address that already holds 20. It sends nothing, so the 503 must come on
  // the strength of the address alone.
  RawConnection overCap(p.port(), "127.0.0.2");
  bool refusedClosed = false;
  EXPECT_NE(overCap.read(2000, &refusedClosed).find("503"), std::string::npos) << "over the per-address cap";
  EXPECT_TRUE(refusedClosed);

  // A player from elsewhere is served at once, keep-alive included.
  ApiClient fresh(p.port());
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(fresh.send("GET", "/health").status, 200) << i;
  // Twenty answers on one connection: a 40 ms stall on each would take 800 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(700));

  // The header time limit closes every dripping connection.
  int closedCount = 0;
  // The reads run one after another, but the server's time limits run side by side. The first
  // reads may wait out the 2 seconds; later ones find their connection already closed, so the loop
  // does not take 160 times as long.
  for (auto& c : slow) {
    bool closed = false;
    c->read(4000, &closed);
    closedCount += closed;
  }
  EXPECT_EQ(closedCount, 160);
  // An idle keep-alive connection goes after the idle limit.
  RawConnection idle(p.port());
  // This request is complete and HTTP/1.1 keeps the connection open by default, so it is the idle
  // limit, not the header limit, that must close it.
  idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  bool idleClosed = false;
  std::string answer = idle.read(4000, &idleClosed);
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
  EXPECT_TRUE(idleClosed);
  EXPECT_EQ(p.stop(SIGTERM), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceUnderAttack, BodiesStopAtTheLimitWhateverTheEncoding) {
  std::string dir = serviceTempDir("kv-body");
  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/s.db", "--password-cost", "min", "--max-body", "1048576"}));
  // A first request before measuring, so that memory the server takes up on first use counts
  // towards the baseline and not towards the refused body.
  ApiClient warm(p.port());
  ASSERT_EQ(warm.send("GET", "/health").status, 200);
  long idle = peakKilobytes(p.pid(), "VmRSS:");
  ASSERT_GT(idle, 0);

  // 64 MiB in chunks to the sign-in route, no token needed: answered 413 at the limit.
  RawConnection chunked(p.port());
  chunked.send("POST /v1/sessions HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
  // The chunk size is hexadecimal: 10000 is 65536 bytes, matching the 0x10000 letters. Sixteen
  // chunks make exactly the 1 MiB limit, the seventeenth passes it, and all 1024 would make 64
  // MiB.
  std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
  std::atomic<bool> sending{true};
  // Sending needs its own thread: once the socket buffers are full, send blocks, and the answer
  // has to be read meanwhile. The loop ends early when the server closes the connection and send
  // fails.
  std::thread sender([&] {
    for (int i = 0; i < 1024 && chunked.send(chunk); ++i) {
    }
    sending = false;
  });
  std::string answer = chunked.read(8000);
  sender.join();
  EXPECT_NE(answer.find("413"), std::string::npos) << answer;
  // VmHWM is the highest resident size the process has ever had, so a short spike is caught even
  // if the memory was given back before this line.
  long peak = peakKilobytes(p.pid(), "VmHWM:");
  // The allowance is 10240 kB, while holding the whole body would take about 65536 kB.
  EXPECT_LT(peak - idle, 2 * 1024 + 8 * 1024) << "kB above idle while refusing a 64 MiB chunked body";

  // A declared length over the limit is refused before a byte of the body is sent.
  RawConnection declared(p.port());
  // Only the header is sent, so the refusal has to rest on the declared 400000000 bytes against
  // the limit of 1048576.
  declared.send("PUT /v1/saves/g HTTP/1.1\r\nHost: x\r\nContent-Length: 400000000\r\n\r\n");
  auto before = std::chrono::steady_clock::now();
  std::string refused = declared.read(3000);
  EXPECT_NE(refused.find("413"), std::string::npos) << refused;
  // read returns before its 3 seconds only if the connection ends, so this bound demands a prompt
  // close as well as a prompt answer.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_NE(refused.find("{\"error\""), std::string::npos);
  EXPECT_EQ(p.stop(SIGTERM), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceUnderAttack, SigtermWithSlowClientsConnectedExitsAtOnce) {
  std::string dir = serviceTempDir("kv-term-slow");
  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/s.db", "--password-cost", "min"}));
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 5; ++i) {
    slow.push_back(std::make_unique<RawConnection>(p.port()));
    // Cut off in the middle of a header name, so these five are still unfinished requests when the
    // signal arrives.
    slow.back()->send("GET /health HTTP/1.1\r\nHo");
  }
  RawConnection idle(p.port());
  idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  // Waits for the answer, so the signal finds this connection idle after a served request rather
  // than still being accepted.
  idle.read(500);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(p.stop(SIGTERM), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  std::filesystem::remove_all(dir);
}

TEST(ServiceUnderAttack, AFullDiskMakesHealthSayWhyAndItRecoversByItself) {
  std::string dir = serviceTempDir("kv-full");
  // A small file system of its own to fill; needs the right to mount one.
  if (runCommand("mount -t tmpfs -o size=3m kvfull " + dir + " 2>&1").code != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  // Declared before the inner block so that the service is destroyed first: umount fails while a
  // process holds files open there. Being a destructor, it also runs when an ASSERT leaves the
  // test early.
  struct Unmount {
    std::string dir;
    ~Unmount() {
      runCommand("umount " + dir + " 2>&1");
      std::filesystem::remove_all(dir);
    }
  } unmount{dir};
  {
    ServiceProcess p;
    ASSERT_TRUE(p.start({"--db", dir + "/s.db", "--password-cost", "min"}));
    ApiClient c(p.port());
    // The account must exist before the disk is filled, since signing up needs room to write too.
    ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
    {
      std::ofstream filler(dir + "/filler", std::ios::binary);
      std::string block(64 * 1024, 'f');
      // Flushing each block brings the write error out at once instead of leaving it in the
      // stream's buffer.
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    int status = 200;
    // The database may still have some room inside the space it already holds, so the first saves
    // can succeed. Each adds 200000 bytes under a new name, for which base version 0 is right,
    // until one is refused or 50 have gone through.
    for (int i = 0; i < 50 && status == 200; ++i)
      status = c.send("PUT", "/v1/saves/g" + std::to_string(i),
                      json{{"baseVersion", 0}, {"data", service::base64Encode(std::string(200000, 'x'))}})
                   .status;
    EXPECT_EQ(status, 503) << "a write on a full disk";
    auto health = c.send("GET", "/health");
    EXPECT_EQ(health.status, 503);
    EXPECT_NE(health.raw.find("full"), std::string::npos) << health.raw;
    std::filesystem::remove(dir + "/filler");
    int healthy = 0;
    // Up to 40 tries 100 ms apart give the running process about 4 seconds to notice the free
    // space; it is not restarted.
    for (int i = 0; i < 40 && healthy != 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      healthy = c.send("GET", "/health").status;
    }
    EXPECT_EQ(healthy, 200) << "healthy again once there is room";
    EXPECT_EQ(c.send("PUT", "/v1/saves/after", json{{"baseVersion", 0}, {"data", "AAAA"}}).status, 200);
    EXPECT_EQ(p.stop(SIGTERM), 0);
  }
}

TEST(ServiceEndToEnd, TwoMachinesShareOneAccountsSaveThroughTheRealServer) {
  std::string dir = serviceTempDir("kv-e2e");
  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/service.db", "--password-cost", "min"}));
  // The zero byte and 0xfe show that the save is carried as binary data, not as text that ends at
  // a zero or must be valid UTF-8.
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
  // b never wrote this profile, so the bytes must have come through the server from a.
  EXPECT_EQ(b.read(g), profile);

  ApiClient health(p.port());
  EXPECT_EQ(health.send("GET", "/health").status, 200);
  EXPECT_EQ(p.stop(SIGTERM), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, KillNineDuringWritesLosesNoAcknowledgedWrite) {
  std::string dir = serviceTempDir("kv-kill");
  std::string db = dir + "/service.db";
  // The huge score rate keeps the limiter out of the way: a single 429 would end a writer and
  // leave nothing in progress at the kill.
  const std::vector<std::string> args = {"--db", db, "--password-cost", "min", "--score-rate", "1000000"};
  auto p = std::make_unique<ServiceProcess>();
  ASSERT_TRUE(p->start(args));

  constexpr int kClients = 8;
  // What one writer knows to be confirmed. The checks after the restart treat these values as the
  // least the server may still hold.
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
  // The content follows from client and version alone, so the stored bytes can be checked later
  // for whichever version survived, without keeping a copy.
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
        // Nothing is recorded without a 200. When the server dies the request fails and the writer
        // ends, leaving the last confirmed values in place.
        if (w.status != 200) return;
        clients[i].ackedVersion = w.body["version"];
        auto s = c.send("POST", "/v1/leaderboards/leaderboard_best_score/scores", json{{"score", k}});
        if (s.status != 200) return;
        // k only grows, so the latest confirmed score is also the best one.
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
  // The kill comes before `stop` is set, so the writers are still sending when it strikes. stop()
  // reports death by a signal as the negated signal number.
  EXPECT_EQ(p->stop(SIGKILL), -SIGKILL);
  stop = true;
  for (auto& t : writers) t.join();

  // Checked before a new server opens the database, so the verdict is on what the kill left
  // behind.
  EXPECT_TRUE(integrityOk(db));
  auto [downStatus, downGame] = game.open("game_save_data");
  EXPECT_EQ(downStatus, GsStatus::Offline);
  EXPECT_FALSE(game.gs->isOnline());
  EXPECT_TRUE(game.gs->isSignedIn()) << "being offline is no reason to sign out";

  // The same port again, so the game's address still holds.
  const int port = p->port();
  // The port was copied first because this assignment destroys the old process object.
  p = std::make_unique<ServiceProcess>();
  std::vector<std::string> samePort = args;
  samePort.insert(samePort.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(p->start(samePort));
  // The same Machine is used without a new sign-in, so success also shows that its session
  // outlived the kill.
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
    // A writer sends its next save only after an answer, so at most one is unconfirmed. With
    // version 7 confirmed, the server may hold 7 or 8, but never 9.
    EXPECT_LE(v, clients[i].ackedVersion + 1);
    // The content must belong to the version reported with it; a version number stored without its
    // data, or the reverse, fails here.
    EXPECT_EQ(*service::base64Decode(got.body["data"]), payload(i, v));
    auto page = c.send("GET", "/v1/leaderboards/leaderboard_best_score/scores?start=player&rows=10");
    ASSERT_TRUE(page.body["playerScore"].is_object());
    // May be higher than the confirmed score, since a score can be stored at the kill without its
    // answer arriving.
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
  // -1 stands for a writer that has not finished; each thread writes only its own element.
  std::vector<int> statuses(kWriters, -1);
  std::atomic<int> started{0}, finished{0};
  std::vector<std::thread> writers;
  const std::string big = service::base64Encode(std::string(400u << 10, 'z'));
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] {
      ApiClient c(p->port());
      c.token = owner.token;
      ++started;
      // Every writer has its own save name, so base version 0 fits all of them and no two can
      // conflict.
      statuses[i] = c.send("PUT", "/v1/saves/game" + std::to_string(i), json{{"baseVersion", 0}, {"data", big}}).status;
      ++finished;
    });
  // Stop once the first answer is out: the other writers are sending or waiting then.
  while (finished == 0) std::this_thread::yield();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(p->stop(SIGTERM), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
  // The statuses may be read only after this join.
  for (auto& t : writers) t.join();

  // A fresh process on the same database can know only what was stored, so the checks below test
  // durability and not just the answers.
  p = std::make_unique<ServiceProcess>();
  ASSERT_TRUE(p->start({"--db", db, "--password-cost", "min"}));
  ApiClient again(p->port());
  again.token = owner.token;
  int answered = 0;
  for (int i = 0; i < kWriters; ++i) {
    if (statuses[i] == 0) continue;  // never reached the server before it stopped listening
    ++answered;
    EXPECT_EQ(statuses[i], 200) << "writer " << i;
    // A single write on base version 0 yields version 1.
    EXPECT_EQ(again.send("GET", "/v1/saves/game" + std::to_string(i)).body["version"], 1) << "writer " << i;
  }
  // Without this the test would pass even if every writer had been skipped above.
  EXPECT_GT(answered, 0);
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, TheGamePlaysOnWhileTheServiceIsDown) {
  std::string dir = serviceTempDir("kv-offline");
  // A port nobody listens on: every request fails at once, the game goes on.
  auto r = runCommand(std::string(KV_KELVORA_BIN) + " --headless --data-dir " + dir +
                      " --service http://127.0.0.1:1 --frames 240 2>&1");
  // The game must run its 240 frames and exit normally although no service ever answers.
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("game service: http://127.0.0.1:1"), std::string::npos) << r.out;
  auto bad = runCommand(std::string(KV_KELVORA_BIN) + " --headless --data-dir " + dir + " --service nope 2>&1");
  // An address that cannot be reached is tolerated, but one that is no URL at all is refused with
  // exit code 2.
  EXPECT_EQ(bad.code, 2) << bad.out;
  std::filesystem::remove_all(dir);
}

TEST(ServiceEndToEnd, ASettingsFileSetsEveryOptionAndTheCommandLineWins) {
  std::string dir = serviceTempDir("kv-conf");
  auto write = [&](const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the text is in the file
    // before the path is returned.
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  // The shipped example, every setting uncommented, must be taken as it is.
  std::ifstream example(std::string(KV_SOURCE_DIR) + "/docs/kelvora-service.conf");
  std::string all, line;
  while (std::getline(example, line)) {
    // Tells a commented-out setting from prose by asking that the first space after "# " stand
    // right before the "=". In "# score-rate = 2" that space is at 12 and "=" at 13, and 12 > 11
    // holds; in "# see the a = b" it is at 5 and "=" at 12, so the line stays a comment.
    if (line.rfind("# ", 0) == 0 && line.find(" = ") != std::string::npos && line.find(' ', 2) > line.find('=') - 2)
      line = line.substr(2);
    // Addresses and files of the example's machine are the test's own instead; no Redis here.
    if (line.rfind("db = ", 0) == 0 || line.rfind("cert = ", 0) == 0 || line.rfind("key = ", 0) == 0 ||
        line.rfind("listen = ", 0) == 0 || line.rfind("redis = ", 0) == 0)
      continue;
    all += line + "\n";
  }
  // Shows that the uncommenting took effect: a line still starting with "# " would not match right
  // after a newline.
  EXPECT_NE(all.find("\nsign-ups-per-hour = "), std::string::npos) << all;
  all += "db = " + dir + "/s.db   # trailing comment\nscore-rate = 2\npassword-cost = min\n";
  std::string conf = write("all.conf", all);
  {
    ServiceProcess p;
    ASSERT_TRUE(p.start({"--config", conf}));
    ApiClient c(p.port());
    ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
    // Two scores use up the file's rate of 2, so the third must get 429.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", i}}).status, 200);
    EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", 9}}).status, 429) << "the file's score-rate";
  }
  {
    ServiceProcess p;
    // A second database lets the same address sign up afresh. Under the file's rate of 2 the third
    // of the five scores would be refused, so five successes prove the override.
    ASSERT_TRUE(p.start({"--config", conf, "--score-rate", "5", "--db", dir + "/t.db"}));
    ApiClient c(p.port());
    ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(c.send("POST", "/v1/leaderboards/b/scores", json{{"score", i}}).status, 200) << "the command line wins";
  }
  // One faulty settings text and a fragment that the error message must contain.
  struct Bad {
    std::string text, says;
  };
  for (const Bad& bad : {Bad{"nonsense = 1\n", "unknown setting nonsense"}, Bad{"score-rate = many\n", "score-rate"},
                         Bad{"just words\n", "name = value"}, Bad{"config = other.conf\n", "another"},
                         Bad{"cors-origins = https://play.example.org/\n", "cors-origins"}}) {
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
  // In order: no options, a database but no address, an address that does not parse, a certificate
  // without its key, a zero rate, an unknown option and a missing content folder.
  for (std::string args : {std::string(), db, db + " --listen nowhere", db + " --listen 127.0.0.1:1 --cert a.pem",
                           db + " --listen 127.0.0.1:1 --score-rate 0", db + " --listen 127.0.0.1:1 --bogus 1",
                           // Replay checks (on by default) without the game's content would refuse every score.
                           db + " --listen 127.0.0.1:1 --content-dir " + dir + "/no-content"}) {
    auto r = runCommand(std::string(KV_SERVICE_BIN) + " " + args + " 2>&1");
    EXPECT_EQ(r.code, 2) << args << ": " << r.out;
  }
  // Options have to be checked before the database is opened, or a refused start would leave a
  // file behind.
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
  // The plain client may get no reply from a port that expects a TLS handshake, so its wait is
  // limited to 2 seconds.
  plain.set_read_timeout(2);
  auto clear = plain.Get("/health");
  // Either no response or one other than 200 will do; how the server turns plain HTTP away is left
  // open.
  EXPECT_TRUE(!clear || clear->status != 200) << "plain HTTP on the TLS port";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::testing
