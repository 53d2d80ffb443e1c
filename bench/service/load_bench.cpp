// Load benchmark of kelvora-service: N concurrent clients (100 by default), each with
// its own account and keep-alive connection, post scores and then write saved games
// for a fixed time, against SQLite and against a PostgreSQL started for the run.
// Prints requests per second and latency percentiles, then reads every acknowledged
// write back: a client's final save version must equal its acknowledged writes (each
// was a compare-and-swap on the one before) with the last bytes, and its best score the
// last acknowledged one.
//   kelvora_service_bench [--clients N] [--seconds S] [--backend sqlite|postgres|both]
#include <algorithm>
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

// One client's tally for a phase, and also the merged total. While a phase runs, each worker
// thread touches only its own Phase, so no lock is needed; seconds is filled only in the merged
// one.
struct Phase {
  std::vector<double> ms;
  int failures = 0;
  std::map<int, int> failedWith;  // status (0: no answer) → count
  double seconds = 0;
};

void report(const char* backend, const char* what, Phase& p) {
  std::sort(p.ms.begin(), p.ms.end());
  // Picks from the sorted times by rank, held to the last index. With 50 samples p50 reads index
  // 25 and p99 reads size_t(49.5) = 49, the slowest. Only requests answered 200 are in ms, so
  // failures do not shift the percentiles.
  auto pct = [&](double q) { return p.ms.empty() ? 0.0 : p.ms[std::min(p.ms.size() - 1, size_t(q * p.ms.size()))]; };
  printf("%-10s %-12s %8zu ok %5d failed %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", backend, what,
         p.ms.size(), p.failures, p.seconds > 0 ? p.ms.size() / p.seconds : 0, pct(0.5), pct(0.99),
         p.ms.empty() ? 0 : p.ms.back());
  for (auto& [status, n] : p.failedWith) printf("%-10s %-12s   %d answered %d\n", backend, what, n, status);
}

int runOne(const char* backend, std::unique_ptr<service::Storage> storage, int clients, double seconds) {
  service::ServerConfig cfg;
  cfg.passwordCost = service::PasswordCost::Min;
  // The loop below stops a client at 100000 requests a phase, so a limit of 1073741824 a minute is
  // out of its reach.
  cfg.scoresPerMinute = 1 << 30;
  cfg.threads = clients + 16;
  cfg.logLine = [](const std::string&) {};  // one line a request would measure the terminal
  service::ServiceServer server(std::move(storage), cfg);
  std::string error;
  // Port 0 lets the system pick a free port. Binding comes before the serving thread and the
  // clients, which need the chosen port to connect.
  if (!server.bind("127.0.0.1", 0, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // From here on, a return has to stop the server and join this thread first: destroying a
  // joinable std::thread terminates the process.
  std::thread serving([&] { server.run(); });

  std::vector<std::unique_ptr<ApiClient>> api;
  // Accounts are made one after another before a phase starts its clock, so sign-up cost stays out
  // of the figures.
  for (int i = 0; i < clients; ++i) {
    api.push_back(std::make_unique<ApiClient>(server.port()));
    if (api.back()->signUp("Bench " + std::to_string(i), "bench" + std::to_string(i) + "@example.org").empty()) {
      fprintf(stderr, "sign-up failed\n");
      server.stop();
      serving.join();
      return 1;
    }
  }
  // Slot i is written only by client i's thread and read by the main thread after the join, so
  // plain vectors do. Version 0 is the base sent with a client's first save.
  std::vector<int64_t> ackedScore(clients, -1), ackedVersion(clients, 0);
  // The bytes follow from client and version alone, so the read-back can rebuild what was sent
  // without keeping copies. The padding brings each save to exactly 4096 bytes.
  auto payload = [](int client, int64_t version) {
    std::string s = "client " + std::to_string(client) + " version " + std::to_string(version) + " ";
    s.resize(4096, 'p');
    return s;
  };

  auto run = [&](const char* what, auto request) {
    std::vector<Phase> per(clients);
    std::vector<std::thread> threads;
    auto start = Clock::now();
    auto deadline = start + std::chrono::duration<double>(seconds);
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        // Bounded in count as well as time.
        for (int k = 1; k <= 100000 && Clock::now() < deadline; ++k) {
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
    // The per-client tallies may be merged only once their threads have ended.
    for (auto& t : threads) t.join();
    Phase all;
    // Taken after the join: a request in flight at the deadline still finishes, and counts in both
    // the totals and the time.
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& p : per) {
      all.ms.insert(all.ms.end(), p.ms.begin(), p.ms.end());
      all.failures += p.failures;
      for (auto& [st, n] : p.failedWith) all.failedWith[st] += n;
    }
    report(backend, what, all);
  };

  // k rises with each attempt, so a client's last acknowledged score is also its highest
  // acknowledged one.
  run("score posts", [&](int i, int k) {
    auto r = api[i]->send("POST", "/v1/leaderboards/leaderboard_best_score/scores", json{{"score", k}});
    if (r.status == 200) ackedScore[i] = k;
    return r.status;
  });
  // A failed write leaves ackedVersion alone, so the next attempt sends the same base version and
  // the same bytes again.
  run("save writes", [&](int i, int) {
    auto r = api[i]->send("PUT", "/v1/saves/game_save_data",
                          json{{"baseVersion", ackedVersion[i]},
                               {"data", service::base64Encode(payload(i, ackedVersion[i] + 1))}});
    if (r.status == 200) ackedVersion[i] = r.body["version"];
    return r.status;
  });

  int lost = 0;
  for (int i = 0; i < clients; ++i) {
    auto s = api[i]->send("GET", "/v1/saves/game_save_data");
    // An answer that is no object, or has no string in data, becomes nullopt and is counted as
    // lost below.
    auto data = s.body.is_object() && s.body["data"].is_string() ? service::base64Decode(s.body["data"]) : std::nullopt;
    if (s.status != 200 || s.body["version"] != ackedVersion[i] || !data || *data != payload(i, ackedVersion[i])) ++lost;
    auto p = api[i]->send("GET", "/v1/leaderboards/leaderboard_best_score/scores?start=player&rows=1");
    if (p.status != 200 || !p.body["playerScore"].is_object() || p.body["playerScore"]["value"] != ackedScore[i]) ++lost;
  }
  printf("%-10s read back: %s (%d of %d clients' acknowledged writes checked)\n", backend,
         lost == 0 ? "nothing lost" : "LOST WRITES", clients - lost / 2, clients);
  server.stop();
  serving.join();
  return lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 100;
  double seconds = 5;
  std::string backend = "both";
  // Arguments are read in pairs: a last flag without a value is ignored, and an unknown flag is
  // skipped with its value. Numbers are clamped, so --clients 5000 gives 1000, and text that atoi
  // reads as 0 gives 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--clients")) clients = std::clamp(atoi(argv[i + 1]), 1, 1000);
    else if (!strcmp(argv[i], "--seconds")) seconds = std::clamp(atof(argv[i + 1]), 0.5, 120.0);
    else if (!strcmp(argv[i], "--backend")) backend = argv[i + 1];
  }
  printf("%d clients, %.1f s a phase, 4 KiB saves\n", clients, seconds);
  int rc = 0;
  // Each backend is ruled out only by the other's exact name, so an unknown name runs both.
  if (backend != "postgres") {
    std::string dir = serviceTempDir("kv-bench");
    rc |= runOne("sqlite", service::openSqliteStorage(dir + "/bench.db"), clients, seconds);
    std::filesystem::remove_all(dir);
  }
  if (backend != "sqlite") {
    PostgresServer pg;
    std::string why = pg.start(true);
    // A PostgreSQL that does not start is reported as skipped and leaves rc as it is.
    if (!why.empty()) {
      printf("postgres   skipped: %s\n", why.c_str());
    } else {
      rc |= runOne("postgres", service::openPostgresStorage(pg.conninfo(), 32), clients, seconds);
    }
  }
  return rc;
}
