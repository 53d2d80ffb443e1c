// kelvora-service's routes (docs/service-api.md) apart from any transport: a request in,
// an answer out. Validates every input (sizes, UTF-8, NUL, ids), authenticates every
// request but sign-up, sign-in, /health and /metrics with a bearer token, addresses saved
// games by the token's account only, and throttles sign-ins, sign-ups and score posts
// through the storage, so every process on one database shares the limits.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/server.h"
#include "service/storage.h"

namespace kv::service {

struct ApiRequest {
  std::string method;  // GET, POST, PUT, DELETE, ...
  std::string path;    // percent-decoded, without the query
  std::map<std::string, std::string> query;
  std::string authorization;  // the Authorization header
  std::string body;
  std::string clientAddress;  // the player's address (a trusted proxy's client, else the peer)
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  int retryAfterSeconds = 0;  // > 0: sent as Retry-After
  bool preflight = false;     // a CORS preflight's 204: no body, the allow headers
  // What the log line and the metrics need.
  std::string route = "-";
  int64_t account = 0;
};

// Counters in the Prometheus text format. Routes are their patterns, never a path with ids.
class ServiceMetrics {
 public:
  void request(const std::string& route, int status, double seconds);
  void storageError() { ++storageErrors_; }
  void throttledSignIn() { ++throttledSignIns_; }
  void refusedConnection() { ++refusedConnections_; }
  std::atomic<int64_t> openConnections{0};
  std::string render();

 private:
  static constexpr double kBounds[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
  struct Histogram {
    std::vector<int64_t> counts = std::vector<int64_t>(std::size(kBounds) + 1, 0);
    double sum = 0;
    int64_t total = 0;
  };
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, int64_t> requests_;
  std::map<std::string, Histogram> latency_;
  std::atomic<int64_t> storageErrors_{0}, throttledSignIns_{0}, refusedConnections_{0};
};

class ServiceApi {
 public:
  ServiceApi(Storage& storage, ServerConfig config);
  ~ServiceApi();
  ApiResponse handle(const ApiRequest& req);
  // Sign-up and sign-in hash a password (tens of milliseconds, 64 MiB): the transport runs
  // them on threads of their own so they never hold up other requests.
  static bool hashes(const ApiRequest& req);
  ServiceMetrics& metrics() { return metrics_; }
  const ServerConfig& config() const { return cfg_; }
  // One JSON line for an answer: the transport's own answers (413, 400) go through it too.
  void record(const std::string& method, const ApiResponse& res, double seconds);
  void logText(const std::string& message);
  // A line of the log as it is (one JSON object).
  void logLine(const std::string& line) { emit(line); }

 private:
  struct Routes;
  void emit(const std::string& line);
  ServerConfig cfg_;
  Storage& storage_;
  ServiceMetrics metrics_;
  std::unique_ptr<Routes> routes_;
};

}  // namespace kv::service
