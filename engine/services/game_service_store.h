// The local game service's storage: one SQLite database file in the data folder, in
// write-ahead-log mode, every change in a transaction, every query a prepared statement
// with its values bound (texts from outside never become SQL). Synchronous and
// single-threaded: LocalGameService calls it on the main thread when an answer is due.
//
// A file SQLite reports as corrupt or not a database, that fails its integrity check, or
// that is another program's database is never written over or deleted: it is moved aside
// as <name>.damaged-N (with its -wal and -shm companions) and a new database is made.
// Any other trouble at opening (a full disk, a lock another process holds, a read-only
// folder, a database of a newer version) leaves the file exactly as it is: the store stays
// closed, every call fails, and opening may be tried again once the cause is gone.
//
// Limits, checked before anything is stored: names 1..64 bytes, e-mail addresses
// 3..254 bytes, ids and saved-game names 1..128 bytes, descriptions 1000 bytes, saved
// games 3 MiB; texts must be UTF-8 without control characters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/game_service.h"

struct sqlite3;

namespace kv {

struct GsAccount {
  int64_t id = 0;
  std::string name;
  std::string email;
  std::vector<uint8_t> avatarPng;
};

// Whole, well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view s);
// Empty when the text may be stored as an account's name or e-mail address, else what is
// wrong with it, for the player.
std::string checkAccountName(std::string_view name);
std::string checkAccountEmail(std::string_view email);
// The same checks as a kind, so a form can say the problem in the player's language.
enum class AccountTextProblem { None, NotText, ControlChars, Empty, TooLong, NotAnEmail };
AccountTextProblem accountNameProblem(std::string_view name);
AccountTextProblem accountEmailProblem(std::string_view email);
// What createAccount answers for an e-mail address that has an account already.
inline constexpr const char* kAccountEmailTaken = "An account with this e-mail address exists already.";
// Leading and trailing spaces removed.
std::string trimSpaces(std::string_view s);

// Why the store could not be opened.
enum class GsStoreTrouble { None, Damaged, Full, Locked, ReadOnly, Newer, Other };

class GameServiceStore {
 public:
  struct OpenOptions {
    bool readOnly = false;  // a second game on the folder: read, never write
    int busyMs = 2000;      // how long to wait for another process's lock
  };
  static constexpr size_t kMaxNameBytes = 64;
  static constexpr size_t kMaxEmailBytes = 254;
  static constexpr size_t kMaxIdBytes = 128;
  static constexpr size_t kMaxDescriptionBytes = 1000;
  static constexpr size_t kMaxSavedGameBytes = 3u << 20;
  static constexpr size_t kMaxAvatarBytes = 1u << 20;
  static constexpr int kMaxKeptCopies = 5;

  GameServiceStore();
  ~GameServiceStore();
  GameServiceStore(const GameServiceStore&) = delete;
  GameServiceStore& operator=(const GameServiceStore&) = delete;

  // Opens or creates the database; ":memory:" keeps it in memory. False (and error())
  // when no database could be had.
  bool open(const std::string& path, OpenOptions options);
  bool open(const std::string& path) { return open(path, OpenOptions{}); }
  // Why the last opening failed (None when open).
  GsStoreTrouble trouble() const { return trouble_; }
  const std::string& path() const { return path_; }
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }
  // After calls on the open database: when one of them met a full disk, a lock another
  // process holds or a folder made read-only (not a refused input, a conflict or damage),
  // the database is closed as a failed opening leaves it (trouble(), error()) and that
  // trouble is answered, once; None otherwise. Opening again recovers.
  GsStoreTrouble takeTroubleInUse();
  // Where a damaged file was moved this opening ("" when none was).
  const std::string& movedAside() const { return movedAside_; }
  // "ok" for a sound database, else SQLite's findings (or why the check could not run).
  std::string integrityCheck();

  // ---- accounts
  std::vector<GsAccount> accounts();  // in creation order
  std::optional<GsAccount> account(int64_t id);
  std::optional<int64_t> findAccountByEmail(std::string_view email);
  struct Created {
    GsStatus status = GsStatus::InternalError;
    int64_t id = 0;
    std::string error;  // for the player when status is BadInput
  };
  // The name is trimmed; an e-mail address already used (in any letter case) is refused.
  Created createAccount(std::string_view name, std::string_view email, const std::vector<uint8_t>& avatarPng);
  std::optional<int64_t> signedInAccount();
  bool setSignedInAccount(std::optional<int64_t> id);

  // ---- saved games, by (account, name)
  GsStatus openSavedGame(int64_t account, std::string_view name, GsSavedGame& out, int64_t nowMs);
  // Success with nullopt when nothing was ever committed.
  GsStatus readSavedGame(int64_t account, std::string_view name, std::optional<std::vector<uint8_t>>& out);
  // Conflict when `game.version` is not the stored version (the stored game is kept).
  GsStatus commitSavedGame(int64_t account, const GsSavedGame& game, const std::vector<uint8_t>& bytes,
                           const GsSavedGameChange& change, int64_t nowMs);

  // ---- achievements
  // Progress only grows; 100 unlocks.
  GsStatus reportProgress(int64_t account, std::string_view id, double percent, int64_t nowMs);
  // totalSteps > 0: unlocked when the steps reach it; 0: steps are counted only.
  GsStatus incrementAchievement(int64_t account, std::string_view id, int64_t steps, int64_t totalSteps, int64_t nowMs);
  std::vector<GsAchievement> achievements(int64_t account);

  // ---- leaderboards: each account's best per time span (all time, this UTC week
  // from Monday, this UTC day); ties rank the earlier post first.
  GsStatus postScore(std::string_view leaderboard, int64_t account, int64_t value, int64_t nowMs);
  struct Page {
    GsStatus status = GsStatus::InternalError;
    std::vector<GsScore> scores;      // value unformatted: the service formats
    std::optional<GsScore> player;    // `account`'s entry when ranked
  };
  Page scores(std::string_view leaderboard, GsLeaderboardStart start, int rows, GsTimeSpan span,
              std::optional<int64_t> account, int64_t nowMs);
  // The recording of an account's best all-time score on a board: kept when `score` is at
  // least the one kept before, so it is the replay of the row the board shows.
  GsStatus keepReplay(std::string_view leaderboard, int64_t account, int64_t score, const std::vector<uint8_t>& replay);
  // Success with none when nothing is kept.
  GsStatus replayOf(std::string_view leaderboard, int64_t account, std::optional<std::vector<uint8_t>>& out);

  // ---- events
  GsStatus incrementEvent(int64_t account, std::string_view id, int64_t steps);
  int64_t eventCount(int64_t account, std::string_view id);

 private:
  bool openFile(const std::string& path, std::string& why);
  bool prepareSchema(std::string& why);
  bool moveAside(const std::string& path, std::string& why);
  std::optional<GsScore> rankOf(std::string_view leaderboard, int span, int64_t period, int64_t account);
  sqlite3* db_ = nullptr;
  std::string path_;
  std::string error_;
  std::string movedAside_;
  GsStoreTrouble trouble_ = GsStoreTrouble::None;
  bool readOnly_ = false;
  int busyMs_ = 2000;
};

// "12,345": the score as the local service shows it.
std::string formatScore(int64_t value);

}  // namespace kv
