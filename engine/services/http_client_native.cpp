// The desktop's HTTP client: cpp-httplib, one kept-alive connection, dropped after a
// transport failure so that a broken one is never reused.
#ifndef __EMSCRIPTEN__
#include <httplib.h>

#include <chrono>
#include <mutex>

#include "engine/services/http_client.h"

namespace kv {
namespace {

// A request runs on its own shared copy of the client pointer with the mutex released, so stop()
// can reach a request in flight, and a client dropped meanwhile lives until its last request
// returns.
class NativeHttpClient final : public HttpClient {
 public:
  explicit NativeHttpClient(HttpClientConfig config) : config_(std::move(config)) {}

  HttpReply send(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& token) override {
    std::unique_lock lock(mutex_);
    if (!client_) {
      // A colon marks an IPv6 host, which a URL needs in brackets so that the port can be told
      // apart: a::b with port 80 ends in [a::b]:80.
      std::string base = (config_.tls ? "https://" : "http://") +
                         (config_.host.find(':') != std::string::npos ? "[" + config_.host + "]" : config_.host) +
                         ":" + std::to_string(config_.port);
      client_ = std::make_shared<httplib::Client>(base);
      auto secs = [](double s) { return std::chrono::milliseconds(static_cast<int64_t>(s * 1000)); };
      client_->set_connection_timeout(secs(config_.connectTimeoutSeconds));
      client_->set_read_timeout(secs(config_.readTimeoutSeconds));
      client_->set_write_timeout(secs(config_.readTimeoutSeconds));
      client_->set_keep_alive(true);
    }
    std::shared_ptr<httplib::Client> c = client_;
    lock.unlock();  // stop() may cut the request off meanwhile
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    // A method that matches no branch below keeps this empty result and so answers Other.
    httplib::Result res(nullptr, httplib::Error::Unknown);
    std::string got;
    bool tooLong = false;
    if (method == "GET")
      res = c->Get(path.c_str(), h, [&](const char* data, size_t n) {
        // The size is tested before the append, so the buffer stays within the limit; returning
        // false makes the library abandon the transfer.
        if (got.size() + n > config_.maxReplyBytes) {
          tooLong = true;
          return false;
        }
        got.append(data, n);
        return true;
      });
    else if (method == "POST") res = c->Post(path.c_str(), h, body, "application/json");
    else if (method == "PUT") res = c->Put(path.c_str(), h, body, "application/json");
    else if (method == "DELETE") res = c->Delete(path.c_str(), h);
    HttpReply r;
    if (tooLong) {
      r.failure = HttpFailure::Other;
      lock.lock();
      // Another thread may have put a new client in place already, and that one must stay.
      if (client_ == c) client_.reset();  // the rest of that body is still on the way
      return r;
    }
    if (!res) {
      auto e = res.error();
      // A read or write that breaks off counts as Timeout, while Connect means that no connection
      // was made.
      if (e == httplib::Error::Read || e == httplib::Error::Write || e == httplib::Error::ConnectionTimeout)
        r.failure = HttpFailure::Timeout;
      else if (e == httplib::Error::Connection)
        r.failure = HttpFailure::Connect;
      else
        r.failure = HttpFailure::Other;
      lock.lock();
      if (client_ == c) client_.reset();
      return r;
    }
    r.status = res->status;
    // The receiver above took a GET's bytes, so they are in got and not in the result's body.
    r.body = method == "GET" ? std::move(got) : std::move(res->body);
    return r;
  }

  // This cannot wait on a running request, because send() gives the mutex up before it starts one.
  void stop() override {
    std::lock_guard lock(mutex_);
    if (client_) client_->stop();
  }

 private:
  HttpClientConfig config_;
  std::mutex mutex_;  // guards making and dropping the client, not its requests
  std::shared_ptr<httplib::Client> client_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpClientConfig& config) {
  return std::make_unique<NativeHttpClient>(config);
}

}  // namespace kv
#endif
