// Leaderboard ranks from Redis sorted sets in front of the SQL storage. Counting the
// entries above a player in a database index costs time in proportion to the rank (a
// few hundred milliseconds at a million players); a sorted set answers a rank or a page
// in logarithmic time. The database stays the record: every best is written there first,
// then mirrored into the set; a set that is missing (a new Redis, a flushed one) is
// rebuilt from the database on first use, and reads fall back to the database while
// Redis does not answer. One set per board, span and period, ordered as the index is:
// the score is -value, ties by the member "<at_ms>:<account>" (zero-padded), and a hash
// beside it names each account's one member.
#include <hiredis/hiredis.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "service/sql_storage.h"

namespace kv::service {
namespace {

// Keeps an account's better entry only, so the order in which processes mirror their
// writes never matters.
const std::string kKeepBestFn = R"(
local function keepBest(set, members, account, score, member)
  local old = redis.call('HGET', members, account)
  if old then
    if old == member then return 0 end
    local s = tonumber(redis.call('ZSCORE', set, old))
    local n = tonumber(score)
    if s and (s < n or (s == n and old < member)) then return 0 end
    redis.call('ZREM', set, old)
  end
  redis.call('ZADD', set, score, member)
  redis.call('HSET', members, account, member)
  return 1
end
)";
const std::string kKeepBest = kKeepBestFn + "return keepBest(KEYS[1], KEYS[2], ARGV[1], ARGV[2], ARGV[3])\n";

// A whole page in one round trip: the caller's entry mirrored, its rank, and the rows of
// the top or of the caller's neighbourhood (half a page above, filled from the other side
// near either end). nil while the set is not built.
// KEYS: set, members, built. ARGV: "top"|"player", rows[, account, score, member].
const std::string kPage = kKeepBestFn + R"(
if redis.call('EXISTS', KEYS[3]) == 0 then return false end
local rank = -1
if ARGV[3] then
  keepBest(KEYS[1], KEYS[2], ARGV[3], ARGV[4], ARGV[5])
  rank = redis.call('ZRANK', KEYS[1], ARGV[5]) or -1
end
local rows = tonumber(ARGV[2])
local start = 0
if ARGV[1] == 'player' and rank >= 0 then
  start = rank - math.min(math.floor(rows / 2), rank)
  local count = redis.call('ZCARD', KEYS[1])
  if start + rows > count then start = math.max(0, count - rows) end
end
return {rank, start, redis.call('ZRANGE', KEYS[1], start, start + rows - 1, 'WITHSCORES')}
)";

// Beyond 2^53 a double no longer holds every whole number: such boards stay in SQL.
constexpr int64_t kExact = int64_t{1} << 53;

struct RedisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Reply {
  redisReply* r = nullptr;
  explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  Reply(const Reply&) = delete;
};

class RedisConn {
 public:
  explicit RedisConn(const std::string& address) {
    timeval t{1, 0};
    if (address.rfind("unix:", 0) == 0) {
      c_ = redisConnectUnixWithTimeout(address.substr(5).c_str(), t);
    } else {
      auto colon = address.rfind(':');
      std::string host = address.substr(0, colon);
      int port = colon == std::string::npos ? 6379 : std::atoi(address.c_str() + colon + 1);
      c_ = redisConnectWithTimeout(host.c_str(), port, t);
    }
    if (!c_ || c_->err) {
      std::string why = c_ ? c_->errstr : "out of memory";
      if (c_) redisFree(c_);
      c_ = nullptr;
      throw RedisError("cannot connect to Redis: " + why);
    }
    redisSetTimeout(c_, t);
    sha_ = load(kKeepBest);
    pageSha_ = load(kPage);
  }
  ~RedisConn() {
    if (c_) redisFree(c_);
  }
  // Sends the commands at once, then reads every reply.
  std::vector<std::unique_ptr<Reply>> pipeline(const std::vector<std::vector<std::string>>& commands) {
    for (auto& cmd : commands) {
      std::vector<const char*> argv;
      std::vector<size_t> lens;
      for (auto& a : cmd) {
        argv.push_back(a.data());
        lens.push_back(a.size());
      }
      redisAppendCommandArgv(c_, static_cast<int>(argv.size()), argv.data(), lens.data());
    }
    std::vector<std::unique_ptr<Reply>> out;
    for (size_t i = 0; i < commands.size(); ++i) {
      void* r = nullptr;
      if (redisGetReply(c_, &r) != REDIS_OK) throw RedisError(std::string("Redis: ") + c_->errstr);
      out.push_back(std::make_unique<Reply>(r));
      if (out.back()->r->type == REDIS_REPLY_ERROR) throw RedisError(std::string("Redis: ") + out.back()->r->str);
    }
    return out;
  }
  const std::string& sha() const { return sha_; }
  const std::string& pageSha() const { return pageSha_; }

 private:
  std::string load(const std::string& script) {
    Reply r(redisCommand(c_, "SCRIPT LOAD %b", script.data(), script.size()));
    if (!r.r || r.r->type != REDIS_REPLY_STRING) throw RedisError("Redis does not take the script");
    return r.r->str;
  }

  redisContext* c_ = nullptr;
  std::string sha_, pageSha_;
};

std::string padded(int64_t v, int width) {
  char buf[32];
  snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  return buf;
}

class RedisRankedStorage final : public Storage {
 public:
  RedisRankedStorage(std::unique_ptr<SqlStorage> inner, std::string address)
      : inner_(std::move(inner)), address_(std::move(address)) {
    // Fails at start when Redis is named but does not answer.
    Lease c(*this);
    c.done();
  }

  bool ping() override { return inner_->ping(); }
  std::optional<int64_t> createAccount(const std::string& n, const std::string& e, const std::string& h) override {
    return inner_->createAccount(n, e, h);
  }
  std::optional<Account> accountByEmail(const std::string& e) override { return inner_->accountByEmail(e); }
  std::optional<Account> accountById(int64_t id) override { return inner_->accountById(id); }
  std::vector<Account> accountsByIds(const std::vector<int64_t>& ids) override { return inner_->accountsByIds(ids); }
  void createSession(const std::string& t, int64_t a, int64_t x) override { inner_->createSession(t, a, x); }
  std::optional<int64_t> sessionAccount(const std::string& t, int64_t now) override {
    return inner_->sessionAccount(t, now);
  }
  void revokeSession(const std::string& t) override { inner_->revokeSession(t); }
  void deleteExpiredSessions(int64_t now) override { inner_->deleteExpiredSessions(now); }
  SaveRecord readSave(int64_t a, const std::string& n) override { return inner_->readSave(a, n); }
  SaveWriteResult writeSave(int64_t a, const std::string& n, const SaveWrite& w) override {
    return inner_->writeSave(a, n, w);
  }
  AchievementRecord reportProgress(int64_t a, const std::string& id, double p) override {
    return inner_->reportProgress(a, id, p);
  }
  AchievementRecord incrementAchievement(int64_t a, const std::string& id, int64_t s, int64_t u) override {
    return inner_->incrementAchievement(a, id, s, u);
  }
  std::vector<AchievementRecord> achievements(int64_t a) override { return inner_->achievements(a); }
  void incrementEvent(int64_t a, const std::string& id, int64_t s) override { inner_->incrementEvent(a, id, s); }
  int64_t eventCount(int64_t a, const std::string& id) override { return inner_->eventCount(a, id); }
  RateAnswer takeRate(const std::string& k, int l, int64_t w, int64_t now) override {
    return inner_->takeRate(k, l, w, now);
  }
  int64_t addFailure(const std::string& k, int64_t now, int64_t f) override { return inner_->addFailure(k, now, f); }
  void lockUntil(const std::string& k, int64_t u) override { inner_->lockUntil(k, u); }
  int64_t lockedUntil(const std::string& k) override { return inner_->lockedUntil(k); }
  void clearFailures(const std::string& k) override { inner_->clearFailures(k); }
  void probeWrite(int64_t now) override { inner_->probeWrite(now); }
  void keepReplay(int64_t a, const std::string& b, int64_t v, const std::string& r) override {
    inner_->keepReplay(a, b, v, r);
  }
  std::optional<ReplayRecord> replayOf(int64_t a, const std::string& b) override { return inner_->replayOf(a, b); }

  int64_t postScore(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs) override {
    int64_t best = inner_->postScore(accountId, board, value, nowMs);
    mirror(accountId, board, nowMs);
    return best;
  }

  LimitedPost postScoreWithin(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs,
                              const std::string& limitKey, int limit, int64_t windowMs) override {
    auto post = inner_->postScoreWithin(accountId, board, value, nowMs, limitKey, limit, windowMs);
    if (post.rate.allowed) mirror(accountId, board, nowMs);
    return post;
  }

  // Copies the account's bests on the board from the database into the sets.
  void mirror(int64_t accountId, const std::string& board, int64_t nowMs) {
    try {
      Lease c(*this);
      std::vector<std::vector<std::string>> cmds;
      for (auto& e : inner_->bestsOf(accountId, board, nowMs)) cmds.push_back(keepBest(*c, board, e));
      (*c).pipeline(cmds);
      c.done();
    } catch (const RedisError&) {
      // The database has it; the set catches up when this account reads or is rebuilt.
    }
  }

  ScorePageRecord scores(const ScoreQuery& q) override {
    int64_t period = q.span == ScoreSpan::Daily ? dayOf(q.nowMs) : q.span == ScoreSpan::Weekly ? weekOf(q.nowMs) : 0;
    std::string key = setKey(q.board, q.span, period);
    try {
      Lease c(*this);
      // The caller's own entry is read from the database and mirrored by the page script,
      // so a player always sees their latest best even if a mirror write was missed.
      std::optional<SqlStorage::BestEntry> mine;
      for (auto& e : inner_->bestsOf(q.accountId, q.board, q.nowMs))
        if (e.span == q.span) mine = e;
      if (mine && std::llabs(mine->negValue) >= kExact) return inner_->scores(q);
      std::vector<std::string> cmd = {"EVALSHA", (*c).pageSha(), "3", key, key + ":members", key + ":built",
                                      q.playerCentered ? "player" : "top", std::to_string(q.rows)};
      if (mine) cmd.insert(cmd.end(), {std::to_string(q.accountId), std::to_string(mine->negValue), member(*mine)});
      auto r = (*c).pipeline({cmd});
      if (r[0]->r->type == REDIS_REPLY_NIL) {
        if (!rebuild(*c, q.board, q.span, period)) return inner_->scores(q);
        r = (*c).pipeline({cmd});
        if (r[0]->r->type == REDIS_REPLY_NIL) return inner_->scores(q);
      }
      auto* answer = r[0]->r;
      if (answer->type != REDIS_REPLY_ARRAY || answer->elements != 3) throw RedisError("Redis: a page of another form");
      int64_t rank = answer->element[0]->integer, start = answer->element[1]->integer;
      ScorePageRecord page;
      if (mine && rank >= 0) page.player = ScoreRow{q.accountId, rank + 1, -mine->negValue};
      auto* list = answer->element[2];
      for (size_t i = 0; i + 1 < list->elements; i += 2) {
        std::string m = list->element[i]->str;
        int64_t account = std::stoll(m.substr(m.find(':') + 1));
        int64_t neg = std::llround(std::stod(list->element[i + 1]->str));
        page.rows.push_back(ScoreRow{account, start + static_cast<int64_t>(i / 2) + 1, -neg});
      }
      c.done();
      return page;
    } catch (const RedisError&) {
      return inner_->scores(q);
    }
  }

 private:
  // A connection borrowed from a small pool; one that failed is closed, not returned.
  class Lease {
   public:
    explicit Lease(RedisRankedStorage& s) : s_(s) {
      {
        std::lock_guard lock(s.mutex_);
        if (!s.idle_.empty()) {
          conn_ = std::move(s.idle_.back());
          s.idle_.pop_back();
        }
      }
      if (conn_) return;
      // After a failed connection, requests go to the database for a second rather than
      // each wait for a Redis that is not there.
      auto now = std::chrono::steady_clock::now();
      if (now < s.retryAt_.load()) throw RedisError("Redis did not answer a moment ago");
      try {
        conn_ = std::make_unique<RedisConn>(s.address_);
      } catch (const RedisError&) {
        s.retryAt_ = now + std::chrono::seconds(1);
        throw;
      }
    }
    ~Lease() {
      if (!ok_) return;
      std::lock_guard lock(s_.mutex_);
      if (s_.idle_.size() < 16) s_.idle_.push_back(std::move(conn_));
    }
    void done() { ok_ = true; }
    RedisConn& operator*() { return *conn_; }

   private:
    RedisRankedStorage& s_;
    std::unique_ptr<RedisConn> conn_;
    bool ok_ = false;
  };

  static std::string setKey(const std::string& board, ScoreSpan span, int64_t period) {
    return "kelvora:board:" + board + ":" + std::to_string(static_cast<int>(span)) + ":" + std::to_string(period);
  }
  static std::string member(const SqlStorage::BestEntry& e) { return padded(e.atMs, 15) + ":" + padded(e.accountId, 19); }
  std::vector<std::string> keepBest(RedisConn& c, const std::string& board, const SqlStorage::BestEntry& e) {
    std::string key = setKey(board, e.span, e.period);
    return {"EVALSHA", c.sha(), "2", key, key + ":members", std::to_string(e.accountId), std::to_string(e.negValue),
            member(e)};
  }
  bool built(RedisConn& c, const std::string& key) {
    auto r = c.pipeline({{"EXISTS", key + ":built"}});
    return r[0]->r->integer == 1;
  }
  // Mirrors the board from the database; one process at a time does it here, the others
  // read from the database meanwhile. Posts during it are safe: each keeps the better.
  bool rebuild(RedisConn& c, const std::string& board, ScoreSpan span, int64_t period) {
    std::unique_lock lock(rebuildMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    std::string key = setKey(board, span, period);
    if (built(c, key)) return true;
    std::optional<SqlStorage::BestEntry> after;
    for (;;) {
      auto rows = inner_->bestsPage(board, span, period, after, 5000);
      if (rows.empty()) break;
      std::vector<std::vector<std::string>> cmds;
      for (auto& e : rows) {
        if (std::llabs(e.negValue) >= kExact) return false;
        cmds.push_back(keepBest(c, board, e));
      }
      c.pipeline(cmds);
      after = rows.back();
    }
    c.pipeline({{"SET", key + ":built", "1"}});
    return true;
  }

  std::unique_ptr<SqlStorage> inner_;
  std::string address_;
  std::mutex mutex_, rebuildMutex_;
  std::atomic<std::chrono::steady_clock::time_point> retryAt_{};
  std::vector<std::unique_ptr<RedisConn>> idle_;
};

}  // namespace

std::unique_ptr<Storage> withRedisRanks(std::unique_ptr<Storage> sql, const std::string& address) {
  auto* raw = dynamic_cast<SqlStorage*>(sql.get());
  if (!raw) throw StorageError("Redis ranks need the SQL storage");
  sql.release();
  try {
    return std::make_unique<RedisRankedStorage>(std::unique_ptr<SqlStorage>(raw), address);
  } catch (const RedisError& e) {
    throw StorageError(e.what());
  }
}

}  // namespace kv::service
