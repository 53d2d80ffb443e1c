// The browser's HTTP client: the page's fetch, awaited with the game's stack suspended
// (the frame loop is suspended, the tab is not). The server must answer CORS for the
// page's origin.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "engine/services/http_client.h"

// Answers "status\nbody" in a malloc'd string; status 0 with a failure word on errors.
EM_ASYNC_JS(char*, kv_fetch, (const char* method, const char* url, const char* body, const char* token,
                              int timeoutMs), {
  var m = UTF8ToString(method), b = UTF8ToString(body), t = UTF8ToString(token);
  var headers = {};
  if (t) headers['Authorization'] = 'Bearer ' + t;
  if (m === 'POST' || m === 'PUT') headers['Content-Type'] = 'application/json';
  var ctl = typeof AbortController !== 'undefined' ? new AbortController() : null;
  var timedOut = false;
  var timer = setTimeout(function() { timedOut = true; if (ctl) ctl.abort(); }, timeoutMs);
  var out;
  try {
    // A fetch resolves for every HTTP status, 404 and 500 included, so those come back with their
    // status and body; a network failure or an abort throws.
    var res = await fetch(UTF8ToString(url), {method: m, headers: headers,
      body: (m === 'POST' || m === 'PUT') ? b : undefined, signal: ctl ? ctl.signal : undefined,
      credentials: 'omit', cache: 'no-store'});
    // The timer is still running here, so the limit covers reading the body too.
    var text = await res.text();
    out = res.status + '\n' + text;
  } catch (e) {
    // The timer sets its flag before it aborts, which is how an abort is told from a failed
    // connection.
    out = '0\n' + (timedOut ? 'timeout' : 'connect');
  }
  clearTimeout(timer);
  var n = lengthBytesUTF8(out) + 1;
  var p = _malloc(n);
  stringToUTF8(out, p, n);
  return p;
});

namespace kv {
namespace {

class FetchHttpClient final : public HttpClient {
 public:
  // The address is built from the member, since the parameter has been moved from by then.
  explicit FetchHttpClient(HttpClientConfig config) : config_(std::move(config)) {
    base_ = (config_.tls ? "https://" : "http://") +
            (config_.host.find(':') != std::string::npos ? "[" + config_.host + "]" : config_.host) + ":" +
            std::to_string(config_.port);
  }

  HttpReply send(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& token) override {
    // One timer covers the whole exchange, so both limits are added: 3 and 8 seconds give 11000
    // ms.
    int timeoutMs = static_cast<int>((config_.connectTimeoutSeconds + config_.readTimeoutSeconds) * 1000);
    // The joined URL is a temporary that lives until this call returns, so it outlasts the
    // suspension.
    char* raw = kv_fetch(method.c_str(), (base_ + path).c_str(), body.c_str(), token.c_str(), timeoutMs);
    std::string text = raw ? raw : "0\nconnect";
    std::free(raw);
    HttpReply r;
    // The first newline ends the status and later ones belong to the body: "200\na\nb" gives 200
    // and "a\nb".
    size_t nl = text.find('\n');
    r.status = std::atoi(text.substr(0, nl).c_str());
    std::string rest = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    // With status 0 the rest is the failure word and is not passed on as a body.
    if (r.status == 0) r.failure = rest == "timeout" ? HttpFailure::Timeout : HttpFailure::Connect;
    else r.body = std::move(rest);
    return r;
  }

 private:
  HttpClientConfig config_;
  std::string base_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpClientConfig& config) {
  return std::make_unique<FetchHttpClient>(config);
}

}  // namespace kv
#endif
