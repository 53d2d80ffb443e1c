// The storage's rules, run on SQLite and on a real PostgreSQL started for this program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

#include "service/storage.h"
#include "tests/service_support.h"

namespace kv::service {
namespace {

// Checks one storage contract on SQLite, on PostgreSQL and on SQLite with Redis ranks, then runs
// whole service processes on PostgreSQL and covers schema migration, file permissions and the loss
// of Redis. The fixture picks its backend from the test parameter, and a server that cannot start
// makes the tests that need it skip with the reason. The PostgreSQL and Redis servers are function
// statics: the first caller starts them, the result of that one attempt is kept, and they run
// until the program ends. Tests sharing them are kept apart by separate databases, temporary
// folders and a Redis flush.
kv::testing::PostgresServer& postgres(std::string& whyNot) {
  static kv::testing::PostgresServer server;
  static std::string failure = server.start();
  whyNot = failure;
  return server;
}

// Hands out one server for the whole program, so a test that stops it must start it again before
// it ends. The signal setting is process-wide and stays in force after the call.
kv::testing::RedisServer& redis(std::string& whyNot) {
  // A write to a Redis that went away raises SIGPIPE; the service ignores it, as here.
  signal(SIGPIPE, SIG_IGN);
  static kv::testing::RedisServer server;
  static std::string failure = server.start();
  whyNot = failure;
  return server;
}

// The fixture is built anew for each test and backend. When SetUp skips, the test body does not
// run but TearDown still does, so TearDown has to cope with a null store and an empty dir_.
class StorageTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      dir_ = kv::testing::serviceTempDir("kv-store");
      store = openSqliteStorage(dir_ + "/s.db");
      return;
    }
    if (GetParam() == "redis") {
      std::string whyNot;
      auto& r = redis(whyNot);
      if (!whyNot.empty()) GTEST_SKIP() << "Redis tests skipped: " << whyNot;
      // The Redis server outlives each test while the SQLite file does not. Without the flush,
      // ranks of an earlier test could show up under the same board names and account ids.
      r.flush();
      dir_ = kv::testing::serviceTempDir("kv-store");
      store = withRedisRanks(openSqliteStorage(dir_ + "/s.db"), r.address());
      return;
    }
    std::string whyNot;
    auto& pg = postgres(whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    // The counter gives kv_0, kv_1 and so on, one database per test that gets this far. An empty
    // string means that psql could not create it.
    std::string info = pg.freshDatabase("kv_" + std::to_string(counter_++));
    ASSERT_FALSE(info.empty()) << "cannot create a database";
    store = openPostgresStorage(info, 8);
  }
  void TearDown() override {
    // The store goes first so that SQLite has closed its files before the folder is removed. dir_
    // stays empty for PostgreSQL, whose databases disappear with the server's own folder.
    store.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed
  // creation is recorded and the test goes on with id 0.
  int64_t account(const std::string& email) {
    auto id = store->createAccount("Player " + email, email, "hash");
    EXPECT_TRUE(id);
    return id.value_or(0);
  }
  std::unique_ptr<Storage> store;
  std::string dir_;
  // Static because a new fixture object is made for each test; a plain member would restart at 0
  // and each test would drop and recreate kv_0.
  static inline int counter_ = 0;
};

TEST_P(StorageTest, AccountsAreUniqueByEmailAndKeepHostileTextAsData) {
  // The quote, bracket and semicolon would end an SQL statement if the name were pasted into it,
  // and the last letter is not ASCII. Reading the same text back below shows that it travelled as
  // data.
  const std::string hostile = "Robert'); DROP TABLE accounts;-- \"x\" ñ";
  auto a = store->createAccount(hostile, "a@x.org", "h1");
  ASSERT_TRUE(a);
  EXPECT_FALSE(store->createAccount("Other", "a@x.org", "h2")) << "a second account for one e-mail";
  auto b = store->createAccount("B", "b'--@x.org", "h3");
  ASSERT_TRUE(b);
  EXPECT_NE(*a, *b);
  auto found = store->accountByEmail("a@x.org");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, hostile);
  EXPECT_EQ(found->passwordHash, "h1");
  EXPECT_EQ(store->accountByEmail("b'--@x.org")->id, *b);
  // Pasted into a WHERE clause this text would make the condition true for all rows; finding no
  // account shows that it was compared as a plain string.
  EXPECT_FALSE(store->accountByEmail("' OR '1'='1"));
  auto some = store->accountsByIds({*b, 999999, *a});
  ASSERT_EQ(some.size(), 2u) << "unknown ids are left out";
  EXPECT_TRUE(store->ping());
}

TEST_P(StorageTest, SessionsExpireAndRevoke) {
  int64_t a = account("a@x.org");
  store->createSession("tok1", a, 1000);
  store->createSession("tok2", a, 5000);
  EXPECT_EQ(store->sessionAccount("tok1", 999), a);
  EXPECT_FALSE(store->sessionAccount("tok1", 1000)) << "expired at its deadline";
  EXPECT_FALSE(store->sessionAccount("nope", 0));
  store->revokeSession("tok2");
  // Asked at time 0, long before the deadline of 5000, so only the revocation can explain the
  // missing session.
  EXPECT_FALSE(store->sessionAccount("tok2", 0));
  store->createSession("tok3", a, 9000);
  // At 1000 the purge takes tok1, whose deadline is exactly 1000, and leaves tok3 with 9000. The
  // next check asks at time 0, when a row that was still there would count as valid.
  store->deleteExpiredSessions(1000);
  EXPECT_FALSE(store->sessionAccount("tok1", 0)) << "an expired session is gone, not only refused";
  EXPECT_EQ(store->sessionAccount("tok3", 0), a);
}

TEST_P(StorageTest, SavesCommitOnlyOnTheStoredVersionAndKeepTheirBytes) {
  int64_t a = account("a@x.org"), b = account("b@x.org");
  auto none = store->readSave(a, "game");
  EXPECT_EQ(none.version, 0);
  EXPECT_FALSE(none.data) << "reading creates nothing";
  EXPECT_EQ(store->readSave(a, "game").version, 0);

  // The length is given because the text starts with a zero byte, where a plain C string would end
  // at once. The 8 bytes are four escapes and the four letters of "zero"; \xff and \x80 are not
  // valid UTF-8, so the data must be kept as raw bytes.
  std::string bytes("\0\x01\xff\x80zero", 8);
  auto w1 = store->writeSave(a, "game", {0, bytes, std::nullopt, std::nullopt, 100});
  ASSERT_TRUE(w1.ok);
  EXPECT_EQ(w1.version, 1);
  // A refused write reports the stored version, here 1, which tells the caller which version to
  // read and build on.
  auto stale = store->writeSave(a, "game", {0, "other", std::nullopt, std::nullopt, 200});
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.version, 1);
  // A base version ahead of the stored one is refused as well: the rule is equality, not "at
  // least".
  auto ahead = store->writeSave(a, "game", {7, "other", std::nullopt, std::nullopt, 200});
  EXPECT_FALSE(ahead.ok);
  auto w2 = store->writeSave(a, "game", {1, "second", std::string("desc"), 12.5, 300});
  ASSERT_TRUE(w2.ok);
  EXPECT_EQ(w2.version, 2);
  auto w3 = store->writeSave(a, "game", {2, "third", std::nullopt, std::nullopt, 400});
  ASSERT_TRUE(w3.ok);

  auto got = store->readSave(a, "game");
  EXPECT_EQ(got.version, 3);
  EXPECT_EQ(*got.data, "third");
  EXPECT_EQ(got.description, "desc") << "an unset change keeps the stored description";
  EXPECT_DOUBLE_EQ(got.playedSeconds, 12.5);
  EXPECT_EQ(got.modifiedUnixMs, 400);
  EXPECT_EQ(store->readSave(b, "game").version, 0) << "another account's game of the same name";

  // Base version 0 is accepted although the other account's "game" is already at 3, since versions
  // count per account and game.
  ASSERT_TRUE(store->writeSave(b, "game", {0, bytes, std::nullopt, std::nullopt, 1}).ok);
  EXPECT_EQ(*store->readSave(b, "game").data, bytes);
}

TEST_P(StorageTest, ConcurrentCommitsOnOneVersionHaveOneWinner) {
  int64_t a = account("a@x.org");
  ASSERT_TRUE(store->writeSave(a, "game", {0, "base", std::nullopt, std::nullopt, 1}).ok);
  std::atomic<int> wins{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      // All eight writers name version 1 as their base. The first commit moves the save to 2, so
      // the other seven no longer match; a version above 2 at the end would mean that two of them
      // got through.
      if (store->writeSave(a, "game", {1, "w" + std::to_string(i), std::nullopt, std::nullopt, 2}).ok) ++wins;
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_EQ(store->readSave(a, "game").version, 2);
}

TEST_P(StorageTest, AchievementsNeverGoBackAndUnlock) {
  int64_t a = account("a@x.org");
  EXPECT_FALSE(store->reportProgress(a, "gems", 40).unlocked);
  // The answer carries the stored percentage, not the reported one: 40 is kept when 10 comes in.
  auto back = store->reportProgress(a, "gems", 10);
  EXPECT_DOUBLE_EQ(back.percent, 40) << "progress never goes back";
  EXPECT_TRUE(store->reportProgress(a, "gems", 100).unlocked);
  EXPECT_TRUE(store->reportProgress(a, "gems", 5).unlocked) << "an unlocked achievement stays unlocked";

  // Steps add up across calls: 3 of 5 stays locked, and 2 more make 5 of 5, which unlocks.
  EXPECT_FALSE(store->incrementAchievement(a, "steps", 3, 5).unlocked);
  auto r = store->incrementAchievement(a, "steps", 2, 5);
  EXPECT_EQ(r.steps, 5);
  EXPECT_TRUE(r.unlocked);
  auto all = store->achievements(a);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, "gems");
  EXPECT_TRUE(store->achievements(account("b@x.org")).empty());
}

// 86,400,000 milliseconds. Day numbers count from 1 January 1970, a Thursday; 20005 leaves 6 when
// divided by 7, and six days after a Thursday is a Wednesday.
constexpr int64_t kDay = 24LL * 3600 * 1000;
// A Wednesday noon, UTC.
constexpr int64_t kWednesday = 20005LL * kDay + kDay / 2;

TEST_P(StorageTest, LeaderboardsRankEachAccountsBestWithinTheSpan) {
  ASSERT_EQ(dayOf(kWednesday), 20005);
  // The two checks pin the week to Monday through Sunday: two days before Wednesday falls inside
  // it, three days before falls outside.
  ASSERT_EQ(weekOf(kWednesday), weekOf(kWednesday - 2 * kDay)) << "Monday is in the same week";
  ASSERT_NE(weekOf(kWednesday), weekOf(kWednesday - 3 * kDay)) << "Sunday is not";
  std::vector<int64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(account("p" + std::to_string(i) + "@x.org"));
  // p0..p5 post 10, 20, ..., 60 today; p0 also posted a higher score last week.
  for (int i = 0; i < 6; ++i) store->postScore(ids[i], "best", 10 * (i + 1), kWednesday + i);
  // The post is dated a week back but made last, so the returned best must come from comparing
  // values over all time and not from the newest date.
  EXPECT_EQ(store->postScore(ids[0], "best", 100, kWednesday - 7 * kDay), 100) << "the best of all time";
  EXPECT_EQ(store->postScore(ids[1], "best", 15, kWednesday + 100), 20) << "a worse post changes nothing";
  // A much higher score on another board; if boards were mixed, p2 would lead the pages of "best"
  // below.
  store->postScore(ids[2], "other", 999, kWednesday);

  auto query = [&](ScoreSpan span, bool centred, int rows, int64_t who, const std::string& board = "best") {
    ScoreQuery q;
    q.board = board;
    q.span = span;
    // Six hours after noon is still the same day, so the posts made at noon count for the daily
    // and weekly spans, while the one from seven days earlier counts for neither.
    q.nowMs = kWednesday + kDay / 4;
    q.playerCentered = centred;
    q.rows = rows;
    q.accountId = who;
    return store->scores(q);
  };
  // All-time order is p0 100, p5 60, p4 50, p3 40, p2 30, p1 20. A page of 3 therefore holds p0,
  // p5 and p4, and p5 is second.
  auto page = query(ScoreSpan::All, false, 3, ids[5]);
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[0].accountId, ids[0]);
  EXPECT_EQ(page.rows[0].value, 100);
  EXPECT_EQ(page.rows[1].accountId, ids[5]);
  EXPECT_EQ(page.rows[2].rank, 3);
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->rank, 2);

  // Today and this week p0 is ranked by its 10.
  for (ScoreSpan span : {ScoreSpan::Daily, ScoreSpan::Weekly}) {
    auto r = query(span, false, 10, ids[0]);
    ASSERT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(r.rows.back().accountId, ids[0]);
    EXPECT_EQ(r.rows.back().value, 10);
    EXPECT_EQ(r.player->rank, 6);
  }

  // Centred on the player: p1 is 6th of 6 all time (20), a page of 3 ends at the last rank;
  // p3 (40, 4th) sits in the middle of its page; p5 (2nd) sees a page from the top.
  auto last = query(ScoreSpan::All, true, 3, ids[1]);
  ASSERT_EQ(last.rows.size(), 3u);
  EXPECT_EQ(last.rows.front().rank, 4);
  EXPECT_EQ(last.rows.back().accountId, ids[1]);
  auto middle = query(ScoreSpan::All, true, 3, ids[3]);
  ASSERT_EQ(middle.rows.size(), 3u);
  EXPECT_EQ(middle.rows[0].rank, 3);
  EXPECT_EQ(middle.rows[1].accountId, ids[3]);
  EXPECT_EQ(middle.rows[2].accountId, ids[2]);
  // Half a page above rank 2 would begin before rank 1, so the page starts at 1 and is filled
  // downwards to its full 4 rows.
  auto high = query(ScoreSpan::All, true, 4, ids[5]);
  ASSERT_EQ(high.rows.size(), 4u);
  EXPECT_EQ(high.rows[0].rank, 1);
  EXPECT_EQ(high.rows[1].accountId, ids[5]);

  auto nobody = query(ScoreSpan::All, true, 3, account("new@x.org"));
  EXPECT_FALSE(nobody.player);
  EXPECT_EQ(nobody.rows.front().rank, 1) << "a player without a score sees the top";

  // Equal values rank by who reached the value first.
  int64_t late = account("late@x.org");
  // The later time is posted first on purpose: the tie must be settled by the time given with the
  // post (+10 before +20), not by the order of the calls.
  store->postScore(late, "tie", 50, kWednesday + 20);
  store->postScore(ids[3], "tie", 50, kWednesday + 10);
  auto t = query(ScoreSpan::All, false, 5, late, "tie");
  EXPECT_EQ(t.rows[0].accountId, ids[3]);
  EXPECT_EQ(t.player->rank, 2);
}

TEST_P(StorageTest, RateLimitsSlideAndFailuresLockAndAreForgotten) {
  // Three uses a minute: the fourth waits until the first is a minute old.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store->takeRate("k", 3, 60000, 1000 + i * 10).allowed);
  // The uses at 1000, 1010 and 1020 fill the limit. The oldest leaves the window at 1000 + 60000 =
  // 61000, which is the retry time: 60999 is still refused and 61000 is allowed.
  auto refused = store->takeRate("k", 3, 60000, 2000);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retryAtMs, 61000);
  EXPECT_FALSE(store->takeRate("k", 3, 60000, 60999).allowed) << "a refused use is not counted, nor freed early";
  EXPECT_TRUE(store->takeRate("k", 3, 60000, 61000).allowed);
  EXPECT_TRUE(store->takeRate("other", 3, 60000, 2000).allowed) << "keys are apart";

  EXPECT_EQ(store->lockedUntil("acct"), 0);
  EXPECT_EQ(store->addFailure("acct", 1000, 5000), 1);
  EXPECT_EQ(store->addFailure("acct", 2000, 5000), 2);
  store->lockUntil("acct", 9000);
  store->lockUntil("acct", 3000);  // a shorter lock never shortens a longer one
  EXPECT_EQ(store->lockedUntil("acct"), 9000);
  // The last failure was at 2000, and 7001 is 5001 ms later, just past the 5000 ms of quiet, so
  // the count starts again at 1.
  EXPECT_EQ(store->addFailure("acct", 7001, 5000), 1) << "forgotten after a quiet spell";
  // Clearing drops the lock along with the count. The next failure comes 1 ms after the previous
  // one, so its count of 1 is due to the clearing and not to a quiet spell.
  store->clearFailures("acct");
  EXPECT_EQ(store->lockedUntil("acct"), 0);
  EXPECT_EQ(store->addFailure("acct", 7002, 5000), 1);
  store->probeWrite(1);
}

TEST_P(StorageTest, ConcurrentUsesNeverPassTheLimit) {
  std::atomic<int> allowed{0};
  std::vector<std::thread> users;
  for (int i = 0; i < 8; ++i)
    users.emplace_back([&] {
      // 80 attempts all carry the time 5000, so no use can age out of the window and exactly 12
      // may pass. Each answer adds 0 or 1.
      for (int k = 0; k < 10; ++k) allowed += store->takeRate("shared", 12, 60000, 5000).allowed;
    });
  for (auto& t : users) t.join();
  EXPECT_EQ(allowed.load(), 12);
}

// The limit and the post are one transaction: threads racing for one account's limit pass
// it exactly, a refused post leaves the board as it was, and a post that fails to be stored
// does not use up the limit.
TEST_P(StorageTest, ALimitedPostIsCountedOnlyWithItsPost) {
  int64_t a = account("racer@x.org");
  std::atomic<int> allowed{0};
  std::atomic<int64_t> bestAllowed{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < 8; ++i)
    posters.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) {
        // Gives the 80 attempts the distinct values 1 to 80, so the best value on the board tells
        // which post it came from.
        int64_t value = 1 + i * 10 + k;
        auto p = store->postScoreWithin(a, "race", value, 5000, "score:racer", 12, 60000);
        if (!p.rate.allowed) continue;
        ++allowed;
        int64_t seen = bestAllowed.load();
        // Raises the shared maximum without a lock. A failed exchange reloads seen, so the loop
        // ends once this value is stored or another thread has stored one at least as high.
        while (seen < value && !bestAllowed.compare_exchange_weak(seen, value)) {
        }
        // Not an equality, because another thread may already have stored a higher score.
        EXPECT_GE(p.best, value);
      }
    });
  for (auto& t : posters) t.join();
  EXPECT_EQ(allowed.load(), 12);
  // All counted uses were at 5000, so the next is free at 5000 + 60000 = 65000. The value beats
  // all the others, so it would show on the board if the refused post had been stored.
  auto refused = store->postScoreWithin(a, "race", 1000000, 6000, "score:racer", 12, 60000);
  EXPECT_FALSE(refused.rate.allowed);
  EXPECT_EQ(refused.rate.retryAtMs, 65000);
  ScoreQuery q;
  q.board = "race";
  q.accountId = a;
  q.nowMs = 6000;
  auto page = store->scores(q);
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->value, bestAllowed.load()) << "the refused post was stored";
  ASSERT_EQ(page.rows.size(), 1u);

  if (dir_.empty()) return;  // the failing write below is made with an SQLite trigger
  sqlite3* db = nullptr;
  // A second connection to the file the store has open. The trigger becomes part of the database's
  // schema, so it also acts on the store's own inserts; it aborts those of value 666 and lets
  // others through.
  ASSERT_EQ(sqlite3_open((dir_ + "/s.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON score_posts WHEN NEW.value = 666 "
                         "BEGIN SELECT RAISE(ABORT, 'no room'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  int64_t b = account("unlucky@x.org");
  // With a limit of 2, the failed post must hand its use back: 5 and 6 are then both allowed and 7
  // is refused. Had it been counted, 6 would already be refused.
  EXPECT_THROW(store->postScoreWithin(b, "race", 666, 7000, "score:unlucky", 2, 60000), StorageError);
  EXPECT_TRUE(store->postScoreWithin(b, "race", 5, 7001, "score:unlucky", 2, 60000).rate.allowed);
  EXPECT_TRUE(store->postScoreWithin(b, "race", 6, 7002, "score:unlucky", 2, 60000).rate.allowed)
      << "the failed post used up the limit";
  EXPECT_FALSE(store->postScoreWithin(b, "race", 7, 7003, "score:unlucky", 2, 60000).rate.allowed);
}

TEST_P(StorageTest, EventsAddUp) {
  int64_t a = account("a@x.org");
  store->incrementEvent(a, "level_up", 2);
  store->incrementEvent(a, "level_up", 3);
  EXPECT_EQ(store->eventCount(a, "level_up"), 5);
  EXPECT_EQ(store->eventCount(a, "other"), 0);
}

// The lambda ends each test's name with its backend, as in EventsAddUp/redis, instead of a number.
// Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgres", "redis"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kv::service

namespace kv::service {
namespace {

// The executable on PostgreSQL, given the connection as a URI on its command line.
TEST(ServiceOnPostgres, TheServerRunsOnAPostgresqlUri) {
  std::string whyNot;
  auto& pg = postgres(whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
  std::string info = pg.freshDatabase("kv_cli");
  ASSERT_FALSE(info.empty());
  // "host=DIR port=N user=kv dbname=kv_cli" as a URI with the socket folder as a parameter.
  auto field = [&](const std::string& key) {
    // For "port" this finds "port=" and takes the text up to the next space, 5432. The last field
    // has no space after it, so it runs to the end of the string. The key must be present.
    auto at = info.find(key + "=");
    auto end = info.find(' ', at);
    return info.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
  };
  // The host after the @ is left empty because the folder's slashes would be read there as the
  // start of the path. libpq takes a host that begins with a slash as a Unix socket folder.
  std::string uri = "postgresql://kv@/kv_cli?host=" + field("host") + "&port=" + field("port");
  kv::testing::ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", uri, "--password-cost", "min"}));
  kv::testing::ApiClient c(p.port());
  EXPECT_EQ(c.send("GET", "/health").status, 200);
  ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
  EXPECT_EQ(c.send("PUT", "/v1/saves/g", nlohmann::json{{"baseVersion", 0}, {"data", base64Encode("bytes")}}).status,
            200);
  EXPECT_EQ(*base64Decode(c.send("GET", "/v1/saves/g").body["data"]), "bytes");
  // stop returns the exit code, or the negated signal number if the signal killed the process, so
  // 0 means that the service handled SIGTERM and exited by itself.
  EXPECT_EQ(p.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace kv::service

namespace kv::service {
namespace {

using nlohmann::json;

// A fresh database as the URI the executable takes: postgresql:///NAME?host=DIR&port=P&user=kv.
std::string freshPostgresUri(const std::string& name, std::string& whyNot) {
  auto& pg = postgres(whyNot);
  // An empty result has two meanings: with whyNot set the server is unavailable and callers skip,
  // with whyNot empty the database could not be created and they fail. Callers therefore look at
  // whyNot first.
  if (!whyNot.empty()) return {};
  std::string info = pg.freshDatabase(name);
  if (info.empty()) return {};
  for (char& ch : info)
    if (ch == ' ') ch = '&';
  // "host=D&port=5432&user=kv&dbname=kv_two" is cut before "&dbname", because the name already
  // stands in the path. This relies on dbname being the last field.
  return "postgresql:///" + name + "?" + info.substr(0, info.find("&dbname"));
}

TEST(ServiceOnPostgres, TwoProcessesShareTheScoreLimitAndTheSignInLocks) {
  std::string whyNot;
  std::string uri = freshPostgresUri("kv_two", whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
  ASSERT_FALSE(uri.empty());
  // Both processes get the same limits, 5 scores and 2 failed sign-ins, so a total above them can
  // only come from the two not sharing their counts.
  const std::vector<std::string> args = {"--db",       uri, "--password-cost",    "min",
                                         "--score-rate", "5", "--sign-in-failures", "2"};
  kv::testing::ServiceProcess a, b;
  ASSERT_TRUE(a.start(args));
  ASSERT_TRUE(b.start(args));
  kv::testing::ApiClient onA(a.port()), onB(b.port());
  ASSERT_FALSE(onA.signUp("Ann", "ann@example.org").empty());
  onB.token = onA.token;  // sessions are shared too
  // Both processes at once, each from two connections.
  std::atomic<int> accepted{0};
  // Starts below the lowest posted value, which is 0, so that an accepted 0 is recorded too.
  std::atomic<int64_t> bestAccepted{-1};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&, t] {
      // Odd threads talk to b and even ones to a. Four threads with 6 posts each make 24 attempts
      // with distinct values from 0 to 35, of which 5 may pass.
      kv::testing::ApiClient c(t % 2 ? b.port() : a.port());
      c.token = onA.token;
      for (int k = 0; k < 6; ++k) {
        int64_t value = t * 10 + k;
        int s = c.send("POST", "/v1/leaderboards/b/scores", json{{"score", value}}).status;
        if (s != 200) {
          EXPECT_EQ(s, 429);
          continue;
        }
        ++accepted;
        int64_t seen = bestAccepted.load();
        while (seen < value && !bestAccepted.compare_exchange_weak(seen, value)) {
        }
      }
    });
  for (auto& t : posters) t.join();
  EXPECT_EQ(accepted.load(), 5) << "five a minute between both processes";
  auto page = onB.send("GET", "/v1/leaderboards/b/scores?rows=10");
  EXPECT_EQ(page.body["playerScore"]["value"], bestAccepted.load()) << "a refused post was stored";

  auto signIn = [](kv::testing::ApiClient& c, const std::string& password) {
    return c.send("POST", "/v1/sessions", json{{"email", "ann@example.org"}, {"password", password}}).status;
  };
  EXPECT_EQ(signIn(onA, "wrong one"), 401);
  EXPECT_EQ(signIn(onB, "wrong two"), 401);
  EXPECT_EQ(signIn(onA, "wrong three"), 401);  // the third failure across both locks the account
  // This is the password signUp used, so the 429 comes from the lock and not from a wrong
  // password. It is asked of both processes because their failures were counted together.
  EXPECT_EQ(signIn(onB, "correct horse"), 429);
  EXPECT_EQ(signIn(onA, "correct horse"), 429);

  // A restart forgets none of it.
  ASSERT_EQ(a.stop(SIGTERM), 0);
  kv::testing::ServiceProcess again;
  ASSERT_TRUE(again.start(args));
  kv::testing::ApiClient onAgain(again.port());
  onAgain.token = onA.token;
  // The new process has counted no posts itself, so a refusal means that the limit was read from
  // the database. The posts above must still be less than a minute old.
  EXPECT_EQ(onAgain.send("POST", "/v1/leaderboards/b/scores", json{{"score", 99}}).status, 429);
}

// The processes race to create the schema in one empty database; each must come up and then be
// able to create an account.
TEST(ServiceOnPostgres, FourProcessesStartAtOnceOnAnEmptyDatabase) {
  std::string whyNot;
  std::string uri = freshPostgresUri("kv_four", whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
  ASSERT_FALSE(uri.empty());
  std::vector<kv::testing::ServiceProcess> procs(4);
  std::vector<std::thread> starters;
  // int and not bool: vector<bool> packs its elements into shared words, so threads writing
  // neighbouring ones would race. Separate ints may be written at the same time, and they are read
  // after the joins.
  std::vector<int> started(4, 0);
  for (int i = 0; i < 4; ++i)
    starters.emplace_back([&, i] { started[i] = procs[i].start({"--db", uri, "--password-cost", "min"}); });
  for (auto& t : starters) t.join();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(started[i]) << "process " << i << " did not start (see its log)";
    kv::testing::ApiClient c(procs[i].port());
    EXPECT_EQ(c.send("GET", "/health").status, 200);
    EXPECT_FALSE(c.signUp("P", "p" + std::to_string(i) + "@example.org").empty());
  }
}

TEST(ServiceOnPostgres, ARestartOfPostgresqlCostsNoRequestAnError) {
  std::string whyNot;
  std::string uri = freshPostgresUri("kv_restart", whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
  ASSERT_FALSE(uri.empty());
  kv::testing::ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", uri, "--password-cost", "min"}));
  kv::testing::ApiClient owner(p.port());
  ASSERT_FALSE(owner.signUp("Ann", "ann@example.org").empty());
  // Several requests at once fill the pool with connections.
  std::vector<std::thread> warm;
  for (int i = 0; i < 8; ++i)
    warm.emplace_back([&] {
      kv::testing::ApiClient c(p.port());
      c.token = owner.token;
      for (int k = 0; k < 5; ++k) c.send("GET", "/v1/saves/g");
    });
  for (auto& t : warm) t.join();

  std::string ignored;
  // Returns the same running server, so the message is of no interest. pg_ctl is told to wait, so
  // PostgreSQL accepts connections again before the requests start.
  ASSERT_TRUE(postgres(ignored).restart());
  // Every pooled connection is dead now: none of them may show.
  for (int i = 0; i < 20; ++i) {
    kv::testing::ApiClient c(p.port());
    c.token = owner.token;
    ASSERT_EQ(c.send("GET", "/health").status, 200) << "request " << i;
    // Unlike /health, this request carries the token of a session opened before the restart, which
    // must still be accepted.
    ASSERT_EQ(c.send("GET", "/v1/me").status, 200) << "request " << i;
  }
  // Base version 0 still fits, since the reads above created no save.
  EXPECT_EQ(owner.send("PUT", "/v1/saves/g", json{{"baseVersion", 0}, {"data", "AAAA"}}).status, 200);
}

}  // namespace
}  // namespace kv::service

namespace kv::service {
namespace {

// A database of the first schema (no version table, every post in score_posts) is
// brought up to date at start and its boards ranked from the posts it had.
TEST(ServiceSchema, AnOlderDatabaseIsMigratedWithItsScores) {
  std::string dir = kv::testing::serviceTempDir("kv-old");
  std::string path = dir + "/old.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Both accounts have 70 as their best: account 1 reached it at 20, account 2 at 30. Account 2
  // has the earliest post of all, at 5, so ranking by first post instead of by the time of the
  // best would put it ahead.
  const char* old = R"(
    CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE,
                          password_hash TEXT NOT NULL);
    CREATE TABLE score_posts(board TEXT NOT NULL, account_id INTEGER NOT NULL REFERENCES accounts(id),
                             value INTEGER NOT NULL, at_ms INTEGER NOT NULL);
    INSERT INTO accounts(name, email, password_hash) VALUES('A', 'a@x.org', 'h'), ('B', 'b@x.org', 'h');
    INSERT INTO score_posts VALUES('best', 1, 50, 10), ('best', 1, 70, 20), ('best', 2, 60, 5), ('best', 2, 70, 30);
  )";
  ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Opens the file to other users on purpose, so that the permission check below shows that
  // opening the storage took this away.
  chmod(path.c_str(), 0644);

  auto store = openSqliteStorage(path);
  ScoreQuery q;
  q.board = "best";
  q.accountId = 2;
  q.rows = 10;
  auto page = store->scores(q);
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].accountId, 1) << "70 reached first";
  EXPECT_EQ(page.rows[0].value, 70);
  EXPECT_EQ(page.player->rank, 2);
  // 80 beats the shared 70, so account 2 moves to first. New posts thus work on the boards built
  // by the migration.
  EXPECT_EQ(store->postScore(2, "best", 80, 40), 80);
  EXPECT_EQ(store->scores(q).player->rank, 1);
  store.reset();
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none)
      << "the database with e-mails and hashes is the owner's alone";
  auto again = openSqliteStorage(path);  // a second start changes nothing
  EXPECT_EQ(again->scores(q).rows.size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(ServiceSchema, ANewDatabaseAndItsLogAreTheOwnersAlone) {
  std::string dir = kv::testing::serviceTempDir("kv-mode");
  auto store = openSqliteStorage(dir + "/new.db");
  // A write before the checks, so that the log files next to the database exist.
  ASSERT_TRUE(store->createAccount("A", "a@x.org", "h"));
  // The store must stay open during this loop: SQLite normally deletes the -wal and -shm files
  // when the last connection closes.
  for (const char* f : {"/new.db", "/new.db-wal", "/new.db-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir + f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  store.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::service

namespace kv::service {
namespace {

// Redis empty (new, or flushed) while the database has boards: rebuilt from it on first
// use; Redis gone: pages come from the database.
TEST(ServiceRedisRanks, AnEmptyRedisIsFilledFromTheDatabaseAndALostOneIsNoFailure) {
  std::string whyNot;
  auto& r = redis(whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << "Redis tests skipped: " << whyNot;
  r.flush();
  std::string dir = kv::testing::serviceTempDir("kv-redis-db");
  std::vector<int64_t> ids;
  {
    // Posts straight to SQLite, so Redis hears nothing of these boards. The block closes this
    // store before the ranked one opens the file.
    auto sql = openSqliteStorage(dir + "/s.db");
    for (int i = 0; i < 12; ++i) {
      ids.push_back(*sql->createAccount("P", "p" + std::to_string(i) + "@x.org", "h"));
      // Spreads the scores out of account order: 0, 40, 80, 10, 50, 90 and so on. Players 0 and 11
      // both get 0 and differ only in time, so the comparison also covers a tie.
      sql->postScore(ids.back(), "best", (i * 37) % 11 * 10, 1000 + i);
    }
  }
  auto ranked = withRedisRanks(openSqliteStorage(dir + "/s.db"), r.address());
  // Reads the same file without Redis and serves as the reference: the ranked store must give the
  // same rows, ranks and player.
  auto plain = openSqliteStorage(dir + "/s.db");
  auto same = [&](ScoreQuery q) {
    auto a = ranked->scores(q), b = plain->scores(q);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t i = 0; i < a.rows.size(); ++i) {
      EXPECT_EQ(a.rows[i].accountId, b.rows[i].accountId) << i;
      EXPECT_EQ(a.rows[i].rank, b.rows[i].rank) << i;
      EXPECT_EQ(a.rows[i].value, b.rows[i].value) << i;
    }
    ASSERT_EQ(a.player.has_value(), b.player.has_value());
    if (a.player) EXPECT_EQ(a.player->rank, b.player->rank);
  };
  // These players stand 11th, 2nd and 12th of 12, so the centred pages of 5 meet both ends of the
  // board.
  for (int64_t who : {ids[0], ids[5], ids[11]})
    for (bool centred : {false, true}) {
      ScoreQuery q;
      q.board = "best";
      q.nowMs = 5000;
      q.rows = 5;
      q.accountId = who;
      q.playerCentered = centred;
      same(q);
    }
  // 1000 beats the highest score of 100. The comparison below also shows that the post reached the
  // database, since the plain store reads nothing else.
  ranked->postScore(ids[3], "best", 1000, 6000);
  ScoreQuery top;
  top.board = "best";
  top.nowMs = 6000;
  top.rows = 3;
  top.accountId = ids[3];
  EXPECT_EQ(ranked->scores(top).rows.at(0).accountId, ids[3]);
  same(top);

  r.stop();
  auto page = ranked->scores(top);
  ASSERT_EQ(page.rows.size(), 3u) << "answered from the database";
  EXPECT_EQ(page.player->rank, 1);
  EXPECT_EQ(ranked->postScore(ids[4], "best", 2000, 7000), 2000) << "a post is kept while Redis is gone";
  EXPECT_EQ(ranked->scores(top).rows.at(0).accountId, ids[4]);
  // The server is shared with the fixture, so it must run again for later tests. start makes a new
  // folder and socket, so the address has to be asked for anew, as SetUp does.
  std::string restarted = r.start();
  EXPECT_TRUE(restarted.empty()) << restarted;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::service
