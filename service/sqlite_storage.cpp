// SQLite driver: one connection per pool slot, WAL so readers never wait for the
// writer, synchronous=FULL so an answered write is on disk before the answer goes out.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "service/sql_storage.h"

namespace kv::service {
namespace {

// Each statement carries IF NOT EXISTS, so a table that already exists is left as it is: a column
// changed here does not reach it. score_posts has no primary key, so one account may have many
// rows on a board, while saves, achievements and events hold one row per account and name or id.
const char* kSqliteSchema = R"(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions(expires_ms);
CREATE TABLE IF NOT EXISTS saves(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  modified_ms INTEGER NOT NULL,
  description TEXT NOT NULL,
  played_seconds REAL NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(account_id, name));
CREATE TABLE IF NOT EXISTS achievements(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  id TEXT NOT NULL,
  percent REAL NOT NULL,
  steps INTEGER NOT NULL,
  unlocked INTEGER NOT NULL,
  PRIMARY KEY(account_id, id));
CREATE TABLE IF NOT EXISTS score_posts(
  board TEXT NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  value INTEGER NOT NULL,
  at_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS score_posts_board ON score_posts(board, at_ms);
CREATE INDEX IF NOT EXISTS score_posts_account ON score_posts(board, account_id, value);
CREATE TABLE IF NOT EXISTS events(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  id TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY(account_id, id));
)";

class SqliteConn final : public SqlConn {
 public:
  SqliteConn(const std::string& path, std::shared_ptr<std::mutex> writeLock) : writeLock_(std::move(writeLock)) {
    // NOMUTEX turns off SQLite's own locking of the connection, which relies on the rule that one
    // thread uses it at a time.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and must be closed;
      // it is null only when SQLite could not allocate one.
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StorageError("cannot open the database: " + msg);
    }
    // writeLock_ only queues connections that share it; this wait of up to 10 seconds covers locks
    // held by others, such as another process.
    sqlite3_busy_timeout(db_, 10000);
    // WAL mode stays with the file, but synchronous and foreign_keys belong to the connection, so
    // each new one sets them.
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }
  ~SqliteConn() override {
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  void transaction(const std::function<void()>& body) override {
    // The mutex is not recursive: a body that starts another transaction, or writes through
    // another connection sharing the lock, would deadlock.
    std::unique_lock<std::mutex> writing(*writeLock_);
    script("BEGIN IMMEDIATE");
    // Tells query() that this thread already holds the write lock, so writes inside the body don't
    // lock it again.
    inTransaction_ = true;
    try {
      body();
    } catch (...) {
      inTransaction_ = false;
      // Calls SQLite directly because script() would throw on failure and replace the body's
      // exception.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    inTransaction_ = false;
    try {
      script("COMMIT");
    } catch (...) {
      // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection
      // would then fail.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void script(const std::string& sql) override {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw StorageError("database statement failed: " + msg);
    }
  }

  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* st = prepared(sql);
    // One writer at a time, queued here: SQLite's own busy wait sleeps in growing steps,
    // which under many writers costs far more than the write itself.
    std::unique_lock<std::mutex> writing;
    // Held until the function returns, so it covers every step of the write. Read-only statements
    // skip it.
    if (!sqlite3_stmt_readonly(st) && !inTransaction_) writing = std::unique_lock(*writeLock_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& p = params[i];
      // SQLite numbers parameters from 1, so params[0] binds to the first placeholder as 1.
      int at = static_cast<int>(i + 1);
      switch (p.kind) {
        case SqlValue::Kind::Null: sqlite3_bind_null(st, at); break;
        case SqlValue::Kind::Int: sqlite3_bind_int64(st, at, p.i); break;
        case SqlValue::Kind::Real: sqlite3_bind_double(st, at, p.d); break;
        // SQLITE_STATIC makes SQLite keep the pointer without copying; the caller's params outlive
        // the stepping below.
        case SqlValue::Kind::Text: sqlite3_bind_text(st, at, p.s.data(), static_cast<int>(p.s.size()), SQLITE_STATIC); break;
        case SqlValue::Kind::Blob: sqlite3_bind_blob(st, at, p.s.data(), static_cast<int>(p.s.size()), SQLITE_STATIC); break;
      }
    }
    std::vector<SqlRow> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_reset(st);
        throw StorageError("database query failed: " + msg);
      }
      SqlRow row;
      int n = sqlite3_column_count(st);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL) {
          row.emplace_back();
          continue;
        }
        // Numbers arrive as text, so an integer 42 becomes "42". A zero-length value gives a null
        // pointer, replaced by "" to stay distinct from NULL.
        const void* b = sqlite3_column_blob(st, c);
        int len = sqlite3_column_bytes(st, c);
        row.emplace_back(std::string(static_cast<const char*>(b ? b : ""), static_cast<size_t>(len)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    // Drops the pointers into params before the caller can free them, as the statement stays
    // cached.
    sqlite3_clear_bindings(st);
    return rows;
  }

 private:
  // The cache is keyed by the exact SQL text and never shrinks, so values belong in params, not in
  // the text.
  sqlite3_stmt* prepared(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
      throw StorageError(std::string("database statement failed: ") + sqlite3_errmsg(db_));
    statements_[sql] = st;
    return st;
  }

  std::shared_ptr<std::mutex> writeLock_;
  bool inTransaction_ = false;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, int poolSize) {
  // The file holds e-mail addresses and password hashes: the owner's alone. SQLite gives
  // its -wal and -shm files the mode of the database file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    std::string f = path + suffix;
    // Tightens files that already existed: 0644 & 077 is 044, so it becomes 0600, while 0600 gives
    // 0 and is skipped.
    if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077))
      ::chmod(f.c_str(), 0600);
  }
  // The factory captures this pointer by value, so all connections of this storage queue on one
  // mutex that lives as long as any of them.
  auto writeLock = std::make_shared<std::mutex>();
  SqlDialect d;
  d.migrations = {kSqliteSchema};
  return std::make_unique<SqlStorage>([path, writeLock] { return std::make_unique<SqliteConn>(path, writeLock); },
                                      poolSize, std::move(d));
}

}  // namespace kv::service
