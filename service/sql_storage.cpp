/*
 * Keeps accounts, sessions, saves, achievements, scores and the limits on use in an SQL database,
 * with the dialect supplying the lock statements, the blob type and the first migrations. Single
 * statements go through run() and groups of them through inTransaction(); both borrow a connection
 * from a pool under mutex_ and drop it when something throws. The constructor brings the schema up
 * to date before the first use. A posted score goes into the log of posts and the table of bests
 * in one transaction, and the rankings read only the bests. Concurrent writers, in this process or
 * another, are kept apart by the database: by conflict clauses, version checks and the dialect's
 * locks.
 */
#include "service/sql_storage.h"

#include <algorithm>
#include <charconv>

namespace kv::service {

// Null and empty text read as 0, so MAX over an empty table needs no special case. The parse takes
// the leading digits and stops at the first other character: "12" gives 12 and "3.0" gives 3. Text
// that does not start with a whole number, or one too large, goes to stod, which throws if it
// finds no number at all.
int64_t toInt(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  int64_t out = 0;
  auto r = std::from_chars(v->data(), v->data() + v->size(), out);
  if (r.ec != std::errc()) {
    // A whole number stored as a real ("3.0").
    return static_cast<int64_t>(std::stod(*v));
  }
  return out;
}

// Null and empty read as 0 here too; other text that is no number throws.
double toReal(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  return std::stod(*v);
}

// A connection borrowed from the pool; one that threw is dropped rather than reused,
// since its state (an open transaction, a broken socket) is unknown.
class SqlStorage::Lease {
 public:
  // Waits, without a time limit, until a connection is idle or the pool may grow. A method must
  // not borrow a second one while it holds the first: with a pool of 1 it would wait for itself.
  // That is why storeScore() and countUse() are handed their connection.
  explicit Lease(SqlStorage& s) : s_(s) {
    std::unique_lock lock(s.mutex_);
    for (;;) {
      s.freed_.wait(lock, [&] { return !s.idle_.empty() || s.open_ < s.poolSize_; });
      if (s.idle_.empty()) break;
      // The one returned last is taken first.
      conn_ = std::move(s.idle_.back());
      s.idle_.pop_back();
      if (conn_->alive()) return;
      // Dead since its last use (the server restarted): open a fresh one instead.
      conn_.reset();
      // `open_` counts idle and borrowed connections alike, so a dead one has to be taken off. The
      // loop then tries the next idle one, or finds room for a new one.
      --s.open_;
    }
    // The place is claimed before the lock is released, so others cannot overfill the pool while
    // this connection is being made. Connecting may be slow and must not hold up those who return
    // or take connections.
    ++s.open_;
    lock.unlock();
    try {
      conn_ = s.factory_();
    } catch (...) {
      // The destructor does not run for a constructor that throws, so the claimed place is given
      // back here and a waiting borrower is woken to try.
      std::lock_guard relock(s.mutex_);
      --s.open_;
      s.freed_.notify_one();
      throw;
    }
  }
  // Returned or dropped, there is now room for one borrower, so one is woken in both cases. A
  // dropped connection is destroyed with the members, after the lock has been released.
  ~Lease() {
    std::lock_guard lock(s_.mutex_);
    if (conn_ && !broken_)
      s_.idle_.push_back(std::move(conn_));
    else
      --s_.open_;
    s_.freed_.notify_one();
  }
  SqlConn& operator*() { return *conn_; }
  void markBroken() { broken_ = true; }

 private:
  SqlStorage& s_;
  std::unique_ptr<SqlConn> conn_;
  bool broken_ = false;
};

namespace {

// Version 2: each account's best per board and span in a table of its own, ranked by an
// index (neg_value ascending is value descending), and the limits every process shares.
const char* kBestAndLimits = R"(
CREATE TABLE IF NOT EXISTS best_scores(
  board TEXT NOT NULL,
  span BIGINT NOT NULL,
  period BIGINT NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  neg_value BIGINT NOT NULL,
  at_ms BIGINT NOT NULL,
  PRIMARY KEY(board, span, period, account_id));
CREATE INDEX IF NOT EXISTS best_scores_rank ON best_scores(board, span, period, neg_value, at_ms, account_id);
INSERT INTO best_scores(board, span, period, account_id, neg_value, at_ms)
  SELECT board, 0, 0, account_id, -value, at_ms FROM (SELECT board, account_id, value, at_ms,
    ROW_NUMBER() OVER (PARTITION BY board, account_id ORDER BY value DESC, at_ms ASC) AS k FROM score_posts) t
  WHERE k = 1;
INSERT INTO best_scores(board, span, period, account_id, neg_value, at_ms)
  SELECT board, 1, d, account_id, -value, at_ms FROM (SELECT board, account_id, value, at_ms, at_ms / 86400000 AS d,
    ROW_NUMBER() OVER (PARTITION BY board, account_id, at_ms / 86400000 ORDER BY value DESC, at_ms ASC) AS k
    FROM score_posts) t
  WHERE k = 1;
INSERT INTO best_scores(board, span, period, account_id, neg_value, at_ms)
  SELECT board, 2, w, account_id, -value, at_ms FROM (SELECT board, account_id, value, at_ms,
    (at_ms / 86400000 + 3) / 7 AS w,
    ROW_NUMBER() OVER (PARTITION BY board, account_id, (at_ms / 86400000 + 3) / 7 ORDER BY value DESC, at_ms ASC) AS k
    FROM score_posts) t
  WHERE k = 1;
CREATE TABLE IF NOT EXISTS rate_log(
  key TEXT NOT NULL,
  at_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS rate_log_key ON rate_log(key, at_ms);
CREATE INDEX IF NOT EXISTS rate_log_age ON rate_log(at_ms);
CREATE TABLE IF NOT EXISTS sign_in_failures(
  key TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  last_ms BIGINT NOT NULL,
  locked_until_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS sign_in_failures_age ON sign_in_failures(last_ms);
CREATE TABLE IF NOT EXISTS health_probe(
  id BIGINT PRIMARY KEY,
  at_ms BIGINT NOT NULL);
)";

// The SQL that first fills best_scores spells this number out as 86400000. The two have to agree,
// or old bests would lie in other periods than new ones.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Limits and failure counts older than this are of no use to any window.
constexpr int64_t kKeepLimitsMs = kDayMs;

// Decides whether run() may repeat a statement. It wants SELECT in capitals at the very start;
// anything else counts as a write, which errs on the side of not repeating.
bool readOnly(const std::string& sql) { return sql.rfind("SELECT", 0) == 0; }

}  // namespace

// Rounds down rather than toward zero, so days before 1970 do not share day 0: 0 gives 0, while -1
// gives -((1 + 86399999) / 86400000) = -1.
int64_t dayOf(int64_t unixMs) { return unixMs >= 0 ? unixMs / kDayMs : -((-unixMs + kDayMs - 1) / kDayMs); }
// Day 0 (1970-01-01) was a Thursday: three days on, weeks start on Mondays.
int64_t weekOf(int64_t unixMs) {
  // Day 3, a Sunday, gives 6 / 7 = week 0; day 4, the Monday after, gives 7 / 7 = week 1. Negative
  // numbers are rounded down as in dayOf().
  int64_t d = dayOf(unixMs) + 3;
  return d >= 0 ? d / 7 : -((-d + 6) / 7);
}

// Version 3: the replay kept with each account's best checked score on a board.
const char* kScoreReplays = R"(
CREATE TABLE IF NOT EXISTS score_replays(
  board TEXT NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  value BIGINT NOT NULL,
  replay {BLOB} NOT NULL,
  PRIMARY KEY(board, account_id));
)";

// Has to match the number of migrations once the constructor has added its two. migrate() goes by
// that number and not by this one, so a new migration means raising this as well.
int SqlStorage::schemaVersion() { return 3; }

SqlStorage::SqlStorage(Factory factory, int poolSize, SqlDialect dialect)
    : dialect_(std::move(dialect)), factory_(std::move(factory)), poolSize_(std::max(1, poolSize)) {
  // A migration's place in the list is its version, so new ones go at the end; moving one would
  // make existing databases skip or repeat a step.
  dialect_.migrations.push_back(kBestAndLimits);
  std::string replays = kScoreReplays;
  // The column type for bytes differs between databases; 6 is the length of the placeholder.
  replays.replace(replays.find("{BLOB}"), 6, dialect_.blobType);
  dialect_.migrations.push_back(replays);
  // All missing migrations run in one transaction, so a failure is not meant to leave a half-made
  // version behind. It also ends the constructor, so no storage with an outdated schema comes into
  // use.
  Lease c(*this);
  try {
    (*c).transaction([&] { migrate(*c); });
  } catch (...) {
    c.markBroken();
    throw;
  }
}

// Under the schema lock, so any number of processes may start at once on an empty
// database: the first makes the tables, the others wait and find them made.
void SqlStorage::migrate(SqlConn& c) {
  // Taken before the version is read: a process that read first and waited afterwards would act on
  // an old number and run the migrations again. A dialect that needs no such statement leaves it
  // empty.
  if (!dialect_.schemaLock.empty()) c.query(dialect_.schemaLock, {});
  c.script("CREATE TABLE IF NOT EXISTS schema_version(version BIGINT NOT NULL)");
  // On a new database MAX gives one row holding null, which toInt() reads as version 0.
  auto rows = c.query("SELECT MAX(version) FROM schema_version", {});
  int64_t have = rows.empty() ? 0 : toInt(rows[0][0]);
  if (have > static_cast<int64_t>(dialect_.migrations.size()))
    throw StorageError("the database was made by a newer kelvora-service (schema version " + std::to_string(have) +
                       ")");
  // Version N means that the first N entries have run. With 3 entries and version 1, those at
  // index 1 and 2 are run.
  for (size_t v = static_cast<size_t>(have); v < dialect_.migrations.size(); ++v) c.script(dialect_.migrations[v]);
  if (have < static_cast<int64_t>(dialect_.migrations.size())) {
    // Replaces the old number so that the table holds a single row; a database already up to date
    // is not written to.
    c.query("DELETE FROM schema_version", {});
    c.query("INSERT INTO schema_version(version) VALUES(?)",
            {SqlValue::of(static_cast<int64_t>(dialect_.migrations.size()))});
  }
}

std::vector<SqlRow> SqlStorage::run(const std::string& sql, const std::vector<SqlValue>& params) {
  for (int attempt = 0;; ++attempt) {
    // Borrowed inside the loop, so a broken connection has left the pool before the second attempt
    // asks for one. Even a pool of 1 can retry.
    Lease c(*this);
    try {
      return (*c).query(sql, params);
    } catch (...) {
      // Done for every error, a refused statement included, since the state of the connection is
      // not examined.
      c.markBroken();
      // A read lost with its connection is asked again once on a fresh one; a write is
      // not, since it may have been done before the connection went.
      if (attempt > 0 || !(*c).lost() || !readOnly(sql)) throw;
    }
  }
}

void SqlStorage::inTransaction(const std::function<void(SqlConn&)>& body) {
  for (int attempt = 0;; ++attempt) {
    Lease c(*this);
    // Tells a connection lost while the transaction was opening from one lost later. Only the
    // first is tried again, and only once.
    bool started = false;
    try {
      (*c).transaction([&] {
        // Set before the body runs, so the body is run at most once: it also writes to variables
        // of its caller, and after a lost commit nobody knows whether its work was kept.
        started = true;
        body(*c);
      });
      return;
    } catch (...) {
      c.markBroken();
      if (attempt > 0 || started || !(*c).lost()) throw;
    }
  }
}

// Turns a failure to connect or to query into false. It borrows like any other call, so with every
// connection in use it waits for one.
bool SqlStorage::ping() {
  try {
    auto rows = run("SELECT 1", {});
    return rows.size() == 1;
  } catch (const std::exception&) {
    return false;
  }
}

// Leaves it to the database to find a duplicate, so of two sign-ups at the same moment with one
// email only one gets an id. The other gets no row back and thus nullopt; other errors throw.
std::optional<int64_t> SqlStorage::createAccount(const std::string& name, const std::string& email,
                                                 const std::string& passwordHash) {
  auto rows = run("INSERT INTO accounts(name, email, password_hash) VALUES(?, ?, ?) "
                  "ON CONFLICT(email) DO NOTHING RETURNING id",
                  {SqlValue::text(name), SqlValue::text(email), SqlValue::text(passwordHash)});
  if (rows.empty()) return std::nullopt;
  return toInt(rows[0][0]);
}

// Reads by position: a query that feeds it has to select id, name, email and password_hash in this
// order.
static Account accountOf(const SqlRow& r) {
  Account a;
  a.id = toInt(r[0]);
  a.name = r[1].value_or("");
  a.email = r[2].value_or("");
  a.passwordHash = r[3].value_or("");
  return a;
}

std::optional<Account> SqlStorage::accountByEmail(const std::string& email) {
  auto rows = run("SELECT id, name, email, password_hash FROM accounts WHERE email = ?", {SqlValue::text(email)});
  if (rows.empty()) return std::nullopt;
  return accountOf(rows[0]);
}

std::optional<Account> SqlStorage::accountById(int64_t id) {
  auto rows = run("SELECT id, name, email, password_hash FROM accounts WHERE id = ?", {SqlValue::of(id)});
  if (rows.empty()) return std::nullopt;
  return accountOf(rows[0]);
}

std::vector<Account> SqlStorage::accountsByIds(const std::vector<int64_t>& ids) {
  std::vector<Account> out;
  // One query per id. The result keeps the order of the ids, but unknown ones are left out, so it
  // may be shorter and its positions need not match the input.
  for (int64_t id : ids)
    if (auto a = accountById(id)) out.push_back(std::move(*a));
  return out;
}

void SqlStorage::createSession(const std::string& tokenHash, int64_t accountId, int64_t expiresMs) {
  run("INSERT INTO sessions(token_hash, account_id, expires_ms) VALUES(?, ?, ?)",
      {SqlValue::text(tokenHash), SqlValue::of(accountId), SqlValue::of(expiresMs)});
}

// A session ends at the very millisecond it expires: this asks for expires_ms > now, and
// deleteExpiredSessions() removes the rest with <=.
std::optional<int64_t> SqlStorage::sessionAccount(const std::string& tokenHash, int64_t nowMs) {
  auto rows = run("SELECT account_id FROM sessions WHERE token_hash = ? AND expires_ms > ?",
                  {SqlValue::text(tokenHash), SqlValue::of(nowMs)});
  if (rows.empty()) return std::nullopt;
  return toInt(rows[0][0]);
}

// An unknown token deletes nothing and is no error.
void SqlStorage::revokeSession(const std::string& tokenHash) {
  run("DELETE FROM sessions WHERE token_hash = ?", {SqlValue::text(tokenHash)});
}

void SqlStorage::deleteExpiredSessions(int64_t nowMs) {
  run("DELETE FROM sessions WHERE expires_ms <= ?", {SqlValue::of(nowMs)});
  // The limits' old rows go with them, so those tables hold only the last day.
  run("DELETE FROM rate_log WHERE at_ms <= ?", {SqlValue::of(nowMs - kKeepLimitsMs)});
  // A lock that still holds keeps its row even when the last failure is old; deleting the row
  // would lift the lock.
  run("DELETE FROM sign_in_failures WHERE last_ms <= ? AND locked_until_ms <= ?",
      {SqlValue::of(nowMs - kKeepLimitsMs), SqlValue::of(nowMs)});
}

SaveRecord SqlStorage::readSave(int64_t accountId, const std::string& name) {
  SaveRecord s;
  s.name = name;
  auto rows = run("SELECT version, modified_ms, description, played_seconds, data FROM saves "
                  "WHERE account_id = ? AND name = ?",
                  {SqlValue::of(accountId), SqlValue::text(name)});
  // A save that does not exist comes back as a record with only the name filled in, not as an
  // error.
  if (rows.empty()) return s;
  const auto& r = rows[0];
  s.version = toInt(r[0]);
  s.modifiedUnixMs = toInt(r[1]);
  s.description = r[2].value_or("");
  s.playedSeconds = toReal(r[3]);
  s.data = r[4].value_or("");
  return s;
}

SaveWriteResult SqlStorage::writeSave(int64_t accountId, const std::string& name, const SaveWrite& w) {
  // Null stands for "not given": COALESCE then keeps the stored text or time on an update, and
  // takes '' or 0 for a new save.
  SqlValue desc = w.description ? SqlValue::text(*w.description) : SqlValue::null();
  SqlValue played = w.playedSeconds ? SqlValue::of(*w.playedSeconds) : SqlValue::null();
  std::vector<SqlRow> rows;
  // Both forms are one statement each, so two writers based on the same version cannot
  // both win: the row's version is the compare-and-swap.
  if (w.baseVersion == 0) {
    // Base version 0 means the writer knows of no save. If one exists after all, the conflict
    // clause leaves it untouched and returns no row.
    rows = run("INSERT INTO saves(account_id, name, version, modified_ms, description, played_seconds, data) "
               "VALUES(?, ?, 1, ?, COALESCE(?, ''), COALESCE(?, 0), ?) "
               "ON CONFLICT(account_id, name) DO NOTHING RETURNING version",
               {SqlValue::of(accountId), SqlValue::text(name), SqlValue::of(w.nowMs), desc, played,
                SqlValue::blob(w.data)});
  } else {
    // With version 5 stored and two writers based on 5, the first makes it 6. The second finds no
    // row at version 5, changes nothing and gets {false, 6} below.
    rows = run("UPDATE saves SET version = version + 1, modified_ms = ?, description = COALESCE(?, description), "
               "played_seconds = COALESCE(?, played_seconds), data = ? "
               "WHERE account_id = ? AND name = ? AND version = ? RETURNING version",
               {SqlValue::of(w.nowMs), desc, played, SqlValue::blob(w.data), SqlValue::of(accountId),
                SqlValue::text(name), SqlValue::of(w.baseVersion)});
  }
  if (!rows.empty()) return {true, toInt(rows[0][0])};
  // Asked only after a refusal, to tell the writer what to base the next attempt on. It is a
  // statement of its own, so it gives the version at this moment; 0 means there is no such save.
  auto stored = run("SELECT version FROM saves WHERE account_id = ? AND name = ?",
                    {SqlValue::of(accountId), SqlValue::text(name)});
  return {false, stored.empty() ? 0 : toInt(stored[0][0])};
}

// Reads by position: percent, steps and unlocked come first in every query that feeds it.
static AchievementRecord achievementOf(const std::string& id, const SqlRow& r) {
  AchievementRecord a;
  a.id = id;
  a.percent = toReal(r[0]);
  a.steps = toInt(r[1]);
  a.unlocked = toInt(r[2]) != 0;
  return a;
}

// Progress only rises: with 60 stored, a report of 40 returns 60. An unlocked achievement stays so
// whatever is reported later. The steps are not touched, as incrementAchievement() counts those
// separately.
AchievementRecord SqlStorage::reportProgress(int64_t accountId, const std::string& id, double percent) {
  auto rows = run("INSERT INTO achievements(account_id, id, percent, steps, unlocked) VALUES(?, ?, ?, 0, ?) "
                  "ON CONFLICT(account_id, id) DO UPDATE SET "
                  "percent = CASE WHEN excluded.percent > achievements.percent THEN excluded.percent "
                  "ELSE achievements.percent END, "
                  "unlocked = CASE WHEN achievements.unlocked = 1 OR excluded.unlocked = 1 THEN 1 ELSE 0 END "
                  "RETURNING percent, steps, unlocked",
                  {SqlValue::of(accountId), SqlValue::text(id), SqlValue::of(percent),
                   SqlValue::of(int64_t{percent >= 100 ? 1 : 0})});
  // Both the insert and the update return a row, so a missing one is an error, and at() throws for
  // it.
  return achievementOf(id, rows.at(0));
}

// The database does the adding, so increments arriving together are all counted. With 95 steps
// stored and 100 needed, 10 more give 105 and unlock. The inserted flag covers a first report that
// reaches the mark alone; for an existing row the sum is compared.
AchievementRecord SqlStorage::incrementAchievement(int64_t accountId, const std::string& id, int64_t steps,
                                                   int64_t unlockSteps) {
  auto rows = run("INSERT INTO achievements(account_id, id, percent, steps, unlocked) VALUES(?, ?, 0, ?, ?) "
                  "ON CONFLICT(account_id, id) DO UPDATE SET steps = achievements.steps + excluded.steps, "
                  "unlocked = CASE WHEN achievements.unlocked = 1 OR achievements.steps + excluded.steps >= ? "
                  "THEN 1 ELSE 0 END "
                  "RETURNING percent, steps, unlocked",
                  {SqlValue::of(accountId), SqlValue::text(id), SqlValue::of(steps),
                   SqlValue::of(int64_t{steps >= unlockSteps ? 1 : 0}), SqlValue::of(unlockSteps)});
  return achievementOf(id, rows.at(0));
}

std::vector<AchievementRecord> SqlStorage::achievements(int64_t accountId) {
  // The id comes last so that the first three columns keep the places achievementOf() expects.
  auto rows = run("SELECT percent, steps, unlocked, id FROM achievements WHERE account_id = ? ORDER BY id",
                  {SqlValue::of(accountId)});
  std::vector<AchievementRecord> out;
  for (auto& r : rows) out.push_back(achievementOf(r[3].value_or(""), r));
  return out;
}

// Returns the account's best of all time on the board, which may be higher than the value just
// posted.
int64_t SqlStorage::postScore(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs) {
  int64_t best = 0;
  inTransaction([&](SqlConn& c) { best = storeScore(c, accountId, board, value, nowMs); });
  return best;
}

SqlStorage::LimitedPost SqlStorage::postScoreWithin(int64_t accountId, const std::string& board, int64_t value,
                                                    int64_t nowMs, const std::string& limitKey, int limit,
                                                    int64_t windowMs) {
  LimitedPost post;
  // Count and score share a transaction: a refused post stores no score, and a post that fails to
  // be stored does not use up the limit. When refused, `best` keeps its initial value.
  inTransaction([&](SqlConn& c) {
    post.rate = countUse(c, limitKey, limit, windowMs, nowMs);
    if (post.rate.allowed) post.best = storeScore(c, accountId, board, value, nowMs);
  });
  return post;
}

// Needs the caller's transaction, so that the log and the bests change together. Every post is
// logged, including those that are no best.
int64_t SqlStorage::storeScore(SqlConn& c, int64_t accountId, const std::string& board, int64_t value,
                               int64_t nowMs) {
  c.query("INSERT INTO score_posts(board, account_id, value, at_ms) VALUES(?, ?, ?, ?)",
          {SqlValue::text(board), SqlValue::of(accountId), SqlValue::of(value), SqlValue::of(nowMs)});
  std::vector<SqlValue> p;
  // One row each for all time, the current day and the current week, with 6 values apiece for the
  // 18 placeholders below. The numbers 0, 1 and 2 are what scores() gets from the ScoreSpan it is
  // asked for.
  for (auto [span, period] : {std::pair<int64_t, int64_t>{0, 0}, {1, dayOf(nowMs)}, {2, weekOf(nowMs)}})
    p.insert(p.end(), {SqlValue::text(board), SqlValue::of(span), SqlValue::of(period), SqlValue::of(accountId),
                       SqlValue::of(-value), SqlValue::of(nowMs)});
  // Values are stored negated, so a smaller number is a better score: over -500, a 700 stored as
  // -700 wins. An equal score changes nothing, which keeps the earlier time and with it the better
  // rank. On a new day or week there is no row to conflict with, and a fresh one is inserted.
  c.query("INSERT INTO best_scores(board, span, period, account_id, neg_value, at_ms) "
          "VALUES(?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?) "
          "ON CONFLICT(board, span, period, account_id) DO UPDATE SET neg_value = excluded.neg_value, "
          "at_ms = excluded.at_ms WHERE excluded.neg_value < best_scores.neg_value",
          p);
  // Read on the same connection, so it sees the row just written.
  auto best = c.query(
      "SELECT neg_value FROM best_scores WHERE board = ? AND span = 0 AND period = 0 AND account_id = ?",
      {SqlValue::text(board), SqlValue::of(accountId)});
  return best.empty() ? value : -toInt(best[0][0]);
}

// Ranked by value, then by who reached it first, then by account: the index's order.
ScorePageRecord SqlStorage::scores(const ScoreQuery& q) {
  ScorePageRecord page;
  // The enum's own number is stored in the table, so its values must not be renumbered.
  int64_t span = static_cast<int64_t>(q.span);
  int64_t period = q.span == ScoreSpan::Daily ? dayOf(q.nowMs) : q.span == ScoreSpan::Weekly ? weekOf(q.nowMs) : 0;
  const std::vector<SqlValue> board = {SqlValue::text(q.board), SqlValue::of(span), SqlValue::of(period)};
  // The values of a query in the order of its placeholders: the three of `where` first, then its
  // own.
  auto with = [&](std::vector<SqlValue> more) {
    std::vector<SqlValue> all = board;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::string where = "FROM best_scores WHERE board = ? AND span = ? AND period = ? ";
  // Rows carry no rank; it follows from their place, counted from firstRank. Rows fetched from the
  // player upward arrive nearest first and are reversed into board order.
  auto toRows = [](const std::vector<SqlRow>& rows, int64_t firstRank, bool reversed) {
    std::vector<ScoreRow> out;
    for (auto& r : rows) out.push_back(ScoreRow{toInt(r[0]), 0, -toInt(r[1])});
    if (reversed) std::reverse(out.begin(), out.end());
    for (size_t i = 0; i < out.size(); ++i) out[i].rank = firstRank + static_cast<int64_t>(i);
    return out;
  };
  auto mine = run("SELECT neg_value, at_ms " + where + "AND account_id = ?", with({SqlValue::of(q.accountId)}));
  std::vector<SqlValue> me;
  if (!mine.empty()) {
    me = {SqlValue::of(toInt(mine[0][0])), SqlValue::of(toInt(mine[0][1])), SqlValue::of(q.accountId)};
    // The rank is the number of rows that sort before the player's, plus 1. The triple is compared
    // from left to right, and since it ends in the account id no two rows are equal, so no rank is
    // shared.
    auto above = run("SELECT COUNT(*) " + where + "AND (neg_value, at_ms, account_id) < (?, ?, ?)", with(me));
    page.player = ScoreRow{q.accountId, toInt(above.at(0)[0]) + 1, -toInt(mine[0][0])};
  }
  // A player without a score in this period has no place to centre on and gets the top of the
  // board.
  if (!q.playerCentered || !page.player) {
    page.rows = toRows(run("SELECT account_id, neg_value " + where + "ORDER BY neg_value, at_ms, account_id LIMIT ?",
                           with({SqlValue::of(int64_t{q.rows})})),
                       1, false);
    return page;
  }
  // Centred: half a page above the player, the rest from the player down; a page near
  // either end is filled from the other side.
  auto fetchAbove = [&](int64_t n) {
    auto p = with(me);
    p.push_back(SqlValue::of(n));
    return run("SELECT account_id, neg_value " + where +
                   "AND (neg_value, at_ms, account_id) < (?, ?, ?) "
                   "ORDER BY neg_value DESC, at_ms DESC, account_id DESC LIMIT ?",
               p);
  };
  // No more than exist above: with 10 rows asked and rank 3 it is min(5, 2) = 2, which leaves 8
  // for the player and those below.
  int64_t wantAbove = std::min<int64_t>(q.rows / 2, page.player->rank - 1);
  auto above = fetchAbove(wantAbove);
  // The comparison includes equality, so the player's own row comes first in this half.
  auto p = with(me);
  p.push_back(SqlValue::of(int64_t{q.rows} - static_cast<int64_t>(above.size())));
  auto below = run("SELECT account_id, neg_value " + where +
                       "AND (neg_value, at_ms, account_id) >= (?, ?, ?) ORDER BY neg_value, at_ms, account_id LIMIT ?",
                   p);
  // Near the bottom the lower half runs short. For rank 98 of 100 and 10 rows, 5 above and 3 below
  // leave 2 missing; 7 are then fetched above, and the page runs from rank 91 to 100.
  int64_t missing = q.rows - static_cast<int64_t>(above.size() + below.size());
  if (missing > 0 && static_cast<int64_t>(above.size()) < page.player->rank - 1)
    above = fetchAbove(static_cast<int64_t>(above.size()) + missing);
  int64_t first = page.player->rank - static_cast<int64_t>(above.size());
  page.rows = toRows(above, first, true);
  for (auto& r : toRows(below, page.player->rank, false)) page.rows.push_back(r);
  return page;
}

// A replay is replaced only by one with a higher score; an equal one leaves the first in place.
// The comparison is part of the statement, so of two posts at once the higher stays.
void SqlStorage::keepReplay(int64_t accountId, const std::string& board, int64_t score, const std::string& replay) {
  run("INSERT INTO score_replays(board, account_id, value, replay) VALUES(?, ?, ?, ?) "
      "ON CONFLICT(board, account_id) DO UPDATE SET value = excluded.value, replay = excluded.replay "
      "WHERE excluded.value > score_replays.value",
      {SqlValue::text(board), SqlValue::of(accountId), SqlValue::of(score), SqlValue::blob(replay)});
}

std::optional<ReplayRecord> SqlStorage::replayOf(int64_t accountId, const std::string& board) {
  auto rows = run("SELECT value, replay FROM score_replays WHERE board = ? AND account_id = ?",
                  {SqlValue::text(board), SqlValue::of(accountId)});
  if (rows.empty()) return std::nullopt;
  return ReplayRecord{toInt(rows[0][0]), rows[0][1].value_or("")};
}

std::vector<SqlStorage::BestEntry> SqlStorage::bestsOf(int64_t accountId, const std::string& board, int64_t nowMs) {
  // Three primary-key lookups: an OR of them would read the whole board.
  std::vector<SqlValue> p;
  // The same three periods that storeScore() writes, so bests of past days and weeks are not
  // returned.
  for (auto [span, period] : {std::pair<int64_t, int64_t>{0, 0}, {1, dayOf(nowMs)}, {2, weekOf(nowMs)}})
    p.insert(p.end(), {SqlValue::text(board), SqlValue::of(span), SqlValue::of(period), SqlValue::of(accountId)});
  const std::string one =
      "SELECT span, period, neg_value, at_ms FROM best_scores WHERE board = ? AND span = ? AND period = ? AND "
      "account_id = ?";
  // Each part takes 4 of the 12 values. A period without a score yields no row, so the result has
  // 0 to 3 entries.
  auto rows = run(one + " UNION ALL " + one + " UNION ALL " + one, p);
  std::vector<BestEntry> out;
  for (auto& r : rows)
    out.push_back({static_cast<ScoreSpan>(toInt(r[0])), toInt(r[1]), accountId, toInt(r[2]), toInt(r[3])});
  return out;
}

// Pages by position in the order, not by offset: the caller passes the last entry it got, and the
// next page starts strictly after it. Nothing is skipped or repeated when rows are added further
// up. negValue stays negated, as the comparison needs it.
std::vector<SqlStorage::BestEntry> SqlStorage::bestsPage(const std::string& board, ScoreSpan span, int64_t period,
                                                         const std::optional<BestEntry>& after, int limit) {
  std::vector<SqlValue> p = {SqlValue::text(board), SqlValue::of(static_cast<int64_t>(span)), SqlValue::of(period)};
  std::string sql = "SELECT account_id, neg_value, at_ms FROM best_scores WHERE board = ? AND span = ? AND period = ? ";
  if (after) {
    sql += "AND (neg_value, at_ms, account_id) > (?, ?, ?) ";
    p.insert(p.end(), {SqlValue::of(after->negValue), SqlValue::of(after->atMs), SqlValue::of(after->accountId)});
  }
  sql += "ORDER BY neg_value, at_ms, account_id LIMIT ?";
  p.push_back(SqlValue::of(int64_t{limit}));
  std::vector<BestEntry> out;
  for (auto& r : run(sql, p)) out.push_back({span, period, toInt(r[0]), toInt(r[1]), toInt(r[2])});
  return out;
}

// For uses that are not tied to a score; postScoreWithin() counts inside its own transaction
// instead.
RateAnswer SqlStorage::takeRate(const std::string& key, int limit, int64_t windowMs, int64_t nowMs) {
  RateAnswer answer;
  inTransaction([&](SqlConn& c) { answer = countUse(c, key, limit, windowMs, nowMs); });
  return answer;
}

RateAnswer SqlStorage::countUse(SqlConn& c, const std::string& key, int limit, int64_t windowMs, int64_t nowMs) {
  RateAnswer answer;
  // Keeps others with the same key out while this transaction counts and inserts. Without it, two
  // callers could both see 29 of 30 and both be let in. An empty keyLock means the dialect has no
  // need of the statement.
  if (!dialect_.keyLock.empty()) c.query(dialect_.keyLock, {SqlValue::text(key)});
  // What has left the window goes first, so the count below covers exactly the window.
  c.query("DELETE FROM rate_log WHERE key = ? AND at_ms <= ?", {SqlValue::text(key), SqlValue::of(nowMs - windowMs)});
  auto rows = c.query("SELECT COUNT(*), MIN(at_ms) FROM rate_log WHERE key = ?", {SqlValue::text(key)});
  int64_t used = toInt(rows.at(0)[0]);
  // A refused use is not logged, so asking again does not push the end of the wait further away.
  // With a limit of 30 per 60000 ms, 30 uses logged and the oldest at 5000, a call at 40000 is
  // refused until 65000, when that oldest use falls out.
  answer.allowed = used < limit;
  if (answer.allowed)
    c.query("INSERT INTO rate_log(key, at_ms) VALUES(?, ?)", {SqlValue::text(key), SqlValue::of(nowMs)});
  else
    answer.retryAtMs = toInt(rows[0][1]) + windowMs;
  return answer;
}

// Counts in one statement, so failures arriving together are all counted. After a pause of at
// least forgetAfterMs the count starts again at 1. A lock already set on the key is left as it is.
int64_t SqlStorage::addFailure(const std::string& key, int64_t nowMs, int64_t forgetAfterMs) {
  auto rows = run("INSERT INTO sign_in_failures(key, failures, last_ms, locked_until_ms) VALUES(?, 1, ?, 0) "
                  "ON CONFLICT(key) DO UPDATE SET failures = CASE WHEN sign_in_failures.last_ms <= ? THEN 1 "
                  "ELSE sign_in_failures.failures + 1 END, last_ms = excluded.last_ms RETURNING failures",
                  {SqlValue::text(key), SqlValue::of(nowMs), SqlValue::of(nowMs - forgetAfterMs)});
  return rows.empty() ? 1 : toInt(rows[0][0]);
}

// Extends a lock but does not shorten one: with 9000 stored, 7000 changes nothing. It only
// updates, so a key without a row, one that addFailure() has not yet counted, is not locked.
void SqlStorage::lockUntil(const std::string& key, int64_t untilMs) {
  run("UPDATE sign_in_failures SET locked_until_ms = CASE WHEN locked_until_ms > ? THEN locked_until_ms ELSE ? END "
      "WHERE key = ?",
      {SqlValue::of(untilMs), SqlValue::of(untilMs), SqlValue::text(key)});
}

// Gives the stored time even when it has passed, and 0 for an unknown key; the caller compares it
// with its clock.
int64_t SqlStorage::lockedUntil(const std::string& key) {
  auto rows = run("SELECT locked_until_ms FROM sign_in_failures WHERE key = ?", {SqlValue::text(key)});
  return rows.empty() ? 0 : toInt(rows[0][0]);
}

// Count and lock share a row, so this lifts the lock as well.
void SqlStorage::clearFailures(const std::string& key) {
  run("DELETE FROM sign_in_failures WHERE key = ?", {SqlValue::text(key)});
}

// Writes the same row each time, so the table does not grow. A failure throws, which shows a
// database that can still be read but not written.
void SqlStorage::probeWrite(int64_t nowMs) {
  run("INSERT INTO health_probe(id, at_ms) VALUES(1, ?) ON CONFLICT(id) DO UPDATE SET at_ms = excluded.at_ms",
      {SqlValue::of(nowMs)});
}

// The first report creates the row, later ones add to it in the database, so none are lost when
// several arrive at once.
void SqlStorage::incrementEvent(int64_t accountId, const std::string& id, int64_t steps) {
  run("INSERT INTO events(account_id, id, count) VALUES(?, ?, ?) "
      "ON CONFLICT(account_id, id) DO UPDATE SET count = events.count + excluded.count",
      {SqlValue::of(accountId), SqlValue::text(id), SqlValue::of(steps)});
}

// An event that was not reported yet counts as 0.
int64_t SqlStorage::eventCount(int64_t accountId, const std::string& id) {
  auto rows = run("SELECT count FROM events WHERE account_id = ? AND id = ?", {SqlValue::of(accountId), SqlValue::text(id)});
  return rows.empty() ? 0 : toInt(rows[0][0]);
}

// Only the two URL prefixes lead to PostgreSQL; any other text is handed to SQLite. Given a Redis
// address, the SQL storage is passed on into the wrapper, which then owns it.
std::unique_ptr<Storage> openStorage(const std::string& db, int poolSize, const std::string& redis) {
  std::unique_ptr<Storage> sql = db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0
                                     ? openPostgresStorage(db, poolSize)
                                     : openSqliteStorage(db, poolSize);
  return redis.empty() ? std::move(sql) : withRedisRanks(std::move(sql), redis);
}

}  // namespace kv::service
