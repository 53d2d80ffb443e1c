#include "service/sql_storage.h"

#include <algorithm>
#include <charconv>

namespace kv::service {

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

double toReal(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  return std::stod(*v);
}

// A connection borrowed from the pool; one that threw is dropped rather than reused,
// since its state (an open transaction, a broken socket) is unknown.
class SqlStorage::Lease {
 public:
  explicit Lease(SqlStorage& s) : s_(s) {
    std::unique_lock lock(s.mutex_);
    s.freed_.wait(lock, [&] { return !s.idle_.empty() || s.open_ < s.poolSize_; });
    if (!s.idle_.empty()) {
      conn_ = std::move(s.idle_.back());
      s.idle_.pop_back();
      return;
    }
    ++s.open_;
    lock.unlock();
    try {
      conn_ = s.factory_();
    } catch (...) {
      std::lock_guard relock(s.mutex_);
      --s.open_;
      s.freed_.notify_one();
      throw;
    }
  }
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

SqlStorage::SqlStorage(Factory factory, int poolSize, const std::string& schema)
    : factory_(std::move(factory)), poolSize_(std::max(1, poolSize)) {
  Lease c(*this);
  try {
    (*c).script(schema);
  } catch (...) {
    c.markBroken();
    throw;
  }
}

std::vector<SqlRow> SqlStorage::run(const std::string& sql, const std::vector<SqlValue>& params) {
  Lease c(*this);
  try {
    return (*c).query(sql, params);
  } catch (...) {
    c.markBroken();
    throw;
  }
}

bool SqlStorage::ping() {
  try {
    auto rows = run("SELECT 1", {});
    return rows.size() == 1;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<int64_t> SqlStorage::createAccount(const std::string& name, const std::string& email,
                                                 const std::string& passwordHash) {
  auto rows = run("INSERT INTO accounts(name, email, password_hash) VALUES(?, ?, ?) "
                  "ON CONFLICT(email) DO NOTHING RETURNING id",
                  {SqlValue::text(name), SqlValue::text(email), SqlValue::text(passwordHash)});
  if (rows.empty()) return std::nullopt;
  return toInt(rows[0][0]);
}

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
  for (int64_t id : ids)
    if (auto a = accountById(id)) out.push_back(std::move(*a));
  return out;
}

void SqlStorage::createSession(const std::string& tokenHash, int64_t accountId, int64_t expiresMs) {
  run("INSERT INTO sessions(token_hash, account_id, expires_ms) VALUES(?, ?, ?)",
      {SqlValue::text(tokenHash), SqlValue::of(accountId), SqlValue::of(expiresMs)});
}

std::optional<int64_t> SqlStorage::sessionAccount(const std::string& tokenHash, int64_t nowMs) {
  auto rows = run("SELECT account_id FROM sessions WHERE token_hash = ? AND expires_ms > ?",
                  {SqlValue::text(tokenHash), SqlValue::of(nowMs)});
  if (rows.empty()) return std::nullopt;
  return toInt(rows[0][0]);
}

void SqlStorage::revokeSession(const std::string& tokenHash) {
  run("DELETE FROM sessions WHERE token_hash = ?", {SqlValue::text(tokenHash)});
}

void SqlStorage::deleteExpiredSessions(int64_t nowMs) {
  run("DELETE FROM sessions WHERE expires_ms <= ?", {SqlValue::of(nowMs)});
}

SaveRecord SqlStorage::readSave(int64_t accountId, const std::string& name) {
  SaveRecord s;
  s.name = name;
  auto rows = run("SELECT version, modified_ms, description, played_seconds, data FROM saves "
                  "WHERE account_id = ? AND name = ?",
                  {SqlValue::of(accountId), SqlValue::text(name)});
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
  SqlValue desc = w.description ? SqlValue::text(*w.description) : SqlValue::null();
  SqlValue played = w.playedSeconds ? SqlValue::of(*w.playedSeconds) : SqlValue::null();
  std::vector<SqlRow> rows;
  // Both forms are one statement each, so two writers based on the same version cannot
  // both win: the row's version is the compare-and-swap.
  if (w.baseVersion == 0) {
    rows = run("INSERT INTO saves(account_id, name, version, modified_ms, description, played_seconds, data) "
               "VALUES(?, ?, 1, ?, COALESCE(?, ''), COALESCE(?, 0), ?) "
               "ON CONFLICT(account_id, name) DO NOTHING RETURNING version",
               {SqlValue::of(accountId), SqlValue::text(name), SqlValue::of(w.nowMs), desc, played,
                SqlValue::blob(w.data)});
  } else {
    rows = run("UPDATE saves SET version = version + 1, modified_ms = ?, description = COALESCE(?, description), "
               "played_seconds = COALESCE(?, played_seconds), data = ? "
               "WHERE account_id = ? AND name = ? AND version = ? RETURNING version",
               {SqlValue::of(w.nowMs), desc, played, SqlValue::blob(w.data), SqlValue::of(accountId),
                SqlValue::text(name), SqlValue::of(w.baseVersion)});
  }
  if (!rows.empty()) return {true, toInt(rows[0][0])};
  auto stored = run("SELECT version FROM saves WHERE account_id = ? AND name = ?",
                    {SqlValue::of(accountId), SqlValue::text(name)});
  return {false, stored.empty() ? 0 : toInt(stored[0][0])};
}

static AchievementRecord achievementOf(const std::string& id, const SqlRow& r) {
  AchievementRecord a;
  a.id = id;
  a.percent = toReal(r[0]);
  a.steps = toInt(r[1]);
  a.unlocked = toInt(r[2]) != 0;
  return a;
}

AchievementRecord SqlStorage::reportProgress(int64_t accountId, const std::string& id, double percent) {
  auto rows = run("INSERT INTO achievements(account_id, id, percent, steps, unlocked) VALUES(?, ?, ?, 0, ?) "
                  "ON CONFLICT(account_id, id) DO UPDATE SET "
                  "percent = CASE WHEN excluded.percent > achievements.percent THEN excluded.percent "
                  "ELSE achievements.percent END, "
                  "unlocked = CASE WHEN achievements.unlocked = 1 OR excluded.unlocked = 1 THEN 1 ELSE 0 END "
                  "RETURNING percent, steps, unlocked",
                  {SqlValue::of(accountId), SqlValue::text(id), SqlValue::of(percent),
                   SqlValue::of(int64_t{percent >= 100 ? 1 : 0})});
  return achievementOf(id, rows.at(0));
}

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
  auto rows = run("SELECT percent, steps, unlocked, id FROM achievements WHERE account_id = ? ORDER BY id",
                  {SqlValue::of(accountId)});
  std::vector<AchievementRecord> out;
  for (auto& r : rows) out.push_back(achievementOf(r[3].value_or(""), r));
  return out;
}

int64_t SqlStorage::postScore(int64_t accountId, const std::string& board, int64_t value, int64_t nowMs) {
  run("INSERT INTO score_posts(board, account_id, value, at_ms) VALUES(?, ?, ?, ?)",
      {SqlValue::text(board), SqlValue::of(accountId), SqlValue::of(value), SqlValue::of(nowMs)});
  auto rows = run("SELECT MAX(value) FROM score_posts WHERE board = ? AND account_id = ?",
                  {SqlValue::text(board), SqlValue::of(accountId)});
  return rows.empty() ? value : toInt(rows[0][0]);
}

// Each account's best post within the span (the earliest post of that value), ranked by
// value, then by who reached it first.
static const char* kRanked =
    "WITH b AS (SELECT account_id, value, at_ms, ROW_NUMBER() OVER (PARTITION BY account_id "
    "ORDER BY value DESC, at_ms ASC) AS k FROM score_posts WHERE board = ? AND at_ms >= ?), "
    "r AS (SELECT account_id, value, ROW_NUMBER() OVER (ORDER BY value DESC, at_ms ASC, account_id ASC) AS rnk "
    "FROM b WHERE k = 1) ";

ScorePageRecord SqlStorage::scores(const ScoreQuery& q) {
  ScorePageRecord page;
  auto mine = run(std::string(kRanked) + "SELECT account_id, rnk, value FROM r WHERE account_id = ?",
                  {SqlValue::text(q.board), SqlValue::of(q.sinceMs), SqlValue::of(q.accountId)});
  if (!mine.empty()) page.player = ScoreRow{toInt(mine[0][0]), toInt(mine[0][1]), toInt(mine[0][2])};
  int64_t after = 0;  // ranks above this one are shown
  if (q.playerCentered && page.player) after = std::max<int64_t>(0, page.player->rank - 1 - q.rows / 2);
  auto rows = run(std::string(kRanked) + "SELECT account_id, rnk, value FROM r WHERE rnk > ? ORDER BY rnk LIMIT ?",
                  {SqlValue::text(q.board), SqlValue::of(q.sinceMs), SqlValue::of(after),
                   SqlValue::of(int64_t{q.rows})});
  // A centred page near the bottom shows a full page ending at the last rank.
  if (q.playerCentered && page.player && static_cast<int>(rows.size()) < q.rows && after > 0) {
    int64_t back = std::max<int64_t>(0, after - (q.rows - static_cast<int64_t>(rows.size())));
    rows = run(std::string(kRanked) + "SELECT account_id, rnk, value FROM r WHERE rnk > ? ORDER BY rnk LIMIT ?",
               {SqlValue::text(q.board), SqlValue::of(q.sinceMs), SqlValue::of(back), SqlValue::of(int64_t{q.rows})});
  }
  for (auto& r : rows) page.rows.push_back(ScoreRow{toInt(r[0]), toInt(r[1]), toInt(r[2])});
  return page;
}

void SqlStorage::incrementEvent(int64_t accountId, const std::string& id, int64_t steps) {
  run("INSERT INTO events(account_id, id, count) VALUES(?, ?, ?) "
      "ON CONFLICT(account_id, id) DO UPDATE SET count = events.count + excluded.count",
      {SqlValue::of(accountId), SqlValue::text(id), SqlValue::of(steps)});
}

int64_t SqlStorage::eventCount(int64_t accountId, const std::string& id) {
  auto rows = run("SELECT count FROM events WHERE account_id = ? AND id = ?", {SqlValue::of(accountId), SqlValue::text(id)});
  return rows.empty() ? 0 : toInt(rows[0][0]);
}

std::unique_ptr<Storage> openStorage(const std::string& db, int poolSize) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return openPostgresStorage(db, poolSize);
  return openSqliteStorage(db, poolSize);
}

}  // namespace kv::service
