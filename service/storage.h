// What kelvora-service keeps: accounts, sign-in tokens (hashed), saved games with
// versions, achievements, leaderboard posts and events. One interface with a SQLite and
// a PostgreSQL implementation; the HTTP layer never sees SQL. Every method is safe to
// call from many threads at once; every query is a prepared, parameterised statement.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::service {

// A failure of the storage itself (connection lost, disk full): the server answers 503.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Account {
  int64_t id = 0;
  std::string name;
  std::string email;
  std::string passwordHash;
};

struct SaveRecord {
  std::string name;
  int64_t version = 0;  // 0: never committed
  int64_t modifiedUnixMs = 0;
  std::string description;
  double playedSeconds = 0;
  std::optional<std::string> data;  // raw bytes; nullopt when never committed
};

struct SaveWrite {
  int64_t baseVersion = 0;
  std::string data;
  std::optional<std::string> description;
  std::optional<double> playedSeconds;
  int64_t nowMs = 0;
};

struct SaveWriteResult {
  bool ok = false;
  int64_t version = 0;  // the new version when ok, else the stored one
};

struct AchievementRecord {
  std::string id;
  double percent = 0;
  int64_t steps = 0;
  bool unlocked = false;
};

struct ScoreRow {
  int64_t accountId = 0;
  int64_t rank = 0;
  int64_t value = 0;
};

// Weekly and daily boards are the calendar week (from Monday) and day, in UTC.
enum class ScoreSpan { All = 0, Daily = 1, Weekly = 2 };

struct ScoreQuery {
  std::string board;
  ScoreSpan span = ScoreSpan::All;
  int64_t nowMs = 0;  // picks the day or week
  bool playerCentered = false;
  int rows = 10;
  int64_t accountId = 0;  // the caller
};

struct ReplayRecord {
  int64_t score = 0;
  std::string replay;
};

struct ScorePageRecord {
  std::vector<ScoreRow> rows;
  std::optional<ScoreRow> player;
};

struct RateAnswer {
  bool allowed = false;
  int64_t retryAtMs = 0;  // when refused: the time a use frees up
};

// The day and the week (weeks start on Monday) a time falls in, as whole numbers.
int64_t dayOf(int64_t unixMs);
int64_t weekOf(int64_t unixMs);

class Storage {
 public:
  virtual ~Storage() = default;
  // True when a trivial query answers.
  virtual bool ping() = 0;
  // nullopt when the e-mail (compared lowercased by the caller) is taken.
  virtual std::optional<int64_t> createAccount(const std::string& name, const std::string& email,
                                               const std::string& passwordHash) = 0;
  virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
  virtual std::optional<Account> accountById(int64_t id) = 0;
  virtual std::vector<Account> accountsByIds(const std::vector<int64_t>& ids) = 0;

  virtual void createSession(const std::string& tokenHash, int64_t accountId, int64_t expiresMs) = 0;
  // The account of a live (unrevoked, unexpired at nowMs) session.
  virtual std::optional<int64_t> sessionAccount(const std::string& tokenHash, int64_t nowMs) = 0;
  virtual void revokeSession(const std::string& tokenHash) = 0;
  // Forgets the sessions expired by nowMs, so the table does not grow with every sign-in.
  virtual void deleteExpiredSessions(int64_t nowMs) = 0;

  virtual SaveRecord readSave(int64_t accountId, const std::string& name) = 0;
  // Commits when w.baseVersion is the stored version (0 for a game never committed).
  virtual SaveWriteResult writeSave(int64_t accountId, const std::string& name, const SaveWrite& w) = 0;

  // Progress never goes back; unlocked at 100 percent or `unlockSteps` steps.
  virtual AchievementRecord reportProgress(int64_t accountId, const std::string& id, double percent) = 0;
  virtual AchievementRecord incrementAchievement(int64_t accountId, const std::string& id, int64_t steps,
                                                 int64_t unlockSteps) = 0;
  virtual std::vector<AchievementRecord> achievements(int64_t accountId) = 0;

  // Keeps the post and the account's best of the board for all time, the day and the week;
  // returns the all-time best. A page costs the same however many posts were made.
  virtual int64_t postScore(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs) = 0;
  virtual ScorePageRecord scores(const ScoreQuery& q) = 0;
  // The replay of an account's best checked score on a board: kept when `score` is above
  // the one kept (or none is), so storage grows by one replay per account and board.
  virtual void keepReplay(int64_t accountId, const std::string& board, int64_t score, const std::string& replay) = 0;
  virtual std::optional<ReplayRecord> replayOf(int64_t accountId, const std::string& board) = 0;

  // postScore under the sliding-window limit of takeRate, checked, counted and stored in one
  // transaction: a refused post stores nothing, and a use is counted only with its post.
  struct LimitedPost {
    RateAnswer rate;
    int64_t best = 0;  // when allowed
  };
  virtual LimitedPost postScoreWithin(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs,
                                      const std::string& limitKey, int limit, int64_t windowMs) = 0;

  // Limits kept in the database, so every process on it shares them and a restart keeps
  // them. A sliding window: counts one use of `key` when fewer than `limit` were counted
  // in the last `windowMs`; otherwise counts nothing.
  virtual RateAnswer takeRate(const std::string& key, int limit, int64_t windowMs, int64_t nowMs) = 0;
  // Failed sign-ins under `key`: counted (forgotten `forgetAfterMs` after the last one),
  // locked until a time, cleared.
  virtual int64_t addFailure(const std::string& key, int64_t nowMs, int64_t forgetAfterMs) = 0;
  virtual void lockUntil(const std::string& key, int64_t untilMs) = 0;
  virtual int64_t lockedUntil(const std::string& key) = 0;  // 0: not locked
  virtual void clearFailures(const std::string& key) = 0;
  // A small write that shows whether writes work (a full disk); throws StorageError.
  virtual void probeWrite(int64_t nowMs) = 0;

  virtual void incrementEvent(int64_t accountId, const std::string& id, int64_t steps) = 0;
  virtual int64_t eventCount(int64_t accountId, const std::string& id) = 0;
};

// SQLite in one file (write-ahead log, full sync so an acknowledged write survives a
// crash). Throws StorageError when the file cannot be opened or set up.
std::unique_ptr<Storage> openSqliteStorage(const std::string& path, int poolSize = 16);
// PostgreSQL through libpq; `conninfo` is a postgresql:// URI or key=value string.
std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, int poolSize = 16);
// Picks by the form of `db`: postgresql:// or postgres:// → PostgreSQL, else a file.
// With `redis` (HOST:PORT or unix:PATH), leaderboard ranks come from Redis sorted sets.
std::unique_ptr<Storage> openStorage(const std::string& db, int poolSize = 16, const std::string& redis = {});
// Leaderboard ranks and pages from Redis sorted sets mirrored from `sql` (an SQLite or
// PostgreSQL storage), which stays the record. Throws StorageError when Redis does not
// answer at start; later failures fall back to the database. The process must ignore
// SIGPIPE (a write to a Redis that went away raises it).
std::unique_ptr<Storage> withRedisRanks(std::unique_ptr<Storage> sql, const std::string& address);

}  // namespace kv::service
