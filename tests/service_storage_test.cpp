// The storage's rules, run on SQLite and on a real PostgreSQL started for this program.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "service/storage.h"
#include "tests/service_support.h"

namespace kv::service {
namespace {

kv::testing::PostgresServer& postgres(std::string& whyNot) {
  static kv::testing::PostgresServer server;
  static std::string failure = server.start();
  whyNot = failure;
  return server;
}

class StorageTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      dir_ = kv::testing::serviceTempDir("kv-store");
      store = openSqliteStorage(dir_ + "/s.db");
      return;
    }
    std::string whyNot;
    auto& pg = postgres(whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    std::string info = pg.freshDatabase("kv_" + std::to_string(counter_++));
    ASSERT_FALSE(info.empty()) << "cannot create a database";
    store = openPostgresStorage(info, 8);
  }
  void TearDown() override {
    store.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  int64_t account(const std::string& email) {
    auto id = store->createAccount("Player " + email, email, "hash");
    EXPECT_TRUE(id);
    return id.value_or(0);
  }
  std::unique_ptr<Storage> store;
  std::string dir_;
  static inline int counter_ = 0;
};

TEST_P(StorageTest, AccountsAreUniqueByEmailAndKeepHostileTextAsData) {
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
  EXPECT_FALSE(store->sessionAccount("tok2", 0));
  store->createSession("tok3", a, 9000);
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

  std::string bytes("\0\x01\xff\x80zero", 8);
  auto w1 = store->writeSave(a, "game", {0, bytes, std::nullopt, std::nullopt, 100});
  ASSERT_TRUE(w1.ok);
  EXPECT_EQ(w1.version, 1);
  auto stale = store->writeSave(a, "game", {0, "other", std::nullopt, std::nullopt, 200});
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.version, 1);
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
      if (store->writeSave(a, "game", {1, "w" + std::to_string(i), std::nullopt, std::nullopt, 2}).ok) ++wins;
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_EQ(store->readSave(a, "game").version, 2);
}

TEST_P(StorageTest, AchievementsNeverGoBackAndUnlock) {
  int64_t a = account("a@x.org");
  EXPECT_FALSE(store->reportProgress(a, "gems", 40).unlocked);
  auto back = store->reportProgress(a, "gems", 10);
  EXPECT_DOUBLE_EQ(back.percent, 40) << "progress never goes back";
  EXPECT_TRUE(store->reportProgress(a, "gems", 100).unlocked);
  EXPECT_TRUE(store->reportProgress(a, "gems", 5).unlocked) << "an unlocked achievement stays unlocked";

  EXPECT_FALSE(store->incrementAchievement(a, "steps", 3, 5).unlocked);
  auto r = store->incrementAchievement(a, "steps", 2, 5);
  EXPECT_EQ(r.steps, 5);
  EXPECT_TRUE(r.unlocked);
  auto all = store->achievements(a);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, "gems");
  EXPECT_TRUE(store->achievements(account("b@x.org")).empty());
}

constexpr int64_t kDay = 24LL * 3600 * 1000;
// A Wednesday noon, UTC.
constexpr int64_t kWednesday = 20005LL * kDay + kDay / 2;

TEST_P(StorageTest, LeaderboardsRankEachAccountsBestWithinTheSpan) {
  ASSERT_EQ(dayOf(kWednesday), 20005);
  ASSERT_EQ(weekOf(kWednesday), weekOf(kWednesday - 2 * kDay)) << "Monday is in the same week";
  ASSERT_NE(weekOf(kWednesday), weekOf(kWednesday - 3 * kDay)) << "Sunday is not";
  std::vector<int64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(account("p" + std::to_string(i) + "@x.org"));
  // p0..p5 post 10, 20, ..., 60 today; p0 also posted a higher score last week.
  for (int i = 0; i < 6; ++i) store->postScore(ids[i], "best", 10 * (i + 1), kWednesday + i);
  EXPECT_EQ(store->postScore(ids[0], "best", 100, kWednesday - 7 * kDay), 100) << "the best of all time";
  EXPECT_EQ(store->postScore(ids[1], "best", 15, kWednesday + 100), 20) << "a worse post changes nothing";
  store->postScore(ids[2], "other", 999, kWednesday);

  auto query = [&](ScoreSpan span, bool centred, int rows, int64_t who, const std::string& board = "best") {
    ScoreQuery q;
    q.board = board;
    q.span = span;
    q.nowMs = kWednesday + kDay / 4;
    q.playerCentered = centred;
    q.rows = rows;
    q.accountId = who;
    return store->scores(q);
  };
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
  auto high = query(ScoreSpan::All, true, 4, ids[5]);
  ASSERT_EQ(high.rows.size(), 4u);
  EXPECT_EQ(high.rows[0].rank, 1);
  EXPECT_EQ(high.rows[1].accountId, ids[5]);

  auto nobody = query(ScoreSpan::All, true, 3, account("new@x.org"));
  EXPECT_FALSE(nobody.player);
  EXPECT_EQ(nobody.rows.front().rank, 1) << "a player without a score sees the top";

  // Equal values rank by who reached the value first.
  int64_t late = account("late@x.org");
  store->postScore(late, "tie", 50, kWednesday + 20);
  store->postScore(ids[3], "tie", 50, kWednesday + 10);
  auto t = query(ScoreSpan::All, false, 5, late, "tie");
  EXPECT_EQ(t.rows[0].accountId, ids[3]);
  EXPECT_EQ(t.player->rank, 2);
}

TEST_P(StorageTest, RateLimitsSlideAndFailuresLockAndAreForgotten) {
  // Three uses a minute: the fourth waits until the first is a minute old.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store->takeRate("k", 3, 60000, 1000 + i * 10).allowed);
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
  EXPECT_EQ(store->addFailure("acct", 7001, 5000), 1) << "forgotten after a quiet spell";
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
      for (int k = 0; k < 10; ++k) allowed += store->takeRate("shared", 12, 60000, 5000).allowed;
    });
  for (auto& t : users) t.join();
  EXPECT_EQ(allowed.load(), 12);
}

TEST_P(StorageTest, EventsAddUp) {
  int64_t a = account("a@x.org");
  store->incrementEvent(a, "level_up", 2);
  store->incrementEvent(a, "level_up", 3);
  EXPECT_EQ(store->eventCount(a, "level_up"), 5);
  EXPECT_EQ(store->eventCount(a, "other"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgres"),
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
    auto at = info.find(key + "=");
    auto end = info.find(' ', at);
    return info.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
  };
  std::string uri = "postgresql://kv@/kv_cli?host=" + field("host") + "&port=" + field("port");
  kv::testing::ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", uri, "--password-cost", "min"}));
  kv::testing::ApiClient c(p.port());
  EXPECT_EQ(c.send("GET", "/health").status, 200);
  ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
  EXPECT_EQ(c.send("PUT", "/v1/saves/g", nlohmann::json{{"baseVersion", 0}, {"data", base64Encode("bytes")}}).status,
            200);
  EXPECT_EQ(*base64Decode(c.send("GET", "/v1/saves/g").body["data"]), "bytes");
  EXPECT_EQ(p.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace kv::service
