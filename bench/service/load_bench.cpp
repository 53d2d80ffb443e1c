// Load benchmark of kelvora-service, each hostile run beside a plain one in the same
// process:
//   load:        N concurrent clients (100 by default), each with its own account and
//                keep-alive connection, post scores and then write saved games for a
//                fixed time, on SQLite and on a PostgreSQL started for the run; then every
//                acknowledged write is read back (a client's final save version must equal
//                its acknowledged writes with the last bytes, its best score the last one).
//   slow:        fresh clients call /health alone, then beside 10,000 idle connections and
//                1,000 slowloris clients (headers dripped a byte a second) from many
//                addresses, against the real executable.
//   chunked:     the server's peak memory for a plain 512 KiB save, then for a 400 MB
//                chunked upload.
//   leaderboard: top and player-centred pages at 1,000,000 players and 10,000,000 posts,
//                beside the same pages at 1,000 players; then the storage alone (session
//                lookup, page) to show where a page's time goes.
//   kelvora_service_bench [--run all|load|slow|chunked|leaderboard] [--clients N] [--seconds S]
//                         [--interval-ms N] [--backend sqlite|postgres|both|pg+redis] [--players N] [--posts N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/service_support.h"

using namespace kv;
using namespace kv::testing;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A per-client Phase is filled without a lock by the one thread that owns it; its seconds stays 0
// and is set just in the merged Phase that report prints. The ms list holds answered-200 requests,
// so its size is the ok count, and failures never pull the percentiles up or down.
struct Phase {
  std::vector<double> ms;
  int failures = 0;
  std::map<int, int> failedWith;  // status (0: no answer) → count
  double seconds = 0;
};

// Sorts p.ms in place, which is why p is not const: the percentile lambda and the back() used for
// the maximum both rely on that order.
void report(const char* backend, const char* what, Phase& p) {
  std::sort(p.ms.begin(), p.ms.end());
  // Takes the sample at index q * n, cut to a whole number. With 150 samples p99 is index 148 and
  // p50 index 75. The min holds the index inside the vector, and an empty phase gives 0.
  auto pct = [&](double q) { return p.ms.empty() ? 0.0 : p.ms[std::min(p.ms.size() - 1, size_t(q * p.ms.size()))]; };
  printf("%-10s %-12s %8zu ok %5d failed %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", backend, what,
         p.ms.size(), p.failures, p.seconds > 0 ? p.ms.size() / p.seconds : 0, pct(0.5), pct(0.99),
         p.ms.empty() ? 0 : p.ms.back());
  for (auto& [status, n] : p.failedWith) printf("%-10s %-12s   %d answered %d\n", backend, what, n, status);
}

// `intervalMs` > 0 paces each client to one request that often (an open load, as players
// make it); 0 sends as fast as answers come (the most the server takes).
int runOne(const char* backend, std::unique_ptr<service::Storage> storage, int clients, double seconds,
           int intervalMs) {
  service::ServerConfig cfg;
  // Sign-ups run before the timed phases, so the lowest hashing cost shortens the set-up without
  // touching the measured requests.
  cfg.passwordCost = service::PasswordCost::Min;
  // Back-to-back posts would soon pass an ordinary rate limit, and the refusals would be counted
  // as failed requests.
  cfg.scoresPerMinute = 1 << 30;
  cfg.signUpsPerHour = 1 << 30;  // every client signs up from this one address
  // All clients connect from the loopback address, so the cap has to stay above the largest
  // --clients value, 2000.
  cfg.maxConnectionsPerAddress = 1 << 20;
  cfg.threads = 64;
  cfg.logLine = [](const std::string&) {};  // one line a request would measure the terminal
  // The storage is moved into the server here, so from this point it lives as long as the server
  // does.
  service::ServiceServer server(std::move(storage), cfg);
  std::string error;
  // Port 0 lets the kernel choose a free one, which server.port() reports to the clients. Binding
  // comes before the thread starts, so a failure can return here with nothing to join.
  if (!server.bind("127.0.0.1", 0, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // From here on a return must first stop the server and join this thread: destroying a
  // std::thread that is still joinable ends the process.
  std::thread serving([&] { server.run(); });

  std::vector<std::unique_ptr<ApiClient>> api;
  for (int i = 0; i < clients; ++i) {
    api.push_back(std::make_unique<ApiClient>(server.port()));
    if (api.back()->signUp("Bench " + std::to_string(i), "bench" + std::to_string(i) + "@example.org").empty()) {
      fprintf(stderr, "sign-up failed\n");
      server.stop();
      serving.join();
      return 1;
    }
  }
  // Client threads write just their own element, so no lock is needed, and the read-back looks at
  // them after the joins. Version 0 is the base for a client's first save.
  std::vector<int64_t> ackedScore(clients, -1), ackedVersion(clients, 0);
  // The bytes follow from client and version alone, so the read-back can rebuild them instead of
  // storing each save. Client 3 at version 7 gives "client 3 version 7 " filled up with p to 4096
  // bytes.
  auto payload = [](int client, int64_t version) {
    std::string s = "client " + std::to_string(client) + " version " + std::to_string(version) + " ";
    s.resize(4096, 'p');
    return s;
  };

  // Runs one phase: a thread per client calls request(i, k), which returns the HTTP status, until
  // the deadline. The threads are joined before it returns, so the score and save phases do not
  // overlap.
  auto run = [&](const char* what, auto request) {
    std::vector<Phase> per(clients);
    std::vector<std::thread> threads;
    auto start = Clock::now();
    auto deadline = start + std::chrono::duration<double>(seconds);
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        // Bounded in count as well as time.
        auto first = start + std::chrono::milliseconds(intervalMs * i / clients);
        // The deadline is tested before the pacing sleep and the request, so a client may still
        // finish one request after it. k starts at 1, which makes the first scheduled sleep end
        // exactly at the client's own start time.
        for (int k = 1; k <= 100000 && Clock::now() < deadline; ++k) {
          // Start times are spread over one interval: with 100 clients and 1000 ms, client 25
          // sends at 250, 1250, 2250 ms and so on. The schedule is absolute, so a slow answer does
          // not shift later requests; a client that is behind returns from the sleep at once and
          // catches up.
          if (intervalMs > 0) std::this_thread::sleep_until(first + std::chrono::milliseconds(intervalMs) * (k - 1));
          // Taken after the sleep, so the pacing wait is not part of the latency.
          auto t0 = Clock::now();
          int status = request(i, k);
          bool ok = status == 200;
          double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          if (ok)
            per[i].ms.push_back(ms);
          else {
            ++per[i].failures;
            ++per[i].failedWith[status];
          }
        }
      });
    for (auto& t : threads) t.join();
    Phase all;
    // The real elapsed time, including requests that ran past the deadline, is what the req/s
    // figure divides by.
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& p : per) {
      all.ms.insert(all.ms.end(), p.ms.begin(), p.ms.end());
      all.failures += p.failures;
      for (auto& [st, n] : p.failedWith) all.failedWith[st] += n;
    }
    report(backend, what, all);
  };

  // k grows with each post, so the last acknowledged score is also the client's highest, and the
  // read-back can compare the board's best with it.
  run("score posts", [&](int i, int k) {
    auto r = api[i]->send("POST", "/v1/leaderboards/leaderboard_best_score/scores", json{{"score", k}});
    if (r.status == 200) ackedScore[i] = k;
    return r.status;
  });
  // The write names the last acknowledged version as its base and carries the payload for the one
  // after it: the first write has base 0 and the payload of version 1. The read-back rebuilds the
  // payload from the version the server answered, so the two match just when a save raises the
  // version by exactly one.
  run("save writes", [&](int i, int) {
    auto r = api[i]->send("PUT", "/v1/saves/game_save_data",
                          json{{"baseVersion", ackedVersion[i]},
                               {"data", service::base64Encode(payload(i, ackedVersion[i] + 1))}});
    // A write without a 200 leaves the version alone, so the next attempt uses the same base and
    // the same payload.
    if (r.status == 200) ackedVersion[i] = r.body["version"];
    return r.status;
  });

  // A client can add two here, one for its save and one for its score. Any non-zero total makes
  // runOne return 1.
  int lost = 0;
  for (int i = 0; i < clients; ++i) {
    auto s = api[i]->send("GET", "/v1/saves/game_save_data");
    // The object test has to come first, because indexing a JSON array or string by key throws. A
    // missing or non-string data field becomes nullopt and is counted as lost below.
    auto data = s.body.is_object() && s.body["data"].is_string() ? service::base64Decode(s.body["data"]) : std::nullopt;
    if (s.status != 200 || s.body["version"] != ackedVersion[i] || !data || *data != payload(i, ackedVersion[i])) ++lost;
    auto p = api[i]->send("GET", "/v1/leaderboards/leaderboard_best_score/scores?start=player&rows=1");
    if (p.status != 200 || !p.body["playerScore"].is_object() || p.body["playerScore"]["value"] != ackedScore[i]) ++lost;
  }
  printf("%-10s read back: %s (%d of %d clients' acknowledged writes checked)\n", backend,
         lost == 0 ? "nothing lost" : "LOST WRITES", clients - lost / 2, clients);
  // Stopping comes before joining: the serving thread is inside server.run() and the join waits
  // for that call to return.
  server.stop();
  serving.join();
  return lost == 0 ? 0 : 1;
}


// Uses the same index rule as report, so 1000 samples give index 990 for p99. It sorts the
// caller's vector in place, and callers must not count on the samples keeping their order.
double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * v.size()))];
}

// Opens a TCP connection to the local server from a chosen source address. Linux accepts the whole
// 127.x.x.x range as loopback, so one machine can appear as many addresses. Returns a blocking
// descriptor that the caller must close, or -1.
int rawConnect(int port, const std::string& from) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  // The descriptor is tested first so that bind and connect never see -1, and the branch closes
  // just a socket that was really opened. The source port is left at 0, so the kernel picks one.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Fresh clients, a new connection a request, call /health for `seconds`.
void freshHealth(const char* label, int port, double seconds) {
  // One slot per thread, merged after the joins, keeps locking out of the measured loop.
  std::vector<std::vector<double>> per(8);
  std::vector<int> refused(8, 0);
  std::vector<std::thread> threads;
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      while (Clock::now() < deadline) {
        ApiClient c(port);
        // The clock starts once the client object exists, so building it is not counted.
        auto t0 = Clock::now();
        int status = c.send("GET", "/health").status;
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Anything but a 200, no answer included, is counted as not served and its time is left
        // out of the percentiles.
        if (status == 200)
          per[t].push_back(ms);
        else
          ++refused[t];
      }
    });
  for (auto& t : threads) t.join();
  std::vector<double> all;
  int notServed = 0;
  for (int t = 0; t < 8; ++t) {
    all.insert(all.end(), per[t].begin(), per[t].end());
    notServed += refused[t];
  }
  size_t n = all.size();
  printf("slow       %-28s %7zu fresh /health  p50 %7.2f ms  p99 %7.2f ms  not served %d\n", label, n,
         percentile(all, 0.5), percentile(all, 0.99), notServed);
}

int runSlow(double seconds) {
  std::string dir = serviceTempDir("kv-bench-slow");
  ServiceProcess p;
  if (!p.start({"--db", dir + "/s.db", "--password-cost", "min"})) {
    fprintf(stderr, "the service did not start\n");
    return 1;
  }
  // The plain figure is taken first and from the same process, so the later one differs by the
  // crowd of connections and not by the server.
  freshHealth("plain", p.port(), seconds);
  // 50 connections an address, under the default cap of 64.
  auto address = [](int block, int i) {
    return "127." + std::to_string(block) + "." + std::to_string(i / 50 / 250) + "." + std::to_string(1 + i / 50 % 250);
  };
  std::vector<int> idle, slow;
  auto t0 = Clock::now();
  // A connection that fails is skipped, so the counts printed below are those that really opened.
  for (int i = 0; i < 10000; ++i)
    if (int fd = rawConnect(p.port(), address(2, i)); fd >= 0) idle.push_back(fd);
  for (int i = 0; i < 1000; ++i)
    if (int fd = rawConnect(p.port(), address(3, i)); fd >= 0) {
      // There is no blank line at the end, so the request stays unfinished and the server has to
      // keep waiting for the rest of the headers.
      const char* start = "GET /health HTTP/1.1\r\nHost: bench\r\n";
      ::send(fd, start, strlen(start), MSG_NOSIGNAL);
      slow.push_back(fd);
    }
  printf("slow       %zu idle and %zu slowloris connections open in %.1f s\n", idle.size(), slow.size(),
         std::chrono::duration<double>(Clock::now() - t0).count());
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    while (dripping) {
      // MSG_DONTWAIT stops one full socket from holding up the others, and MSG_NOSIGNAL turns a
      // closed peer into an error. The result is ignored, so a connection the server has dropped
      // just goes on failing.
      for (int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  freshHealth("beside 10,000 idle + 1,000 slow", p.port(), seconds);
  // The drip thread must end before the descriptors are closed, or it could write to a number
  // already closed or reused. It may be asleep, so the join can take about a second.
  dripping = false;
  drip.join();
  for (int fd : idle) ::close(fd);
  for (int fd : slow) ::close(fd);
  // The process is stopped before its database directory is removed.
  p.stop(SIGTERM);
  std::filesystem::remove_all(dir);
  return 0;
}

// Finds the line that starts with field, which includes the colon, and reads the number behind it:
// stol skips the padding and stops at the unit, so "VmRSS:   2048 kB" gives 2048. Returns -1 if
// there is no such line, for instance because the process has gone.
long statusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(strlen(field) + 1));
  return -1;
}

// The server process's peak memory above its level before `work`; clearing the peak
// first uses Linux's clear_refs.
long peakAbove(pid_t pid, const std::function<void()>& work) {
  // The temporary stream closes at the end of this statement, so the write has reached the kernel
  // before the starting level is read.
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
  long before = statusKb(pid, "VmRSS:");
  work();
  // Gives the server time to handle the last bytes. The value read next is a high-water mark, so
  // memory released during the pause still counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return statusKb(pid, "VmHWM:") - before;
}

int runChunked() {
  std::string dir = serviceTempDir("kv-bench-chunk");
  ServiceProcess server;
  if (!server.start({"--db", dir + "/s.db", "--password-cost", "min"})) return 1;
  // The server is started without a body-size option, so the default read here is the base of the
  // goal printed below, twice this size.
  const size_t maxBody = service::ServerConfig{}.maxBody;
  ApiClient c(server.port());
  c.signUp("Chunk", "chunk@example.org");
  // The account exists before measuring starts, so this figure covers the save alone. 512 KiB is
  // 524,288 bytes, which base64 turns into 699,052 characters of JSON body.
  long plain = peakAbove(server.pid(), [&] {
    c.send("PUT", "/v1/saves/g", json{{"baseVersion", 0}, {"data", service::base64Encode(std::string(512u << 10, 'x'))}});
  });
  size_t sent = 0;
  std::string answer;
  long hostile = peakAbove(server.pid(), [&] {
    int fd = rawConnect(server.port(), "127.0.0.1");
    std::string head = "POST /v1/sessions HTTP/1.1\r\nHost: bench\r\nTransfer-Encoding: chunked\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The chunk's size line is hexadecimal: 100000 means 1,048,576 bytes, the same as the 0x100000
    // used to build the data. The line breaks around the data belong to the chunk format.
    std::string chunk = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
    while (sent < 400u * 1000 * 1000) {
      ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      // A failed send is the expected end when the server closes early; sent then shows how much
      // was handed over before that.
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buf[512];
    // Waits at most two seconds, so a server that stays silent cannot hang the run.
    pollfd pf{fd, POLLIN, 0};
    if (poll(&pf, 1, 2000) > 0) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Twelve bytes are just enough for the protocol and status, as in "HTTP/1.1 413". With
      // nothing received the answer stays empty.
      if (n > 0) answer.assign(buf, static_cast<size_t>(std::min<ssize_t>(n, 12)));
    }
    ::close(fd);
  });
  printf("chunked    plain 512 KiB save: server peak %6ld KiB above idle\n", plain);
  printf("chunked    400 MB chunked body: server peak %6ld KiB above idle (goal under %zu KiB); %zu MB sent before "
         "the server closed, answer \"%s\"\n",
         hostile, 2 * maxBody / 1024, sent / 1000000, answer.c_str());
  server.stop(SIGTERM);
  std::filesystem::remove_all(dir);
  return 0;
}

// Rows straight into the tables: `players` accounts, `posts` posts among them, and each
// one's best, as the service would have kept them.
std::string bulkSql(int64_t players, int64_t posts, bool sqlite) {
  // Both forms yield one column g running from 1 to n. SQLite gets a recursive query because
  // generate_series is an extension there and not in every build.
  auto series = [&](int64_t n) {
    return sqlite ? "(WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < " + std::to_string(n) +
                        ") SELECT g FROM s)"
                  : "(SELECT g FROM generate_series(1, " + std::to_string(n) + ") g)";
  };
  // Posts go to accounts 1 + g % players, so with 1000 players post 999 belongs to account 1000
  // and post 1000 to account 1; this needs a fresh database whose ids start at 1. The
  // multiplication scatters the values but repeats them on each run: g = 1 gives 654435747. The
  // best row per account is its highest value, the earliest on a tie, and is stored negated so
  // that ascending order puts the highest score first.
  return "INSERT INTO accounts(name, email, password_hash) SELECT 'p' || g, 'p' || g || '@bench.invalid', 'x' FROM " +
         series(players) +
         " t;"
         "INSERT INTO score_posts(board, account_id, value, at_ms) SELECT 'leaderboard_best_score', 1 + g % " +
         std::to_string(players) + ", (g * 2654435761) % 1000000007, 1700000000000 + g FROM " + series(posts) +
         " t;"
         "INSERT INTO best_scores(board, span, period, account_id, neg_value, at_ms) SELECT board, 0, 0, account_id, "
         "-value, at_ms FROM (SELECT board, account_id, value, at_ms, ROW_NUMBER() OVER (PARTITION BY account_id "
         "ORDER BY value DESC, at_ms) AS k FROM score_posts) t WHERE k = 1;" +
         // What autovacuum would have done by then: statistics, and the visibility map that
         // lets a count read the index alone.
         (sqlite ? "ANALYZE;" : "VACUUM ANALYZE;");
}

int leaderboardOnce(const char* backend, std::unique_ptr<service::Storage> storage, int64_t players, int64_t posts,
                    double seconds) {
  service::ServerConfig cfg;
  cfg.passwordCost = service::PasswordCost::Min;
  cfg.signUpsPerHour = 1 << 30;
  cfg.maxConnectionsPerAddress = 1 << 20;
  cfg.logLine = [](const std::string&) {};
  // Taken before the move, because storage is empty afterwards. The pointer is good as long as the
  // server lives, and the direct calls below end before the server is stopped.
  service::Storage* direct = storage.get();
  service::ServiceServer server(std::move(storage), cfg);
  std::string error;
  if (!server.bind("127.0.0.1", 0, error)) return 1;
  std::thread serving([&] { server.run(); });
  // 16 readers with scores spread over the whole board.
  constexpr int kReaders = 16;
  std::vector<std::unique_ptr<ApiClient>> api;
  // A fixed seed gives the readers the same scores for each backend and size.
  std::mt19937_64 rng(7);
  for (int i = 0; i < kReaders; ++i) {
    api.push_back(std::make_unique<ApiClient>(server.port()));
    // The backend is part of the address because the postgres and pg+redis runs share one
    // database; without it the second run would sign up accounts that already exist.
    if (api.back()->signUp("Reader", std::string("reader") + std::to_string(i) + "." + backend + "@example.org").empty()) {
      fprintf(stderr, "sign-up failed\n");
      server.stop();
      serving.join();
      return 1;
    }
    // Drawn from the same range as the bulk rows, 0 to 1000000006, so the readers land among them.
    api.back()->send("POST", "/v1/leaderboards/leaderboard_best_score/scores",
                     json{{"score", static_cast<int64_t>(rng() % 1000000007)}});
  }
  for (const char* start : {"top", "player"}) {
    std::vector<std::vector<double>> per(kReaders);
    std::vector<std::thread> threads;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::atomic<int> failed{0};
    for (int i = 0; i < kReaders; ++i)
      threads.emplace_back([&, i] {
        while (Clock::now() < deadline) {
          auto t0 = Clock::now();
          auto r = api[i]->send("GET", std::string("/v1/leaderboards/leaderboard_best_score/scores?rows=10&start=") +
                                           start);
          // A wrong page still adds its time; it is flagged at the end of the printed line instead
          // of being dropped.
          if (r.status != 200 || r.body["scores"].size() != 10) ++failed;
          per[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& p : per) all.insert(all.end(), p.begin(), p.end());
    size_t n = all.size();
    printf("leaderboard %-8s %8lld players %9lld posts  %-6s page  %6zu reads  p50 %7.2f ms  p99 %7.2f ms%s\n",
           backend, static_cast<long long>(players), static_cast<long long>(posts), start, n, percentile(all, 0.5),
           percentile(all, 0.99), failed ? "  (some pages wrong)" : "");
  }
  // Where a page's time goes: the same 16 readers call the storage itself, without HTTP
  // and JSON: the session lookup alone, then the page (the caller's best and the ranks).
  auto timed = [&](const char* what, auto call) {
    std::vector<std::vector<double>> per(kReaders);
    std::vector<std::thread> threads;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; i < kReaders; ++i)
      threads.emplace_back([&, i] {
        while (Clock::now() < deadline) {
          auto t0 = Clock::now();
          call(i);
          per[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& p : per) all.insert(all.end(), p.begin(), p.end());
    printf("leaderboard %-8s %8lld players  storage only: %-14s %6zu calls  p50 %7.2f ms  p99 %7.2f ms\n", backend,
           static_cast<long long>(players), what, all.size(), percentile(all, 0.5), percentile(all, 0.99));
  };
  // Clock is a steady clock with no fixed origin, while the stored times are milliseconds since
  // the epoch, so this needs system_clock.
  int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  timed("session", [&](int) { direct->sessionAccount(std::string(64, '0'), nowMs); });
  for (bool centred : {false, true})
    timed(centred ? "player page" : "top page", [&](int i) {
      service::ScoreQuery q;
      q.board = "leaderboard_best_score";
      // Spreads the readers over the account ids: 1000 players give a step of 62 and ids 1, 63, up
      // to 931. These are bulk-loaded accounts, not the ones signed up above.
      q.accountId = 1 + i * (players / kReaders);
      q.nowMs = nowMs;
      q.playerCentered = centred;
      direct->scores(q);
    });
  server.stop();
  serving.join();
  return 0;
}

int runLeaderboard(const std::string& backend, int64_t players, int64_t posts, double seconds) {
  int rc = 0;
  // The small board runs first as the yardstick, then the requested size. A backend that cannot
  // start skips the rest of its round, so its notice can appear once per size.
  for (auto [n, m] : {std::pair<int64_t, int64_t>{1000, 10000}, {players, posts}}) {
    if (backend != "postgres" && backend != "pg+redis") {
      std::string dir = serviceTempDir("kv-bench-lb");
      std::string path = dir + "/lb.db";
      // The storage is opened for its side effect and closed at once, before a separate SQLite
      // handle fills the file.
      service::openSqliteStorage(path).reset();  // the schema
      auto t0 = Clock::now();
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      char* err = nullptr;
      // One transaction around the whole load means one commit for all the rows. A failure is
      // printed and the run goes on.
      if (sqlite3_exec(db, ("BEGIN;" + bulkSql(n, m, true) + "COMMIT;").c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        fprintf(stderr, "sqlite bulk load: %s\n", err ? err : "?");
      sqlite3_close(db);
      printf("leaderboard sqlite   filled in %.0f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
      rc |= leaderboardOnce("sqlite", service::openSqliteStorage(path), n, m, seconds);
      std::filesystem::remove_all(dir);
    }
    if (backend != "sqlite") {
      PostgresServer pg;
      // An empty string means the server started; otherwise it holds the reason. A skipped backend
      // does not change the exit code.
      std::string why = pg.start(true);
      if (!why.empty()) {
        printf("postgres   skipped: %s\n", why.c_str());
        continue;
      }
      std::string info = pg.freshDatabase("kv_lb");
      service::openPostgresStorage(info, 2).reset();
      auto t0 = Clock::now();
      std::string sqlFile = serviceTempDir("kv-bench-sql") + "/bulk.sql";
      // The unnamed stream is closed at the end of this statement, so psql finds the file
      // complete.
      std::ofstream(sqlFile) << bulkSql(n, m, false);
      // ON_ERROR_STOP makes psql exit with an error at the first failing statement, which the
      // check below needs. There is no BEGIN around the script, as there is for SQLite, because
      // PostgreSQL refuses VACUUM inside a transaction block.
      std::string cmd = "psql \"" + info + "\" -q -v ON_ERROR_STOP=1 -f " + sqlFile + " >/dev/null";
      if (std::system(cmd.c_str()) != 0) fprintf(stderr, "postgres bulk load failed\n");
      printf("leaderboard postgres filled in %.0f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
      if (backend != "pg+redis") rc |= leaderboardOnce("postgres", service::openPostgresStorage(info, 32), n, m, seconds);
      // The same database with its ranks in Redis; the first page fills the sorted set.
      RedisServer redis;
      std::string whyRedis = redis.start();
      if (!whyRedis.empty()) {
        printf("redis      skipped: %s\n", whyRedis.c_str());
        continue;
      }
      auto ranked = service::withRedisRanks(service::openPostgresStorage(info, 32), redis.address());
      auto r0 = Clock::now();
      service::ScoreQuery q;
      q.board = "leaderboard_best_score";
      q.accountId = 1;
      q.rows = 10;
      // This first page pays for filling the sorted set and is timed by itself, so the readers'
      // percentiles below start with the set in place.
      ranked->scores(q);
      printf("leaderboard pg+redis sorted set filled from the database in %.1f s\n",
             std::chrono::duration<double>(Clock::now() - r0).count());
      rc |= leaderboardOnce("pg+redis", std::move(ranked), n, m, seconds);
    }
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 100;
  double seconds = 5;
  int64_t players = 1000000, posts = 10000000;
  int intervalMs = 0;
  std::string backend = "both", which = "all";
  // Arguments are read in pairs of flag and value. A last flag without a value is ignored, and so
  // is a pair with an unknown flag.
  for (int i = 1; i + 1 < argc; i += 2) {
    // atoi gives 0 for text that is no number, which the clamp lifts to 1, so there is at least
    // one client.
    if (!strcmp(argv[i], "--clients")) clients = std::clamp(atoi(argv[i + 1]), 1, 2000);
    else if (!strcmp(argv[i], "--seconds")) seconds = std::clamp(atof(argv[i + 1]), 0.5, 120.0);
    else if (!strcmp(argv[i], "--backend")) backend = argv[i + 1];
    else if (!strcmp(argv[i], "--run")) which = argv[i + 1];
    else if (!strcmp(argv[i], "--interval-ms")) intervalMs = std::clamp(atoi(argv[i + 1]), 0, 60000);
    else if (!strcmp(argv[i], "--players")) players = std::max(1000LL, atoll(argv[i + 1]));
    else if (!strcmp(argv[i], "--posts")) posts = std::max(1000LL, atoll(argv[i + 1]));
  }
  // Thousands of connections, each a descriptor.
  rlimit files{};
  // Raises the soft limit to the hard one, which needs no privilege. It comes before the runs
  // because started processes inherit it, and the slow run holds up to 11,000 descriptors here and
  // their other ends in the server.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Without this, writing to a connection the server has closed could end the whole benchmark.
  signal(SIGPIPE, SIG_IGN);
  // Results are combined with |=, so one failed run makes the exit code non-zero while the later
  // runs still take place.
  int rc = 0;
  auto wants = [&](const char* run) { return which == "all" || which == run; };
  if (wants("load")) {
    // The text built for the interval is a temporary, but it lives until this whole statement
    // ends, so its c_str() stays valid while printf runs.
    printf("%d clients, %.1f s a phase, 4 KiB saves, %s\n", clients, seconds,
           intervalMs ? ("a request every " + std::to_string(intervalMs) + " ms a client").c_str()
                      : "requests back to back");
    if (backend != "postgres") {
      std::string dir = serviceTempDir("kv-bench");
      rc |= runOne("sqlite", service::openSqliteStorage(dir + "/bench.db"), clients, seconds, intervalMs);
      std::filesystem::remove_all(dir);
    }
    if (backend != "sqlite") {
      PostgresServer pg;
      std::string why = pg.start(true);
      if (!why.empty()) {
        printf("postgres   skipped: %s\n", why.c_str());
      } else {
        rc |= runOne("postgres", service::openPostgresStorage(pg.conninfo(), 32), clients, seconds,
                    intervalMs);
      }
    }
  }
  if (wants("slow")) rc |= runSlow(seconds);
  if (wants("chunked")) rc |= runChunked();
  if (wants("leaderboard")) rc |= runLeaderboard(backend, players, posts, seconds);
  return rc;
}
