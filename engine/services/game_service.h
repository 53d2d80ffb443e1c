// The mobile game service as the game sees it: the local user's sign-in, cloud saved
// games, achievements, leaderboards, events and the service's own views.
//
// Contract every backend keeps:
// - Every callback runs exactly once, on the main thread, on a later frame than the call
//   that started it (never from inside the call). A scene change does not drop answers:
//   the caller's session outlives scenes.
// - Failures are answers, not exceptions: a status other than Success, an invalid page,
//   an empty list.
// - Texts from outside (names, e-mails, saved-game names) are data only; a backend never
//   lets them change what a query, a path or a command does.
//
// Backends: a local one kept in the data folder (the default, no server and no account
// anywhere), a network one speaking to the game's own service, and a manual one for tests.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image.h"

namespace kv {

class World;

// The answer of a saved-game operation. Offline is how a backend reports that the
// network (or the local store) is unreachable; the game treats it like any failure.
// Conflict: a commit based on a version older than the stored one; the stored (base)
// version is kept and the commit is refused.
enum class GsStatus { Success, Timeout, InternalError, AuthenticationError, BadInput, Offline, Conflict };
const char* gsStatusName(GsStatus s);  // "Success", "Timeout", ... for logs

struct GsUser {
  std::string id;      // stable account id
  std::string name;    // display name
  std::string email;   // may be empty
};

// Metadata of an opened saved game. `version` counts commits (0: never committed);
// commits name the version they were opened at.
struct GsSavedGame {
  std::string name;
  int64_t version = 0;
  int64_t modifiedUnixMs = 0;
  std::string description;
  double playedSeconds = 0;
  bool isOpen = false;
};

// A metadata change sent with a commit; unset members stay as they are.
struct GsSavedGameChange {
  std::optional<std::string> description;
  std::optional<double> playedSeconds;
  std::optional<Image> coverImage;
};

enum class GsLeaderboardStart { Top, PlayerCentered };
enum class GsCollection { Public, Social };
enum class GsTimeSpan { AllTime, Weekly, Daily };

struct GsScore {
  std::string userId;
  int64_t rank = 0;         // 1-based
  int64_t value = 0;
  std::string formatted;    // the value as the service shows it
};

struct GsScorePage {
  bool valid = false;
  std::string title;
  std::vector<GsScore> scores;         // in rank order
  std::optional<GsScore> playerScore;  // the signed-in user's own entry, when ranked
};

struct GsUserProfile {
  std::string id;
  std::string name;
};

// The signed-in user's progress on one achievement, for the service's own views.
// totalSteps is 0 for an achievement without steps (unlocked by progress alone).
struct GsAchievement {
  std::string id;
  double percent = 0;
  int64_t currentSteps = 0;
  int64_t totalSteps = 0;
  bool unlocked = false;
  int64_t unlockedUnixMs = 0;
};

// Titles the service's views show instead of bare ids; ids left out show as they are.
struct GsDisplayNames {
  std::vector<std::pair<std::string, std::string>> leaderboards;  // id, title
  std::vector<std::pair<std::string, std::string>> achievements;  // id, title
};

// The words of the service's own views and account chooser (English unless the game
// gives its language's).
struct GsViewTexts {
  std::string achievements = "Achievements";
  std::string leaderboard = "Leaderboard";
  std::string close = "Close";
  std::string unlocked = "Unlocked";
  std::string locked = "Locked";
  std::string empty = "Nothing here yet.";
  std::string loading = "Loading...";
  std::string failed = "Cannot reach the game service.";
  std::string you = "You";
  std::string chooseAccount = "Choose an account";
  std::string addAccount = "Add account";
  std::string newAccount = "New account";
  std::string name = "Name";
  std::string email = "E-mail";
  std::string create = "Create";
  std::string cancel = "Cancel";
  std::string back = "Back";
  // The new-account form's complaints.
  std::string nameMissing = "Type a name.";
  std::string nameTooLong = "The name is too long.";
  std::string nameNotText = "The name holds characters that cannot be used.";
  std::string emailMissing = "Type an e-mail address.";
  std::string emailTooLong = "The e-mail address is too long.";
  std::string emailNotValid = "That does not look like an e-mail address (name@example.com).";
  std::string emailTaken = "An account with this e-mail address exists already.";
  std::string createFailed = "The account could not be made. Try again.";
};

class GameService {
 public:
  using SignInCallback = std::function<void(bool ok, std::string failure)>;
  using OpenCallback = std::function<void(GsStatus, GsSavedGame)>;
  using ReadCallback = std::function<void(GsStatus, std::optional<std::vector<uint8_t>>)>;
  using StatusCallback = std::function<void(GsStatus)>;
  using DoneCallback = std::function<void(bool ok)>;
  using PageCallback = std::function<void(GsScorePage)>;
  using UsersCallback = std::function<void(std::vector<GsUserProfile>)>;
  using AchievementsCallback = std::function<void(GsStatus, std::vector<GsAchievement>)>;

  virtual ~GameService() = default;

  // Called once at the session's creation: ask for the user's e-mail address and enable
  // saved games. Backends that need no setup ignore it.
  virtual void configure(bool requestEmail, bool enableSavedGames) {
    (void)requestEmail;
    (void)enableSavedGames;
  }

  // Whether the device can reach the service at all (the session skips cloud loads
  // when not).
  virtual bool isOnline() const = 0;
  virtual bool isSignedIn() const = 0;
  // The signed-in user; nullopt while signed out.
  virtual std::optional<GsUser> localUser() const = 0;
  // The signed-in user's avatar once loaded; null while signed out or still loading.
  virtual const Image* localUserAvatar() const = 0;

  // Signs the local user in (a backend may show its own account chooser first). The
  // failure text is for the log and is empty on success.
  virtual void signIn(SignInCallback done) = 0;
  virtual void signOut() = 0;

  // Opens the saved game `name`, creating it empty when missing. Conflicts are resolved
  // in favour of the base (already stored) version.
  virtual void openSavedGame(const std::string& name, OpenCallback done) = 0;
  // Bytes of an opened game; nullopt (with Success) when nothing was ever committed.
  virtual void readSavedGame(const GsSavedGame& game, ReadCallback done) = 0;
  virtual void commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes,
                               GsSavedGameChange change, StatusCallback done) = 0;

  // Achievement progress in percent (100 unlocks) and incremental steps.
  virtual void reportProgress(const std::string& achievementId, double percent, DoneCallback done) = 0;
  virtual void incrementAchievement(const std::string& achievementId, int steps, DoneCallback done) = 0;

  virtual void reportScore(const std::string& leaderboardId, int64_t score, DoneCallback done) = 0;
  // With the round's recording, for a service that checks scores by replaying them; the
  // others take the score alone.
  virtual void reportScoreWithReplay(const std::string& leaderboardId, int64_t score, const std::string& replay,
                                     DoneCallback done) {
    reportScore(leaderboardId, score, std::move(done));
  }
  virtual void loadScores(const std::string& leaderboardId, GsLeaderboardStart start, int rowCount,
                          GsCollection collection, GsTimeSpan span, PageCallback done) = 0;
  // The recording kept with a user's best score on a board (see reportScoreWithReplay):
  // Success with its bytes; Success with none when the service keeps none for that row;
  // another status when it could not be had. Replays are opaque bytes here, at most
  // kMaxServiceReplayBytes (a longer one is refused as BadInput). The default keeps none
  // and answers at once, so a backend that keeps replays overrides it.
  static constexpr size_t kMaxServiceReplayBytes = 4u << 20;
  using ReplayCallback = std::function<void(GsStatus, std::optional<std::string>)>;
  virtual void loadReplay(const std::string& leaderboardId, const std::string& userId, ReplayCallback done) {
    (void)leaderboardId, (void)userId;
    done(GsStatus::Success, std::nullopt);
  }
  // Profiles of the users with these ids; ids without a profile are left out.
  virtual void loadUsers(const std::vector<std::string>& ids, UsersCallback done) = 0;

  virtual void incrementEvent(const std::string& eventId, unsigned steps) = 0;

  // The service's own views, drawn over the game until the player closes them.
  virtual void showAchievementsUI() = 0;
  virtual void showLeaderboardUI(const std::string& leaderboardId) = 0;

  // Added for the views (backends that keep no such list or draw no views may leave
  // them): the signed-in user's achievements, known ids in id order. The default answers
  // an empty list at once, so a backend that lists achievements overrides it to keep the
  // later-frame rule.
  virtual void loadAchievements(AchievementsCallback done) { done(GsStatus::Success, {}); }
  virtual void setDisplayNames(GsDisplayNames names) { (void)names; }
  virtual void setViewTexts(GsViewTexts texts) { (void)texts; }
};

// The world's game service, or nullptr when none is installed (the game then behaves as
// signed out and offline).
GameService* gameService(World& world);

}  // namespace kv
