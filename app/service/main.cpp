// kelvora-service: the game's online service as a server of its own.
//   kelvora-service --db FILE|postgresql://... --listen HOST:PORT [options] [--config FILE]
// SIGTERM or SIGINT stops accepting, lets the requests in flight finish and exits 0.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/paths.h"
#include "service/replay_checker.h"
#include "service/server.h"
#include "sim/replay_check.h"

namespace {

using kv::service::PasswordCost;
using kv::service::ServerConfig;

// Goes to stdout for --help and to stderr after a usage error. The defaults quoted here are plain
// text, so a changed default in the settings has to be changed here too.
const char* kHelp =
    "usage: kelvora-service --db FILE|postgresql://... --listen HOST:PORT [options]\n"
    "  --config FILE          read settings from FILE: one `name = value` a line, names as the\n"
    "                         options below without the dashes, `#` starts a comment; options\n"
    "                         on the command line win over the file\n"
    "  --db FILE|URI          SQLite file (made when missing) or a PostgreSQL connection URI\n"
    "  --db-pool N            database connections per process (default 16)\n"
    "  --redis HOST:PORT|unix:PATH   keep leaderboard ranks in Redis sorted sets as well\n"
    "                         (fast ranks at millions of players; the database stays the record)\n"
    "  --listen HOST:PORT     address to serve on (port 0: any free port, printed on stdout)\n"
    "  --cert PEM --key PEM   serve HTTPS with this certificate and private key\n"
    "  --max-score N          highest score a leaderboard takes (default 1000000000)\n"
    "  --score-rate N         score posts a minute one account may make (default 30)\n"
    "  --token-days N         days a sign-in lasts (default 30)\n"
    "  --max-body BYTES       largest request body (default 1048576)\n"
    "  --max-save BYTES       largest saved game, decoded (default 524288)\n"
    "  --threads N            requests handled at once (default 64)\n"
    "  --max-connections N    open connections in all (default 20000)\n"
    "  --max-connections-per-address N   open connections from one client address (default 64)\n"
    "  --header-timeout S     seconds a request's header may take to arrive (default 10)\n"
    "  --body-timeout S       seconds a request's body may take to arrive (default 30)\n"
    "  --idle-timeout S       seconds a keep-alive connection may wait for its next request\n"
    "                         (default 30)\n"
    "  --stop-timeout S       on SIGTERM, seconds the requests in flight get to finish\n"
    "                         (default 10)\n"
    "  --sign-in-failures N   failed sign-ins to one account before it is slowed down\n"
    "                         (default 5; a client address gets four times as many)\n"
    "  --sign-ups-per-hour N  accounts one client address may make an hour (default 10)\n"
    "  --trusted-proxies LIST comma-separated addresses of load balancers whose\n"
    "                         X-Forwarded-For names the client (default: none)\n"
    "  --cors-origins LIST    comma-separated origins (https://play.example.org) whose browser\n"
    "                         pages may call the API: CORS answers for them only (default: none)\n"
    "  --password-cost interactive|min   Argon2id cost; min is for tests only\n"
    "  --check-replays on|off take a score only when the replay it carries reaches it\n"
    "                         (default on)\n"
    "  --replay-check-seconds S   longest a replay's check may take (default 20)\n"
    "  --replay-checks N      replays checked at once (default: the processors)\n"
    "  --content-dir DIR      the game's content the checks play with (default: found\n"
    "                         as the game finds it)\n"
    "  --help                 this text\n";

// Takes plain decimal digits only: a sign, a space or empty text is refused. The limit of 18
// characters keeps std::stoll from overflowing and throwing, since even eighteen nines fit in a
// long long. `out` is also written when the number is out of range, so use it only after a true
// result.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(s);
  return out >= lo && out <= hi;
}

// Carriage return is among the trimmed characters, so a settings file with CRLF line ends reads
// like any other. Text of blanks alone gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// "a, b,,c" → {"a", "b", "c"}.
std::vector<std::string> splitList(const std::string& v) {
  std::vector<std::string> out;
  size_t at = 0;
  // After a trailing comma `at` equals v.size(): for "a," it becomes 2. substr still accepts that
  // position and gives empty text, which is dropped, and the loop ends because no comma is left.
  while (at <= v.size()) {
    size_t comma = v.find(',', at);
    std::string one = trim(v.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!one.empty()) out.push_back(one);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// A browser's Origin is scheme://host[:port] and nothing more; one written with a path or
// a trailing slash would never match, so it is refused at start rather than silently.
bool plainOrigin(const std::string& o) {
  // Comparing exactly the characters before "://" makes the whole scheme count: "httpx" and "HTTP"
  // are both refused.
  size_t sep = o.find("://");
  if (sep == std::string::npos || (o.compare(0, sep, "http") != 0 && o.compare(0, sep, "https") != 0)) return false;
  std::string rest = o.substr(sep + 3);
  return !rest.empty() && rest.find_first_of("/*?# ") == std::string::npos;
}

// Every setting once: its name (the long option without dashes) and how its value is
// taken. An empty answer is success, else what is wrong with the value.
struct Settings {
  std::string db, listen, redis;
  int dbPool = 16;
  bool checkReplays = true;
  int replayCheckSeconds = 20;
  // 0 means not set, and main() then goes by the processor count. The option itself takes 1 to
  // 1024, so a user cannot ask for 0.
  int replayChecks = 0;
  std::string contentDir;
  ServerConfig cfg;
};

using Setter = std::function<std::string(Settings&, const std::string&)>;

// Builds a setter that checks the range, both ends included, before it calls `set`, so the casts
// to int in the table see only numbers within their bounds. The lambda copies its captures because
// it outlives this call.
Setter intSetter(long long lo, long long hi, std::function<void(Settings&, long long)> set) {
  return [lo, hi, set](Settings& s, const std::string& v) -> std::string {
    long long n = 0;
    if (!parseInt(v, lo, hi, n)) return "takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    set(s, n);
    return {};
  };
}

// The command line and the settings file share this table, so a new setting is added once and
// works in both. It is built on the first call and lives until the program ends, so the reference
// stays valid. A setter returns its complaint without the setting's name; the caller puts that in
// front.
const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"db", [](Settings& s, const std::string& v) { s.db = v; return v.empty() ? "must not be empty" : ""; }},
      {"listen", [](Settings& s, const std::string& v) { s.listen = v; return std::string(); }},
      {"cert", [](Settings& s, const std::string& v) { s.cfg.certFile = v; return std::string(); }},
      {"key", [](Settings& s, const std::string& v) { s.cfg.keyFile = v; return std::string(); }},
      {"redis", [](Settings& s, const std::string& v) { s.redis = v; return v.empty() ? "must not be empty" : ""; }},
      {"db-pool", intSetter(1, 1000, [](Settings& s, long long n) { s.dbPool = static_cast<int>(n); })},
      {"max-score", intSetter(0, INT64_MAX / 2, [](Settings& s, long long n) { s.cfg.maxScore = n; })},
      {"score-rate",
       intSetter(1, 1000000, [](Settings& s, long long n) { s.cfg.scoresPerMinute = static_cast<int>(n); })},
      {"token-days", intSetter(1, 3650, [](Settings& s, long long n) { s.cfg.tokenDays = static_cast<int>(n); })},
      {"max-body", intSetter(1024, 1LL << 30, [](Settings& s, long long n) { s.cfg.maxBody = static_cast<size_t>(n); })},
      {"max-save", intSetter(1, 1LL << 30, [](Settings& s, long long n) { s.cfg.maxSave = static_cast<size_t>(n); })},
      {"threads", intSetter(4, 4096, [](Settings& s, long long n) { s.cfg.threads = static_cast<int>(n); })},
      {"max-connections",
       intSetter(1, 1000000, [](Settings& s, long long n) { s.cfg.maxConnections = static_cast<int>(n); })},
      {"max-connections-per-address",
       intSetter(1, 1000000, [](Settings& s, long long n) { s.cfg.maxConnectionsPerAddress = static_cast<int>(n); })},
      {"header-timeout",
       intSetter(1, 3600, [](Settings& s, long long n) { s.cfg.headerTimeoutSeconds = static_cast<int>(n); })},
      {"body-timeout",
       intSetter(1, 3600, [](Settings& s, long long n) { s.cfg.bodyTimeoutSeconds = static_cast<int>(n); })},
      {"idle-timeout",
       intSetter(1, 3600, [](Settings& s, long long n) { s.cfg.idleTimeoutSeconds = static_cast<int>(n); })},
      {"stop-timeout",
       intSetter(0, 3600, [](Settings& s, long long n) { s.cfg.stopTimeoutSeconds = static_cast<int>(n); })},
      {"sign-in-failures",
       intSetter(1, 1000000, [](Settings& s, long long n) { s.cfg.signInFreeFailures = static_cast<int>(n); })},
      {"sign-ups-per-hour",
       intSetter(1, 1000000, [](Settings& s, long long n) { s.cfg.signUpsPerHour = static_cast<int>(n); })},
      {"trusted-proxies",
       [](Settings& s, const std::string& v) {
         // The new list replaces the old one, so a repeated option keeps only its last value and
         // an empty value clears the list.
         s.cfg.trustedProxies = splitList(v);
         return std::string();
       }},
      {"check-replays",
       [](Settings& s, const std::string& v) -> std::string {
         if (v != "on" && v != "off") return "is on or off";
         s.checkReplays = v == "on";
         return {};
       }},
      {"replay-check-seconds", intSetter(1, 3600, [](Settings& s, long long n) { s.replayCheckSeconds = static_cast<int>(n); })},
      {"replay-checks", intSetter(1, 1024, [](Settings& s, long long n) { s.replayChecks = static_cast<int>(n); })},
      {"content-dir", [](Settings& s, const std::string& v) { s.contentDir = v; return std::string(); }},
      {"cors-origins",
       [](Settings& s, const std::string& v) -> std::string {
         // The list is stored before it is checked. One bad origin makes main() leave through
         // usage(), so the server does not start with it.
         s.cfg.corsOrigins = splitList(v);
         for (auto& o : s.cfg.corsOrigins)
           if (!plainOrigin(o)) return "takes origins such as https://play.example.org (no path, no *): " + o;
         return {};
       }},
      {"password-cost",
       [](Settings& s, const std::string& v) -> std::string {
         if (v == "interactive") s.cfg.passwordCost = PasswordCost::Interactive;
         else if (v == "min") s.cfg.passwordCost = PasswordCost::Min;
         else return "is interactive or min";
         return {};
       }},
  };
  return table;
}

// Returns the exit code for bad settings, so that main() can report and leave in one statement.
int usage(const std::string& error) {
  fprintf(stderr, "kelvora-service: %s\n%s", error.c_str(), kHelp);
  return 2;
}

// Reads `name = value` lines into `out`; false with `error` on the first bad line.
bool readConfig(const std::string& path, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the settings file " + path + ": " + strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A `#` cuts the line wherever it stands, even inside a value, so a value containing one can
    // only be given on the command line.
    auto hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = trim(line);
    if (line.empty()) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected `name = value`";
      return false;
    }
    std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (name == "config") {
      error = where + "a settings file cannot name another one";
      return false;
    }
    // Checking the name here is what lets main() call setters().at() without it throwing.
    if (!setters().count(name)) {
      error = where + "unknown setting " + name;
      return false;
    }
    // The name is stored behind its place, for example "kelvora.conf:3: listen", so that main()
    // can say where a refused value stands. The value itself is not checked until it is applied.
    out.emplace_back(where + name, value);
  }
  return true;
}

}  // namespace

// Collects the settings, checks them together, then opens the storage, binds and serves until
// stopped. As a server it exits 2 for bad settings or missing content, 1 when the storage or the
// address cannot be opened, and 0 after --help or once run() has returned.
int main(int argc, char** argv) {
  // The check of one replay, run by the server in a child process of its own.
  if (argc >= 2 && std::strcmp(argv[1], "check-replay") == 0)
    return kv::sim::runReplayCheckCommand(std::vector<std::string>(argv + 2, argv + argc), argv[0]);
  using namespace kv::service;
  // Command-line values first collected, so a settings file can be applied under them.
  std::vector<std::pair<std::string, std::string>> fromArgs;
  // A repeated --config keeps only the last file; the files are not merged.
  std::string configFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kHelp, stdout);
      return 0;
    }
    std::string value;
    bool inlineValue = false;
    // Handles the --name=value form. Only the first `=` counts, so the value may contain others,
    // and it may be empty.
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      inlineValue = true;
    }
    // A word without leading dashes leaves the name empty. The table has no such entry, so the
    // word is refused as an unknown option.
    std::string name = a.rfind("--", 0) == 0 ? a.substr(2) : std::string();
    if (name != "config" && !setters().count(name)) return usage("unknown option " + a);
    if (!inlineValue) {
      // A next word that starts with two dashes is taken for another option, so a value that
      // begins that way has to be written as --name=value.
      if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return usage(a + " needs a value");
      value = argv[++i];
    }
    if (name == "config")
      configFile = value;
    else
      fromArgs.emplace_back(name, value);
  }

  Settings s;
  if (!configFile.empty()) {
    std::vector<std::pair<std::string, std::string>> fromFile;
    std::string error;
    if (!readConfig(configFile, fromFile, error)) return usage(error);
    for (auto& [where, value] : fromFile) {
      // No setting name contains a space, so the text after the last space is the name, even when
      // the file's path has spaces in it.
      std::string name = where.substr(where.rfind(' ') + 1);
      std::string wrong = setters().at(name)(s, value);
      if (!wrong.empty()) return usage(where + " " + wrong);
    }
  }
  for (auto& [name, value] : fromArgs) {
    std::string wrong = setters().at(name)(s, value);
    if (!wrong.empty()) return usage("--" + name + " " + wrong);
  }
  ServerConfig& cfg = s.cfg;
  // The required settings are checked only now, since either the file or the command line may have
  // supplied them.
  if (s.db.empty()) return usage("--db is required");
  if (s.listen.empty()) return usage("--listen is required");
  // The two tests differ when exactly one of the pair is given; both or neither passes.
  if (cfg.certFile.empty() != cfg.keyFile.empty()) return usage("--cert and --key go together");
  // Splitting at the last colon leaves IPv6 addresses whole: [::1]:8080 gives the port 8080 and
  // the host [::1], whose brackets are taken off below.
  auto colon = s.listen.rfind(':');
  long long port = 0;
  if (colon == std::string::npos || !parseInt(s.listen.substr(colon + 1), 0, 65535, port))
    return usage("--listen takes HOST:PORT");
  std::string host = s.listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  // Each connection is a descriptor: take all the system allows.
  rlimit files{};
  // Raising the soft limit up to the hard one needs no privilege. If it fails, the server carries
  // on with the limit it has.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Signals are taken by one thread only, so stopping happens outside a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // New threads inherit this mask, so it has to be set before the code below can start any. A
  // thread with these signals unblocked could receive SIGTERM and end the process at once by the
  // default action, with requests still in flight.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed would otherwise end the process; with the signal
  // ignored, the write returns an error instead.
  signal(SIGPIPE, SIG_IGN);

  std::shared_ptr<kv::service::ReplayChecker> checker;
  if (s.checkReplays) {
    std::vector<std::string> command = {"/proc/self/exe", "check-replay"};
    std::string self = argv[0];
    // realpath follows the link to the program's real file, so the content search starts where the
    // program is installed. argv[0] may be a bare name found through PATH, so it is only the
    // fallback. realpath allocates its result, hence the free().
    if (char* real = realpath("/proc/self/exe", nullptr)) {
      self = real;
      free(real);
    }
    command[0] = self;
    // The content is found from this program's own place, as the game finds it. Without it
    // every check would fail and every score be refused: say so at start instead.
    std::string content = kv::findContentDir(s.contentDir, self);
    // A "scenes" folder is taken as the sign that the content is there. With the error_code form,
    // a path that does not exist gives false instead of an exception.
    if (std::error_code ec; !std::filesystem::is_directory(std::filesystem::path(content) / "scenes", ec)) {
      fprintf(stderr,
              "kelvora-service: replay checks need the game's content, not found at %s: install the game "
              "(package kelvora), set content-dir, or set check-replays = off\n",
              content.c_str());
      return 2;
    }
    // Only a folder set by hand is passed on to the checks; the one found above serves just for
    // the test at start.
    if (!s.contentDir.empty()) command.insert(command.end(), {"--content-dir", s.contentDir});
    // hardware_concurrency() may return 0 when the count is unknown, so at least one check is
    // allowed.
    int parallel = s.replayChecks > 0 ? s.replayChecks : std::max(1u, std::thread::hardware_concurrency());
    checker = std::make_shared<kv::service::ReplayChecker>(command, s.replayCheckSeconds, parallel);
    // The lambda holds its own shared_ptr, so the checker lives as long as any copy of this
    // callback, including one in a copied config.
    cfg.checkReplay = [checker](const std::string& replay) { return checker->check(replay); };
  }

  // Declared outside the try block because the server is used long after it. A failure to open the
  // storage arrives as an exception and becomes a message and exit code 1.
  std::unique_ptr<ServiceServer> server;
  try {
    server = std::make_unique<ServiceServer>(openStorage(s.db, s.dbPool, s.redis), cfg);
  } catch (const std::exception& e) {
    fprintf(stderr, "kelvora-service: %s\n", e.what());
    return 1;
  }
  std::string error;
  if (!server->bind(host, static_cast<int>(port), error)) {
    fprintf(stderr, "kelvora-service: %s\n", error.c_str());
    return 1;
  }
  // The port is asked of the server because port 0 lets the system choose one. The flush matters
  // when stdout is a pipe or a file: the line would otherwise sit in the buffer, and a program
  // waiting for it would not see it.
  printf("listening on %s:%d\n", host.c_str(), server->port());
  fflush(stdout);

  // Sleeps until one of the blocked signals arrives, then calls stop() from an ordinary thread,
  // where locking and allocating are allowed. It starts only after bind() has succeeded, so the
  // early returns above have no thread to join.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    fprintf(stderr, "{\"message\":\"stopping on signal %d\"}\n", sig);
    server->stop();
  });
  server->run();
  // run() returned by itself (a listening failure): wake the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // The waiter uses `server` and `stopSignals` by reference, so it must finish before main()
  // leaves their scope. Destroying a thread that is still joinable would also end the program
  // through std::terminate.
  waiter.join();
  fprintf(stderr, "{\"message\":\"stopped\"}\n");
  return 0;
}
