// One HTTP exchange with the online game service, as the network backend needs it: a
// request answered with a status and body, or a failure kind. Blocking on the calling
// thread (the backend's worker) and never throwing, except stop(). The desktop speaks through
// cpp-httplib with a kept-alive connection; the browser through its fetch.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace kv {

enum class HttpFailure { None, Connect, Timeout, Other };

struct HttpReply {
  int status = 0;  // 0 when no answer came (see failure)
  HttpFailure failure = HttpFailure::None;
  std::string body;
};

struct HttpClientConfig {
  bool tls = false;
  std::string host;  // a name or an address (IPv6 without brackets)
  int port = 0;
  double connectTimeoutSeconds = 3;
  double readTimeoutSeconds = 8;
  // A GET reply longer than this is cut off and fails (Other): a server (or whoever
  // answers in its place) cannot make the game hold an endless body in memory.
  size_t maxReplyBytes = 16u << 20;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // `method` is GET, POST, PUT or DELETE; a body goes as application/json; a non-empty
  // `bearerToken` goes as the Authorization header.
  virtual HttpReply send(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& bearerToken) = 0;
  // Cuts off a request in flight on another thread (it answers a failure) so that a
  // server that never answers cannot hold the program's exit. Safe from any thread.
  virtual void stop() {}
};

std::unique_ptr<HttpClient> makeHttpClient(const HttpClientConfig& config);

}  // namespace kv
