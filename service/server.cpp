// kelvora-service's transport: HTTP/1.1 (and HTTPS) on Boost.Beast over Asio. A few I/O
// threads serve every connection with timers, so a slow or idle client costs a socket and
// a small buffer, never a thread. The routes (service/api.h) run on a pool of their own,
// password hashing on a smaller one, so a flood of sign-ins never holds up /health.
#include "service/server.h"

#include <utility>  // before Asio, whose coroutine header misses it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "service/api.h"

namespace kv::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A longer header fails in readHeader() with header_limit, which refuseRead() answers with 431.
// The limit is set on the new parser of each request.
constexpr size_t kHeaderLimit = 16 * 1024;
// After refusing a body, this much more of it is read and dropped (for at most the
// linger time) so the client, still sending, gets to read the answer.
constexpr size_t kLingerBytes = 8u << 20;
// Also bounds the TLS closing handshake in finish().
constexpr auto kLinger = std::chrono::seconds(2);
// Sign-ins waiting for a hashing thread past this many are answered 503 at once.
constexpr int kHashQueue = 256;

// Gives 0 to 15, or -1 for a character that is no hex digit: 'b' is 11, 'g' is -1. percentDecode()
// relies on the -1 to tell a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so the output of an escape is not decoded again: "%2541" gives "%41", not
// "A". A broken or cut-off escape is no error but stays as written, as in "100%" or "%zz". A plus
// becomes a space only where the caller asks, since that rule belongs to queries and not to paths.
std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
      i += 2;
    } else if (plusIsSpace && s[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Splits first and decodes afterwards, so an escaped separator stays inside its value:
// "/x?a=1%262&b" gives the path "/x", a = "1&2" and b = "". Pairs without a name, such as those
// from "&&" or "=5", are dropped.
void parseTarget(std::string_view target, ApiRequest& req) {
  auto q = target.find('?');
  req.path = percentDecode(target.substr(0, q), false);
  if (q == std::string_view::npos) return;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    std::string name = percentDecode(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
    if (!name.empty()) req.query.emplace(std::move(name), std::move(value));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
}

// Copies nothing: the result is valid only as long as the header or target it points into.
std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

// Strips the spaces and tabs that may surround an entry of a header list; a string of nothing else
// becomes empty, which clientAddress() skips.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// What the connection books and the stop need of a session. Plain and TLS sessions are different
// instances of one template, so they share this base to sit in one map.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Both posted onto the session's own strand.
  virtual void stopGracefully() = 0;
  virtual void forceClose() = 0;
};

// The state all sessions share. The books are guarded by the mutex, the flags read outside it are
// atomic, and the state of a single session needs no lock because its handlers run on its own
// strand.
struct ServiceServer::Impl {
  ServerConfig cfg;
  std::unique_ptr<ServiceApi> api;

  std::mutex mutex;  // guards the connection books below
  // Open connections by client address. An address leaves the map when its count falls to 0, so
  // the map cannot outgrow the connections that are open.
  std::map<std::string, int> perAddress;
  // Weak, so the books do not keep a session alive: its pending handlers own it, and when the last
  // of them is gone the session's destructor takes it out of here.
  std::map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
  // Sessions admitted by onAccepted() and not yet destroyed; the stop is complete when it reaches
  // 0.
  int open = 0;
  // Set once by beginStop() and not cleared again. Atomic because sessions read it on their
  // strands without the mutex.
  std::atomic<bool> stopping{false};
  bool finished = false;

  // Filled by bind() when a certificate is configured; empty means plain HTTP, and onAccepted()
  // picks the session type by it.
  std::optional<asio::ssl::context> tls;
  // Declared after the books and the TLS context: destroying the context destroys the
  // sessions still queued in it, and they sign out of the books as they go.
  asio::io_context io;
  // Keeps io.run() from returning when the context has nothing queued, for example while the last
  // request is on a pool thread and its answer has yet to be posted back.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptRetry{io}, stopTimer{io};
  // Made by run(), so both are still null in a server that was never run.
  std::unique_ptr<asio::thread_pool> workers, hashers;
  std::atomic<int> hashQueued{0};

  // Pool tasks use the api, the counters and the context, so they have to end before any member is
  // destroyed.
  ~Impl() {
    if (workers) workers->join();
    if (hashers) hashers->join();
  }

  // The request's Origin when it is one of the configured ones (compared exactly), else
  // empty: an unlisted page gets no CORS headers, so its browser refuses the answer.
  std::string allowedOrigin(std::string_view origin) const {
    if (origin.empty()) return {};
    for (auto& o : cfg.corsOrigins)
      if (o == origin) return o;
    return {};
  }

  // Compares text, not networks: an entry has to be a single address, spelled as the address's
  // to_string() prints it, to match.
  bool trusted(const std::string& address) const {
    return std::find(cfg.trustedProxies.begin(), cfg.trustedProxies.end(), address) != cfg.trustedProxies.end();
  }

  // The player's address: behind a trusted proxy, the last address of X-Forwarded-For
  // that is not one of the proxies.
  std::string clientAddress(const std::string& peer, std::string_view forwarded) const {
    if (!trusted(peer) || forwarded.empty()) return peer;
    std::string_view rest = forwarded;
    // Read from the right, because each proxy appends the address it saw. With P and Q trusted, a
    // connection from P carrying "A, B, Q" skips Q and gives B; A, further left, is only what the
    // client itself claimed.
    while (!rest.empty()) {
      auto comma = rest.rfind(',');
      std::string one = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
      if (one.empty()) continue;
      if (trusted(one)) continue;
      boost::system::error_code ec;
      auto a = asio::ip::make_address(one, ec);
      // Text that is no address ends the search with the peer rather than going on to entries
      // further left. A valid one is printed anew, so different spellings of an address count as
      // one client.
      return ec ? peer : a.to_string();
    }
    // Every entry was empty or a proxy, so the connection's own address is the best known.
    return peer;
  }

  void doAccept();
  void onAccepted(tcp::socket socket);
  void beginStop();
  // Called wherever the condition may have become true: by beginStop(), for a server without
  // connections, and by forget(), for the last one to go. `finished` lets only the first call post
  // the end, and posting keeps that work out of the locked section.
  void finishIfDone() {
    // Under `mutex`.
    if (stopping && open == 0 && !finished) {
      finished = true;
      asio::post(io, [this] {
        stopTimer.cancel();
        keepRunning.reset();
        io.stop();
      });
    }
  }
  // Undoes what onAccepted() booked. It runs from the session's destructor and takes the mutex, so
  // nobody may let go of a last reference to a session while holding that mutex.
  void forget(SessionBase* s, const std::string& address) {
    std::lock_guard lock(mutex);
    sessions.erase(s);
    if (--perAddress[address] <= 0) perAddress.erase(address);
    --open;
    api->metrics().openConnections = open;
    finishIfDone();
  }
};

namespace {

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... Args>
  Session(ServiceServer::Impl& srv, std::string peer, Args&&... args)
      : srv_(srv), peer_(std::move(peer)), stream_(std::forward<Args>(args)...), buffer_(64 * 1024) {}
  ~Session() override { srv_.forget(this, peer_); }

  void start() {
    // One deadline for the TLS handshake and the first header together: awaitRequest() does not
    // set a new one for the first request, so a slow handshake leaves less time for the header.
    lowest().expires_after(std::chrono::seconds(srv_.cfg.headerTimeoutSeconds));
    if constexpr (kTls) {
      state_ = State::Handshake;
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return self->close();
                                self->awaitRequest();
                              });
    } else {
      awaitRequest();
    }
  }

  void stopGracefully() override {
    // Posted because state_ belongs to the strand. A session in Body, Handling or Writing is left
    // alone: it still gets its answer, and then write() or awaitRequest() sees `stopping` and ends
    // the connection.
    asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
      // Waiting for a request (or for its header): nothing is in flight, so go now.
      if (self->state_ == State::Handshake || self->state_ == State::Idle || self->state_ == State::Header)
        self->close();
    });
  }
  void forceClose() override {
    asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->close(); });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
  // Where the session is in its cycle from Idle or Header to Writing and back. stopGracefully()
  // closes by it, and write() drops an answer that comes after Closing.
  enum class State { Handshake, Idle, Header, Body, Handling, Writing, Closing };

  // The TCP stream below TLS, or the stream itself without it. The timeouts and the socket live
  // there in both cases.
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

  void awaitRequest() {
    if (srv_.stopping) return close();
    // A Beast parser reads one message only, so each request needs a new one, with its limits set
    // again.
    parser_.emplace();
    corsOrigin_.clear();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(srv_.cfg.maxBody);
    // Bytes left in the buffer are the start of a request the client sent ahead. Waiting for more
    // from the socket could then stall, since that request may already be here in full.
    if (served_ == 0 || buffer_.size() > 0) return readHeader();
    // Keep-alive: the idle timeout until the next request's first byte, then the header's.
    state_ = State::Idle;
    lowest().expires_after(std::chrono::seconds(srv_.cfg.idleTimeoutSeconds));
    stream_.async_read_some(buffer_.prepare(512), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
      self->buffer_.commit(n);
      if (ec) return self->close();
      self->lowest().expires_after(std::chrono::seconds(self->srv_.cfg.headerTimeoutSeconds));
      self->readHeader();
    });
  }

  void readHeader() {
    state_ = State::Header;
    // beginStop() sets `stopping` before it posts stopGracefully(). So either this check sees it,
    // or the posted call runs after this handler and finds the state Header; a stop cannot slip
    // between the two.
    if (srv_.stopping) return close();
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec) return refuseRead(ec);
    // Taken before the body is read, so that the answer to a body that fails on the way carries
    // the CORS headers too and the page can read the error.
    corsOrigin_ = srv_.allowedOrigin(view(parser_->get()[http::field::origin]));
    state_ = State::Body;
    lowest().expires_after(std::chrono::seconds(srv_.cfg.bodyTimeoutSeconds));
    // A request without a body is complete with its header, and there is nothing to wait for.
    if (parser_->is_done()) return onBody({});
    auto& req = parser_->get();
    // A body of unknown length grows by doubling, which can hold twice the limit at once;
    // the limit reserved (pages are only taken as bytes arrive) keeps it to one copy.
    if (!parser_->content_length()) req.body().reserve(srv_.cfg.maxBody);
    auto expect = req[http::field::expect];
    // Such a client holds its body back until it is told to go on; without this interim answer
    // both sides would wait. The text is static because the asynchronous write only refers to it.
    if (beast::iequals(expect, "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = this->shared_from_this()](beast::error_code ec, size_t) {
                          if (ec) return self->close();
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    if (ec) return refuseRead(ec);
    state_ = State::Handling;
    // The stream has no operation pending while a pool thread works on the request, so no time
    // limit applies; write() sets the next one.
    lowest().expires_never();
    auto& req = parser_->get();
    ApiRequest r;
    r.method = std::string(req.method_string());
    parseTarget(view(req.target()), r);
    r.authorization = std::string(req[http::field::authorization]);
    r.clientAddress = srv_.clientAddress(peer_, view(req["X-Forwarded-For"]));
    keepAlive_ = req.keep_alive();
    // Moved, not copied, so a large body is in memory once. The parser's request keeps its header
    // fields, which are still read below.
    r.body = std::move(req.body());
    // A browser's preflight from an allowed page: answered here, it is no route of the API.
    if (r.method == "OPTIONS" && !corsOrigin_.empty() && !req[http::field::access_control_request_method].empty()) {
      ApiResponse pre;
      pre.status = 204;
      pre.preflight = true;
      pre.route = "preflight";
      // This answer does not pass through the api's handle(), so it is recorded here.
      srv_.api->record(r.method, pre, 0);
      return write(std::move(pre));
    }
    bool hashes = ServiceApi::hashes(r);
    // The count includes sign-ins being hashed: with the pool's 4 threads busy, 252 more are
    // waiting when it stands at 256 and the next one is refused.
    if (hashes && srv_.hashQueued.load() >= kHashQueue) {
      ApiResponse busy;
      busy.status = 503;
      busy.body = R"({"error":"busy, try again"})";
      busy.retryAfterSeconds = 1;
      busy.route = r.path;
      srv_.api->record(r.method, busy, 0);
      return write(std::move(busy));
    }
    // Raised here, before the request is queued, and lowered on the pool thread when it has been
    // handled, so the count covers waiting and running alike.
    if (hashes) ++srv_.hashQueued;
    asio::post(hashes ? *srv_.hashers : *srv_.workers,
               [self = this->shared_from_this(), r = std::move(r), hashes]() mutable {
                 ApiResponse res = self->srv_.api->handle(r);
                 if (hashes) --self->srv_.hashQueued;
                 // Back to the session's strand: the pool thread must not touch the stream or
                 // state_. The captured `self` keeps the session alive for as long as the request
                 // is being handled.
                 asio::post(self->stream_.get_executor(),
                            [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
               });
  }

  // A request that could not be read: a timeout or a vanished client closes quietly;
  // an oversized or malformed one is answered, then the connection goes.
  void refuseRead(beast::error_code ec) {
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted || ec == http::error::partial_message ||
        srv_.stopping)
      return close();
    ApiResponse res;
    res.route = "-";
    if (ec == http::error::body_limit) {
      res.status = 413;
      res.body = R"({"error":"body too large"})";
    } else if (ec == http::error::header_limit) {
      res.status = 431;
      res.body = R"({"error":"header too large"})";
    } else {
      res.status = 400;
      res.body = R"({"error":"bad request"})";
    }
    // The method is known only when the header was parsed to its end; before that a dash stands
    // for it.
    srv_.api->record(parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string()) : "-", res, 0);
    keepAlive_ = false;
    // The client may still be sending, so finish() reads on for a while before it closes.
    linger_ = true;
    write(std::move(res));
  }

  void write(ApiResponse res) {
    // The session was closed while its request was being handled, by forceClose() for instance.
    // The answer has nowhere to go.
    if (state_ == State::Closing) return;
    state_ = State::Writing;
    // Fixed before the header is written, since the header tells the client whether the connection
    // stays open and the handler below has to act on the same value.
    bool keep = keepAlive_ && !srv_.stopping;
    response_.emplace(static_cast<http::status>(res.status), 11);
    if (!res.preflight) response_->set(http::field::content_type, res.contentType);
    if (!corsOrigin_.empty()) {
      response_->set(http::field::access_control_allow_origin, corsOrigin_);
      response_->set(http::field::vary, "Origin");
      if (res.preflight) {
        response_->set(http::field::access_control_allow_methods, "GET, POST, PUT, DELETE");
        response_->set(http::field::access_control_allow_headers, "Authorization, Content-Type");
        response_->set(http::field::access_control_max_age, "600");
      }
    }
    if (res.retryAfterSeconds > 0) response_->set(http::field::retry_after, std::to_string(res.retryAfterSeconds));
    response_->keep_alive(keep);
    response_->body() = std::move(res.body);
    response_->prepare_payload();
    if (res.preflight) response_->erase(http::field::content_length);  // a 204 has none
    // The time for reading a body also bounds sending the answer, so a client that does not read
    // cannot hold the session.
    lowest().expires_after(std::chrono::seconds(srv_.cfg.bodyTimeoutSeconds));
    // The response is a member because the write refers to it until its handler runs; it is freed
    // there.
    http::async_write(stream_, *response_, [self = this->shared_from_this(), keep](beast::error_code ec, size_t) {
      self->response_.reset();
      if (ec) return self->close();
      ++self->served_;
      if (!keep) return self->finish();
      self->awaitRequest();
    });
  }

  // The answer is out and the connection ends: after a refused body, the rest the client
  // is still sending is dropped for a while so it reads the answer rather than a reset.
  void finish() {
    if constexpr (!kTls) {
      if (linger_) {
        state_ = State::Closing;
        beast::error_code ignored;
        // Only the sending side is closed: the client sees the end of the answer while its own
        // bytes can still be taken in.
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(kLinger);
        return drain();
      }
      close();
    } else {
      state_ = State::Closing;
      lowest().expires_after(kLinger);
      // The result does not matter: the client has been told, or it is gone or too slow, and the
      // socket is closed either way.
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->close(); });
    }
  }

  // Reads without looking at the bytes until the client ends, the byte limit is passed or the
  // deadline set in finish() runs out. That deadline is not renewed here, so a trickle of bytes
  // cannot prolong it.
  void drain() {
    lowest().async_read_some(asio::buffer(scratch_), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kLingerBytes) return self->close();
      self->drain();
    });
  }

  // May be called more than once, as errors are ignored. Closing ends the pending operation with
  // an error; its handler lets go of the session, and with the last reference the destructor signs
  // it out of the books.
  void close() {
    state_ = State::Closing;
    beast::error_code ignored;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().close();
  }

  ServiceServer::Impl& srv_;
  std::string peer_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  State state_ = State::Header;
  std::string corsOrigin_;  // this request's Origin when it is allowed, else empty
  bool keepAlive_ = true;
  bool linger_ = false;
  // Answers written in full. At 0, awaitRequest() skips the idle wait, because the deadline from
  // start() still runs.
  int64_t served_ = 0;
  size_t drained_ = 0;
  std::array<char, 16384> scratch_{};
};

}  // namespace

void ServiceServer::Impl::doAccept() {
  // Each socket gets its own strand, which lets several I/O threads serve the sessions without a
  // lock in each. The next accept starts when this one has been dealt with, so only one is pending
  // at a time.
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (stopping || ec == asio::error::operation_aborted) return;
      // Out of descriptors, most likely: try again shortly rather than spin.
      acceptRetry.expires_after(std::chrono::milliseconds(50));
      acceptRetry.async_wait([this](beast::error_code e) {
        if (!e && !stopping) doAccept();
      });
      return;
    }
    onAccepted(std::move(socket));
    doAccept();
  });
}

void ServiceServer::Impl::onAccepted(tcp::socket socket) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec);
  // The client has already gone; nothing was booked yet.
  if (ec) return;
  auto address = remote.address();
  // On an IPv6 listener an IPv4 client shows up in mapped form. Turned back, it counts as the same
  // client and can match an entry of trustedProxies.
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  std::string peer = address.to_string();
  {
    std::lock_guard lock(mutex);
    // A trusted proxy carries many clients over its connections, so only the total cap applies to
    // it.
    bool full = open >= cfg.maxConnections || (!trusted(peer) && perAddress[peer] >= cfg.maxConnectionsPerAddress);
    if (full || stopping) {
      // Looking an address up creates its entry; without this, refused addresses would pile up in
      // the map.
      if (perAddress[peer] == 0) perAddress.erase(peer);
      api->metrics().refusedConnection();
      // Plain text would mean nothing to a client expecting a TLS handshake. The send is a single
      // attempt that neither waits nor raises SIGPIPE, since it runs on an I/O thread with the
      // mutex held.
      if (!tls) {
        static const char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 35\r\n"
            "Connection: close\r\nRetry-After: 1\r\n\r\n{\"error\":\"too many connections\"}\r\n";
        ::send(socket.native_handle(), kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
      }
      socket.close(ec);
      return;
    }
    // Booked before the session is made, because its destructor takes exactly this back.
    ++perAddress[peer];
    ++open;
    api->metrics().openConnections = open;
  }
  socket.set_option(tcp::no_delay(true), ec);
  std::shared_ptr<SessionBase> session;
  if (tls) {
    auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, peer, std::move(socket), *tls);
    session = s;
    {
      // Registered before start(), so the stop can find it. If beginStop() took its list just
      // before, the session still sees `stopping` in awaitRequest(), and the stop timer closes
      // what is left.
      std::lock_guard lock(mutex);
      sessions[s.get()] = s;
    }
    s->start();
  } else {
    auto s = std::make_shared<Session<beast::tcp_stream>>(*this, peer, std::move(socket));
    session = s;
    {
      std::lock_guard lock(mutex);
      sessions[s.get()] = s;
    }
    s->start();
  }
}

void ServiceServer::Impl::beginStop() {
  // A second stop changes nothing and does not restart the timer.
  if (stopping.exchange(true)) return;
  beast::error_code ec;
  // Ends the pending accept with operation_aborted, on which doAccept() does not start another.
  acceptor.close(ec);
  acceptRetry.cancel();
  std::vector<std::shared_ptr<SessionBase>> live;
  {
    // The references are collected under the lock and released outside it: dropping the last one
    // runs forget(), which locks the same mutex.
    std::lock_guard lock(mutex);
    for (auto& [raw, weak] : sessions)
      if (auto s = weak.lock()) live.push_back(std::move(s));
    finishIfDone();
  }
  for (auto& s : live) s->stopGracefully();
  live.clear();  // a session may only end on its own strand's last handler
  stopTimer.expires_after(std::chrono::seconds(cfg.stopTimeoutSeconds));
  // Cancelled by finishIfDone() when all sessions end in time. Otherwise those still open are
  // closed by force; a request on a pool thread then runs to its end, but its answer is dropped.
  stopTimer.async_wait([this](beast::error_code e) {
    if (e) return;
    std::vector<std::shared_ptr<SessionBase>> rest;
    {
      std::lock_guard lock(mutex);
      for (auto& [raw, weak] : sessions)
        if (auto s = weak.lock()) rest.push_back(std::move(s));
    }
    for (auto& s : rest) s->forceClose();
  });
}

ServiceServer::ServiceServer(std::unique_ptr<Storage> storage, ServerConfig config)
    : storage_(std::move(storage)), impl_(std::make_unique<Impl>()) {
  // The configuration has to be in place first, since the api is built from it.
  impl_->cfg = std::move(config);
  impl_->api = std::make_unique<ServiceApi>(*storage_, impl_->cfg);
}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
ServiceServer::~ServiceServer() = default;

bool ServiceServer::bind(const std::string& host, int port, std::string& error) {
  auto& c = impl_->cfg;
  if (!c.certFile.empty() || !c.keyFile.empty()) {
    if (c.certFile.empty() || c.keyFile.empty()) {
      error = "--cert and --key go together";
      return false;
    }
    try {
      impl_->tls.emplace(asio::ssl::context::tls_server);
      impl_->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                              asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                              asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
      impl_->tls->use_certificate_chain_file(c.certFile);
      impl_->tls->use_private_key_file(c.keyFile, asio::ssl::context::pem);
    } catch (const std::exception&) {
      // A half-loaded context must not stay, as its mere presence makes the server speak TLS.
      impl_->tls.reset();
      error = "cannot load the certificate or key";
      return false;
    }
  }
  beast::error_code ec;
  tcp::resolver resolver(impl_->io);
  // With `passive`, an empty host means every local address; the port is given as a number, so no
  // service name is looked up.
  auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    error = "cannot listen on " + host + ": " + ec.message();
    return false;
  }
  // Only the first address found is bound, even if the host name has several.
  tcp::endpoint at = found.begin()->endpoint();
  auto& a = impl_->acceptor;
  // Each step runs only if the ones before it worked, so `ec` keeps the first failure for the
  // message.
  a.open(at.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(at, ec);
  if (!ec) a.listen(4096, ec);
  if (ec) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
    beast::error_code ignored;
    a.close(ignored);
    return false;
  }
  // Read back from the socket, because for port 0 the system has chosen the number.
  port_ = a.local_endpoint().port();
  return true;
}

void ServiceServer::run() {
  auto& m = *impl_;
  if (!m.acceptor.is_open()) return;
  m.workers = std::make_unique<asio::thread_pool>(static_cast<size_t>(std::max(4, m.cfg.threads)));
  m.hashers = std::make_unique<asio::thread_pool>(4);
  // Needed before the threads start, or run() could return for lack of work.
  m.keepRunning.emplace(m.io.get_executor());
  m.doAccept();
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Between 2 and 4 threads: 1 core gives 2, 16 cores give 4. The calling thread is one of them,
  // so the loop below starts one fewer.
  int ioThreads = static_cast<int>(std::clamp(cores, 2u, 4u));
  std::vector<std::thread> threads;
  for (int i = 1; i < ioThreads; ++i) threads.emplace_back([&m] { m.io.run(); });
  m.io.run();
  for (auto& t : threads) t.join();
  // Requests still being handled hold their sessions: let them end before returning.
  m.workers->join();
  m.hashers->join();
}

// Only queues the stop and returns at once; the server has stopped when run() returns. Called
// before run(), it takes effect as soon as run() starts.
void ServiceServer::stop() {
  asio::post(impl_->io, [m = impl_.get()] { m->beginStop(); });
}

}  // namespace kv::service
