// The storage's logic written once over a small connection interface, so SQLite and
// PostgreSQL run the same statements (written with `?` placeholders; the PostgreSQL
// connection numbers them) and differ only in the schema and the driver.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/storage.h"

namespace kv::service {

struct SqlValue {
  enum class Kind { Null, Int, Real, Text, Blob } kind = Kind::Null;
  int64_t i = 0;
  double d = 0;
  std::string s;
  static SqlValue null() { return {}; }
  static SqlValue of(int64_t v) { SqlValue x; x.kind = Kind::Int; x.i = v; return x; }
  static SqlValue of(double v) { SqlValue x; x.kind = Kind::Real; x.d = v; return x; }
  static SqlValue text(std::string v) { SqlValue x; x.kind = Kind::Text; x.s = std::move(v); return x; }
  static SqlValue blob(std::string v) { SqlValue x; x.kind = Kind::Blob; x.s = std::move(v); return x; }
};

using SqlRow = std::vector<std::optional<std::string>>;  // column values as bytes; nullopt is NULL

// One database connection; used by one thread at a time. Statements are prepared once
// per connection and reused. Throws StorageError on any failure.
class SqlConn {
 public:
  virtual ~SqlConn() = default;
  virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) = 0;
  // Runs a script without parameters (the schema).
  virtual void script(const std::string& sql) = 0;
  // Runs `body` (queries on this connection) as one transaction: committed when it
  // returns, rolled back when it throws. SQLite takes the write lock for all of it.
  virtual void transaction(const std::function<void()>& body) = 0;
  // False when an idle connection is known dead (the server restarted since its last use).
  virtual bool alive() { return true; }
  // True after a failure that lost the connection itself.
  virtual bool lost() { return false; }
};

// What differs between the databases beyond the driver.
struct SqlDialect {
  // Scripts that bring the schema from version i to i + 1, run in order under the lock.
  std::vector<std::string> migrations;
  // Run first in the schema transaction: keeps other processes out until it commits.
  std::string schemaLock;
  // A statement taking one key (`?`) that serialises writers of that key until the
  // transaction ends; empty where every write transaction is serialised anyway.
  std::string keyLock;
  // The column type of bytes.
  std::string blobType = "BLOB";
};

class SqlStorage final : public Storage {
 public:
  using Factory = std::function<std::unique_ptr<SqlConn>()>;
  SqlStorage(Factory factory, int poolSize, SqlDialect dialect);

  bool ping() override;
  std::optional<int64_t> createAccount(const std::string& name, const std::string& email,
                                       const std::string& passwordHash) override;
  std::optional<Account> accountByEmail(const std::string& email) override;
  std::optional<Account> accountById(int64_t id) override;
  std::vector<Account> accountsByIds(const std::vector<int64_t>& ids) override;
  void createSession(const std::string& tokenHash, int64_t accountId, int64_t expiresMs) override;
  std::optional<int64_t> sessionAccount(const std::string& tokenHash, int64_t nowMs) override;
  void revokeSession(const std::string& tokenHash) override;
  void deleteExpiredSessions(int64_t nowMs) override;
  SaveRecord readSave(int64_t accountId, const std::string& name) override;
  SaveWriteResult writeSave(int64_t accountId, const std::string& name, const SaveWrite& w) override;
  AchievementRecord reportProgress(int64_t accountId, const std::string& id, double percent) override;
  AchievementRecord incrementAchievement(int64_t accountId, const std::string& id, int64_t steps,
                                         int64_t unlockSteps) override;
  std::vector<AchievementRecord> achievements(int64_t accountId) override;
  int64_t postScore(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs) override;
  ScorePageRecord scores(const ScoreQuery& q) override;
  void keepReplay(int64_t accountId, const std::string& board, int64_t score, const std::string& replay) override;
  std::optional<ReplayRecord> replayOf(int64_t accountId, const std::string& board) override;
  LimitedPost postScoreWithin(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs,
                              const std::string& limitKey, int limit, int64_t windowMs) override;
  void incrementEvent(int64_t accountId, const std::string& id, int64_t steps) override;
  int64_t eventCount(int64_t accountId, const std::string& id) override;
  RateAnswer takeRate(const std::string& key, int limit, int64_t windowMs, int64_t nowMs) override;
  int64_t addFailure(const std::string& key, int64_t nowMs, int64_t forgetAfterMs) override;
  void lockUntil(const std::string& key, int64_t untilMs) override;
  int64_t lockedUntil(const std::string& key) override;
  void clearFailures(const std::string& key) override;
  void probeWrite(int64_t nowMs) override;

  // The schema version this build writes.
  static int schemaVersion();

  // A best as the index orders it, for a rank index kept elsewhere (Redis).
  struct BestEntry {
    ScoreSpan span = ScoreSpan::All;
    int64_t period = 0, accountId = 0, negValue = 0, atMs = 0;
  };
  // The account's bests on a board for all time, the day and the week of `nowMs`.
  std::vector<BestEntry> bestsOf(int64_t accountId, const std::string& board, int64_t nowMs);
  // The bests of one board, span and period in rank order, `limit` after `after`
  // (its account id; 0: from the top).
  std::vector<BestEntry> bestsPage(const std::string& board, ScoreSpan span, int64_t period,
                                   const std::optional<BestEntry>& after, int limit);

 private:
  class Lease;
  std::vector<SqlRow> run(const std::string& sql, const std::vector<SqlValue>& params);
  // Runs `body` with a connection inside a transaction; retried once on a fresh
  // connection when the old one turns out lost before anything was done.
  void inTransaction(const std::function<void(SqlConn&)>& body);
  void migrate(SqlConn& c);
  // The steps of postScore and takeRate inside a caller's transaction.
  int64_t storeScore(SqlConn& c, int64_t accountId, const std::string& board, int64_t value, int64_t nowMs);
  RateAnswer countUse(SqlConn& c, const std::string& key, int limit, int64_t windowMs, int64_t nowMs);

  SqlDialect dialect_;

  Factory factory_;
  int poolSize_;
  int open_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<SqlConn>> idle_;
};

int64_t toInt(const std::optional<std::string>& v);
double toReal(const std::optional<std::string>& v);

}  // namespace kv::service
