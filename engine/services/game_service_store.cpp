/*
 * Keeps the local game service's accounts, saved games, achievements, scores, replays and event
 * counts in one SQLite file. open() must succeed first: it checks that the file is this store's
 * and sound, creates missing tables, and moves a damaged file aside to start a new one. The other
 * methods run bound statements through Stmt, and group steps that belong together in a Tx that
 * rolls back on an early return. Failed steps and transactions leave a process-wide note, which
 * takeTroubleInUse() reads after a call; it closes the store when the disk, a lock or the folder
 * was the cause.
 */
#include "engine/services/game_service_store.h"

#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/host.h"
#include "engine/core/log.h"

namespace kv {
namespace {

constexpr const char* kAppName = "kelvora-game-service";
constexpr int kSchemaVersion = 1;

// The last failure a statement or transaction met on an open database, with the system's
// error number read at once (the next call may change it): the store asks after a call.
struct UseFailure {
  // Kept to compare with a store's own handle, so that one store does not take another's failure
  // for its own.
  sqlite3* db = nullptr;
  int rc = 0, sys = 0;
  std::string text;
};
// One note for the whole process: a newer failure overwrites an older one that was not taken.
UseFailure& useFailure() {
  static UseFailure f;
  return f;
}
void noteFailure(sqlite3* db, int rc) {
  useFailure() = UseFailure{db, rc, db ? sqlite3_system_errno(db) : 0, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

// One prepared statement, finalised with the object. Values are bound, never pasted.
class Stmt {
 public:
  // A statement that fails to prepare leaves s_ null. The binds then do nothing and step() returns
  // SQLITE_ERROR, so callers can chain binds and check once at the step.
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db);
      s_ = nullptr;
    }
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return s_ != nullptr; }
  const std::string& error() const { return error_; }
  // Parameter numbers start at 1, column numbers in the getters below at 0.
  Stmt& bind(int i, int64_t v) {
    if (s_) sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt& bind(int i, double v) {
    if (s_) sqlite3_bind_double(s_, i, v);
    return *this;
  }
  Stmt& bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so temporaries such as trimSpaces(name) may
    // be bound.
    if (s_) sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bindBlob(int i, const std::vector<uint8_t>& v) {
    if (s_) {
      // An empty vector may have a null data pointer, which SQLite would store as NULL. The
      // zero-length blob keeps "committed with no bytes" apart from "never committed" in
      // readSavedGame.
      if (v.empty()) sqlite3_bind_zeroblob(s_, i, 0);
      else sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  Stmt& bindNull(int i) {
    if (s_) sqlite3_bind_null(s_, i);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() {
    if (!s_) return SQLITE_ERROR;
    int rc = sqlite3_step(s_);
    // The error is recorded here, before any other call on the connection can replace it.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      error_ = sqlite3_errmsg(db_);
      noteFailure(db_, rc);
    }
    return rc;
  }
  // For statements that return no rows: a row counts as failure.
  bool run() { return step() == SQLITE_DONE; }
  // The column getters are valid only while the last step() returned SQLITE_ROW.
  int64_t i64(int c) const { return sqlite3_column_int64(s_, c); }
  double f64(int c) const { return sqlite3_column_double(s_, c); }
  bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
  std::string text(int c) const {
    // The text is fetched before its byte count, since fetching may convert the value. The
    // explicit length keeps embedded zero bytes.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
  }
  std::vector<uint8_t> blob(int c) const {
    auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s_, c));
    int n = sqlite3_column_bytes(s_, c);
    return p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
  std::string error_;
};

// A transaction rolled back unless committed.
class Tx {
 public:
  // IMMEDIATE takes the write lock at the start, so what a method reads inside the transaction,
  // such as a saved game's version, cannot be changed by another connection before it writes.
  explicit Tx(sqlite3* db) : db_(db) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    ok_ = rc == SQLITE_OK;
    if (!ok_) noteFailure(db, rc);
  }
  // Statements declared after the Tx are destroyed before it, so they are finalised by the time
  // the rollback runs.
  ~Tx() {
    if (ok_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool ok() const { return ok_; }
  bool commit() {
    done_ = true;
    if (!ok_) return false;
    if (int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      noteFailure(db_, rc);
      return false;
    }
    // The host hears of changes made in a transaction only once they are committed.
    host::dataChanged();
    return true;
  }

 private:
  sqlite3* db_;
  bool ok_ = false, done_ = false;
};

bool hasControl(std::string_view s) {
  // The bytes must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative and
  // count as control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// An id or saved-game name: 1..128 bytes of UTF-8 without control characters.
bool validKey(std::string_view s) {
  return !s.empty() && s.size() <= GameServiceStore::kMaxIdBytes && isValidUtf8(s) && !hasControl(s);
}

// Folds A to Z only and leaves other letters alone. It makes the email_key column, so stored keys
// depend on this exact folding.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// These codes are stored in the span column, and postScore loops over 0 to 2; changing one would
// detach the existing rows.
int spanCode(GsTimeSpan s) {
  switch (s) {
    case GsTimeSpan::AllTime: return 0;
    case GsTimeSpan::Weekly: return 1;
    case GsTimeSpan::Daily: return 2;
  }
  return 0;
}

// The period a post counts in: 0 for all time, else the UTC day number or the number of
// the week (from Monday; 1970-01-01 was a Thursday).
int64_t periodOf(int span, int64_t nowMs) {
  // Rounds down for times before 1970 as well: -1 ms gives (-1 - 86399999) / 86400000 = -1, where
  // plain division would give day 0.
  int64_t day = nowMs >= 0 ? nowMs / 86400000 : (nowMs - 86399999) / 86400000;
  if (span == 2) return day;
  // Adding 3 moves the week's start to Monday. Day 0, a Thursday, gives 3 / 7 = 0, and Monday
  // 1970-01-05, day 4, gives 7 / 7 = 1. The other branch rounds down for earlier days: Sunday, day
  // -4, gives (-1 - 6) / 7 = -1.
  if (span == 1) return (day + 3 >= 0) ? (day + 3) / 7 : (day + 3 - 6) / 7;
  return 0;
}

}  // namespace

// Decodes each character to its code point, so that forms which look well built but are not
// allowed can be refused too. The empty string is valid.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The text ends in the middle of a character. This also keeps the loop below from reading past
    // the end.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts at 3, then (3 << 6) | 0x29 gives 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses characters written in more bytes than they need: C0 80 would decode to 0, which fits
    // in one byte.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    // Refuses code points past the end of Unicode and the surrogate halves, which stand for no
    // character alone.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string trimSpaces(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

AccountTextProblem accountNameProblem(std::string_view name) {
  // The order decides which problem is reported. Control characters are looked for before
  // trimming, so a leading tab is refused, not stripped. The length limit counts bytes after
  // trimming.
  if (!isValidUtf8(name)) return AccountTextProblem::NotText;
  if (hasControl(name)) return AccountTextProblem::ControlChars;
  std::string t = trimSpaces(name);
  if (t.empty()) return AccountTextProblem::Empty;
  if (t.size() > GameServiceStore::kMaxNameBytes) return AccountTextProblem::TooLong;
  return AccountTextProblem::None;
}

AccountTextProblem accountEmailProblem(std::string_view email) {
  if (!isValidUtf8(email)) return AccountTextProblem::NotText;
  if (email.empty()) return AccountTextProblem::Empty;
  if (email.size() > GameServiceStore::kMaxEmailBytes) return AccountTextProblem::TooLong;
  size_t at = email.find('@');
  // Wants exactly one @ with text on both sides, a dot somewhere after it but not at the very end,
  // and no space, tab, comma or control character. "ana@example" fails for want of a dot. The
  // address is not trimmed, so a trailing space fails too.
  bool shaped = at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
                email.find('@', at + 1) == std::string_view::npos && email.find_first_of(" \t,") == std::string_view::npos &&
                !hasControl(email) && email.find('.', at) != std::string_view::npos && email.back() != '.';
  return shaped ? AccountTextProblem::None : AccountTextProblem::NotAnEmail;
}

std::string checkAccountName(std::string_view name) {
  // Turns the problem into an English sentence; an empty string means the name is accepted.
  switch (accountNameProblem(name)) {
    case AccountTextProblem::NotText: return "The name is not valid text.";
    case AccountTextProblem::ControlChars: return "The name cannot hold control characters.";
    case AccountTextProblem::Empty: return "Type a name.";
    case AccountTextProblem::TooLong: return "The name is too long (at most 64 bytes).";
    default: return {};
  }
}

std::string checkAccountEmail(std::string_view email) {
  switch (accountEmailProblem(email)) {
    case AccountTextProblem::NotText: return "The e-mail address is not valid text.";
    case AccountTextProblem::Empty: return "Type an e-mail address.";
    case AccountTextProblem::TooLong: return "The e-mail address is too long (at most 254 bytes).";
    case AccountTextProblem::None: return {};
    default: return "That does not look like an e-mail address (name@example.com).";
  }
}

std::string formatScore(int64_t value) {
  bool neg = value < 0;
  // Negating as unsigned also works for the lowest int64_t, whose positive value does not fit in
  // the signed type.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(u), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: for 1234567 that is at i = 1
    // (six left) and i = 4 (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return neg ? "-" + out : out;
}

GameServiceStore::GameServiceStore() = default;
GameServiceStore::~GameServiceStore() { close(); }

// May be called repeatedly; open() and the destructor both rely on that.
void GameServiceStore::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

namespace {

// What a failed step of opening means for the file: only SQLite's own word that it is
// corrupt or not a database makes it damaged; a full disk, a lock or a read-only folder
// say nothing about the file.
GsStoreTrouble troubleOf(int rc, int sys) {
  // The low byte is the primary code. With extended codes on, a failed write arrives as 778, which
  // is 10, SQLITE_IOERR, plus 3 * 256.
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return GsStoreTrouble::Damaged;
    case SQLITE_FULL: return GsStoreTrouble::Full;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return GsStoreTrouble::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM: return GsStoreTrouble::ReadOnly;
    default: break;
  }
  // For vaguer codes such as an I/O error, the system's error number tells a full disk or a
  // refused write from the rest.
  if (sys == ENOSPC || sys == EDQUOT || sys == EFBIG) return GsStoreTrouble::Full;
  if (sys == EROFS || sys == EACCES || sys == EPERM) return GsStoreTrouble::ReadOnly;
  return GsStoreTrouble::Other;
}
GsStoreTrouble troubleOf(sqlite3* db, int rc) { return troubleOf(rc, db ? sqlite3_system_errno(db) : 0); }

}  // namespace

GsStoreTrouble GameServiceStore::takeTroubleInUse() {
  // Taking the note also clears it, so a failure is reported once. A note from another database is
  // dropped as well.
  UseFailure f = std::exchange(useFailure(), UseFailure{});
  if (!db_ || f.db != db_) return GsStoreTrouble::None;
  // Only what the disk, a lock or the folder did; a refused input or a conflict is the
  // call's own answer.
  switch (f.rc & 0xff) {
    case SQLITE_FULL: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_READONLY: case SQLITE_PERM:
    case SQLITE_IOERR: case SQLITE_CANTOPEN: break;
    default: return GsStoreTrouble::None;
  }
  GsStoreTrouble t = troubleOf(f.rc, f.sys);
  if (t == GsStoreTrouble::Damaged) return GsStoreTrouble::None;
  error_ = "cannot use the game-service database: " + f.text;
  trouble_ = t;
  // Once closed, the store answers InternalError or empty results until open() is called again.
  close();
  return t;
}

bool GameServiceStore::openFile(const std::string& path, std::string& why) {
  // A read-only open does not create a missing file. NOFOLLOW makes SQLite refuse a path that is a
  // symbolic link.
  int flags = (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW;
  if (int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message and error number are
    // read from it before close() gives it up.
    why = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
    trouble_ = troubleOf(db_, rc);
    if (trouble_ == GsStoreTrouble::Damaged) trouble_ = GsStoreTrouble::Other;  // nothing was read yet
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  // How long SQLite keeps trying for a lock before it gives SQLITE_BUSY.
  sqlite3_busy_timeout(db_, busyMs_);
  return true;
}

// Works in a fixed order: connection settings, whose file this is, tables, integrity check. The
// ownership test stands before the tables so that they are not created in another program's
// database. On false, why and trouble_ are set, and open() moves the file aside only for Damaged.
bool GameServiceStore::prepareSchema(std::string& why) {
  trouble_ = GsStoreTrouble::None;
  auto fail = [&](int rc, std::string text) {
    why = std::move(text);
    trouble_ = troubleOf(db_, rc);
    return false;
  };
  // For findings about the content, where no SQLite error code exists to classify.
  auto damaged = [&](std::string text) {
    why = std::move(text);
    trouble_ = GsStoreTrouble::Damaged;
    return false;
  };
  auto exec = [&](const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      // The message is copied before it is freed: SQLite allocated it and the caller must release
      // it.
      std::string text = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
      return fail(rc, text);
    }
    return true;
  };
  // The write-ahead log keeps the last committed transaction through a killed process;
  // NORMAL syncs at checkpoints, not at every commit, so a commit does not stall a frame
  // (a power cut may lose the latest commits, never the file's soundness).
  if (!readOnly_ &&
      (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") || !exec("PRAGMA foreign_keys=ON")))
    return false;
  {
    // No entries at all means a new, empty file, which skips the ownership test.
    Stmt q(db_, "SELECT count(*) FROM sqlite_master");
    if (!q.ok()) return fail(sqlite3_errcode(db_), q.error());
    if (int rc = q.step(); rc != SQLITE_ROW) return fail(rc, q.error());
    if (q.i64(0) > 0) {
      // Someone's database: it must be ours, of a version we know.
      Stmt m(db_, "SELECT value FROM meta WHERE key = 'app'");
      // A plain SQLITE_ERROR here means the query does not fit the file, as when it has no meta
      // table: not ours. Any other code, such as a lock, keeps its own meaning and does not brand
      // the file as damaged.
      if (!m.ok() && (sqlite3_errcode(db_) & 0xff) != SQLITE_ERROR) return fail(sqlite3_errcode(db_), m.error());
      if (!m.ok()) return damaged("not this game's service database");
      if (int rc = m.step(); rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, m.error());
      else if (rc != SQLITE_ROW || m.text(0) != kAppName) return damaged("not this game's service database");
      Stmt v(db_, "SELECT value FROM meta WHERE key = 'schema'");
      if (!v.ok()) return fail(sqlite3_errcode(db_), v.error());
      if (int rc = v.step(); rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, v.error());
      else if (rc != SQLITE_ROW) return damaged("a service database without a version");
      if (v.i64(0) > kSchemaVersion) {
        // A later game's: not ours to change, and not damaged either.
        why = "a database of a newer version";
        trouble_ = GsStoreTrouble::Newer;
        return false;
      }
    } else if (readOnly_) {
      return fail(SQLITE_READONLY, "an empty database cannot be set up read-only");
    }
  }
  if (!readOnly_) {
    // All tables and starting values go in together, so an interruption leaves none of them half
    // made. IF NOT EXISTS and OR IGNORE let this run at each writable open, which also adds tables
    // an older file lacks.
    Tx tx(db_);
    if (!tx.ok()) return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_));
    // The keys carry rules: email_key is unique, signed_in can hold one row, and scores holds one
    // row per board, span and account. The scores_rank index follows the ranking order, best value
    // first and then the earlier post.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);"
        "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        "  email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE, avatar BLOB, created_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS signed_in(slot INTEGER PRIMARY KEY CHECK(slot = 1),"
        "  account_id INTEGER NOT NULL REFERENCES accounts(id));"
        "CREATE TABLE IF NOT EXISTS saved_games(account_id INTEGER NOT NULL REFERENCES accounts(id), name TEXT NOT NULL,"
        "  data BLOB, version INTEGER NOT NULL, modified_ms INTEGER NOT NULL, description TEXT NOT NULL,"
        "  played_seconds REAL NOT NULL, cover BLOB, PRIMARY KEY(account_id, name));"
        "CREATE TABLE IF NOT EXISTS achievements(account_id INTEGER NOT NULL REFERENCES accounts(id), id TEXT NOT NULL,"
        "  percent REAL NOT NULL, steps INTEGER NOT NULL, total_steps INTEGER NOT NULL, unlocked_ms INTEGER,"
        "  PRIMARY KEY(account_id, id));"
        "CREATE TABLE IF NOT EXISTS scores(leaderboard TEXT NOT NULL, span INTEGER NOT NULL, period INTEGER NOT NULL,"
        "  account_id INTEGER NOT NULL REFERENCES accounts(id), value INTEGER NOT NULL, post INTEGER NOT NULL,"
        "  PRIMARY KEY(leaderboard, span, account_id));"
        "CREATE INDEX IF NOT EXISTS scores_rank ON scores(leaderboard, span, period, value DESC, post);"
        "CREATE TABLE IF NOT EXISTS score_replays(leaderboard TEXT NOT NULL,"
        "  account_id INTEGER NOT NULL REFERENCES accounts(id), score INTEGER NOT NULL, replay BLOB NOT NULL,"
        "  PRIMARY KEY(leaderboard, account_id));"
        "CREATE TABLE IF NOT EXISTS events(account_id INTEGER NOT NULL REFERENCES accounts(id), id TEXT NOT NULL,"
        "  count INTEGER NOT NULL, PRIMARY KEY(account_id, id));"
        "INSERT OR IGNORE INTO meta(key, value) VALUES('app', 'kelvora-game-service');"
        "INSERT OR IGNORE INTO meta(key, value) VALUES('schema', 1);"
        "INSERT OR IGNORE INTO meta(key, value) VALUES('post', 0);";
    if (!exec(schema)) return false;
    if (!tx.commit()) return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_));
  }
  // The check's own failure to run (I/O, a lock) is no finding about the file.
  Stmt q(db_, "PRAGMA integrity_check");
  // A sound file gives the single row "ok"; otherwise each row is a finding, and they are joined
  // into one text.
  std::string findings;
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) findings += (findings.empty() ? "" : "; ") + q.text(0);
  if (rc != SQLITE_DONE) return fail(rc, "integrity check: " + q.error());
  if (findings != "ok") return damaged("integrity check: " + findings);
  return true;
}

// Takes the first free name from .damaged-1 up to kMaxKeptCopies, so earlier copies are not
// overwritten. lstat counts a dangling link as taken too.
bool GameServiceStore::moveAside(const std::string& path, std::string& why) {
  for (int i = 1; i <= kMaxKeptCopies; ++i) {
    std::string aside = path + ".damaged-" + std::to_string(i);
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    auto r = files::renameNew(path, aside);
    if (!r) {
      why = r.error;
      return false;
    }
    // The log and index files belong to the moved file; a new database must not read them.
    for (const char* companion : {"-wal", "-shm"})
      if (::lstat((path + companion).c_str(), &st) == 0)
        if (auto c = files::renameNew(path + companion, aside + companion); !c)
          files::removeFile(path + companion);
    movedAside_ = aside;
    return true;
  }
  // With all names in use the damaged file stays in place, and open() fails rather than lose a
  // copy.
  why = "already " + std::to_string(kMaxKeptCopies) + " damaged copies are kept; the file is left as it is";
  return false;
}

bool GameServiceStore::open(const std::string& path, OpenOptions options) {
  close();
  path_ = path;
  readOnly_ = options.readOnly;
  busyMs_ = options.busyMs;
  error_.clear();
  movedAside_.clear();
  trouble_ = GsStoreTrouble::None;
  // SQLite's "unable to open database file" often hides a folder that takes no writes
  // (the log and index files beside the database cannot be made).
  auto refine = [&] {
    // Narrows down only the vague result; a cause that is already clear stays, and an in-memory
    // database has no folder.
    if (trouble_ != GsStoreTrouble::Other || path == ":memory:") return;
    auto slash = path.rfind('/');
    // The folder is "." for "a.db", "/" for "/a.db" and "/x" for "/x/a.db".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES)) trouble_ = GsStoreTrouble::ReadOnly;
  };
  std::string why;
  if (!openFile(path, why)) {
    refine();
    error_ = "cannot open the game-service database: " + why;
    return false;
  }
  // The usual way out. What follows handles a file that opened but could not be used.
  if (prepareSchema(why)) return true;
  close();
  refine();
  if (path == ":memory:" || trouble_ != GsStoreTrouble::Damaged || readOnly_) {
    // Not damaged (or not ours to move): the file stays exactly as it is.
    error_ = "cannot use the game-service database: " + why;
    return false;
  }
  struct stat st {};
  // Only a regular file is moved; lstat does not follow links, so a link or a device stays where
  // it is.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "cannot use the game-service database: " + why;
    return false;
  }
  std::string moveWhy;
  if (!moveAside(path, moveWhy)) {
    error_ = "the game-service database is damaged (" + why + ") and cannot be moved aside (" + moveWhy + ")";
    logWarn("game service: " + error_);
    return false;
  }
  logWarn("game service: the database was damaged (" + why + "); moved aside to " + movedAside_ + ", a new one is made");
  // The fresh file gets one attempt. If that fails too, open() gives up instead of moving another
  // file aside.
  if (!openFile(path, why) || !prepareSchema(why)) {
    close();
    error_ = "cannot make a new game-service database: " + why;
    return false;
  }
  return true;
}

std::string GameServiceStore::integrityCheck() {
  // Returns "ok" for a sound database; any other text is a finding or the reason the check could
  // not run.
  if (!db_) return "not open";
  Stmt q(db_, "PRAGMA integrity_check");
  std::string out;
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) out += (out.empty() ? "" : "; ") + q.text(0);
  if (rc != SQLITE_DONE) return q.error().empty() ? "cannot run the check" : q.error();
  return out;
}

// ---- accounts

std::vector<GsAccount> GameServiceStore::accounts() {
  std::vector<GsAccount> out;
  if (!db_) return out;
  Stmt q(db_, "SELECT id, name, email, avatar FROM accounts ORDER BY id");
  while (q.step() == SQLITE_ROW) out.push_back({q.i64(0), q.text(1), q.text(2), q.blob(3)});
  return out;
}

std::optional<GsAccount> GameServiceStore::account(int64_t id) {
  if (!db_) return std::nullopt;
  Stmt q(db_, "SELECT id, name, email, avatar FROM accounts WHERE id = ?");
  q.bind(1, id);
  if (q.step() != SQLITE_ROW) return std::nullopt;
  return GsAccount{q.i64(0), q.text(1), q.text(2), q.blob(3)};
}

std::optional<int64_t> GameServiceStore::findAccountByEmail(std::string_view email) {
  if (!db_) return std::nullopt;
  Stmt q(db_, "SELECT id FROM accounts WHERE email_key = ?");
  // Compares the folded key, so addresses that differ only in ASCII case belong to the same
  // account.
  q.bind(1, lowerAscii(email));
  if (q.step() != SQLITE_ROW) return std::nullopt;
  return q.i64(0);
}

GameServiceStore::Created GameServiceStore::createAccount(std::string_view name, std::string_view email,
                                                          const std::vector<uint8_t>& avatarPng) {
  Created c;
  if (!db_) return c;
  // Refusals carry a text meant for display; past these checks the error is SQLite's own message.
  if (auto e = checkAccountName(name); !e.empty()) return {GsStatus::BadInput, 0, e};
  if (auto e = checkAccountEmail(email); !e.empty()) return {GsStatus::BadInput, 0, e};
  if (avatarPng.size() > kMaxAvatarBytes) return {GsStatus::BadInput, 0, "The picture is too large."};
  // Asked beforehand to give a clear answer. If another connection adds the address in between,
  // the UNIQUE key still makes the insert fail.
  if (findAccountByEmail(email)) return {GsStatus::BadInput, 0, kAccountEmailTaken};
  Stmt q(db_, "INSERT INTO accounts(name, email, email_key, avatar, created_ms) VALUES(?, ?, ?, ?, 0)");
  // The name is stored trimmed and the address as typed; the folded copy serves for lookups.
  q.bind(1, trimSpaces(name)).bind(2, email).bind(3, lowerAscii(email)).bindBlob(4, avatarPng);
  if (!q.run()) {
    c.error = q.error();
    return c;
  }
  return {GsStatus::Success, sqlite3_last_insert_rowid(db_), {}};
}

std::optional<int64_t> GameServiceStore::signedInAccount() {
  if (!db_) return std::nullopt;
  Stmt q(db_, "SELECT account_id FROM signed_in WHERE slot = 1");
  if (q.step() != SQLITE_ROW) return std::nullopt;
  return q.i64(0);
}

bool GameServiceStore::setSignedInAccount(std::optional<int64_t> id) {
  if (!db_) return false;
  // No id signs out; this succeeds even when nobody was signed in, since deleting no rows is no
  // error.
  if (!id) {
    Stmt q(db_, "DELETE FROM signed_in");
    return q.run();
  }
  Stmt q(db_, "INSERT OR REPLACE INTO signed_in(slot, account_id) VALUES(1, ?)");
  // The foreign key refuses an id that has no account, and the call then returns false.
  q.bind(1, *id);
  return q.run();
}

// ---- saved games

GsStatus GameServiceStore::openSavedGame(int64_t account, std::string_view name, GsSavedGame& out, int64_t nowMs) {
  if (!db_) return GsStatus::InternalError;
  if (!validKey(name)) return GsStatus::BadInput;
  // Creating the row and reading it back share a transaction, so the answer describes exactly the
  // stored row.
  Tx tx(db_);
  if (!tx.ok()) return GsStatus::InternalError;
  {
    // An existing game is left untouched. A new one starts at version 0 with NULL data, which
    // readSavedGame reports as nothing committed. OR IGNORE does not cover foreign keys, so an
    // unknown account still fails.
    Stmt ins(db_,
             "INSERT OR IGNORE INTO saved_games(account_id, name, data, version, modified_ms, description, played_seconds)"
             " VALUES(?, ?, NULL, 0, ?, '', 0)");
    ins.bind(1, account).bind(2, name).bind(3, nowMs);
    if (!ins.run()) return GsStatus::InternalError;
  }
  Stmt q(db_, "SELECT version, modified_ms, description, played_seconds FROM saved_games WHERE account_id = ? AND name = ?");
  q.bind(1, account).bind(2, name);
  if (q.step() != SQLITE_ROW) return GsStatus::InternalError;
  out = {};
  out.name = std::string(name);
  out.version = q.i64(0);
  out.modifiedUnixMs = q.i64(1);
  out.description = q.text(2);
  out.playedSeconds = q.f64(3);
  out.isOpen = true;
  // out is already filled at this point, so a caller must go by the status and not by out.
  return tx.commit() ? GsStatus::Success : GsStatus::InternalError;
}

GsStatus GameServiceStore::readSavedGame(int64_t account, std::string_view name, std::optional<std::vector<uint8_t>>& out) {
  out.reset();
  if (!db_) return GsStatus::InternalError;
  if (!validKey(name)) return GsStatus::BadInput;
  // Asks for the length first, so that an oversized blob is refused without being loaded.
  Stmt q(db_, "SELECT version, length(data) FROM saved_games WHERE account_id = ? AND name = ?");
  q.bind(1, account).bind(2, name);
  int rc = q.step();
  if (rc == SQLITE_DONE) return GsStatus::BadInput;  // never opened
  if (rc != SQLITE_ROW) return GsStatus::InternalError;
  // Success with no bytes: opened but not committed yet. A commit of zero bytes has length 0, not
  // NULL, and comes back as an empty vector.
  if (q.i64(0) == 0 || q.isNull(1)) return GsStatus::Success;
  // Never more than a commit may store, whatever the file was made to hold.
  if (q.i64(1) > static_cast<int64_t>(kMaxSavedGameBytes)) return GsStatus::InternalError;
  Stmt d(db_, "SELECT data FROM saved_games WHERE account_id = ? AND name = ?");
  d.bind(1, account).bind(2, name);
  if (d.step() != SQLITE_ROW) return GsStatus::InternalError;
  out = d.blob(0);
  return GsStatus::Success;
}

GsStatus GameServiceStore::commitSavedGame(int64_t account, const GsSavedGame& game, const std::vector<uint8_t>& bytes,
                                           const GsSavedGameChange& change, int64_t nowMs) {
  if (!db_) return GsStatus::InternalError;
  if (!game.isOpen || !validKey(game.name) || bytes.size() > kMaxSavedGameBytes) return GsStatus::BadInput;
  if (change.description &&
      (change.description->size() > kMaxDescriptionBytes || !isValidUtf8(*change.description)))
    return GsStatus::BadInput;
  // Written as a negated test, so that NaN and infinities are refused together with negative
  // times.
  if (change.playedSeconds && !(std::isfinite(*change.playedSeconds) && *change.playedSeconds >= 0))
    return GsStatus::BadInput;
  std::vector<uint8_t> cover;
  if (change.coverImage) {
    // Encoded and measured before the transaction starts, so the write lock is not held during the
    // work.
    cover = encodePng(*change.coverImage);
    if (cover.empty() || cover.size() > kMaxAvatarBytes) return GsStatus::BadInput;
  }
  Tx tx(db_);
  if (!tx.ok()) return GsStatus::InternalError;
  Stmt q(db_, "SELECT version FROM saved_games WHERE account_id = ? AND name = ?");
  q.bind(1, account).bind(2, game.name);
  int rc = q.step();
  if (rc == SQLITE_DONE) return GsStatus::BadInput;
  if (rc != SQLITE_ROW) return GsStatus::InternalError;
  // A game opened at version 3 and committed elsewhere meanwhile is stored as 4: this commit is
  // refused and nothing changes. The caller's copy is not updated on success, so its next commit
  // needs the raised version, for example by opening again.
  if (q.i64(0) != game.version) return GsStatus::Conflict;
  // A NULL bound for description or time keeps the stored value. The cover needs its own flag,
  // because an unset cover is bound as an empty blob, not as NULL.
  Stmt up(db_,
          "UPDATE saved_games SET data = ?, version = version + 1, modified_ms = ?,"
          " description = coalesce(?, description), played_seconds = coalesce(?, played_seconds),"
          " cover = CASE WHEN ? THEN ? ELSE cover END WHERE account_id = ? AND name = ?");
  up.bindBlob(1, bytes).bind(2, nowMs);
  if (change.description) up.bind(3, std::string_view(*change.description));
  else up.bindNull(3);
  if (change.playedSeconds) up.bind(4, *change.playedSeconds);
  else up.bindNull(4);
  up.bind(5, int64_t(change.coverImage ? 1 : 0)).bindBlob(6, cover).bind(7, account).bind(8, game.name);
  if (!up.run()) return GsStatus::InternalError;
  return tx.commit() ? GsStatus::Success : GsStatus::InternalError;
}

// ---- achievements

GsStatus GameServiceStore::reportProgress(int64_t account, std::string_view id, double percent, int64_t nowMs) {
  if (!db_) return GsStatus::InternalError;
  if (!validKey(id) || !std::isfinite(percent)) return GsStatus::BadInput;
  // Out-of-range values count as the nearest end: 150 becomes 100 and -5 becomes 0. NaN was
  // refused above, since it cannot be clamped.
  percent = std::clamp(percent, 0.0, 100.0);
  // Progress does not go back: 40 followed by 25 stays 40. The unlock time is set by the first
  // report of 100 and kept after that; steps are left alone on an existing row.
  Stmt q(db_,
         "INSERT INTO achievements(account_id, id, percent, steps, total_steps, unlocked_ms) VALUES(?1, ?2, ?3, 0, 0,"
         " CASE WHEN ?3 >= 100 THEN ?4 END)"
         " ON CONFLICT(account_id, id) DO UPDATE SET percent = max(percent, ?3),"
         " unlocked_ms = coalesce(unlocked_ms, CASE WHEN ?3 >= 100 THEN ?4 END)");
  q.bind(1, account).bind(2, id).bind(3, percent).bind(4, nowMs);
  return q.run() ? GsStatus::Success : GsStatus::InternalError;
}

GsStatus GameServiceStore::incrementAchievement(int64_t account, std::string_view id, int64_t steps, int64_t totalSteps,
                                                int64_t nowMs) {
  if (!db_) return GsStatus::InternalError;
  // The upper limit on steps, with the cap on the total below, keeps the sum far from overflowing.
  if (!validKey(id) || steps <= 0 || steps > (int64_t(1) << 31) || totalSteps < 0) return GsStatus::BadInput;
  Tx tx(db_);
  if (!tx.ok()) return GsStatus::InternalError;
  Stmt q(db_, "SELECT steps, percent, unlocked_ms FROM achievements WHERE account_id = ? AND id = ?");
  q.bind(1, account).bind(2, id);
  // These starting values stand when the account has no row for the achievement yet.
  int64_t have = 0;
  double percent = 0;
  std::optional<int64_t> unlocked;
  int rc = q.step();
  if (rc == SQLITE_ROW) {
    have = q.i64(0);
    percent = q.f64(1);
    if (!q.isNull(2)) unlocked = q.i64(2);
  } else if (rc != SQLITE_DONE) {
    return GsStatus::InternalError;
  }
  int64_t total = std::min<int64_t>(have + steps, int64_t(1) << 40);
  if (totalSteps > 0) {
    // With 8 of 10 steps stored, 5 more give 10, not 13, hence 100 percent and the unlock time. A
    // higher percentage reported earlier is kept. When totalSteps is 0, only the step count
    // changes.
    total = std::min(total, totalSteps);
    percent = std::max(percent, 100.0 * double(total) / double(totalSteps));
    if (total >= totalSteps && !unlocked) unlocked = nowMs;
  }
  // Replaces the whole row, so the percentage and unlock time read above must be written back or
  // they would be lost.
  Stmt up(db_,
          "INSERT OR REPLACE INTO achievements(account_id, id, percent, steps, total_steps, unlocked_ms)"
          " VALUES(?, ?, ?, ?, ?, ?)");
  up.bind(1, account).bind(2, id).bind(3, percent).bind(4, total).bind(5, totalSteps);
  if (unlocked) up.bind(6, *unlocked);
  else up.bindNull(6);
  if (!up.run()) return GsStatus::InternalError;
  return tx.commit() ? GsStatus::Success : GsStatus::InternalError;
}

std::vector<GsAchievement> GameServiceStore::achievements(int64_t account) {
  std::vector<GsAchievement> out;
  if (!db_) return out;
  Stmt q(db_,
         "SELECT id, percent, steps, total_steps, unlocked_ms FROM achievements WHERE account_id = ? ORDER BY id");
  q.bind(1, account);
  while (q.step() == SQLITE_ROW) {
    GsAchievement a;
    a.id = q.text(0);
    a.percent = q.f64(1);
    a.currentSteps = q.i64(2);
    a.totalSteps = q.i64(3);
    // The presence of an unlock time is what marks an achievement as unlocked, not its percentage.
    a.unlocked = !q.isNull(4);
    a.unlockedUnixMs = a.unlocked ? q.i64(4) : 0;
    out.push_back(std::move(a));
  }
  return out;
}

// ---- leaderboards

GsStatus GameServiceStore::postScore(std::string_view leaderboard, int64_t account, int64_t value, int64_t nowMs) {
  if (!db_) return GsStatus::InternalError;
  if (!validKey(leaderboard)) return GsStatus::BadInput;
  Tx tx(db_);
  if (!tx.ok()) return GsStatus::InternalError;
  // Each post takes the next number from a counter in meta. Among equal scores the lower number,
  // the earlier post, ranks higher.
  Stmt seq(db_, "UPDATE meta SET value = value + 1 WHERE key = 'post' RETURNING value");
  if (seq.step() != SQLITE_ROW) return GsStatus::InternalError;
  const int64_t post = seq.i64(0);
  // Steps the statement to its end, since one still running could make the commit fail.
  if (seq.step() != SQLITE_DONE) return GsStatus::InternalError;
  // One post updates all three spans. After 500 on Monday and 300 on Tuesday of the same week, the
  // daily row holds 300 while the weekly and all-time rows keep 500. An equal score changes
  // nothing, so it keeps its earlier place.
  for (int span = 0; span < 3; ++span) {
    const int64_t period = periodOf(span, nowMs);
    // A post of a new period replaces the old one; within a period only a better one does.
    Stmt q(db_,
           "INSERT INTO scores(leaderboard, span, period, account_id, value, post) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
           " ON CONFLICT(leaderboard, span, account_id) DO UPDATE SET period = ?3, value = ?5, post = ?6"
           " WHERE period <> ?3 OR value < ?5");
    q.bind(1, leaderboard).bind(2, int64_t(span)).bind(3, period).bind(4, account).bind(5, value).bind(6, post);
    if (!q.run()) return GsStatus::InternalError;
  }
  return tx.commit() ? GsStatus::Success : GsStatus::InternalError;
}

GsStatus GameServiceStore::keepReplay(std::string_view leaderboard, int64_t account, int64_t score,
                                      const std::vector<uint8_t>& replay) {
  if (!db_) return GsStatus::InternalError;
  if (!validKey(leaderboard) || replay.empty() || replay.size() > GameService::kMaxServiceReplayBytes)
    return GsStatus::BadInput;
  // A replay for an equal or better score replaces the kept one. A worse score leaves the row as
  // it is, and that still answers Success.
  Stmt q(db_,
         "INSERT INTO score_replays(leaderboard, account_id, score, replay) VALUES(?1, ?2, ?3, ?4)"
         " ON CONFLICT(leaderboard, account_id) DO UPDATE SET score = ?3, replay = ?4 WHERE score <= ?3");
  q.bind(1, leaderboard).bind(2, account).bind(3, score).bindBlob(4, replay);
  return q.run() ? GsStatus::Success : GsStatus::InternalError;
}

GsStatus GameServiceStore::replayOf(std::string_view leaderboard, int64_t account,
                                    std::optional<std::vector<uint8_t>>& out) {
  out.reset();
  if (!db_) return GsStatus::InternalError;
  // No replay can be stored under an invalid name, so the answer is simply that there is none.
  if (!validKey(leaderboard)) return GsStatus::Success;
  Stmt q(db_, "SELECT replay FROM score_replays WHERE leaderboard = ? AND account_id = ?");
  if (!q.ok()) return GsStatus::Success;  // a read-only database from before replays were kept
  q.bind(1, leaderboard).bind(2, account);
  const int rc = q.step();
  if (rc == SQLITE_ROW) out = q.blob(0);
  else if (rc != SQLITE_DONE) return GsStatus::InternalError;
  return GsStatus::Success;
}

std::optional<GsScore> GameServiceStore::rankOf(std::string_view leaderboard, int span, int64_t period, int64_t account) {
  Stmt me(db_, "SELECT value, post FROM scores WHERE leaderboard = ? AND span = ? AND period = ? AND account_id = ?");
  me.bind(1, leaderboard).bind(2, int64_t(span)).bind(3, period).bind(4, account);
  if (me.step() != SQLITE_ROW) return std::nullopt;
  // Rank is one more than the rows ahead. With 900, 700 posted fourth and 700 posted ninth, the
  // last has one better and one earlier equal score: 1 + 1 + 1 = 3.
  const int64_t value = me.i64(0), post = me.i64(1);
  // Two index ranges (better scores, then equal ones posted earlier): an OR would scan
  // the whole board.
  Stmt above(db_,
             "SELECT (SELECT count(*) FROM scores WHERE leaderboard = ?1 AND span = ?2 AND period = ?3 AND value > ?4)"
             " + (SELECT count(*) FROM scores WHERE leaderboard = ?1 AND span = ?2 AND period = ?3 AND value = ?4"
             " AND post < ?5)");
  above.bind(1, leaderboard).bind(2, int64_t(span)).bind(3, period).bind(4, value).bind(5, post);
  if (above.step() != SQLITE_ROW) return std::nullopt;
  GsScore s;
  s.userId = std::to_string(account);
  s.rank = above.i64(0) + 1;
  s.value = value;
  return s;
}

GameServiceStore::Page GameServiceStore::scores(std::string_view leaderboard, GsLeaderboardStart start, int rows,
                                                GsTimeSpan span, std::optional<int64_t> account, int64_t nowMs) {
  Page page;
  if (!db_) return page;
  if (!validKey(leaderboard) || rows <= 0) {
    page.status = GsStatus::BadInput;
    return page;
  }
  // However many rows are asked for, a page holds at most 25.
  rows = std::min(rows, 25);
  const int sp = spanCode(span);
  const int64_t period = periodOf(sp, nowMs);
  // Looked up apart from the page, so the player's own entry is given even when the page does not
  // reach it.
  if (account) page.player = rankOf(leaderboard, sp, period, *account);
  int64_t first = 1;
  if (start == GsLeaderboardStart::PlayerCentered && page.player) {
    Stmt n(db_, "SELECT count(*) FROM scores WHERE leaderboard = ? AND span = ? AND period = ?");
    n.bind(1, leaderboard).bind(2, int64_t(sp)).bind(3, period);
    int64_t total = n.step() == SQLITE_ROW ? n.i64(0) : 0;
    // Puts the player in the middle, held within the board. For 25 rows of 100, rank 50 starts at
    // 38, rank 98 starts at 76 so the page stays full, and rank 3 starts at 1.
    first = std::max<int64_t>(1, std::min(page.player->rank - rows / 2, total - rows + 1));
  }
  // The order must match the one rankOf counts by, or the ranks numbered here would disagree with
  // the player's own.
  Stmt q(db_,
         "SELECT account_id, value FROM scores WHERE leaderboard = ? AND span = ? AND period = ?"
         " ORDER BY value DESC, post ASC LIMIT ? OFFSET ?");
  q.bind(1, leaderboard).bind(2, int64_t(sp)).bind(3, period).bind(4, int64_t(rows)).bind(5, first - 1);
  int rc;
  int64_t rank = first;
  while ((rc = q.step()) == SQLITE_ROW) page.scores.push_back({std::to_string(q.i64(0)), rank++, q.i64(1), {}});
  // Rows read before an error stay in the page, but the status then says it is incomplete.
  page.status = rc == SQLITE_DONE ? GsStatus::Success : GsStatus::InternalError;
  return page;
}

// ---- events

GsStatus GameServiceStore::incrementEvent(int64_t account, std::string_view id, int64_t steps) {
  if (!db_) return GsStatus::InternalError;
  if (!validKey(id) || steps <= 0 || steps > (int64_t(1) << 32)) return GsStatus::BadInput;
  // The count stops at 2^62. With steps limited to 2^32, the addition cannot pass the 64-bit range
  // before min() applies.
  Stmt q(db_,
         "INSERT INTO events(account_id, id, count) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(account_id, id) DO UPDATE SET count = min(count + ?3, 4611686018427387904)");
  q.bind(1, account).bind(2, id).bind(3, steps);
  return q.run() ? GsStatus::Success : GsStatus::InternalError;
}

int64_t GameServiceStore::eventCount(int64_t account, std::string_view id) {
  if (!db_) return 0;
  Stmt q(db_, "SELECT count FROM events WHERE account_id = ? AND id = ?");
  q.bind(1, account).bind(2, id);
  // An event that was not counted yet and a failed read both give 0.
  return q.step() == SQLITE_ROW ? q.i64(0) : 0;
}

}  // namespace kv
