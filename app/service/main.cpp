// kelvora-service: the game's online service as a server of its own.
//   kelvora-service --db FILE|postgresql://... --listen HOST:PORT [--cert PEM --key PEM]
// SIGTERM or SIGINT stops accepting, lets the requests in flight finish and exits 0.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "service/server.h"

namespace {

const char* kHelp =
    "usage: kelvora-service --db FILE|postgresql://... --listen HOST:PORT [options]\n"
    "  --db FILE|URI          SQLite file (made when missing) or a PostgreSQL connection URI\n"
    "  --listen HOST:PORT     address to serve on (port 0: any free port, printed on stdout)\n"
    "  --cert PEM --key PEM   serve HTTPS with this certificate and private key\n"
    "  --max-score N          highest score a leaderboard takes (default 1000000000)\n"
    "  --score-rate N         score posts a minute one account may make (default 30)\n"
    "  --token-days N         days a sign-in lasts (default 30)\n"
    "  --threads N            connections served at once (default 128)\n"
    "  --password-cost interactive|min   Argon2id cost; min is for tests only\n"
    "  --help                 this text\n";

// Accepts decimal digits only, so a sign, a space or an empty string fails. The 18-digit cap comes
// before std::stoll because every 18-digit number fits in a long long, so the conversion cannot
// overflow. A value outside lo to hi is still stored in out, so callers use it only on true.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(s);
  return out >= lo && out <= hi;
}

// Returns the exit code as well as printing, so main can return its result directly at a bad
// argument. The text goes to stderr, while --help prints to stdout and exits 0.
int usage(const std::string& error) {
  fprintf(stderr, "kelvora-service: %s\n%s", error.c_str(), kHelp);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kv::service;
  std::string db, listen;
  ServerConfig cfg;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kHelp, stdout);
      return 0;
    }
    // From here on an option takes the next word as its value, whatever it looks like. An unknown
    // option standing last is therefore reported as needing a value.
    if (i + 1 >= argc) return usage(a + " needs a value");
    std::string v = argv[++i];
    long long n = 0;
    if (a == "--db") db = v;
    else if (a == "--listen") listen = v;
    else if (a == "--cert") cfg.certFile = v;
    else if (a == "--key") cfg.keyFile = v;
    else if (a == "--max-score") {
      if (!parseInt(v, 0, INT64_MAX / 2, n)) return usage("--max-score takes a whole number");
      cfg.maxScore = n;
    } else if (a == "--score-rate") {
      if (!parseInt(v, 1, 1000000, n)) return usage("--score-rate takes 1 to 1000000");
      cfg.scoresPerMinute = static_cast<int>(n);
    } else if (a == "--token-days") {
      if (!parseInt(v, 1, 3650, n)) return usage("--token-days takes 1 to 3650");
      cfg.tokenDays = static_cast<int>(n);
    } else if (a == "--threads") {
      if (!parseInt(v, 4, 4096, n)) return usage("--threads takes 4 to 4096");
      cfg.threads = static_cast<int>(n);
    } else if (a == "--password-cost") {
      if (v == "interactive") cfg.passwordCost = PasswordCost::Interactive;
      else if (v == "min") cfg.passwordCost = PasswordCost::Min;
      else return usage("--password-cost is interactive or min");
    } else {
      return usage("unknown option " + a);
    }
  }
  if (db.empty()) return usage("--db is required");
  if (listen.empty()) return usage("--listen is required");
  if (cfg.certFile.empty() != cfg.keyFile.empty()) return usage("--cert and --key go together");
  // Splitting at the last colon keeps IPv6 colons in the host: [::1]:8080 gives host [::1] and
  // port 8080, and the brackets come off below.
  auto colon = listen.rfind(':');
  long long port = 0;
  if (colon == std::string::npos || !parseInt(listen.substr(colon + 1), 0, 65535, port))
    return usage("--listen takes HOST:PORT");
  std::string host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  // Signals are taken by one thread only, so stopping happens outside a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask must be set before any thread starts, since new threads inherit it. A thread with
  // SIGTERM unblocked could take the signal, and its default action would end the process without
  // reaching sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<ServiceServer> server;
  try {
    server = std::make_unique<ServiceServer>(openStorage(db), cfg);
  } catch (const std::exception& e) {
    fprintf(stderr, "kelvora-service: %s\n", e.what());
    return 1;
  }
  std::string error;
  if (!server->bind(host, static_cast<int>(port), error)) {
    fprintf(stderr, "kelvora-service: %s\n", error.c_str());
    return 1;
  }
  printf("listening on %s:%d\n", host.c_str(), server->port());
  // On a pipe stdout is block-buffered, so without the flush a parent process waiting for the port
  // would not see the line.
  fflush(stdout);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    fprintf(stderr, "{\"message\":\"stopping on signal %d\"}\n", sig);
    server->stop();
  });
  server->run();
  // run() returned by itself (a listening failure): wake the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // The waiter uses server and stopSignals by reference, so it must finish before main returns and
  // destroys them.
  waiter.join();
  fprintf(stderr, "{\"message\":\"stopped\"}\n");
  return 0;
}
