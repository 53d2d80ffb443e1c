/*
 * Answers the service's requests: ServiceApi::handle times a request, Routes::dispatch finds its
 * handler in the table that mount fills, and record adds the outcome to the metrics and the log. A
 * handler authenticates where the route needs it, validates its input, calls the Storage and
 * leaves the answer in Call::res; it refuses by throwing HttpError, which dispatch turns into a
 * JSON error. Accounts, sessions, locks and rates live in the Storage, while the metrics, the
 * write-health flags and the hashing slots are shared in memory. libsodium must be started before
 * Routes is built, because its constructor already hashes a password.
 */
#include "service/api.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <functional>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <sstream>

#include "engine/core/json_depth.h"

namespace kv::service {

using nlohmann::json;

// ---- helpers shared with the client ------------------------------------------------

std::string base64Encode(const std::string& bytes) {
  // The macro's length counts the zero byte that sodium_bin2base64 writes at the end: 3 bytes need
  // 5 characters here, of which 4 are kept.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// Takes padded standard base64 only and refuses a text that decodes just in part. An empty text
// decodes to an empty string, which is not the same as nullopt.
std::optional<std::string> base64Decode(const std::string& text) {
  // An upper bound, cut to the real length below: 8 characters reserve 9 bytes and decode to at
  // most 6.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  // When given an end pointer, libsodium stops at the first character it cannot use and may still
  // return success, so the end must be compared with the text's end to catch trailing rubbish.
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Decodes each sequence into cp so that its value can be checked as well as its shape. The bytes
// C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9, which passes; C0 80 gives 0, too small for two bytes,
// and is refused. A NUL is valid here, so text() tests for it separately.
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
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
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

// Keeps the first byte and everything from the first @ on. The three stars are fixed, so the
// length of the hidden part does not show.
std::string maskEmail(const std::string& email) {
  auto at = email.find('@');
  if (at == std::string::npos || at == 0) return "***";
  return email.substr(0, 1) + "***" + email.substr(at);
}

namespace {

// Wall-clock time. Log lines use it directly; handlers go through Routes::now, which the
// configuration can replace.
int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Thrown by handlers to answer an error; caught in one place.
struct HttpError {
  int status;
  std::string message;
  // Zero means no retry hint: dispatch copies only a positive value into the answer.
  int retryAfterSeconds = 0;
};

// Accepts 1 to 100 letters, digits, underscores, hyphens and dots. The cast matters: isalnum is
// undefined for the negative values a plain char can hold.
bool validId(const std::string& s) {
  if (s.empty() || s.size() > 100) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// Sessions are stored, found and revoked under this hash; the token itself goes out only in the
// sign-in answer. It takes no key or salt, so the same token gives the same hash again, which the
// look-up depends on.
std::string hashToken(const std::string& token) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

// 32 random bytes written as 64 hex digits. bearer() demands exactly 64 characters after its
// prefix, so the two lengths must change together.
std::string newToken() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// Touches only A to Z, so the bytes of multi-byte UTF-8 characters stay whole whatever the locale.
// Sign-up and sign-in both pass the e-mail through it; if only one did, an address typed in
// capitals would not be found.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A 64×64 picture from the account id: a symmetric 5×5 pattern in a colour of its own,
// so two players tell their avatars apart. Encoded as PNG with zlib.
std::string avatarPng(int64_t id) {
  // Bytes 0 to 2 of the hash choose the colour and the low bits of bytes 3 to 17 the pattern. The
  // same id therefore gives the same picture each time, and nothing needs storing.
  unsigned char h[32];
  std::string seed = "avatar:" + std::to_string(id);
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), nullptr, 0);
  const int W = 64;
  // Each channel falls between 60 and 219, below the background's 240, so a filled cell stands
  // out.
  unsigned char fg[3] = {static_cast<unsigned char>(60 + h[0] % 160), static_cast<unsigned char>(60 + h[1] % 160),
                         static_cast<unsigned char>(60 + h[2] % 160)};
  // PNG wants a filter byte before each row, so this grows to 64 * (1 + 64 * 3) = 12352 bytes.
  std::string raw;
  for (int y = 0; y < W; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < W; ++x) {
      // Five cells of 12 pixels and a border of 2 on both sides make 64. Pixel 61 gives 59 / 12 =
      // 4, the last cell; pixel 62 gives 5 and falls outside. For pixels 0 and 1 the division
      // rounds to 0, so the border needs its own test.
      int cx = (x - 2) / 12, cy = (y - 2) / 12;
      bool inside = x >= 2 && y >= 2 && cx < 5 && cy < 5;
      // Mirrors the right side: columns 3 and 4 read the bits of columns 1 and 0, so 3 bytes serve
      // a row of 5 cells.
      int col = cx < 3 ? cx : 4 - cx;
      bool on = inside && (h[3 + cy * 3 + col] & 1);
      for (int k = 0; k < 3; ++k) raw.push_back(static_cast<char>(on ? fg[k] : 240));
    }
  }
  // compress() takes the buffer's capacity in zlen and replaces it with the size it wrote, so the
  // buffer starts at the worst case and is cut afterwards.
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(zlen);
  // PNG stores its lengths, sizes and checksums with the high byte first.
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
  };
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The length counts the data alone, but the checksum covers the type as well, which is why the
  // two are joined before crc32.
  auto chunk = [&](const char* type, const std::string& data) {
    be32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string ihdr;
  be32(ihdr, W);
  be32(ihdr, W);
  // The explicit length keeps the three zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", "");
  return png;
}

// The result includes the surrounding quotes, so callers join it into a line without adding their
// own.
std::string jsonEscape(const std::string& s) { return json(s).dump(); }


// Account keys of the throttling tables carry a hash of the e-mail, never the address.
std::string hashText(const std::string& s) {
  unsigned char out[16];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(s.data()), s.size(), nullptr, 0);
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

// Rounds up, so a client that waits as told does not come back early: 1500 ms left gives 2 s, 1 ms
// gives 1 s. A time already past still gives 1, since dispatch sends no hint for 0.
int retrySeconds(int64_t untilMs, int64_t nowMs) {
  return static_cast<int>(std::max<int64_t>(1, (untilMs - nowMs + 999) / 1000));
}

// Each failure past the free ones locks the key for twice as long as the last: 1 s, 2 s,
// 4 s, ... up to a quarter of an hour. Failures are forgotten a quarter of an hour after
// the last one.
constexpr int64_t kForgetFailuresMs = 15 * 60 * 1000;
// Returns how long to lock in milliseconds, 0 for no lock. With 5 free failures the 6th gives 1000
// << 0 = 1 s and the 7th 2 s; the 16th would give 1024 s and is held to 900 s.
int64_t lockFor(int64_t failures, int64_t free) {
  if (failures <= free) return 0;
  // The cap on the exponent keeps the shift within 64 bits however many failures pile up.
  int64_t doubling = std::min<int64_t>(failures - free - 1, 20);
  return std::min<int64_t>(int64_t{1000} << doubling, kForgetFailuresMs);
}

}  // namespace

// ---- metrics ------------------------------------------------------------------------

void ServiceMetrics::request(const std::string& route, int status, double seconds) {
  // One lock covers both maps, so a render never sees a request counted in one and not yet in the
  // other.
  std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
  auto& h = latency_[route];
  // Finds the first bound that is not below the time. A time above them all lands one past the
  // last bound, so counts needs one slot more than kBounds.
  size_t b = 0;
  while (b < std::size(kBounds) && seconds > kBounds[b]) ++b;
  ++h.counts[b];
  h.sum += seconds;
  ++h.total;
}

std::string ServiceMetrics::render() {
  std::ostringstream o;
  auto label = [](const std::string& v) { return jsonEscape(v); };  // a JSON string is a valid label value here
  o << "# HELP kelvora_requests_total Requests answered, by route pattern and status.\n"
       "# TYPE kelvora_requests_total counter\n";
  std::lock_guard lock(mutex_);
  for (auto& [key, n] : requests_)
    o << "kelvora_requests_total{route=" << label(key.first) << ",status=\"" << key.second << "\"} " << n << "\n";
  o << "# HELP kelvora_request_duration_seconds Time from a request's arrival to its answer.\n"
       "# TYPE kelvora_request_duration_seconds histogram\n";
  for (auto& [route, h] : latency_) {
    // The buckets are stored separately but Prometheus expects running totals: counts of 2, 3 and
    // 1 are written as 2, 5 and 6, and the +Inf bucket equals the count line below.
    int64_t cumulative = 0;
    for (size_t b = 0; b <= std::size(kBounds); ++b) {
      cumulative += h.counts[b];
      o << "kelvora_request_duration_seconds_bucket{route=" << label(route) << ",le=\"";
      if (b < std::size(kBounds))
        o << kBounds[b];
      else
        o << "+Inf";
      o << "\"} " << cumulative << "\n";
    }
    o << "kelvora_request_duration_seconds_sum{route=" << label(route) << "} " << h.sum << "\n";
    o << "kelvora_request_duration_seconds_count{route=" << label(route) << "} " << h.total << "\n";
  }
  o << "# HELP kelvora_open_connections Connections open now.\n# TYPE kelvora_open_connections gauge\n"
    << "kelvora_open_connections " << openConnections.load() << "\n";
  o << "# HELP kelvora_storage_errors_total Requests the storage failed.\n# TYPE kelvora_storage_errors_total counter\n"
    << "kelvora_storage_errors_total " << storageErrors_.load() << "\n";
  o << "# HELP kelvora_throttled_sign_ins_total Sign-ins refused with 429 (too many failures).\n"
       "# TYPE kelvora_throttled_sign_ins_total counter\n"
    << "kelvora_throttled_sign_ins_total " << throttledSignIns_.load() << "\n";
  o << "# HELP kelvora_refused_connections_total Connections closed at once (over a connection cap).\n"
       "# TYPE kelvora_refused_connections_total counter\n"
    << "kelvora_refused_connections_total " << refusedConnections_.load() << "\n";
  return o.str();
}

// ---- routes ---------------------------------------------------------------------------

struct ServiceApi::Routes {
  struct Call {
    const ApiRequest& req;
    std::vector<std::string> params;  // the path's {…} parts, in order
    ApiResponse res;
  };
  struct Route {
    // The name is the pattern as registered, such as /v1/saves/{name}. Metrics and log use it
    // instead of the real path, so ids do not each create a label of their own.
    std::string method, name;
    std::vector<std::string> parts;  // "{}" matches one segment
    std::function<void(Call&)> run;
  };

  ServiceApi& api;
  const ServerConfig& cfg;
  Storage& storage;
  std::vector<Route> routes;
  // Argon2id at the interactive cost takes 64 MiB a hash: a handful at once is enough.
  std::counting_semaphore<4> hashing{4};
  std::string dummyHash;  // verified against for unknown e-mails, so both take as long
  // Writes failing (a full disk): /health answers 503 with the cause until a write works.
  std::mutex healthMutex;
  // These three fields are read and written only under healthMutex. writeFailure may keep an old
  // cause after a recovery, so the flag has to be looked at first.
  bool writesFailing = false;
  std::string writeFailure;
  int64_t lastProbeMs = 0;

  Routes(ServiceApi& a) : api(a), cfg(a.cfg_), storage(a.storage_) {
    // Hashed at the configured cost, so checking a password against it does the same work as
    // against an account hashed at that cost.
    dummyHash = hashPassword("not a password of anyone");
    mount();
  }

  // Expiry times, locks and rate windows all use this clock, so a configured nowMs moves them
  // together. Log lines keep the system's time.
  int64_t now() const { return cfg.nowMs ? cfg.nowMs() : systemNowMs(); }

  unsigned long long opslimit() const {
    return cfg.passwordCost == PasswordCost::Min ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  }
  size_t memlimit() const {
    return cfg.passwordCost == PasswordCost::Min ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  }

  std::string hashPassword(const std::string& pw) {
    char out[crypto_pwhash_STRBYTES];
    // Waits while four hashes are running. The slot is given back before the result is examined,
    // so the throw below cannot lose it.
    hashing.acquire();
    int rc = crypto_pwhash_str(out, pw.data(), pw.size(), opslimit(), memlimit());
    hashing.release();
    if (rc != 0) throw HttpError{503, "out of memory"};
    return out;
  }
  bool verifyPassword(const std::string& hash, const std::string& pw) {
    // The stored hash carries its own salt and cost, so hashes made under an earlier cost setting
    // still verify. This shares the four slots with hashPassword.
    hashing.acquire();
    int rc = crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size());
    hashing.release();
    return rc == 0;
  }

  static json body(const ApiRequest& req) {
    // The depth is checked before parsing, so a body of thousands of open brackets is refused
    // without building a tree from it.
    if (!kv::jsonDepthWithin(req.body, 16)) throw HttpError{400, "body nests too deeply"};
    // With exceptions off, bad JSON comes back as a discarded value and is answered with 400
    // rather than ending in dispatch's 500.
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw HttpError{400, "body is not a JSON object"};
    return j;
  }
  // PostgreSQL ends a text at a NUL and SQLite keeps it: neither store takes one.
  static std::string text(const json& j, const char* key, size_t maxBytes, bool required = true) {
    // An explicit null counts as absent. An optional text then comes back empty, so the caller
    // cannot tell absent from empty without looking at the body itself.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      if (required) throw HttpError{400, std::string("missing ") + key};
      return {};
    }
    if (!it->is_string()) throw HttpError{400, std::string(key) + " is not text"};
    std::string s = it->get<std::string>();
    // The limit is in bytes, not characters: a name of at most 64 bytes holds 64 ASCII letters but
    // only 32 letters of two bytes each.
    if (s.size() > maxBytes) throw HttpError{400, std::string(key) + " is too long"};
    if (!validUtf8(s)) throw HttpError{400, std::string(key) + " is not UTF-8"};
    if (s.find('\0') != std::string::npos) throw HttpError{400, std::string(key) + " holds a NUL character"};
    return s;
  }
  static int64_t integer(const json& j, const char* key, int64_t lo, int64_t hi) {
    auto it = j.find(key);
    if (it == j.end()) throw HttpError{400, std::string("missing ") + key};
    int64_t v;
    // The test is on the JSON type, so 5 is taken while 5.0 counts as a floating-point number and
    // is refused.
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
    // NaN is neither below lo nor above hi, so the range test alone would let it through.
    if (!std::isfinite(v) || v < lo || v > hi) throw HttpError{400, std::string(key) + " is out of range"};
    return v;
  }
  static std::string id(const Call& c, size_t at) {
    // The position counts the braces of the pattern from 0: in /v1/users/{id}/saves/{name} the
    // save's name is 1.
    const std::string& s = c.params.at(at);
    if (!validId(s)) throw HttpError{400, "bad id"};
    return s;
  }
  // A body that names an account names the caller's, or the request is refused.
  static void ownBody(const json& j, int64_t account) {
    for (const char* key : {"accountId", "userId"}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      // An id may come as text or as a number: "42" and 42 both become 42 and are compared as
      // text. A body that names no account passes.
      std::string v = it->is_string() ? it->get<std::string>() : it->dump();
      if (v != std::to_string(account)) throw HttpError{403, "not your account"};
    }
  }
  static std::string param(const ApiRequest& req, const char* name, const char* fallback) {
    auto it = req.query.find(name);
    // The fallback stands in only for an absent parameter. One that is present but empty is
    // returned as it is, for the caller to judge.
    return it == req.query.end() ? fallback : it->second;
  }

  static std::string bearer(const ApiRequest& req) {
    const std::string& h = req.authorization;
    const std::string prefix = "Bearer ";
    // The length is tested first, 7 + 64 characters. Wrong digits are not caught here; their hash
    // simply finds no session in authenticate.
    if (h.size() != prefix.size() + 64 || h.compare(0, prefix.size(), prefix) != 0) throw HttpError{401, "sign in first"};
    return h.substr(prefix.size());
  }
  int64_t authenticate(Call& c) {
    auto acct = storage.sessionAccount(hashToken(bearer(c.req)), now());
    if (!acct) throw HttpError{401, "sign in first"};
    // Set as soon as the caller is known, so the log line names the account even when the handler
    // refuses the request later.
    c.res.account = *acct;
    return *acct;
  }

  static void reply(ApiResponse& res, int status, const json& j) {
    // Changes only these three fields, so the route, account and retry hint already in the answer
    // survive when dispatch writes an error over it.
    res.status = status;
    res.contentType = "application/json";
    res.body = j.dump();
  }

  // Ids go out as text because JSON readers that hold numbers as doubles are exact only up to
  // 2^53. The password hash in the account must stay out of this object.
  static json userJson(const Account& a) { return {{"id", std::to_string(a.id)}, {"name", a.name}, {"email", a.email}}; }

  json saveJson(const SaveRecord& s) {
    // A record without data is sent as null, while a save of zero bytes is sent as an empty text.
    // getSave answers 200 in both cases.
    return {{"name", s.name},
            {"version", s.version},
            {"modifiedUnixMs", s.modifiedUnixMs},
            {"description", s.description},
            {"playedSeconds", s.playedSeconds},
            {"data", s.data ? json(base64Encode(*s.data)) : json(nullptr)}};
  }

  void getSave(int64_t account, const std::string& name, ApiResponse& res) {
    reply(res, 200, saveJson(storage.readSave(account, name)));
  }

  void putSave(int64_t account, const std::string& name, Call& c) {
    json j = body(c.req);
    ownBody(j, account);
    SaveWrite w;
    // The version the client's copy is based on. The storage compares and writes in one call; when
    // it declines, the client gets 409 with the version the storage reports.
    w.baseVersion = integer(j, "baseVersion", 0, INT64_MAX);
    auto data = j.find("data");
    if (data == j.end() || !data->is_string()) throw HttpError{400, "missing data"};
    auto bytes = base64Decode(data->get<std::string>());
    if (!bytes) throw HttpError{400, "data is not base64"};
    // Measured after decoding, so the limit is on the saved bytes and not on their base64 text,
    // which is a third longer.
    if (bytes->size() > cfg.maxSave) throw HttpError{413, "saved game too large"};
    w.data = std::move(*bytes);
    // Absent or null leaves the field as SaveWrite made it, which lets the storage tell it from a
    // description sent empty.
    if (j.contains("description") && !j["description"].is_null()) w.description = text(j, "description", 1024);
    if (j.contains("playedSeconds") && !j["playedSeconds"].is_null())
      w.playedSeconds = number(j, "playedSeconds", 0, 1e12);
    w.nowMs = now();
    auto r = storage.writeSave(account, name, w);
    if (!r.ok) {
      // Replied rather than thrown, because an HttpError carries only a message and the client
      // needs the version too.
      reply(c.res, 409, {{"error", "conflict"}, {"version", r.version}});
      return;
    }
    reply(c.res, 200, {{"version", r.version}});
  }

  json scoreJson(const ScoreRow& r) {
    return {{"userId", std::to_string(r.accountId)}, {"rank", r.rank}, {"value", r.value},
            {"formatted", std::to_string(r.value)}};
  }

  void add(const char* method, const char* pattern, std::function<void(Call&)> run) {
    Route r{method, pattern, {}, std::move(run)};
    std::string p = pattern;
    // Starts past the leading slash: /v1/saves/{name} becomes v1, saves and {}. A pattern must not
    // hold an empty segment, since front() needs a character to look at.
    for (size_t at = 1; at <= p.size();) {
      size_t slash = p.find('/', at);
      std::string part = p.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      r.parts.push_back(part.front() == '{' ? "{}" : part);
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    routes.push_back(std::move(r));
  }

  static std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    // A path without a leading slash yields no segments and so matches no route.
    if (path.empty() || path[0] != '/') return out;
    for (size_t at = 1; at <= path.size();) {
      size_t slash = path.find('/', at);
      // Empty segments are kept: /v1/me/ gives v1, me and an empty third, so it does not match the
      // two parts of /v1/me.
      out.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    return out;
  }

  ApiResponse dispatch(const ApiRequest& req) {
    auto segs = segments(req.path);
    // Remembers that some route had this path under another method, which decides between 405 and
    // 404 at the end.
    bool pathKnown = false;
    for (auto& r : routes) {
      if (r.parts.size() != segs.size()) continue;
      std::vector<std::string> params;
      bool match = true;
      for (size_t i = 0; i < segs.size() && match; ++i) {
        if (r.parts[i] == "{}")
          params.push_back(segs[i]);
        else
          match = r.parts[i] == segs[i];
      }
      if (!match) continue;
      pathKnown = true;
      if (r.method != req.method) continue;
      // The first route that fits both path and method is run and the search ends there. The Call
      // holds the request by reference and must not outlive this dispatch.
      Call c{req, std::move(params), {}};
      c.res.route = r.name;
      bool writes = req.method != "GET";
      try {
        r.run(c);
        // A thrown refusal skips this line, so a request turned away with an HttpError does not
        // clear the failing state.
        if (writes && c.res.status < 500) writesWorked();
      } catch (const HttpError& e) {
        reply(c.res, e.status, {{"error", e.message}});
        if (e.retryAfterSeconds > 0) c.res.retryAfterSeconds = e.retryAfterSeconds;
      } catch (const StorageError& e) {
        // The client is told only that the storage is unavailable; the cause goes to the log and,
        // for requests other than GET, to the health state.
        reply(c.res, 503, {{"error", "storage unavailable"}});
        api.metrics_.storageError();
        if (writes) writesFailed(e.what());
        api.logText(std::string("storage failure: ") + e.what());
      } catch (const std::exception& e) {
        reply(c.res, 500, {{"error", "internal error"}});
        api.logText(std::string("internal failure: ") + e.what());
      }
      return c.res;
    }
    ApiResponse res;
    // The route name stays empty here, so requests for unknown paths share one metrics entry
    // instead of adding one for each path tried.
    reply(res, pathKnown ? 405 : 404, {{"error", pathKnown ? "method not allowed" : "no such route"}});
    return res;
  }

  void writesFailed(const std::string& why) {
    std::lock_guard lock(healthMutex);
    writesFailing = true;
    writeFailure = why;
  }
  void writesWorked() {
    std::lock_guard lock(healthMutex);
    writesFailing = false;
  }
  // Empty while writes work; else why they do not. While they fail, a trial write at most
  // once a second finds out when they work again.
  std::string writeTrouble() {
    // A unique_lock, because the lock is let go before the trial write: writesWorked and
    // writesFailed take the same mutex and would deadlock if it were still held.
    std::unique_lock lock(healthMutex);
    if (!writesFailing) return {};
    int64_t t = now();
    // With the last trial at 5000, a call at 5400 repeats the known cause and one at 6000 tries
    // again. A call at 3000 also tries, so a clock set back does not stop the trials.
    if (t - lastProbeMs < 1000 && t >= lastProbeMs) return writeFailure;
    // Noted before unlocking, so callers arriving during the trial report the known cause instead
    // of starting their own.
    lastProbeMs = t;
    lock.unlock();
    try {
      storage.probeWrite(t);
      writesWorked();
      return {};
    } catch (const StorageError& e) {
      writesFailed(e.what());
      return e.what();
    }
  }

  void throttleRate(const std::string& key, int limit, int64_t windowMs, const char* message) {
    // The same moment is used to take from the rate and to work out the wait. Each use has its own
    // key prefix, so sign-ups and replay checks do not spend each other's allowance.
    int64_t t = now();
    auto r = storage.takeRate(key, limit, windowMs, t);
    if (!r.allowed) throw HttpError{429, message, retrySeconds(r.retryAtMs, t)};
  }

  // Called once, from the constructor. The table does not change afterwards, so dispatch can read
  // it without a lock; the handlers capture this, so the Routes object must stay where it was
  // built.
  void mount() {
    add("GET", "/health", [this](Call& c) {
      // Asked first, so that an unreachable storage is reported as such without going on to a
      // trial write.
      if (!storage.ping()) {
        reply(c.res, 503, {{"ok", false}, {"error", "the storage does not answer"}});
        return;
      }
      std::string trouble = writeTrouble();
      if (!trouble.empty()) {
        reply(c.res, 503, {{"ok", false}, {"error", "writes fail: " + trouble}});
        return;
      }
      reply(c.res, 200, {{"ok", true}});
    });
    add("GET", "/metrics", [this](Call& c) {
      c.res.status = 200;
      c.res.contentType = "text/plain; version=0.0.4";
      c.res.body = api.metrics_.render();
    });

    add("POST", "/v1/accounts", [this](Call& c) {
      json j = body(c.req);
      std::string name = text(j, "name", 64);
      std::string email = lowerAscii(text(j, "email", 254));
      std::string password = text(j, "password", 1024);
      if (name.empty()) throw HttpError{400, "name is empty"};
      auto at = email.find('@');
      if (at == std::string::npos || at == 0 || at + 1 == email.size()) throw HttpError{400, "e-mail is not valid"};
      if (password.size() < 8) throw HttpError{400, "password is too short"};
      // The look-up comes before the throttle and the hash, so a taken e-mail costs neither a
      // sign-up from the hourly allowance nor 64 MiB of work.
      if (storage.accountByEmail(email)) throw HttpError{409, "e-mail taken"};
      throttleRate("signup:" + c.req.clientAddress, cfg.signUpsPerHour, 3600 * 1000, "too many new accounts");
      auto id = storage.createAccount(name, email, hashPassword(password));
      // Two sign-ups with one e-mail can both pass the look-up above while neither has been
      // stored; the loser is caught here.
      if (!id) throw HttpError{409, "e-mail taken"};
      c.res.account = *id;
      reply(c.res, 201, {{"id", std::to_string(*id)}});
    });

    add("POST", "/v1/sessions", [this](Call& c) {
      json j = body(c.req);
      std::string email = lowerAscii(text(j, "email", 254));
      std::string password = text(j, "password", 1024);
      const std::string accountKey = "signin:account:" + hashText(email);
      const std::string addressKey = "signin:address:" + c.req.clientAddress;
      int64_t t = now();
      // The later of the two locks counts. An attempt made while locked is refused before the
      // password is checked and adds no failure.
      int64_t locked = std::max(storage.lockedUntil(accountKey), storage.lockedUntil(addressKey));
      if (locked > t) {
        api.metrics_.throttledSignIn();
        throw HttpError{429, "too many failed sign-ins", retrySeconds(locked, t)};
      }
      auto acct = storage.accountByEmail(email);
      // For an unknown e-mail the comma runs the verification for its cost and then discards the
      // result, so the answer is false even if the password matches the dummy.
      bool ok = acct ? verifyPassword(acct->passwordHash, password) : (verifyPassword(dummyHash, password), false);
      if (!ok) {
        // One address may serve several players, so it gets four times the free failures: a
        // setting of 5 gives 5 for the account and 20 for the address.
        const std::pair<const std::string*, int64_t> keys[] = {{&accountKey, cfg.signInFreeFailures},
                                                                {&addressKey, 4LL * cfg.signInFreeFailures}};
        for (auto& [key, free] : keys) {
          int64_t n = storage.addFailure(*key, t, kForgetFailuresMs);
          if (int64_t ms = lockFor(n, free)) storage.lockUntil(*key, t + ms);
        }
        throw HttpError{401, "wrong e-mail or password"};
      }
      // Only the account's count is cleared. The address keeps its own, so signing in to one
      // account does not wipe out failures made against others.
      storage.clearFailures(accountKey);
      std::string token = newToken();
      // Computed in 64 bits: 30 days are already 2,592,000,000 ms, more than a 32-bit int holds.
      int64_t expires = t + int64_t{cfg.tokenDays} * 24 * 3600 * 1000;
      storage.deleteExpiredSessions(t);
      storage.createSession(hashToken(token), acct->id, expires);
      c.res.account = acct->id;
      reply(c.res, 200, {{"token", token}, {"expiresAt", expires}, {"user", userJson(*acct)}});
    });

    add("DELETE", "/v1/sessions", [this](Call& c) {
      authenticate(c);
      // Ends only the session whose token was sent; the account's other sessions stay.
      storage.revokeSession(hashToken(bearer(c.req)));
      c.res.status = 204;
      c.res.body.clear();
    });

    add("GET", "/v1/me", [this](Call& c) {
      auto acct = storage.accountById(authenticate(c));
      // A session can be valid while its account is not found; the caller then has to sign in
      // again.
      if (!acct) throw HttpError{401, "sign in first"};
      reply(c.res, 200, userJson(*acct));
    });

    add("GET", "/v1/me/avatar", [this](Call& c) {
      c.res.body = avatarPng(authenticate(c));
      c.res.contentType = "image/png";
    });

    add("GET", "/v1/saves/{name}", [this](Call& c) {
      int64_t a = authenticate(c);
      getSave(a, id(c, 0), c.res);
    });
    add("PUT", "/v1/saves/{name}", [this](Call& c) {
      int64_t a = authenticate(c);
      putSave(a, id(c, 0), c);
    });
    auto ownPath = [](const Call& c, int64_t account) {
      // Compared as text, so 007 is not taken for account 7. The check needs the id from
      // authenticate and therefore runs after it.
      if (c.params.at(0) != std::to_string(account)) throw HttpError{403, "not your account"};
    };
    add("GET", "/v1/users/{id}/saves/{name}", [this, ownPath](Call& c) {
      int64_t a = authenticate(c);
      ownPath(c, a);
      getSave(a, id(c, 1), c.res);
    });
    add("PUT", "/v1/users/{id}/saves/{name}", [this, ownPath](Call& c) {
      int64_t a = authenticate(c);
      ownPath(c, a);
      putSave(a, id(c, 1), c);
    });

    add("POST", "/v1/achievements/{id}/progress", [this](Call& c) {
      int64_t a = authenticate(c);
      std::string ach = id(c, 0);
      json j = body(c.req);
      ownBody(j, a);
      auto r = storage.reportProgress(a, ach, number(j, "percent", 0, 100));
      reply(c.res, 200, {{"id", r.id}, {"percent", r.percent}, {"unlocked", r.unlocked}});
    });
    add("POST", "/v1/achievements/{id}/increment", [this](Call& c) {
      int64_t a = authenticate(c);
      std::string ach = id(c, 0);
      json j = body(c.req);
      ownBody(j, a);
      auto r = storage.incrementAchievement(a, ach, integer(j, "steps", 1, 10000), cfg.achievementSteps);
      reply(c.res, 200, {{"id", r.id}, {"steps", r.steps}, {"unlocked", r.unlocked}});
    });
    add("GET", "/v1/achievements", [this](Call& c) {
      json out = json::array();
      for (auto& r : storage.achievements(authenticate(c)))
        out.push_back({{"id", r.id}, {"percent", r.percent}, {"steps", r.steps},
                       {"totalSteps", r.steps > 0 ? cfg.achievementSteps : 0}, {"unlocked", r.unlocked}});
      reply(c.res, 200, out);
    });

    add("POST", "/v1/leaderboards/{id}/scores", [this](Call& c) { postScore(c); });
    add("GET", "/v1/leaderboards/{id}/scores", [this](Call& c) { scorePage(c); });
    add("GET", "/v1/leaderboards/{id}/replays/{account}", [this](Call& c) { getReplay(c); });

    add("POST", "/v1/users/lookup", [this](Call& c) {
      // The result is not needed: any signed-in player may look up names.
      authenticate(c);
      json j = body(c.req);
      auto ids = j.find("ids");
      if (ids == j.end() || !ids->is_array() || ids->size() > 100) throw HttpError{400, "ids is a list of at most 100"};
      std::vector<int64_t> wanted;
      for (auto& v : *ids) {
        if (!v.is_string()) throw HttpError{400, "ids are text"};
        std::string s = v.get<std::string>();
        // Ids that cannot be accounts are skipped, so one bad entry does not spoil the list. Up to
        // 18 digits fit in 64 bits, so stoll cannot overflow.
        if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) continue;
        wanted.push_back(std::stoll(s));
      }
      json out = json::array();
      // Only id and name are sent, since the accounts found are other players' and their e-mails
      // are not for the caller.
      for (auto& a : storage.accountsByIds(wanted)) out.push_back({{"id", std::to_string(a.id)}, {"name", a.name}});
      reply(c.res, 200, out);
    });

    add("POST", "/v1/events/{id}", [this](Call& c) {
      int64_t a = authenticate(c);
      std::string ev = id(c, 0);
      json j = body(c.req);
      ownBody(j, a);
      storage.incrementEvent(a, ev, integer(j, "steps", 1, 10000));
      c.res.status = 204;
      c.res.body.clear();
    });
  }

  void postScore(Call& c) {
    int64_t a = authenticate(c);
    std::string board = id(c, 0);
    json j = body(c.req);
    ownBody(j, a);
    int64_t score = integer(j, "score", 0, cfg.maxScore);
    std::optional<std::string> replay = replayOf(j);
    // A check plays a whole round: bound them per account before paying for one, so a flood
    // of posts is refused cheaply. Honest play posts (and so checks) within the score limit.
    if (replay && cfg.checkReplay)
      throttleRate("check:" + std::to_string(a), cfg.scoresPerMinute, 60 * 1000, "too many scores");
    checkScore(a, board, score, replay);
    // Read after the check, which can take a while, so the score's time and its rate window start
    // from the moment it is posted.
    int64_t t = now();
    auto post = storage.postScoreWithin(a, board, score, t, "score:" + std::to_string(a), cfg.scoresPerMinute, 60 * 1000);
    if (!post.rate.allowed) throw HttpError{429, "too many scores", retrySeconds(post.rate.retryAtMs, t)};
    // Reached only when the replay has passed the check and the rate allowed the post, so
    // unchecked replays are not kept.
    if (replay && cfg.checkReplay) storage.keepReplay(a, board, score, *replay);
    reply(c.res, 200, {{"best", post.best}});
  }

  // The post's replay, decoded; none when it carries none.
  std::optional<std::string> replayOf(const json& j) const {
    // Only an absent key means no replay; an explicit null is refused below as not being text.
    if (!j.contains("replay")) return std::nullopt;
    // The length of the text is bounded before it is copied and decoded: a maxReplay of 3000
    // allows 3000 / 3 * 4 + 4 = 4004 characters.
    const json& r = j["replay"];
    if (!r.is_string() || r.get_ref<const std::string&>().size() > cfg.maxReplay / 3 * 4 + 4)
      throw HttpError{400, "replay must be a base64 text of at most " + std::to_string(cfg.maxReplay) + " bytes"};
    auto bytes = base64Decode(r.get<std::string>());
    if (!bytes) throw HttpError{400, "replay is not base64"};
    return bytes;
  }

  // A score is taken only when its replay reaches it: the replay is played by the game's
  // own simulation. A refusal is a log line: a client posting what it did not play is
  // worth knowing about.
  void checkScore(int64_t account, const std::string& board, int64_t score, const std::optional<std::string>& replay) {
    // Without a configured check, scores are taken as posted, with or without a replay.
    if (!cfg.checkReplay) return;
    std::string why;
    if (!replay) {
      why = "the score carries no replay";
    } else {
      ReplayCheckResult r = cfg.checkReplay(*replay);
      // The replay may reach more than was posted: 120 reached backs a post of 100, but not one of
      // 130.
      if (!r.reached) why = r.reason;
      else if (r.score < score) why = "the replay reaches " + std::to_string(r.score) + ", not " + std::to_string(score);
    }
    if (why.empty()) return;
    api.logLine(json{{"t", systemNowMs()}, {"event", "score_refused"}, {"account", account}, {"board", board},
                     {"score", score}, {"reason", why}}.dump());
    throw HttpError{422, "score refused: " + why};
  }

  // The replay kept with an account's best checked score on a board.
  void getReplay(Call& c) {
    authenticate(c);
    std::string board = id(c, 0);
    const std::string& who = c.params.at(1);
    // An account that is not a number is answered like one without a replay. The limit of 18
    // digits keeps stoll below in range.
    if (who.empty() || who.size() > 18 || who.find_first_not_of("0123456789") != std::string::npos)
      throw HttpError{404, "no replay"};
    auto r = storage.replayOf(std::stoll(who), board);
    if (!r) throw HttpError{404, "no replay"};
    reply(c.res, 200, {{"score", r->score}, {"replay", base64Encode(r->replay)}});
  }

  void scorePage(Call& c) {
    int64_t a = authenticate(c);
    const std::string& board = c.params.at(0);
    // A bad board id is an ordinary answer with valid set to false, not the 400 that id() would
    // throw, so the name is read from the params directly.
    if (!validId(board)) {
      reply(c.res, 200, {{"valid", false}, {"title", ""}, {"scores", json::array()}, {"playerScore", nullptr}});
      return;
    }
    ScoreQuery q;
    q.board = board;
    q.accountId = a;
    q.nowMs = now();
    std::string start = param(c.req, "start", "top");
    if (start != "top" && start != "player") throw HttpError{400, "start is top or player"};
    q.playerCentered = start == "player";
    std::string rows = param(c.req, "rows", "10");
    // At most three digits reach stoi, so it cannot throw; 0 and values such as 999 are left to
    // the range test after it.
    if (rows.empty() || rows.size() > 3 || rows.find_first_not_of("0123456789") != std::string::npos)
      throw HttpError{400, "rows is 1 to 50"};
    q.rows = std::stoi(rows);
    if (q.rows < 1 || q.rows > 50) throw HttpError{400, "rows is 1 to 50"};
    std::string collection = param(c.req, "collection", "public");
    if (collection != "public" && collection != "social") throw HttpError{400, "collection is public or social"};
    std::string span = param(c.req, "span", "all");
    if (span == "weekly")
      q.span = ScoreSpan::Weekly;
    else if (span == "daily")
      q.span = ScoreSpan::Daily;
    else if (span != "all")
      throw HttpError{400, "span is all, weekly or daily"};
    auto page = storage.scores(q);
    json scores = json::array();
    for (auto& r : page.rows) scores.push_back(scoreJson(r));
    reply(c.res, 200, {{"valid", true}, {"title", board}, {"scores", scores},
                       {"playerScore", page.player ? scoreJson(*page.player) : json(nullptr)}});
  }
};

ServiceApi::ServiceApi(Storage& storage, ServerConfig config) : cfg_(std::move(config)), storage_(storage) {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure and
  // several ServiceApi objects can be made.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  // Routes keeps references to this object, its configuration and its storage, so the ServiceApi
  // must not move while it exists.
  routes_ = std::make_unique<Routes>(*this);
}

// Defined here, where Routes is a complete type, as the unique_ptr needs for deleting it.
ServiceApi::~ServiceApi() = default;

// Names the two requests that run a password hash, so a caller can tell them apart before handling
// them. It repeats paths from mount and must be kept in step with them.
bool ServiceApi::hashes(const ApiRequest& req) {
  return req.method == "POST" && (req.path == "/v1/accounts" || req.path == "/v1/sessions");
}

ApiResponse ServiceApi::handle(const ApiRequest& req) {
  // The steady clock is not affected when the system time is set, so a duration cannot come out
  // negative.
  auto start = std::chrono::steady_clock::now();
  ApiResponse res = routes_->dispatch(req);
  record(req.method, res, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return res;
}

// Logs the route pattern and not the path, so ids from the address do not reach the line. An
// account of 0 means nobody was identified and is written as null.
void ServiceApi::record(const std::string& method, const ApiResponse& res, double seconds) {
  metrics_.request(res.route, res.status, seconds);
  char msText[32];
  // Seconds become milliseconds with two decimals: 0.01234 is written as 12.34.
  snprintf(msText, sizeof msText, "%.2f", seconds * 1000);
  emit("{\"t\":" + std::to_string(systemNowMs()) + ",\"method\":" + jsonEscape(method) +
       ",\"route\":" + jsonEscape(res.route) + ",\"status\":" + std::to_string(res.status) + ",\"ms\":" + msText +
       ",\"account\":" + (res.account ? std::to_string(res.account) : std::string("null")) + "}");
}

void ServiceApi::emit(const std::string& line) {
  if (cfg_.logLine)
    cfg_.logLine(line);
  else
    fprintf(stderr, "%s\n", line.c_str());
}

void ServiceApi::logText(const std::string& message) {
  // The escaping turns line breaks in an exception's text into \n, so each message stays on one
  // log line.
  emit("{\"t\":" + std::to_string(systemNowMs()) + ",\"message\":" + jsonEscape(message) + "}");
}

}  // namespace kv::service
