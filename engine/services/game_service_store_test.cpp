// The local game service's database: saved games with the version rule, achievements,
// leaderboard ranks and pages, hostile texts, a damaged or foreign file moved aside, and
// a writer killed mid-commit that leaves a sound file with its last acknowledged commit.
#include "engine/services/game_service_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/core/log.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The name joins the process id and a counter that goes up with each call, so tests in one run,
// and runs going on at once, get different folders. What an earlier process with the same id left
// behind is removed first, so the folder starts empty.
std::string tempDir(const char* name) {
  static int n = 0;
  fs::path p = fs::temp_directory_path() / ("kv-gstore-" + std::string(name) + "-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(n++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Each test gets its own in-memory database with three accounts and no games, scores or
// achievements. The asserts in the tests count on that: account totals start at 3, and version 0
// means nobody has committed.
struct Store : ::testing::Test {
  GameServiceStore store;
  int64_t alice = 0, bob = 0, carol = 0;
  void SetUp() override {
    setLogSink([](LogLevel, const std::string&) {});
    ASSERT_TRUE(store.open(":memory:")) << store.error();
    alice = store.createAccount("Alice", "alice@example.com", {}).id;
    bob = store.createAccount("Bob", "bob@example.com", {}).id;
    carol = store.createAccount("Carol", "carol@example.com", {}).id;
  }
  void TearDown() override { setLogSink(nullptr); }
};

TEST_F(Store, SavedGameVersionsAndTheConflictRule) {
  GsSavedGame g;
  ASSERT_EQ(store.openSavedGame(alice, "game_save_data", g, 1000), GsStatus::Success);
  EXPECT_TRUE(g.isOpen);
  EXPECT_EQ(g.version, 0);
  std::optional<std::vector<uint8_t>> read;
  ASSERT_EQ(store.readSavedGame(alice, "game_save_data", read), GsStatus::Success);
  EXPECT_FALSE(read.has_value()) << "never committed reads as no bytes";

  GsSavedGameChange change;
  change.description = "level 3";
  change.playedSeconds = 42;
  ASSERT_EQ(store.commitSavedGame(alice, g, bytesOf("one"), change, 2000), GsStatus::Success);
  // Committing takes the game by const reference, so `g` still says version 0 after its own commit
  // raised the stored version to 1. The copy stands for a second device that opened the game
  // before that commit.
  GsSavedGame stale = g;  // opened at version 0
  GsSavedGame now;
  ASSERT_EQ(store.openSavedGame(alice, "game_save_data", now, 3000), GsStatus::Success);
  EXPECT_EQ(now.version, 1);
  EXPECT_EQ(now.modifiedUnixMs, 2000);
  EXPECT_EQ(now.description, "level 3");
  EXPECT_DOUBLE_EQ(now.playedSeconds, 42);

  // A commit based on the old version is refused and the stored bytes stay.
  EXPECT_EQ(store.commitSavedGame(alice, stale, bytesOf("stale"), {}, 4000), GsStatus::Conflict);
  ASSERT_EQ(store.readSavedGame(alice, "game_save_data", read), GsStatus::Success);
  // Comparing an optional with a vector is false when the optional is empty, so this also fails if
  // the refused commit had removed the bytes.
  EXPECT_EQ(read, bytesOf("one"));
  // An empty change keeps the metadata; empty bytes are bytes.
  ASSERT_EQ(store.commitSavedGame(alice, now, {}, {}, 5000), GsStatus::Success);
  ASSERT_EQ(store.openSavedGame(alice, "game_save_data", now, 6000), GsStatus::Success);
  // `now` carried version 1, which matched the stored version, so the commit went through and made
  // it 2. The refused one in between used up no number.
  EXPECT_EQ(now.version, 2);
  EXPECT_EQ(now.description, "level 3");
  ASSERT_EQ(store.readSavedGame(alice, "game_save_data", read), GsStatus::Success);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->empty());

  // Games belong to their account.
  GsSavedGame other;
  ASSERT_EQ(store.openSavedGame(bob, "game_save_data", other, 7000), GsStatus::Success);
  EXPECT_EQ(other.version, 0);
  // Not opened, or never opened by that account.
  GsSavedGame closed = now;
  // The copy has the current version 2, so the cleared flag is the only reason left for refusal,
  // and the answer is BadInput rather than Conflict.
  closed.isOpen = false;
  EXPECT_EQ(store.commitSavedGame(alice, closed, bytesOf("x"), {}, 8000), GsStatus::BadInput);
  // Reading tells two cases apart: a game that was opened but never committed gives Success
  // without bytes, while one this account never opened gives BadInput.
  EXPECT_EQ(store.readSavedGame(carol, "game_save_data", read), GsStatus::BadInput);
  // Too large.
  EXPECT_EQ(store.commitSavedGame(alice, now, std::vector<uint8_t>(GameServiceStore::kMaxSavedGameBytes + 1), {}, 9000),
            GsStatus::BadInput);
}

TEST_F(Store, AchievementsGrowAndUnlock) {
  EXPECT_EQ(store.reportProgress(alice, "ach_a", 40, 10), GsStatus::Success);
  EXPECT_EQ(store.reportProgress(alice, "ach_a", 20, 11), GsStatus::Success);  // never goes back
  EXPECT_EQ(store.reportProgress(alice, "ach_b", 100, 12), GsStatus::Success);
  EXPECT_EQ(store.reportProgress(alice, "ach_b", 100, 99), GsStatus::Success);  // first unlock time kept
  EXPECT_EQ(store.incrementAchievement(alice, "ach_c", 3, 5, 13), GsStatus::Success);
  // 3 + 4 = 7 steps go past the total of 5, so the count is held at 5 and the unlock takes this
  // call's time, 14.
  EXPECT_EQ(store.incrementAchievement(alice, "ach_c", 4, 5, 14), GsStatus::Success);
  // With a total of 0 there is nothing to reach, so the 2 steps are kept and the achievement stays
  // locked.
  EXPECT_EQ(store.incrementAchievement(alice, "ach_d", 2, 0, 15), GsStatus::Success);
  // NaN compares false with everything, so a check such as `p < 0 || p > 100` would let it
  // through; the range check has to reject it on purpose.
  EXPECT_EQ(store.reportProgress(alice, "ach_e", std::nan(""), 16), GsStatus::BadInput);
  EXPECT_EQ(store.incrementAchievement(alice, "ach_e", 0, 5, 16), GsStatus::BadInput);
  auto list = store.achievements(alice);
  // Four entries, not five: the two refused calls for "ach_e" must leave no row. It is an ASSERT
  // because the lines below index the list.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, "ach_a");
  EXPECT_DOUBLE_EQ(list[0].percent, 40);
  EXPECT_FALSE(list[0].unlocked);
  EXPECT_TRUE(list[1].unlocked);
  EXPECT_EQ(list[1].unlockedUnixMs, 12);
  EXPECT_EQ(list[2].currentSteps, 5) << "steps stop at the total";
  EXPECT_TRUE(list[2].unlocked);
  EXPECT_EQ(list[2].unlockedUnixMs, 14);
  EXPECT_EQ(list[3].currentSteps, 2);
  EXPECT_FALSE(list[3].unlocked);
  EXPECT_TRUE(store.achievements(bob).empty());
}

TEST_F(Store, LeaderboardKeepsTheBestAndRanksTiesByEarlierPost) {
  // This is 19:33:20 UTC on a Wednesday, so one day later is a new UTC day but still the same week
  // counted from Monday.
  const int64_t t = 1'766'000'000'000;  // a fixed day
  ASSERT_EQ(store.postScore("lb", alice, 500, t), GsStatus::Success);
  ASSERT_EQ(store.postScore("lb", bob, 700, t), GsStatus::Success);
  ASSERT_EQ(store.postScore("lb", carol, 500, t), GsStatus::Success);  // ties alice, posted later
  // All posts carry the same time `t`, so the clock can't settle the tie at 500; the order of the
  // calls must. If this worse score counted as a fresh post, alice would fall behind carol and the
  // ranks below would swap.
  ASSERT_EQ(store.postScore("lb", alice, 100, t), GsStatus::Success);  // worse: kept 500 and its post
  auto page = store.scores("lb", GsLeaderboardStart::Top, 10, GsTimeSpan::AllTime, carol, t);
  ASSERT_EQ(page.status, GsStatus::Success);
  ASSERT_EQ(page.scores.size(), 3u);
  EXPECT_EQ(page.scores[0].userId, std::to_string(bob));
  EXPECT_EQ(page.scores[1].userId, std::to_string(alice));
  EXPECT_EQ(page.scores[1].value, 500);
  EXPECT_EQ(page.scores[2].userId, std::to_string(carol));
  EXPECT_EQ(page.scores[2].rank, 3);
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->rank, 3);
  // A better post moves carol up.
  ASSERT_EQ(store.postScore("lb", carol, 800, t), GsStatus::Success);
  page = store.scores("lb", GsLeaderboardStart::Top, 1, GsTimeSpan::AllTime, carol, t);
  ASSERT_EQ(page.scores.size(), 1u);
  EXPECT_EQ(page.scores[0].userId, std::to_string(carol));
  // Daily and weekly keep the best of the current period only.
  const int64_t nextDay = t + 86'400'000;
  ASSERT_EQ(store.postScore("lb", alice, 50, nextDay), GsStatus::Success);
  page = store.scores("lb", GsLeaderboardStart::Top, 10, GsTimeSpan::Daily, alice, nextDay);
  // Only alice has posted on the new day, so the daily board holds just her 50, although her 500
  // still stands on the all-time board.
  ASSERT_EQ(page.scores.size(), 1u);
  EXPECT_EQ(page.scores[0].value, 50);
  page = store.scores("lb", GsLeaderboardStart::Top, 10, GsTimeSpan::AllTime, alice, nextDay);
  EXPECT_EQ(page.player->value, 500);
  // No score: unranked.
  page = store.scores("other", GsLeaderboardStart::Top, 10, GsTimeSpan::AllTime, alice, t);
  EXPECT_EQ(page.status, GsStatus::Success);
  EXPECT_TRUE(page.scores.empty());
  EXPECT_FALSE(page.player);
}

// With 12 players and 5 rows, the page starts two ranks above the player, held between 1 and 12 -
// 5 + 1 = 8. Rank 6 gives 4..8; rank 2 would start at 0 and is moved to 1; rank 11 would start at
// 9 and is moved back to 8, so the page still has 5 rows.
TEST_F(Store, PlayerCentredPagesStayFullAtBothEnds) {
  std::vector<int64_t> ids{alice, bob, carol};
  for (int i = 0; i < 9; ++i)
    ids.push_back(store.createAccount("P" + std::to_string(i), "p" + std::to_string(i) + "@example.com", {}).id);
  // Scores 1200, 1100, ... so ids[i] has rank i + 1.
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(store.postScore("lb", ids[i], 1200 - 100 * int64_t(i), 1), GsStatus::Success);
  struct Case {
    // An index into `ids`, from 0, so the player's rank is one more.
    size_t player;
    int64_t firstRank;
  } cases[] = {{0, 1}, {1, 1}, {5, 4}, {10, 8}, {11, 8}};
  for (auto c : cases) {
    auto page = store.scores("lb", GsLeaderboardStart::PlayerCentered, 5, GsTimeSpan::AllTime, ids[c.player], 1);
    ASSERT_EQ(page.scores.size(), 5u) << "player " << c.player;
    EXPECT_EQ(page.scores.front().rank, c.firstRank) << "player " << c.player;
    EXPECT_EQ(page.player->rank, int64_t(c.player) + 1);
    for (size_t k = 1; k < page.scores.size(); ++k) EXPECT_EQ(page.scores[k].rank, page.scores[k - 1].rank + 1);
  }
}

TEST_F(Store, HostileTextsAreRefusedOrStoredAsData) {
  // Rows differ in their e-mail addresses, so that a refusal comes from the fault in the row and
  // not from a clash with another row. The last one clashes with the fixture's alice on purpose.
  struct Case {
    std::string name, email;
    bool ok;
  } cases[] = {
      {"Robert'); DROP TABLE accounts;--", "bobby@example.com", true},
      {"\"quoted\" O'Brien", "o'brien@example.com", true},
      {"Žemyna Ąžuolė", "zemyna@example.lt", true},
      {std::string(64, 'x'), "long-name@example.com", true},
      {std::string(65, 'x'), "too-long@example.com", false},
      {"Ok", std::string(250, 'a') + "@b.lt", false},  // 255 bytes
      {"Bad\xff\xfe", "bad@example.com", false},
      {"Over\xc0\xaflong", "overlong@example.com", false},
      {"Ok", "bad\xed\xa0\x80@example.com", false},  // a surrogate
      {"   ", "blank@example.com", false},
      {"Tab\tname", "tab@example.com", false},
      {"Ok", "no-at-sign", false},
      {"Ok", "two@@example.com", false},
      {"Ok", "ALICE@example.com", false},  // alice's, in other letters
  };
  for (const auto& c : cases) {
    auto made = store.createAccount(c.name, c.email, {});
    EXPECT_EQ(made.status == GsStatus::Success, c.ok) << c.name << " / " << c.email;
    if (!c.ok) {
      EXPECT_FALSE(made.error.empty());
    }
    if (c.ok) {
      auto back = store.account(made.id);
      ASSERT_TRUE(back);
      // Names are trimmed before storing; the accepted ones here have no outer spaces, so they
      // must come back byte for byte.
      EXPECT_EQ(back->name, c.name);
      EXPECT_EQ(back->email, c.email);
    }
  }
  // Saved-game names and ids with quotes are data; malformed ones are refused.
  GsSavedGame g;
  EXPECT_EQ(store.openSavedGame(alice, "x' OR '1'='1", g, 1), GsStatus::Success);
  EXPECT_EQ(store.commitSavedGame(alice, g, bytesOf("q"), {}, 2), GsStatus::Success);
  GsSavedGame other;
  EXPECT_EQ(store.openSavedGame(alice, "game_save_data", other, 3), GsStatus::Success);
  EXPECT_EQ(other.version, 0) << "the quoted name touched another game";
  EXPECT_EQ(store.openSavedGame(alice, "bad\xff", g, 4), GsStatus::BadInput);
  EXPECT_EQ(store.openSavedGame(alice, std::string(129, 'n'), g, 4), GsStatus::BadInput);
  EXPECT_EQ(store.openSavedGame(alice, "", g, 4), GsStatus::BadInput);
  EXPECT_EQ(store.postScore("lb'; DELETE FROM scores;--", alice, 5, 1), GsStatus::Success);
  EXPECT_EQ(store.reportProgress(alice, "a\nb", 100, 1), GsStatus::BadInput);
  GsSavedGameChange change;
  change.description = std::string(1001, 'd');
  // `other` is open and still at version 0, as stored, so the description of 1001 bytes, one over
  // the limit, is the only ground for refusal.
  EXPECT_EQ(store.commitSavedGame(alice, other, bytesOf("z"), change, 5), GsStatus::BadInput);
  // The fixture's three accounts and the four accepted rows; a refused row must not leave an
  // account behind.
  EXPECT_EQ(store.accounts().size(), 3u + 4u);
  EXPECT_EQ(store.integrityCheck(), "ok");
}

TEST(StoreFile, SurvivesReopeningAndKeepsTheSignedInAccount) {
  std::string dir = tempDir("reopen");
  std::string path = dir + "/game_service.db";
  {
    // The inner block destroys this store before the second one opens the path, so what is read
    // below has to come from the file and not from memory.
    GameServiceStore s;
    ASSERT_TRUE(s.open(path)) << s.error();
    auto a = s.createAccount("Ana", "ana@example.com", {1, 2, 3});
    ASSERT_TRUE(s.setSignedInAccount(a.id));
  }
  GameServiceStore s;
  ASSERT_TRUE(s.open(path)) << s.error();
  EXPECT_TRUE(s.movedAside().empty());
  auto in = s.signedInAccount();
  ASSERT_TRUE(in);
  auto a = s.account(*in);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Ana");
  EXPECT_EQ(a->avatarPng, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(s.setSignedInAccount(std::nullopt));
  EXPECT_FALSE(s.signedInAccount());
}

// The three cases fail at different depths: no SQLite header at all, a header cut to 15 of its 16
// bytes (the closing zero byte is missing), and a whole header with ruined content behind it.
TEST(StoreFile, DamagedOrForeignFilesAreMovedAsideNotDeleted) {
  setLogSink([](LogLevel, const std::string&) {});
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"text", [](const std::string& p) { std::ofstream(p) << "this is not a database at all, just some words"; }},
      {"truncated header", [](const std::string& p) { std::ofstream(p) << "SQLite format 3"; }},
      {"garbage pages",
       [](const std::string& p) {
         {
           GameServiceStore s;
           s.open(p);
           // About 150,000 bytes of avatars make the file much longer than the stretch overwritten
           // below.
           for (int i = 0; i < 50; ++i) s.createAccount("N" + std::to_string(i), "n" + std::to_string(i) + "@e.com", std::vector<uint8_t>(3000, 7));
         }
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // Bytes 4196 to 12195 are overwritten. The start of the file stays intact, so it still
         // looks like a SQLite database and the damage shows only when the content is checked.
         f.seekp(4096 + 100);
         std::string junk(8000, '\x5a');
         f.write(junk.data(), junk.size());
       }},
  };
  for (auto& c : cases) {
    std::string dir = tempDir("damaged");
    std::string path = dir + "/game_service.db";
    c.make(path);
    // Taken before opening, because afterwards the path names the new database. The same size
    // under the new name shows that the old file was moved and not rewritten.
    auto before = fs::file_size(path);
    GameServiceStore s;
    ASSERT_TRUE(s.open(path)) << c.what << ": " << s.error();
    // Each case has a folder of its own, so the first free number is 1 every time.
    EXPECT_EQ(s.movedAside(), path + ".damaged-1") << c.what;
    EXPECT_TRUE(fs::exists(path + ".damaged-1")) << c.what;
    EXPECT_EQ(fs::file_size(path + ".damaged-1"), before) << c.what;
    EXPECT_EQ(s.integrityCheck(), "ok");
    EXPECT_TRUE(s.accounts().empty());
    EXPECT_EQ(s.createAccount("New", "new@example.com", {}).status, GsStatus::Success);
  }
  setLogSink(nullptr);
}

TEST(StoreFile, AnotherProgramsDatabaseIsMovedAside) {
  setLogSink([](LogLevel, const std::string&) {});
  std::string dir = tempDir("foreign");
  std::string path = dir + "/game_service.db";
  {
    GameServiceStore s;
    ASSERT_TRUE(s.open(path));
  }
  // A sound database whose marker names another program.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The iterators read the stream's buffer directly and leave its state flags alone, so seeking
    // and writing still work after the end was reached.
    std::string all((std::istreambuf_iterator<char>(f)), {});
    auto at = all.find("kelvora-game-service");
    // The marker has to be in the main file itself; if it were only in the -wal companion, the
    // patch below would have nothing to change.
    ASSERT_NE(at, std::string::npos);
    f.seekp(at);
    // The new text has the same 20 bytes as the marker, so no lengths or offsets in the file
    // shift. SQLite still finds the database sound, and only the marker can give it away.
    f.write("someone-elses-stuff!", 20);
  }
  GameServiceStore s;
  ASSERT_TRUE(s.open(path)) << s.error();
  EXPECT_EQ(s.movedAside(), path + ".damaged-1");
  setLogSink(nullptr);
}

TEST(StoreFile, UnusableFolderFailsWithoutCrashing) {
  setLogSink([](LogLevel, const std::string&) {});
  GameServiceStore s;
  // A failed open leaves the store closed but usable: queries answer with empty lists, changes
  // with InternalError, and the same object can try to open again, as it does below.
  EXPECT_FALSE(s.open("/nonexistent-folder-for-kv/game_service.db"));
  EXPECT_FALSE(s.error().empty());
  EXPECT_TRUE(s.accounts().empty());
  GsSavedGame g;
  EXPECT_EQ(s.openSavedGame(1, "game_save_data", g, 1), GsStatus::InternalError);
  EXPECT_EQ(s.postScore("lb", 1, 1, 1), GsStatus::InternalError);
  // A folder where the database should be: not a file to move aside.
  std::string dir = tempDir("folder");
  fs::create_directories(dir + "/game_service.db");
  EXPECT_FALSE(s.open(dir + "/game_service.db"));
  EXPECT_TRUE(fs::is_directory(dir + "/game_service.db"));
  setLogSink(nullptr);
}

// A child commits version after version and reports each acknowledged commit through a
// pipe; killed at a random moment, the file must be sound and hold the last reported
// commit (or the one after it, done but not yet reported).
TEST(StoreFile, KilledWriterLeavesTheLastAcknowledgedCommit) {
  for (int round = 0; round < 3; ++round) {
    std::string dir = tempDir("kill");
    std::string path = dir + "/game_service.db";
    int64_t account = 0;
    {
      // This store must be gone before the fork, since a SQLite connection must not be carried
      // into a child process.
      GameServiceStore s;
      ASSERT_TRUE(s.open(path));
      account = s.createAccount("K", "k@example.com", {}).id;
      ASSERT_TRUE(s.setSignedInAccount(account));
    }
    // Each side closes the end it doesn't use. The parent's copy of the write end matters most:
    // while it is open, reading never reports the end of the data, and the loop that drains the
    // pipe after the kill would hang.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through `_exit` or the kill, so it never returns into the test runner
    // or runs the parent's cleanup. The codes 3 to 6 tell which step failed.
    if (child == 0) {
      ::close(fds[0]);
      GameServiceStore s;
      if (!s.open(path)) ::_exit(3);
      for (int64_t n = 1;; ++n) {
        GsSavedGame g;
        // Opening again in each turn fetches the current version, so commit n is based on version
        // n - 1 and stores version n.
        if (s.openSavedGame(account, "game_save_data", g, n) != GsStatus::Success) ::_exit(4);
        // Bytes large enough that a commit spans many pages, stamped with n throughout.
        std::vector<uint8_t> bytes(20000 + (n % 7) * 3000, static_cast<uint8_t>(n));
        // The fill byte holds only n modulo 256, so the full number goes into the first 8 bytes.
        // The length changes with n as well: n = 40 gives 20000 + 5 * 3000 = 35000 bytes.
        std::memcpy(bytes.data(), &n, sizeof n);
        if (s.commitSavedGame(account, g, bytes, {}, n) != GsStatus::Success) ::_exit(5);
        s.postScore("lb", account, n, n);
        // Reported only after both the commit and the score, so a number the parent has read
        // vouches for both. Writes this small to a pipe are not split, so the parent never sees
        // half a number.
        if (::write(fds[1], &n, sizeof n) != sizeof n) ::_exit(6);
      }
    }
    ::close(fds[1]);
    int64_t last = 0, n = 0;
    // The rounds stop after 40, 77 and 114 commits, so the kill falls on files of different ages.
    const int64_t stopAfter = 40 + round * 37;
    while (last < stopAfter && ::read(fds[0], &n, sizeof n) == sizeof n) last = n;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &n, sizeof n) == sizeof n) last = n;  // reported before the kill
    ::close(fds[0]);
    // If the child had already exited by itself, the kill changes nothing and the status holds its
    // exit code, which the message shows.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    ASSERT_GE(last, stopAfter);

    GameServiceStore s;
    ASSERT_TRUE(s.open(path)) << s.error();
    EXPECT_TRUE(s.movedAside().empty());
    EXPECT_EQ(s.integrityCheck(), "ok");
    std::optional<std::vector<uint8_t>> read;
    ASSERT_EQ(s.readSavedGame(account, "game_save_data", read), GsStatus::Success);
    ASSERT_TRUE(read.has_value());
    int64_t stored = 0;
    std::memcpy(&stored, read->data(), sizeof stored);
    // One ahead is possible when the kill falls between commit and report. Two ahead is not,
    // because the next commit starts only after the report was written.
    EXPECT_TRUE(stored == last || stored == last + 1) << "stored " << stored << ", last acknowledged " << last;
    EXPECT_EQ(read->size(), size_t(20000 + (stored % 7) * 3000));
    // Starts behind the 8-byte number. Pages left over from another commit would show up here as a
    // different fill byte, or above as a wrong length.
    EXPECT_TRUE(std::all_of(read->begin() + 8, read->end(), [&](uint8_t b) { return b == static_cast<uint8_t>(stored); }));
    GsSavedGame g;
    ASSERT_EQ(s.openSavedGame(account, "game_save_data", g, 0), GsStatus::Success);
    EXPECT_EQ(g.version, stored) << "one version per commit";
    auto page = s.scores("lb", GsLeaderboardStart::Top, 1, GsTimeSpan::AllTime, account, stored);
    ASSERT_TRUE(page.player);
    // Compared with `last` and not `stored`: a kill right after the commit leaves the score one
    // behind the saved game.
    EXPECT_GE(page.player->value, last);
  }
}

TEST(ScoreText, GroupsThousands) {
  EXPECT_EQ(formatScore(0), "0");
  EXPECT_EQ(formatScore(999), "999");
  EXPECT_EQ(formatScore(1000), "1,000");
  EXPECT_EQ(formatScore(1234567), "1,234,567");
  EXPECT_EQ(formatScore(-45000), "-45,000");
  // The smallest value has no positive counterpart in int64_t, so negating it to get the digits
  // would overflow.
  EXPECT_EQ(formatScore(INT64_MIN), "-9,223,372,036,854,775,808");
}

}  // namespace
}  // namespace kv
