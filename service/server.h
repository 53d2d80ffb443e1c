// kelvora-service's server: the routes of docs/service-api.md (service/api.h) over a
// Storage, served as HTTP/1.1 or HTTPS by an event-driven transport with time limits
// for every phase of a request, a body limit whatever the encoding, caps on connections
// (in all and per client address) and a graceful stop. Runs in-process for tests (port 0
// picks a free port) and in the executable.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/replay_checker.h"
#include "service/storage.h"

namespace kv::service {

// libsodium's Argon2id cost: Interactive for players, Min only for tests (fast and small).
enum class PasswordCost { Interactive, Min };

struct ServerConfig {
  size_t maxBody = 1u << 20;
  size_t maxSave = 512u << 10;
  int64_t maxScore = 1000000000;
  int scoresPerMinute = 30;
  int tokenDays = 30;
  int64_t achievementSteps = 100;
  int threads = 64;  // requests handled at once; connections cost no thread
  int maxConnections = 20000;
  int maxConnectionsPerAddress = 64;
  int headerTimeoutSeconds = 10;  // the TLS handshake included
  int bodyTimeoutSeconds = 30;
  int idleTimeoutSeconds = 30;  // keep-alive wait for the next request
  int stopTimeoutSeconds = 10;  // after stop(), the requests in flight get this long
  int signInFreeFailures = 5;  // per account; a client address gets four times as many
  int signUpsPerHour = 10;     // per client address
  // Peers whose X-Forwarded-For header names the client (load balancers).
  std::vector<std::string> trustedProxies;
  // Exact origins (scheme://host[:port]) whose browser pages may call the API: they get
  // CORS answers. Empty: no CORS headers at all.
  std::vector<std::string> corsOrigins;
  PasswordCost passwordCost = PasswordCost::Interactive;
  std::string certFile, keyFile;  // both set: HTTPS
  std::function<int64_t()> nowMs;  // the clock; unset: the system's
  // Checks the replay a score post carries (the score is taken only when the replayed
  // round reaches it); unset: posts need no replay.
  std::function<ReplayCheckResult(const std::string& replay)> checkReplay;
  size_t maxReplay = 512u << 10;  // decoded
  // One JSON line per request; unset: stderr.
  std::function<void(const std::string&)> logLine;
};

class ServiceServer {
 public:
  ServiceServer(std::unique_ptr<Storage> storage, ServerConfig config);
  ~ServiceServer();
  // Binds; port 0 picks a free one. False (and `error`) when binding or TLS setup fails.
  bool bind(const std::string& host, int port, std::string& error);
  int port() const { return port_; }
  // Serves until stop(); the requests in flight are finished (within the stop timeout)
  // before it returns. Connections waiting for a request are closed at once.
  void run();
  void stop();
  Storage& storage() { return *storage_; }
  struct Impl;

 private:
  std::unique_ptr<Storage> storage_;  // outlives the threads that use it
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Helpers shared with the client and tests.
std::string base64Encode(const std::string& bytes);
std::optional<std::string> base64Decode(const std::string& text);
bool validUtf8(const std::string& s);
// "someone@example.com" → "s***@example.com".
std::string maskEmail(const std::string& email);

}  // namespace kv::service
