/*
 * Runs a game's online features (sign-in, saved games, achievements, leaderboards) over HTTP
 * without blocking the frame loop on a request where a worker thread exists. Public methods copy
 * the session token and arguments into a job and give it to post(); worker(), or runInline() where
 * there is no thread, runs the job, which makes the blocking call() and returns a closure.
 * pollInput() runs those closures on a later frame, and there the callers' callbacks fire and the
 * session may change. A sign-in without a token takes another path: its callback waits in
 * pendingSignIn_ while pollInput() opens the panel. mutex_ guards the two queues between the
 * threads, and clientMutex_ guards the client pointer.
 */
#include "engine/services/network_game_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/host.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/services/http_client.h"

namespace kv {

using nlohmann::json;

namespace {

const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit digits, highest first. A remainder of one or
// two bytes is filled up with zero bits and '='. The single byte 0x4D gives v = 0x4D0000, digits
// 19 and 16, so "TQ==".
std::string toBase64(const std::vector<uint8_t>& in) {
  std::string out;
  // Rounds up to whole groups: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    for (int k = 3; k >= 0; --k) out.push_back(kB64[(v >> (k * 6)) & 63]);
  }
  if (i < in.size()) {
    uint32_t v = in[i] << 16;
    if (i + 1 < in.size()) v |= in[i + 1] << 8;
    out.push_back(kB64[(v >> 18) & 63]);
    out.push_back(kB64[(v >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Strict decoder: the length must be a multiple of four, padding may stand only in the last group,
// and an unknown character (a line break too) refuses the whole input. Empty input decodes to an
// empty vector, which is not the same as nullopt.
std::optional<std::vector<uint8_t>> fromBase64(const std::string& in) {
  if (in.size() % 4 != 0) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(in.size() / 4 * 3);
  for (size_t i = 0; i < in.size(); i += 4) {
    // Gives 0, 1 or 2. An '=' in third place counts only when the fourth is '=' too; otherwise it
    // reaches val() below and is refused.
    int pad = (in[i + 3] == '=') + (in[i + 2] == '=' && in[i + 3] == '=');
    if (pad && i + 4 != in.size()) return std::nullopt;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero digits, so v holds 24 bits in each case and the shifts below
      // stay the same. "TQ==" gives v = 0x4D0000 with pad 2, and just the byte 0x4D is written.
      int d = (k >= 4 - pad) ? 0 : val(in[i + k]);
      if (d < 0) return std::nullopt;
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

std::string urlPart(const std::string& s) {
  // Ids are plain ([A-Za-z0-9_.-]); anything else is percent-encoded so it stays one
  // path segment and the server refuses it as data.
  std::string out;
  // Room for '%', two hex digits and the terminating zero.
  char buf[4];
  // The unsigned type matters: std::isalnum is undefined for negative values, and a sign-extended
  // char would print more than two hex digits. A '/' becomes "%2F".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Turns a body into JSON without throwing. Text that is nested too deeply or malformed comes back
// as a null value, so callers test is_object() or is_array() before they use it.
json parsed(const std::string& body) {
  // The depth is checked before the parser sees the text, so a deeply nested body is turned away
  // without being parsed.
  if (!jsonDepthWithin(body, 32)) return json();
  json j = json::parse(body, nullptr, false);
  return j.is_discarded() ? json() : j;
}

// A missing key or a value of another type reads as an empty string. find() on a value that is not
// an object returns end(), so this also holds when j is, say, a number.
std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Missing and non-integer values read as 0, and that includes a float such as 3.0.
int64_t integer(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// Owner-only, atomic: a temporary file made 0600 from the start, synced, renamed over.
bool writePrivateFile(const std::string& path, const std::string& bytes, std::string& error) {
  // The temporary name lies in the same directory as the target, so the rename stays within one
  // file system. A leftover from an interrupted save is removed first, or O_EXCL would make the
  // open fail.
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      error = std::string("write failed: ") + strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The order matters: the contents reach the disk before the name points at them, so a crash
  // leaves the old file or the complete new one. A failed step skips the ones after it.
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    error = std::string("saving failed: ") + strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  auto slash = path.rfind('/');
  // Syncing the directory makes the rename itself last through a crash. A failure here is not
  // reported, since the new file is already in place.
  int dir = ::open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

const char* spanParam(GsTimeSpan s) {
  switch (s) {
    case GsTimeSpan::Weekly: return "weekly";
    case GsTimeSpan::Daily: return "daily";
    default: return "all";
  }
}

}  // namespace

// Accepts an http or https scheme, a host, an optional port and trailing slashes; anything else
// gives nullopt. With https and "host:8443/", the slash is dropped, the port becomes 8443 and the
// host "host". Without a port it is 443 for https and 80 for http.
std::optional<ServiceAddress> parseServiceUrl(const std::string& url) {
  ServiceAddress a;
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    a.tls = true;
    rest = url.substr(8);
  } else {
    return std::nullopt;
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // A slash still present here means a path, and '@' means user information; neither has a place
  // in ServiceAddress.
  if (rest.empty() || rest.find('/') != std::string::npos || rest.find('@') != std::string::npos) return std::nullopt;
  std::string host = rest;
  a.port = a.tls ? 443 : 80;
  auto colon = rest.rfind(':');
  bool bracketed = !rest.empty() && rest.front() == '[';
  // Colons inside the brackets belong to an IPv6 address, so for a bracketed host only a colon
  // after ']' starts a port.
  if (colon != std::string::npos && (!bracketed || colon > rest.find(']'))) {
    std::string p = rest.substr(colon + 1);
    // At most five digits keeps std::stoi within range: 99999 still converts and is then refused
    // by the range check below.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    a.port = std::stoi(p);
    if (a.port < 1 || a.port > 65535) return std::nullopt;
    host = rest.substr(0, colon);
  }
  if (bracketed) {
    // Three characters is the least that leaves something between the brackets. The brackets are
    // then stripped from the stored host.
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return std::nullopt;
  a.host = host;
  return a;
}

// The client stays empty until call() first needs it, and is then reused for later requests.
struct NetworkGameService::Http {
  std::unique_ptr<HttpClient> client;
};

// The stored session is read before the worker starts, so no other thread is running while token_
// and user_ are first set.
NetworkGameService::NetworkGameService(NetworkServiceConfig config)
    : config_(std::move(config)), address_(parseServiceUrl(config_.url)), views_(*this), http_(std::make_unique<Http>()) {
  if (!address_) logWarn("the game service address is not an http(s) URL: every request answers BadInput");
  // A stored sign-in for this same server is picked up at once (as a phone's service
  // client remembers its account); a sign-in for another server is ignored.
  if (auto text = files::readFile(tokenPath())) {
    json j = parsed(*text);
    // The address is compared as plain text, so even an added trailing slash makes the stored
    // sign-in count as another server's, and its token is not sent.
    if (j.is_object() && str(j, "url") == config_.url && !str(j, "token").empty() && j.contains("user")) {
      token_ = str(j, "token");
      user_ = GsUser{str(j["user"], "id"), str(j["user"], "name"), str(j["user"], "email")};
    }
  }
  // texts() is asked when the panel opens, not now, so a provider set after construction still
  // takes effect.
  panelOpener_ = [this](World& world, NetworkGameService& self) {
    return SignInPanel::open(world, self, texts());
  };

  // The browser build has no threads: its requests run in the frame loop (runInline).
  if (!host::inBrowser()) thread_ = std::thread([this] { worker(); });
  if (user_) loadAvatar();
}

// Shuts down in a fixed order: tell the worker to stop, make further calls return at once, wake
// it, cut off a running request, then join. Answers not yet delivered are dropped and their
// callbacks do not run.
NetworkGameService::~NetworkGameService() {
  {
    // Set under the mutex so the worker cannot test the flag, miss the change and then go to sleep
    // past the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // From here call() returns status 0 before it touches the client, so a job that is just starting
  // does not begin a new request.
  quitting_ = true;
  wake_.notify_all();
  // A request in flight is cut off rather than waited for: a server that accepted the
  // connection and never answers would otherwise hold the exit for the read time-out.
  // Repeated, because the worker may be just about to start one.
  while (thread_.joinable() && !workerDone_.load()) {
    {
      std::lock_guard lock(clientMutex_);
      if (http_->client) http_->client->stop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (thread_.joinable()) thread_.join();
}

std::string NetworkGameService::tokenPath() const { return files::join(config_.dataDir, "service-token.json"); }

// Queues a job and stamps its result with the current frame. pollInput() delivers it only when
// frame_ is greater: a job posted in frame 7 is answered in frame 8 at the earliest. So a callback
// never runs inside the call that asked for it.
void NetworkGameService::post(Job job) {
  // Read here, on the caller's side, because frame_ may have moved on by the time the job runs.
  uint64_t frame = frame_;
  ++inFlight_;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back([job = std::move(job), frame, this]() -> std::function<void()> {
      // The job runs without mutex_, so a slow request holds up neither post() nor pollInput().
      // The lock is taken just to store the result.
      auto result = job();
      std::lock_guard lock(mutex_);
      done_.push_back(Done{frame, std::move(result)});
      --inFlight_;
      // The wrapper must return something of the Job type, but its result is ignored; the real one
      // is already in done_.
      return {};
    });
  }
  wake_.notify_one();
}

// Waits for jobs and runs them one at a time in the order posted. While the server is out of
// reach, the wait ends every offlineProbeSeconds for a probe, and call() itself updates online_
// from the outcome.
void NetworkGameService::worker() {
  // Sets the flag however the function is left; the destructor's loop relies on it to stop cutting
  // off requests and join.
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = true; }
  } done{workerDone_};
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      auto ready = [&] { return stopping_ || !jobs_.empty(); };
      if (online_.load()) {
        wake_.wait(lock, ready);
      } else if (!wake_.wait_for(lock, std::chrono::duration<double>(config_.offlineProbeSeconds), ready)) {
        // Any answer at all means the server is reachable again.
        lock.unlock();
        // The probe runs unlocked so the game can go on posting; the next round of the loop takes
        // the lock again.
        call("GET", "/health", {}, {});
        continue;
      }
      // Tested before the queue is touched, so jobs still waiting at shutdown are dropped.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Must run after the lock above is released: the wrapper made by post() locks mutex_ itself
    // and would deadlock.
    job();
  }
}

// Without a worker thread (the browser) the queued requests run here, each one awaited
// with the frame loop suspended; their answers go out below as a worker's would, and the
// server is looked for again while offline.
void NetworkGameService::runInline() {
  if (thread_.joinable()) return;
  // With something queued no probe is needed, since that request will show whether the server
  // answers.
  if (jobs_.empty() && !online_.load()) {
    double now = clock().monotonicSeconds();
    if (now - lastProbe_ >= config_.offlineProbeSeconds) {
      lastProbe_ = now;
      call("GET", "/health", {}, {});
    }
  }
  while (!jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    job();
  }
}

// Runs once per frame: advance the counter, run queued requests if there is no thread, deliver
// finished answers, then open a wanted panel and let the views read input.
void NetworkGameService::pollInput(World& world) {
  world_ = &world;
  ++frame_;
  runInline();
  // Answers are moved out under the lock and run after it is released, because a callback may well
  // call a method that posts and so locks mutex_ again.
  std::vector<Done> ready;
  {
    std::lock_guard lock(mutex_);
    for (auto it = done_.begin(); it != done_.end();) {
      if (it->afterFrame < frame_) {
        ready.push_back(std::move(*it));
        it = done_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& d : ready) {
    // One failing callback is logged and the rest of this frame's answers still run.
    try {
      if (d.run) d.run();
    } catch (const std::exception& e) {
      logError(std::string("a game-service answer failed: ") + e.what());
    }
  }
  // Comes after the answers, so a stored sign-in refused in this frame brings up the panel in the
  // same frame.
  if (panelWanted_) openPanel(&world);
  views_.setWorld(&world);
  views_.pollInput(world);  // an open view takes the back key before the game reads it
}

// Makes one blocking request. Status 0 means no answer came, with the kind of failure in error; an
// unusable address is reported as 400, which statusOf() turns into BadInput.
NetworkGameService::Reply NetworkGameService::call(const std::string& method, const std::string& path,
                                                   const std::string& body, const std::string& token) {
  Reply r;
  if (!address_) {
    r.status = 400;
    return r;
  }
  if (quitting_.load()) return r;  // status 0: no answer
  // The pointer is created and read under this lock because the destructor looks at it from
  // another thread.
  std::unique_lock clientLock(clientMutex_);
  auto& c = http_->client;
  if (!c) {
    HttpClientConfig hc;
    hc.tls = address_->tls;
    hc.host = address_->host;
    hc.port = address_->port;
    hc.connectTimeoutSeconds = config_.connectTimeoutSeconds;
    hc.readTimeoutSeconds = config_.readTimeoutSeconds;
    c = makeHttpClient(hc);
  }
  clientLock.unlock();  // the destructor may cut the request off from the main thread
  HttpReply res = c->send(method, path, body, token);
  if (res.status == 0) {
    r.error = static_cast<int>(res.failure);
    // Puts worker() and runInline() into probing mode.
    online_ = false;
    return r;
  }
  // Any HTTP status counts as reachable, even a 500.
  online_ = true;
  r.status = res.status;
  r.body = std::move(res.body);
  return r;
}

// Sorts replies into the game's status values. 429 goes with the server failures as InternalError;
// what is left over, such as 404 or a redirect, becomes BadInput.
GsStatus NetworkGameService::statusOf(const Reply& r) const {
  if (r.status == 0) {
    auto e = static_cast<HttpFailure>(r.error);
    if (e == HttpFailure::Timeout) return GsStatus::Timeout;
    if (e == HttpFailure::Connect) return GsStatus::Offline;
    return GsStatus::InternalError;
  }
  if (r.status >= 200 && r.status < 300) return GsStatus::Success;
  if (r.status == 401) return GsStatus::AuthenticationError;
  if (r.status == 409) return GsStatus::Conflict;
  if (r.status >= 500 || r.status == 429) return GsStatus::InternalError;
  return GsStatus::BadInput;
}

// Takes the session into memory first and then saves it. A failed save costs only the next start's
// automatic sign-in, not this session.
void NetworkGameService::adoptSession(const std::string& token, GsUser user) {
  token_ = token;
  user_ = user;
  // The address is stored with the token so the constructor can tell which server it belongs to.
  json j{{"url", config_.url}, {"token", token}, {"user", {{"id", user.id}, {"name", user.name}, {"email", user.email}}}};
  std::string error;
  if (config_.readOnly) logInfo("the sign-in is kept for this run only: another game owns the data folder");
  else if (!writePrivateFile(tokenPath(), j.dump(), error)) logWarn("the sign-in could not be kept: " + error);
  loadAvatar();
}

// Clearing token_ also makes late answers that compare their token with it, as in signIn() and
// loadAvatar(), discard themselves.
void NetworkGameService::forgetSession() {
  token_.clear();
  user_.reset();
  avatar_ = Image{};
  if (!config_.readOnly) files::removeFile(tokenPath());
}

void NetworkGameService::loadAvatar() {
  std::string token = token_;
  std::string path = files::join(config_.dataDir, "service-avatar.png");
  const bool readOnly = config_.readOnly;
  post([this, token, path, readOnly]() -> std::function<void()> {
    Reply r = call("GET", "/v1/me/avatar", {}, token);
    if (r.status != 200) return {};
    auto img = std::make_shared<Image>();
    std::string error;
    // When another game owns the data folder the picture is decoded from memory, and nothing is
    // written there.
    if (readOnly) {
      if (!decodeImage(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size(), *img, &error, 512 * 512)) return {};
    } else if (!files::writeFileAtomic(path, r.body) || !loadImage(path, *img, &error)) {
      return {};
    }
    return [this, img, token] {
      // An answer that arrives after a sign-out or a change of account must not show the earlier
      // user's picture.
      if (token == token_) avatar_ = std::move(*img);
    };
  });
}

// With a token the server is asked whether it still holds; without one, the callback is parked and
// the panel requested. In both cases the outcome is reported later, not within this call.
void NetworkGameService::signIn(SignInCallback done) {
  if (pendingSignIn_) {
    // One sign-in at a time: the second caller hears at once (on a later frame) that it lost.
    post([done]() -> std::function<void()> { return [done] { done(false, "a sign-in is already running"); }; });
    return;
  }
  if (token_.empty()) {
    pendingSignIn_ = std::move(done);
    panelWanted_ = true;
    return;
  }
  std::string token = token_;
  post([this, token, done]() -> std::function<void()> {
    Reply r = call("GET", "/v1/me", {}, token);
    GsStatus s = statusOf(r);
    json j = parsed(r.body);
    return [this, s, j, token, done] {
      // The session changed while the request was under way, so the answer speaks about a token no
      // longer in use.
      if (token != token_) {
        done(false, "signed out meanwhile");
        return;
      }
      if (s == GsStatus::Success && j.is_object()) {
        user_ = GsUser{str(j, "id"), str(j, "name"), str(j, "email")};
        done(true, {});
        return;
      }
      if (s == GsStatus::AuthenticationError) {
        // The stored sign-in expired or was revoked: ask again.
        forgetSession();
        pendingSignIn_ = done;
        panelWanted_ = true;
        return;
      }
      // Other failures, such as being offline, keep the stored session, so a later attempt can
      // still succeed with it.
      done(false, std::string("the game service answered ") + gsStatusName(s));
    };
  });
}

// With a new account name the account is created first and the session opened right after in the
// same job. If the second step fails, nothing here removes the new account.
void NetworkGameService::signInWithPassword(const std::string& email, const std::string& password,
                                            std::optional<std::string> newAccountName, SignInCallback done) {
  post([this, email, password, newAccountName, done]() -> std::function<void()> {
    if (newAccountName) {
      Reply c = call("POST", "/v1/accounts", json{{"name", *newAccountName}, {"email", email}, {"password", password}}.dump(),
                     {});
      if (c.status != 201) {
        std::string why = c.status == 409   ? kSignInEmailTaken
                          : c.status == 400 ? kSignInRefused
                                            : std::string("the game service answered ") + gsStatusName(statusOf(c));
        return [done, why] { done(false, why); };
      }
    }
    Reply r = call("POST", "/v1/sessions", json{{"email", email}, {"password", password}}.dump(), {});
    GsStatus s = statusOf(r);
    json j = parsed(r.body);
    return [this, s, j, done] {
      // The reply must carry a token of exactly 64 characters and a user entry, or it is treated
      // as a failure even with a success status.
      if (s != GsStatus::Success || !j.is_object() || str(j, "token").size() != 64 || !j.contains("user")) {
        done(false, s == GsStatus::AuthenticationError ? kSignInWrongPassword
                                                       : std::string("the game service answered ") + gsStatusName(s));
        return;
      }
      const json& u = j["user"];
      adoptSession(str(j, "token"), GsUser{str(u, "id"), str(u, "name"), str(u, "email")});
      done(true, {});
    };
  });
}

// Settles the sign-in parked by signIn(). With none pending it just clears panel_.
void NetworkGameService::finishPanelSignIn(bool ok, std::string failure) {
  panel_ = nullptr;
  if (auto cb = std::move(pendingSignIn_)) {
    // Emptied before the callback runs, so the callback may call signIn() again without being told
    // that one is already running. A moved-from std::function has no specified state, hence the
    // explicit reset.
    pendingSignIn_ = nullptr;
    cb(ok, std::move(failure));
  }
}

// Cancels a sign-in that waits for the panel. One whose token check is already on its way is not
// held in pendingSignIn_ and runs on.
void NetworkGameService::cancelSignIn() {
  panelWanted_ = false;
  if (auto cb = std::move(pendingSignIn_)) {
    pendingSignIn_ = nullptr;
    post([cb]() -> std::function<void()> { return [cb] { cb(false, "sign-in cancelled"); }; });
  }
}

// The token is copied before forgetSession() clears it. The local sign-out takes effect at once,
// whatever the server answers.
void NetworkGameService::signOut() {
  if (!token_.empty()) {
    std::string token = token_;
    post([this, token]() -> std::function<void()> {
      call("DELETE", "/v1/sessions", {}, token);
      return {};
    });
  }
  forgetSession();
}

// Fetches a save's details but not its bytes; readSavedGame() asks for those separately. The
// version read here is what commitSavedGame() later sends as baseVersion.
void NetworkGameService::openSavedGame(const std::string& name, OpenCallback done) {
  std::string token = token_;
  post([this, token, name, done]() -> std::function<void()> {
    Reply r = call("GET", "/v1/saves/" + urlPart(name), {}, token);
    GsStatus s = statusOf(r);
    json j = parsed(r.body);
    return [this, s, j, name, done] {
      GsSavedGame g;
      g.name = name;
      if (s == GsStatus::AuthenticationError) forgetSession();
      if (s != GsStatus::Success || !j.is_object()) {
        // A success status with an unusable body becomes InternalError, so Success is reported
        // only with a filled-in game.
        done(s == GsStatus::Success ? GsStatus::InternalError : s, g);
        return;
      }
      g.version = integer(j, "version");
      g.modifiedUnixMs = integer(j, "modifiedUnixMs");
      g.description = str(j, "description");
      if (j.contains("playedSeconds") && j["playedSeconds"].is_number()) g.playedSeconds = j["playedSeconds"];
      // Reading and committing both refuse a game without this mark.
      g.isOpen = true;
      done(GsStatus::Success, g);
    };
  });
}

void NetworkGameService::readSavedGame(const GsSavedGame& game, ReadCallback done) {
  std::string token = token_;
  std::string name = game.name;
  bool open = game.isOpen;
  post([this, token, name, open, done]() -> std::function<void()> {
    // No request is made, but the refusal still arrives through the queue on a later frame like
    // other answers.
    if (!open) return [done] { done(GsStatus::BadInput, std::nullopt); };
    Reply r = call("GET", "/v1/saves/" + urlPart(name), {}, token);
    GsStatus s = statusOf(r);
    json j = parsed(r.body);
    return [this, s, j, done] {
      if (s == GsStatus::AuthenticationError) forgetSession();
      if (s != GsStatus::Success || !j.is_object()) {
        done(s == GsStatus::Success ? GsStatus::InternalError : s, std::nullopt);
        return;
      }
      auto d = j.find("data");
      // A save that exists without contents is a success with no bytes, which callers must tell
      // apart from an error.
      if (d == j.end() || d->is_null()) {
        done(GsStatus::Success, std::nullopt);
        return;
      }
      auto bytes = d->is_string() ? fromBase64(d->get<std::string>()) : std::nullopt;
      if (!bytes) {
        done(GsStatus::InternalError, std::nullopt);
        return;
      }
      done(GsStatus::Success, std::move(*bytes));
    };
  });
}

// Sends the whole contents along with the version they were based on. A 409 reply reaches the
// callback as Conflict.
void NetworkGameService::commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes,
                                         GsSavedGameChange change, StatusCallback done) {
  json body{{"baseVersion", game.version}, {"data", toBase64(bytes)}};
  if (change.description) body["description"] = *change.description;
  // JSON has no form for NaN or infinity, so such a value is left out.
  if (change.playedSeconds && std::isfinite(*change.playedSeconds)) body["playedSeconds"] = *change.playedSeconds;
  // The service keeps no cover pictures; a cover in the change is left out.
  std::string token = token_;
  std::string name = game.name;
  bool open = game.isOpen;
  post([this, token, name, open, text = body.dump(), done]() -> std::function<void()> {
    if (!open) return [done] { done(GsStatus::BadInput); };
    Reply r = call("PUT", "/v1/saves/" + urlPart(name), text, token);
    GsStatus s = statusOf(r);
    return [this, s, done] {
      if (s == GsStatus::AuthenticationError) forgetSession();
      done(s);
    };
  });
}

void NetworkGameService::reportProgress(const std::string& achievementId, double percent, DoneCallback done) {
  std::string token = token_;
  post([this, token, achievementId, percent, done]() -> std::function<void()> {
    // The percentage is brought into 0 to 100: 150 is sent as 100, -5 as 0, and NaN or infinity as
    // 0.
    Reply r = call("POST", "/v1/achievements/" + urlPart(achievementId) + "/progress",
                   json{{"percent", std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0}}.dump(), token);
    bool ok = statusOf(r) == GsStatus::Success;
    return [done, ok] {
      // The callback is optional here. A refused token yields just false and leaves the session in
      // place.
      if (done) done(ok);
    };
  });
}

void NetworkGameService::incrementAchievement(const std::string& achievementId, int steps, DoneCallback done) {
  std::string token = token_;
  post([this, token, achievementId, steps, done]() -> std::function<void()> {
    Reply r = call("POST", "/v1/achievements/" + urlPart(achievementId) + "/increment", json{{"steps", steps}}.dump(),
                   token);
    bool ok = statusOf(r) == GsStatus::Success;
    return [done, ok] {
      if (done) done(ok);
    };
  });
}

void NetworkGameService::reportScore(const std::string& leaderboardId, int64_t score, DoneCallback done) {
  std::string token = token_;
  post([this, token, leaderboardId, score, done]() -> std::function<void()> {
    Reply r = call("POST", "/v1/leaderboards/" + urlPart(leaderboardId) + "/scores", json{{"score", score}}.dump(),
                   token);
    bool ok = statusOf(r) == GsStatus::Success;
    return [done, ok] {
      if (done) done(ok);
    };
  });
}

void NetworkGameService::reportScoreWithReplay(const std::string& leaderboardId, int64_t score,
                                               const std::string& replay, DoneCallback done) {
  std::string token = token_;
  // The replay may hold arbitrary bytes, while JSON strings must be valid UTF-8, so it travels as
  // base64.
  std::string body = json{{"score", score}, {"replay", toBase64(std::vector<uint8_t>(replay.begin(), replay.end()))}}.dump();
  post([this, token, leaderboardId, body, done]() -> std::function<void()> {
    Reply r = call("POST", "/v1/leaderboards/" + urlPart(leaderboardId) + "/scores", body, token);
    bool ok = statusOf(r) == GsStatus::Success;
    if (!ok) logWarn("leaderboard " + leaderboardId + ": the score was not taken (" + std::to_string(r.status) + ")");
    return [done, ok] {
      if (done) done(ok);
    };
  });
}

// Asks for 1 to 50 rows: 0 becomes 1 and 200 becomes 50. The reply is parsed in the job, so the
// closure only hands over the finished page.
void NetworkGameService::loadScores(const std::string& leaderboardId, GsLeaderboardStart start, int rowCount,
                                    GsCollection collection, GsTimeSpan span, PageCallback done) {
  std::string token = token_;
  std::string path = "/v1/leaderboards/" + urlPart(leaderboardId) + "/scores?start=" +
                     (start == GsLeaderboardStart::Top ? "top" : "player") +
                     "&rows=" + std::to_string(std::clamp(rowCount, 1, 50)) +
                     "&collection=" + (collection == GsCollection::Public ? "public" : "social") +
                     "&span=" + spanParam(span);
  post([this, token, path, done]() -> std::function<void()> {
    Reply r = call("GET", path, {}, token);
    GsScorePage page;
    json j = parsed(r.body);
    auto scoreOf = [](const json& s) {
      GsScore g;
      g.userId = str(s, "userId");
      g.rank = integer(s, "rank");
      g.value = integer(s, "value");
      g.formatted = str(s, "formatted");
      return g;
    };
    // On any failure the callback still runs, with the page as it was default-constructed.
    if (statusOf(r) == GsStatus::Success && j.is_object() && j.value("valid", false)) {
      page.valid = true;
      page.title = str(j, "title");
      if (j.contains("scores") && j["scores"].is_array())
        for (auto& s : j["scores"])
          if (s.is_object()) page.scores.push_back(scoreOf(s));
      if (j.contains("playerScore") && j["playerScore"].is_object()) page.playerScore = scoreOf(j["playerScore"]);
    }
    return [done, page = std::move(page)] { done(page); };
  });
}

void NetworkGameService::loadUsers(const std::vector<std::string>& ids, UsersCallback done) {
  std::string token = token_;
  // At most 100 ids are sent; of 130, the last 30 are dropped without notice.
  std::vector<std::string> some(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 100));
  post([this, token, some, done]() -> std::function<void()> {
    Reply r = call("POST", "/v1/users/lookup", json{{"ids", some}}.dump(), token);
    std::vector<GsUserProfile> users;
    json j = parsed(r.body);
    // A failure looks the same as no users found: the callback gets an empty list.
    if (statusOf(r) == GsStatus::Success && j.is_array())
      for (auto& u : j)
        if (u.is_object()) users.push_back({str(u, "id"), str(u, "name")});
    return [done, users = std::move(users)] { done(users); };
  });
}

void NetworkGameService::loadReplay(const std::string& leaderboardId, const std::string& userId,
                                    ReplayCallback done) {
  std::string token = token_;
  std::string path = "/v1/leaderboards/" + urlPart(leaderboardId) + "/replays/" + urlPart(userId);
  post([this, token, path, done]() -> std::function<void()> {
    Reply r = call("GET", path, {}, token);
    GsStatus s = statusOf(r);
    std::optional<std::string> bytes;
    // Must be tested apart from statusOf(), which would turn 404 into BadInput. The callback gets
    // Success with no bytes.
    if (r.status == 404) {
      s = GsStatus::Success;  // none kept for that row
    } else if (s == GsStatus::Success) {
      json j = parsed(r.body);
      const json* text = j.is_object() && j.contains("replay") && j["replay"].is_string() ? &j["replay"] : nullptr;
      // Bounded before decoding: the answer is the server's word, not the game's.
      if (!text || text->get_ref<const std::string&>().size() > kMaxServiceReplayBytes / 3 * 4 + 4) {
        s = GsStatus::BadInput;
      } else if (auto raw = fromBase64(text->get<std::string>())) {
        bytes = std::string(raw->begin(), raw->end());
      } else {
        s = GsStatus::BadInput;
      }
    }
    if (s != GsStatus::Success) logWarn(std::string("leaderboard: the replay was not had (") + gsStatusName(s) + ")");
    return [this, done, s, bytes = std::move(bytes)] {
      if (s == GsStatus::AuthenticationError) forgetSession();
      done(s, bytes);
    };
  });
}

// Sent without a callback, so a failure goes unreported. Zero steps makes no request, and steps
// beyond 10000 in one call are dropped.
void NetworkGameService::incrementEvent(const std::string& eventId, unsigned steps) {
  if (steps == 0) return;
  std::string token = token_;
  post([this, token, eventId, steps]() -> std::function<void()> {
    call("POST", "/v1/events/" + urlPart(eventId), json{{"steps", std::min(steps, 10000u)}}.dump(), token);
    return {};
  });
}

SignInTexts NetworkGameService::texts() const { return textsProvider_ ? textsProvider_() : SignInTexts{}; }

void NetworkGameService::loadAchievements(AchievementsCallback done) {
  std::string token = token_;
  post([this, token, done]() -> std::function<void()> {
    Reply r = call("GET", "/v1/achievements", {}, token);
    GsStatus s = statusOf(r);
    json j = parsed(r.body);
    std::vector<GsAchievement> list;
    // Without this, a success status with a body that is not a list would look like a game with no
    // achievements.
    if (s == GsStatus::Success && !j.is_array()) s = GsStatus::InternalError;
    if (s == GsStatus::Success)
      for (auto& a : j) {
        if (!a.is_object()) continue;
        GsAchievement g;
        g.id = str(a, "id");
        if (a.contains("percent") && a["percent"].is_number()) g.percent = a["percent"];
        g.currentSteps = integer(a, "steps");
        g.totalSteps = integer(a, "totalSteps");
        g.unlocked = a.value("unlocked", false);
        list.push_back(std::move(g));
      }
    return [done, s, list = std::move(list)] { done(s, list); };
  });
}

void NetworkGameService::showAchievementsUI() {
  // world_ is set by pollInput() and sceneLoaded(); before either has run, the views keep the
  // world they have.
  if (world_) views_.setWorld(world_);
  views_.showAchievements();
}

void NetworkGameService::showLeaderboardUI(const std::string& leaderboardId) {
  if (world_) views_.setWorld(world_);
  views_.showLeaderboard(leaderboardId);
}

void NetworkGameService::objectDestroyed(GameObject& o) { views_.objectDestroyed(o); }

void NetworkGameService::sceneLoaded(World& world, const std::string&) {
  world_ = &world;
  views_.setWorld(&world);
  views_.sceneLoaded();
}

// Called from pollInput() when a panel is wanted. Once it is open, the callback stays in
// pendingSignIn_ until finishPanelSignIn() or cancelSignIn() takes it.
void NetworkGameService::openPanel(World* world) {
  // Cleared first, so one request leads to a single attempt and not to one per frame.
  panelWanted_ = false;
  if (!pendingSignIn_) return;
  if (!panelOpener_ || !(panel_ = panelOpener_(*world, *this))) {
    // Nowhere to ask (no UI): the sign-in fails as a declined one does.
    auto cb = std::move(pendingSignIn_);
    pendingSignIn_ = nullptr;
    cb(false, "no sign-in panel can be shown");
  }
}

}  // namespace kv
