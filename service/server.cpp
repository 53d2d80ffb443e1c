#include "service/server.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>

#include "engine/core/json_depth.h"

namespace kv::service {

using nlohmann::json;

// ---- helpers shared with the client ------------------------------------------------

std::string base64Encode(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

bool validUtf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string maskEmail(const std::string& email) {
  auto at = email.find('@');
  if (at == std::string::npos || at == 0) return "***";
  return email.substr(0, 1) + "***" + email.substr(at);
}

namespace {

int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Thrown by handlers to answer an error; caught in one place.
struct HttpError {
  int status;
  std::string message;
};

bool validId(const std::string& s) {
  if (s.empty() || s.size() > 100) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

std::string hashToken(const std::string& token) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string newToken() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A 64×64 picture from the account id: a symmetric 5×5 pattern in a colour of its own,
// so two players tell their avatars apart. Encoded as PNG with zlib.
std::string avatarPng(int64_t id) {
  unsigned char h[32];
  std::string seed = "avatar:" + std::to_string(id);
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), nullptr, 0);
  const int W = 64;
  unsigned char fg[3] = {static_cast<unsigned char>(60 + h[0] % 160), static_cast<unsigned char>(60 + h[1] % 160),
                         static_cast<unsigned char>(60 + h[2] % 160)};
  std::string raw;
  for (int y = 0; y < W; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < W; ++x) {
      int cx = (x - 2) / 12, cy = (y - 2) / 12;
      bool inside = x >= 2 && y >= 2 && cx < 5 && cy < 5;
      int col = cx < 3 ? cx : 4 - cx;
      bool on = inside && (h[3 + cy * 3 + col] & 1);
      for (int k = 0; k < 3; ++k) raw.push_back(static_cast<char>(on ? fg[k] : 240));
    }
  }
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(zlen);
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
  };
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const char* type, const std::string& data) {
    be32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string ihdr;
  be32(ihdr, W);
  be32(ihdr, W);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", "");
  return png;
}

std::string jsonEscape(const std::string& s) { return json(s).dump(); }

// Per-request facts the logger reads; the handler and the logger run on the same thread.
struct RequestNote {
  std::chrono::steady_clock::time_point start;
  std::string route = "-";
  int64_t account = 0;
};
thread_local RequestNote tNote;

}  // namespace

struct ServiceServer::Impl {
  ServerConfig cfg;
  Storage* storage = nullptr;
  std::unique_ptr<httplib::Server> http;
  std::mutex rateMutex;
  std::map<int64_t, std::deque<int64_t>> posts;  // account → post times in the last minute
  // Argon2id at the interactive cost takes 64 MiB a hash: a handful at once is enough.
  std::counting_semaphore<4> hashing{4};
  std::string dummyHash;  // verified against for unknown e-mails, so both take as long
  int listenFd = -1;

  int64_t now() const { return cfg.nowMs ? cfg.nowMs() : systemNowMs(); }

  unsigned long long opslimit() const {
    return cfg.passwordCost == PasswordCost::Min ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  }
  size_t memlimit() const {
    return cfg.passwordCost == PasswordCost::Min ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  }

  std::string hashPassword(const std::string& pw) {
    char out[crypto_pwhash_STRBYTES];
    hashing.acquire();
    int rc = crypto_pwhash_str(out, pw.data(), pw.size(), opslimit(), memlimit());
    hashing.release();
    if (rc != 0) throw HttpError{503, "out of memory"};
    return out;
  }
  bool verifyPassword(const std::string& hash, const std::string& pw) {
    hashing.acquire();
    int rc = crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size());
    hashing.release();
    return rc == 0;
  }

  static json body(const httplib::Request& req) {
    if (!kv::jsonDepthWithin(req.body, 16)) throw HttpError{400, "body nests too deeply"};
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw HttpError{400, "body is not a JSON object"};
    return j;
  }
  static std::string text(const json& j, const char* key, size_t maxBytes, bool required = true) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      if (required) throw HttpError{400, std::string("missing ") + key};
      return {};
    }
    if (!it->is_string()) throw HttpError{400, std::string(key) + " is not text"};
    std::string s = it->get<std::string>();
    if (s.size() > maxBytes) throw HttpError{400, std::string(key) + " is too long"};
    if (!validUtf8(s)) throw HttpError{400, std::string(key) + " is not UTF-8"};
    return s;
  }
  static int64_t integer(const json& j, const char* key, int64_t lo, int64_t hi) {
    auto it = j.find(key);
    if (it == j.end()) throw HttpError{400, std::string("missing ") + key};
    int64_t v;
    if (it->is_number_integer())
      v = it->get<int64_t>();
    else if (it->is_number_unsigned())
      throw HttpError{400, std::string(key) + " is out of range"};
    else
      throw HttpError{400, std::string(key) + " is not a whole number"};
    if (v < lo || v > hi) throw HttpError{400, std::string(key) + " is out of range"};
    return v;
  }
  static double number(const json& j, const char* key, double lo, double hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) throw HttpError{400, std::string("missing ") + key};
    double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) throw HttpError{400, std::string(key) + " is out of range"};
    return v;
  }
  static std::string id(const httplib::Request& req, int at) {
    std::string s = req.matches[at];
    if (!validId(s)) throw HttpError{400, "bad id"};
    return s;
  }
  // A body that names an account names the caller's, or the request is refused.
  static void ownBody(const json& j, int64_t account) {
    for (const char* key : {"accountId", "userId"}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      std::string v = it->is_string() ? it->get<std::string>() : it->dump();
      if (v != std::to_string(account)) throw HttpError{403, "not your account"};
    }
  }

  int64_t authenticate(const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) throw HttpError{401, "sign in first"};
    std::string token = h.substr(prefix.size());
    if (token.size() != 64) throw HttpError{401, "sign in first"};
    auto acct = storage->sessionAccount(hashToken(token), now());
    if (!acct) throw HttpError{401, "sign in first"};
    tNote.account = *acct;
    return *acct;
  }

  static void reply(httplib::Response& res, int status, const json& j) {
    res.status = status;
    res.set_content(j.dump(), "application/json");
  }

  static json userJson(const Account& a) { return {{"id", std::to_string(a.id)}, {"name", a.name}, {"email", a.email}}; }

  json saveJson(const SaveRecord& s) {
    return {{"name", s.name},
            {"version", s.version},
            {"modifiedUnixMs", s.modifiedUnixMs},
            {"description", s.description},
            {"playedSeconds", s.playedSeconds},
            {"data", s.data ? json(base64Encode(*s.data)) : json(nullptr)}};
  }

  void getSave(int64_t account, const std::string& name, httplib::Response& res) {
    reply(res, 200, saveJson(storage->readSave(account, name)));
  }

  void putSave(int64_t account, const std::string& name, const httplib::Request& req, httplib::Response& res) {
    json j = body(req);
    ownBody(j, account);
    SaveWrite w;
    w.baseVersion = integer(j, "baseVersion", 0, INT64_MAX);
    auto data = j.find("data");
    if (data == j.end() || !data->is_string()) throw HttpError{400, "missing data"};
    auto bytes = base64Decode(data->get<std::string>());
    if (!bytes) throw HttpError{400, "data is not base64"};
    if (bytes->size() > cfg.maxSave) throw HttpError{413, "saved game too large"};
    w.data = std::move(*bytes);
    if (j.contains("description") && !j["description"].is_null()) w.description = text(j, "description", 1024);
    if (j.contains("playedSeconds") && !j["playedSeconds"].is_null())
      w.playedSeconds = number(j, "playedSeconds", 0, 1e12);
    w.nowMs = now();
    auto r = storage->writeSave(account, name, w);
    if (!r.ok) {
      reply(res, 409, {{"error", "conflict"}, {"version", r.version}});
      return;
    }
    reply(res, 200, {{"version", r.version}});
  }

  bool allowScore(int64_t account) {
    std::lock_guard lock(rateMutex);
    int64_t t = now();
    auto& q = posts[account];
    while (!q.empty() && q.front() <= t - 60000) q.pop_front();
    if (static_cast<int>(q.size()) >= cfg.scoresPerMinute) return false;
    q.push_back(t);
    return true;
  }

  json scoreJson(const ScoreRow& r) {
    return {{"userId", std::to_string(r.accountId)}, {"rank", r.rank}, {"value", r.value},
            {"formatted", std::to_string(r.value)}};
  }

  // Registers a route whose handler may throw HttpError or StorageError.
  template <class F>
  void route(const char* method, const char* pattern, const char* name, F f) {
    auto handler = [this, name, f](const httplib::Request& req, httplib::Response& res) {
      tNote.route = name;
      try {
        f(req, res);
      } catch (const HttpError& e) {
        reply(res, e.status, {{"error", e.message}});
      } catch (const StorageError& e) {
        reply(res, 503, {{"error", "storage unavailable"}});
        logText(std::string("storage failure: ") + e.what());
      } catch (const std::exception& e) {
        reply(res, 500, {{"error", "internal error"}});
        logText(std::string("internal failure: ") + e.what());
      }
    };
    std::string m = method;
    if (m == "GET") http->Get(pattern, handler);
    else if (m == "POST") http->Post(pattern, handler);
    else if (m == "PUT") http->Put(pattern, handler);
    else if (m == "DELETE") http->Delete(pattern, handler);
  }

  // The post's replay, decoded; none when it carries none.
  std::optional<std::string> replayOf(const json& j) const {
    if (!j.contains("replay")) return std::nullopt;
    const json& r = j["replay"];
    if (!r.is_string() || r.get_ref<const std::string&>().size() > cfg.maxReplay / 3 * 4 + 4)
      throw HttpError{400, "replay must be a base64 text of at most " + std::to_string(cfg.maxReplay) + " bytes"};
    auto bytes = base64Decode(r.get<std::string>());
    if (!bytes) throw HttpError{400, "replay is not base64"};
    return bytes;
  }

  // A score is taken only when its replay reaches it. A refusal is logged: a client that
  // posts what it did not play is worth knowing about.
  void checkScore(int64_t account, const std::string& board, int64_t score, const std::optional<std::string>& replay) {
    if (!cfg.checkReplay) return;
    std::string why;
    ReplayCheckResult r;
    if (!replay) {
      why = "the score carries no replay";
    } else {
      r = cfg.checkReplay(*replay);
      if (!r.reached) why = r.reason;
      else if (r.score < score)
        why = "the replay reaches " + std::to_string(r.score) + ", not " + std::to_string(score);
    }
    if (why.empty()) return;
    emit("{\"t\":" + std::to_string(systemNowMs()) + ",\"event\":\"score_refused\",\"account\":" +
         std::to_string(account) + ",\"board\":" + jsonEscape(board) + ",\"score\":" + std::to_string(score) +
         ",\"reason\":" + jsonEscape(why) + "}");
    throw HttpError{422, "score refused: " + why};
  }

  void emit(const std::string& line) {
    if (cfg.logLine)
      cfg.logLine(line);
    else
      fprintf(stderr, "%s\n", line.c_str());
  }
  void logText(const std::string& message) {
    emit("{\"t\":" + std::to_string(systemNowMs()) + ",\"message\":" + jsonEscape(message) + "}");
  }

  void mount() {
    http->set_payload_max_length(cfg.maxBody);
    http->set_keep_alive_timeout(3);
    // The library closes a connection after 5 requests by default; every reconnect of
    // a hundred clients then queues on a short listen backlog.
    http->set_keep_alive_max_count(100000);
    http->set_socket_options([this](int fd) {
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listenFd = fd;
    });
    http->set_read_timeout(10);
    http->set_write_timeout(10);
    int threads = std::max(4, cfg.threads);
    http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
      tNote = RequestNote{};
      tNote.start = std::chrono::steady_clock::now();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tNote.start).count();
      char msText[32];
      snprintf(msText, sizeof msText, "%.2f", ms);
      std::string line = "{\"t\":" + std::to_string(systemNowMs()) + ",\"method\":" + jsonEscape(req.method) +
                         ",\"route\":" + jsonEscape(tNote.route) + ",\"status\":" + std::to_string(res.status) +
                         ",\"ms\":" + msText + ",\"account\":" +
                         (tNote.account ? std::to_string(tNote.account) : std::string("null")) + "}";
      emit(line);
    });
    http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      reply(res, 500, {{"error", "internal error"}});
    });
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
      // Answers httplib makes itself (413, 404, 400) still carry a JSON body.
      if (res.body.empty()) {
        const char* what = res.status == 413 ? "body too large" : res.status == 404 ? "no such route" : "bad request";
        res.set_content(json{{"error", what}}.dump(), "application/json");
      }
    });

    route("GET", "/health", "/health", [this](const httplib::Request&, httplib::Response& res) {
      bool ok = storage->ping();
      reply(res, ok ? 200 : 503, {{"ok", ok}});
    });

    route("POST", "/v1/accounts", "/v1/accounts", [this](const httplib::Request& req, httplib::Response& res) {
      json j = body(req);
      std::string name = text(j, "name", 64);
      std::string email = lowerAscii(text(j, "email", 254));
      std::string password = text(j, "password", 1024);
      if (name.empty()) throw HttpError{400, "name is empty"};
      auto at = email.find('@');
      if (at == std::string::npos || at == 0 || at + 1 == email.size()) throw HttpError{400, "e-mail is not valid"};
      if (password.size() < 8) throw HttpError{400, "password is too short"};
      if (storage->accountByEmail(email)) throw HttpError{409, "e-mail taken"};
      auto id = storage->createAccount(name, email, hashPassword(password));
      if (!id) throw HttpError{409, "e-mail taken"};
      tNote.account = *id;
      reply(res, 201, {{"id", std::to_string(*id)}});
    });

    route("POST", "/v1/sessions", "/v1/sessions", [this](const httplib::Request& req, httplib::Response& res) {
      json j = body(req);
      std::string email = lowerAscii(text(j, "email", 254));
      std::string password = text(j, "password", 1024);
      auto acct = storage->accountByEmail(email);
      if (!acct) {
        verifyPassword(dummyHash, password);
        throw HttpError{401, "wrong e-mail or password"};
      }
      if (!verifyPassword(acct->passwordHash, password)) throw HttpError{401, "wrong e-mail or password"};
      std::string token = newToken();
      int64_t expires = now() + int64_t{cfg.tokenDays} * 24 * 3600 * 1000;
      storage->deleteExpiredSessions(now());
      storage->createSession(hashToken(token), acct->id, expires);
      tNote.account = acct->id;
      reply(res, 200, {{"token", token}, {"expiresAt", expires}, {"user", userJson(*acct)}});
    });

    route("DELETE", "/v1/sessions", "/v1/sessions", [this](const httplib::Request& req, httplib::Response& res) {
      authenticate(req);
      std::string h = req.get_header_value("Authorization");
      storage->revokeSession(hashToken(h.substr(7)));
      res.status = 204;
    });

    route("GET", "/v1/me", "/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
      auto acct = storage->accountById(authenticate(req));
      if (!acct) throw HttpError{401, "sign in first"};
      reply(res, 200, userJson(*acct));
    });

    route("GET", "/v1/me/avatar", "/v1/me/avatar", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_content(avatarPng(authenticate(req)), "image/png");
    });

    route("GET", R"(/v1/saves/([^/]+))", "/v1/saves/{name}",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            getSave(a, id(req, 1), res);
          });
    route("PUT", R"(/v1/saves/([^/]+))", "/v1/saves/{name}",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            putSave(a, id(req, 1), req, res);
          });
    auto ownPath = [](const httplib::Request& req, int64_t account) {
      if (std::string(req.matches[1]) != std::to_string(account)) throw HttpError{403, "not your account"};
    };
    route("GET", R"(/v1/users/([^/]+)/saves/([^/]+))", "/v1/users/{id}/saves/{name}",
          [this, ownPath](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            ownPath(req, a);
            getSave(a, id(req, 2), res);
          });
    route("PUT", R"(/v1/users/([^/]+)/saves/([^/]+))", "/v1/users/{id}/saves/{name}",
          [this, ownPath](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            ownPath(req, a);
            putSave(a, id(req, 2), req, res);
          });

    route("POST", R"(/v1/achievements/([^/]+)/progress)", "/v1/achievements/{id}/progress",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            std::string ach = id(req, 1);
            json j = body(req);
            ownBody(j, a);
            auto r = storage->reportProgress(a, ach, number(j, "percent", 0, 100));
            reply(res, 200, {{"id", r.id}, {"percent", r.percent}, {"unlocked", r.unlocked}});
          });
    route("POST", R"(/v1/achievements/([^/]+)/increment)", "/v1/achievements/{id}/increment",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            std::string ach = id(req, 1);
            json j = body(req);
            ownBody(j, a);
            auto r = storage->incrementAchievement(a, ach, integer(j, "steps", 1, 10000), cfg.achievementSteps);
            reply(res, 200, {{"id", r.id}, {"steps", r.steps}, {"unlocked", r.unlocked}});
          });
    route("GET", "/v1/achievements", "/v1/achievements", [this](const httplib::Request& req, httplib::Response& res) {
      json out = json::array();
      for (auto& r : storage->achievements(authenticate(req)))
        out.push_back({{"id", r.id}, {"percent", r.percent}, {"steps", r.steps},
                       {"totalSteps", r.steps > 0 ? cfg.achievementSteps : 0}, {"unlocked", r.unlocked}});
      reply(res, 200, out);
    });

    route("POST", R"(/v1/leaderboards/([^/]+)/scores)", "/v1/leaderboards/{id}/scores",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            std::string board = id(req, 1);
            json j = body(req);
            ownBody(j, a);
            int64_t score = integer(j, "score", 0, cfg.maxScore);
            if (!allowScore(a)) throw HttpError{429, "too many scores"};
            std::optional<std::string> replay = replayOf(j);
            checkScore(a, board, score, replay);
            int64_t best = storage->postScore(a, board, score, now());
            if (replay && cfg.checkReplay) storage->keepReplay(a, board, score, *replay);
            reply(res, 200, {{"best", best}});
          });
    // The replay kept with an account's best checked score on a board.
    route("GET", R"(/v1/leaderboards/([^/]+)/replays/([0-9]{1,18}))", "/v1/leaderboards/{id}/replays/{account}",
          [this](const httplib::Request& req, httplib::Response& res) {
            authenticate(req);
            std::string board = id(req, 1);
            auto r = storage->replayOf(std::stoll(req.matches[2].str()), board);
            if (!r) throw HttpError{404, "no replay"};
            reply(res, 200, {{"score", r->score}, {"replay", base64Encode(r->replay)}});
          });
    route("GET", R"(/v1/leaderboards/([^/]+)/scores)", "/v1/leaderboards/{id}/scores",
          [this](const httplib::Request& req, httplib::Response& res) {
            int64_t a = authenticate(req);
            std::string board = req.matches[1];
            if (!validId(board)) {
              reply(res, 200, {{"valid", false}, {"title", ""}, {"scores", json::array()}, {"playerScore", nullptr}});
              return;
            }
            ScoreQuery q;
            q.board = board;
            q.accountId = a;
            std::string start = req.has_param("start") ? req.get_param_value("start") : "top";
            if (start != "top" && start != "player") throw HttpError{400, "start is top or player"};
            q.playerCentered = start == "player";
            std::string rows = req.has_param("rows") ? req.get_param_value("rows") : "10";
            if (rows.empty() || rows.size() > 3 || rows.find_first_not_of("0123456789") != std::string::npos)
              throw HttpError{400, "rows is 1 to 50"};
            q.rows = std::stoi(rows);
            if (q.rows < 1 || q.rows > 50) throw HttpError{400, "rows is 1 to 50"};
            std::string collection = req.has_param("collection") ? req.get_param_value("collection") : "public";
            if (collection != "public" && collection != "social") throw HttpError{400, "collection is public or social"};
            std::string span = req.has_param("span") ? req.get_param_value("span") : "all";
            if (span == "weekly")
              q.sinceMs = now() - 7LL * 24 * 3600 * 1000;
            else if (span == "daily")
              q.sinceMs = now() - 24LL * 3600 * 1000;
            else if (span != "all")
              throw HttpError{400, "span is all, weekly or daily"};
            auto page = storage->scores(q);
            json scores = json::array();
            for (auto& r : page.rows) scores.push_back(scoreJson(r));
            reply(res, 200, {{"valid", true}, {"title", board}, {"scores", scores},
                             {"playerScore", page.player ? scoreJson(*page.player) : json(nullptr)}});
          });

    route("POST", "/v1/users/lookup", "/v1/users/lookup", [this](const httplib::Request& req, httplib::Response& res) {
      authenticate(req);
      json j = body(req);
      auto ids = j.find("ids");
      if (ids == j.end() || !ids->is_array() || ids->size() > 100) throw HttpError{400, "ids is a list of at most 100"};
      std::vector<int64_t> wanted;
      for (auto& v : *ids) {
        if (!v.is_string()) throw HttpError{400, "ids are text"};
        std::string s = v.get<std::string>();
        if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) continue;
        wanted.push_back(std::stoll(s));
      }
      json out = json::array();
      for (auto& a : storage->accountsByIds(wanted)) out.push_back({{"id", std::to_string(a.id)}, {"name", a.name}});
      reply(res, 200, out);
    });

    route("POST", R"(/v1/events/([^/]+))", "/v1/events/{id}", [this](const httplib::Request& req, httplib::Response& res) {
      int64_t a = authenticate(req);
      std::string ev = id(req, 1);
      json j = body(req);
      ownBody(j, a);
      storage->incrementEvent(a, ev, integer(j, "steps", 1, 10000));
      res.status = 204;
    });
  }
};

ServiceServer::ServiceServer(std::unique_ptr<Storage> storage, ServerConfig config)
    : impl_(std::make_unique<Impl>()), storage_(std::move(storage)) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  impl_->cfg = std::move(config);
  impl_->storage = storage_.get();
  impl_->dummyHash = impl_->hashPassword("not a password of anyone");
}

ServiceServer::~ServiceServer() = default;

bool ServiceServer::bind(const std::string& host, int port, std::string& error) {
  auto& c = impl_->cfg;
  if (!c.certFile.empty() || !c.keyFile.empty()) {
    if (c.certFile.empty() || c.keyFile.empty()) {
      error = "--cert and --key go together";
      return false;
    }
    auto ssl = std::make_unique<httplib::SSLServer>(c.certFile.c_str(), c.keyFile.c_str());
    if (!ssl->is_valid()) {
      error = "cannot load the certificate or key";
      return false;
    }
    impl_->http = std::move(ssl);
  } else {
    impl_->http = std::make_unique<httplib::Server>();
  }
  impl_->mount();
  if (port == 0) {
    port_ = impl_->http->bind_to_any_port(host);
    if (port_ <= 0) {
      error = "cannot listen on " + host;
      return false;
    }
  } else {
    if (!impl_->http->bind_to_port(host, port)) {
      error = "cannot listen on " + host + ":" + std::to_string(port);
      return false;
    }
    port_ = port;
  }
  // The library listens with a backlog of 5, so a burst of new connections waits a
  // second for SYN retries; listening again on the bound socket raises the backlog.
  if (impl_->listenFd >= 0) ::listen(impl_->listenFd, 1024);
  return true;
}

void ServiceServer::run() { impl_->http->listen_after_bind(); }

void ServiceServer::stop() {
  if (impl_->http) impl_->http->stop();
}

}  // namespace kv::service
