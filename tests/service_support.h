// What the service tests share: a throwaway PostgreSQL server in a temporary folder, the
// real kelvora-service started as a child process on a free port, an in-process server
// with a settable clock, and a small JSON client.
#pragma once
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/network_game_service.h"
#include "service/server.h"

namespace kv::testing {

// Servers are set up first and clients talk to them afterwards: PostgresServer hands out
// connection strings, ServiceProcess and InProcessService yield a port, and ApiClient or Machine
// sends requests. The server objects shut down and clean up in their destructors, so they should
// outlive the clients that use them. External programs run through fork and exec, with the exit
// status passed back to the caller. Machine's calls answer through callbacks, which pumpUntil
// turns into plain return values by running world frames until the answer is in. Folder names join
// the process id and a counter, so two calls in one process get different folders.
inline std::string serviceTempDir(const std::string& prefix) {
  static int counter = 0;
  auto d = std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}

// Blocks until the program ends, with its stdout and stderr both appended to logFile. Gives the
// exit code, 127 when the program cannot be executed, or -1 when a signal ended it. argv needs at
// least one entry.
inline int runArgv(const std::vector<std::string>& argv, const std::string& logFile) {
  pid_t pid = fork();
  if (pid == 0) {
    // When the log cannot be opened the child still runs, writing to the caller's own output.
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The PATH lookup of execvp is needed for bare names such as runuser.
    execvp(args[0], args.data());
    // Reached when exec failed. _exit ends the forked copy without running the exit handlers or
    // flushing the buffers it inherited from the test.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PostgreSQL server of Debian's packages, in a temporary folder, listening on a Unix
// socket there only. The server refuses to run as root, so as root it runs as the
// package's own "postgres" user; otherwise as the caller.
class PostgresServer {
 public:
  // Empty on success, else why PostgreSQL cannot run here. Tests run without fsync;
  // `durable` keeps it, for measurements.
  std::string start(bool durable = false) {
    std::string bin;
    for (auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec_)) {
      auto b = e.path() / "bin";
      if (std::filesystem::exists(b / "initdb") && std::filesystem::exists(b / "pg_ctl")) bin = b.string();
    }
    if (bin.empty()) return "PostgreSQL is not installed (scripts/setup installs Debian's postgresql)";
    dir_ = serviceTempDir("kv-pg");
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
      passwd* pw = getpwnam("postgres");
      if (!pw) return "running as root and the postgres user does not exist";
      if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot hand the folder to postgres";
      prefix = {"runuser", "-u", "postgres", "--"};
    }
    auto as = [&](std::vector<std::string> cmd) {
      std::vector<std::string> full = prefix;
      full.insert(full.end(), cmd.begin(), cmd.end());
      return full;
    };
    std::string log = dir_ + "/setup.log";
    if (runArgv(as({bin + "/initdb", "-D", dir_ + "/db", "-A", "trust", "-U", "kv", "--no-sync"}), "/dev/null") != 0)
      return "initdb failed";
    stop_ = as({bin + "/pg_ctl", "-D", dir_ + "/db", "-m", "fast", "-w", "stop"});
    port_ = 5432;
    std::string opts = "-k " + dir_ + " -p " + std::to_string(port_) + " -h ''" + (durable ? "" : " -c fsync=off") +
                       " -c max_connections=200";
    restart_ = as({bin + "/pg_ctl", "-D", dir_ + "/db", "-o", opts, "-l", dir_ + "/db/server.log", "-m", "fast", "-w",
                   "restart"});
    if (runArgv(as({bin + "/pg_ctl", "-D", dir_ + "/db", "-o", opts, "-l", dir_ + "/db/server.log", "-w", "start"}),
                "/dev/null") != 0)
      return "the PostgreSQL server did not start";
    running_ = true;
    return {};
  }
  ~PostgresServer() {
    if (running_) runArgv(stop_, "/dev/null");
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec_);
  }
  std::string conninfo() const {
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=kv dbname=postgres";
  }
  // A real restart (pg_ctl restart -m fast): every open connection is cut.
  bool restart() { return running_ && runArgv(restart_, "/dev/null") == 0; }
  // A fresh database on the server, so each test starts empty.
  std::string freshDatabase(const std::string& name) const {
    std::string adminInfo = conninfo();
    std::string cmd = "psql \"" + adminInfo + "\" -q -c 'DROP DATABASE IF EXISTS " + name + "' -c 'CREATE DATABASE " +
                      name + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=kv dbname=" + name;
  }

 private:
  std::string dir_;
  int port_ = 0;
  bool running_ = false;
  std::vector<std::string> stop_, restart_;
  std::error_code ec_;
};

// A Redis server of Debian's packages on a Unix socket in a temporary folder, keeping
// nothing on disk. Stopped when the object goes.
class RedisServer {
 public:
  // Empty on success, else why Redis cannot run here.
  std::string start() {
    if (!std::filesystem::exists("/usr/bin/redis-server"))
      return "Redis is not installed (scripts/setup installs Debian's redis-server)";
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec_);
    dir_ = serviceTempDir("kv-redis");
    socket_ = dir_ + "/redis.sock";
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open((dir_ + "/redis.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execl("/usr/bin/redis-server", "redis-server", "--port", "0", "--unixsocket", socket_.c_str(),
            "--unixsocketperm", "700", "--save", "", "--appendonly", "no", "--dir", dir_.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(socket_) ? std::string() : "redis-server did not start";
  }
  std::string address() const { return "unix:" + socket_; }
  void flush() const { std::system(("redis-cli -s " + socket_ + " FLUSHALL >/dev/null 2>&1").c_str()); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~RedisServer() {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec_);
  }

 private:
  std::string dir_, socket_;
  pid_t pid_ = -1;
  std::error_code ec_;
};

// The real executable, started with `args` after --listen 127.0.0.1:0; its port is read
// from the line it prints. Killed (SIGKILL) when the object goes, unless stopped.
class ServiceProcess {
 public:
  bool start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      int err = open(logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) dup2(err, 2);
      // Scores posted by these tests carry no replays; the tests of checked scores turn
      // the check back on.
      std::vector<std::string> all = {KV_SERVICE_BIN, "--listen", "127.0.0.1:0", "--check-replays", "off"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    stdout_ = out[0];
    auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return false;
    port_ = std::stoi(line.substr(colon + 1));
    return true;
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends `sig` and waits; the exit code, or -signal when killed by one.
  int stop(int sig) {
    if (pid_ <= 0) return -999;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  ~ServiceProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (stdout_ >= 0) close(stdout_);
  }
  std::string logPath() const {
    return (std::filesystem::temp_directory_path() / ("kv-service-" + std::to_string(::getpid()) + ".log")).string();
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int stdout_ = -1;
};

// A server in this process on a temporary SQLite file, with a clock the test moves.
class InProcessService {
 public:
  explicit InProcessService(service::ServerConfig cfg = {}) {
    dir_ = serviceTempDir("kv-svc");
    // These settings replace whatever the caller put in the same fields of cfg; the other fields
    // pass through unchanged.
    cfg.passwordCost = service::PasswordCost::Min;
    cfg.threads = 8;
    cfg.nowMs = [this] { return now.load(); };
    cfg.logLine = [this](const std::string& l) {
      std::lock_guard lock(logMutex);
      log += l + "\n";
    };
    server_ = std::make_unique<service::ServiceServer>(service::openSqliteStorage(dir_ + "/service.db"), cfg);
    std::string error;
    // Port 0 lets the system choose. Binding before the thread starts means port() can be used as
    // soon as the constructor returns.
    if (!server_->bind("127.0.0.1", 0, error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { server_->run(); });
  }
  ~InProcessService() {
    // run() has to return before the join can finish, and the server must be gone before the
    // folder with its database is removed.
    server_->stop();
    thread_.join();
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return server_->port(); }
  service::Storage& storage() { return server_->storage(); }
  std::string logText() {
    std::lock_guard lock(logMutex);
    return log;
  }
  // Milliseconds. Atomic because the test moves it while the server's thread may be reading it.
  std::atomic<int64_t> now{1'800'000'000'000};
  std::mutex logMutex;
  std::string log;

 private:
  std::string dir_;
  std::unique_ptr<service::ServiceServer> server_;
  std::thread thread_;
};

// A JSON client for one account.
struct ApiClient {
  explicit ApiClient(int port) : http("127.0.0.1", port) {
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
  }
  struct Answer {
    int status = 0;  // 0: no answer
    nlohmann::json body;
    std::string raw;
  };
  // The bearer token is added once signUp has stored one. An unknown method sends nothing and
  // comes back like a failed connection, with status 0.
  Answer send(const std::string& method, const std::string& path, const std::string& body = {}) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r(nullptr, httplib::Error::Unknown);
    if (method == "GET") r = http.Get(path.c_str(), h);
    else if (method == "POST") r = http.Post(path.c_str(), h, body, "application/json");
    else if (method == "PUT") r = http.Put(path.c_str(), h, body, "application/json");
    else if (method == "DELETE") r = http.Delete(path.c_str(), h);
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    // With exceptions off, a body that is not JSON yields a discarded value; raw still holds the
    // text.
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
  }
  Answer send(const std::string& method, const std::string& path, const nlohmann::json& body) {
    return send(method, path, body.dump());
  }
  // Creates the account and signs in; the account id.
  std::string signUp(const std::string& name, const std::string& email, const std::string& password = "correct horse") {
    auto c = send("POST", "/v1/accounts", nlohmann::json{{"name", name}, {"email", email}, {"password", password}});
    if (c.status != 201) return {};
    auto s = send("POST", "/v1/sessions", nlohmann::json{{"email", email}, {"password", password}});
    if (s.status != 200) return {};
    // Stored after both requests succeeded, so a failed sign-up leaves the client's earlier token
    // in place.
    token = s.body["token"];
    return s.body["user"]["id"];
  }
  httplib::Client http;
  std::string token;
};

// Runs frames until `done` holds (at most a few seconds of real time).
template <class F>
bool pumpUntil(World& world, F done) {
  // Up to 2000 frames with a 2 ms sleep each, so at least 4 seconds before giving up, while the
  // world advances about 33 seconds. done is asked again after the loop, so it must keep its
  // answer once true.
  for (int i = 0; i < 2000 && !done(); ++i) {
    world.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

struct Machine {
  std::string dir = serviceTempDir("kv-machine");
  World world;
  NetworkGameService* gs = nullptr;
  explicit Machine(const std::string& url, double readTimeout = 8) {
    NetworkServiceConfig c;
    c.url = url;
    c.dataDir = dir;
    c.readTimeoutSeconds = readTimeout;
    gs = &world.addSystem(std::make_unique<NetworkGameService>(c));
  }
  bool signIn(const std::string& email, std::optional<std::string> createAs = std::nullopt) {
    std::optional<bool> ok;
    gs->signInWithPassword(email, "correct horse", createAs, [&](bool r, std::string) { ok = r; });
    return pumpUntil(world, [&] { return ok.has_value(); }) && *ok;
  }
  std::pair<GsStatus, GsSavedGame> open(const std::string& name) {
    std::optional<std::pair<GsStatus, GsSavedGame>> r;
    gs->openSavedGame(name, [&](GsStatus s, GsSavedGame g) { r = {s, g}; });
    pumpUntil(world, [&] { return r.has_value(); });
    return r.value_or(std::pair{GsStatus::InternalError, GsSavedGame{}});
  }
  GsStatus commit(const GsSavedGame& g, std::vector<uint8_t> bytes) {
    std::optional<GsStatus> r;
    gs->commitSavedGame(g, std::move(bytes), {}, [&](GsStatus s) { r = s; });
    pumpUntil(world, [&] { return r.has_value(); });
    return r.value_or(GsStatus::InternalError);
  }
  // The replay kept with a user's score on a board: the status and the bytes.
  std::pair<GsStatus, std::optional<std::string>> loadReplay(const std::string& board, const std::string& user) {
    std::optional<std::pair<GsStatus, std::optional<std::string>>> r;
    gs->loadReplay(board, user, [&](GsStatus s, std::optional<std::string> b) { r = {s, std::move(b)}; });
    pumpUntil(world, [&] { return r.has_value(); });
    return r.value_or(std::pair{GsStatus::InternalError, std::nullopt});
  }
  std::optional<std::vector<uint8_t>> read(const GsSavedGame& g, GsStatus* status = nullptr) {
    std::optional<std::optional<std::vector<uint8_t>>> r;
    GsStatus s = GsStatus::InternalError;
    gs->readSavedGame(g, [&](GsStatus st, std::optional<std::vector<uint8_t>> b) {
      s = st;
      r = std::move(b);
    });
    pumpUntil(world, [&] { return r.has_value(); });
    if (status) *status = s;
    return r.value_or(std::nullopt);
  }
};

}  // namespace kv::testing
