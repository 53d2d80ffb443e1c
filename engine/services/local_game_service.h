// The default game service: everything kept on this device, in one SQLite database in
// the data folder (GameServiceStore), with no server and no account anywhere. Accounts
// are device-local and have no passwords, like the accounts a phone is signed in to:
// signing in shows the service's own account chooser (pick one, or create one with a
// name and an e-mail address), unless an account is scripted for headless runs.
//
// Every answer is queued and delivered by animate() on a later frame than the call, on
// the main thread, exactly once; the work itself (the database) runs when the answer is
// delivered, so a failure injected meanwhile still applies. Answers outlive scene
// changes; the chooser is rebuilt in the new scene, the views close.
//
// Failure injection (--game-service-fault, preference "GameServiceFault"):
// offline: isOnline() false and every call answers Offline (sign-in fails "offline");
// timeout, internal, auth: that status on every call (auth also drops the sign-in);
// slow: every answer comes after `slowSeconds` of real time.
// A database that cannot be had (damaged and not movable, a full disk, a lock another
// process holds, a read-only folder) answers InternalError to everything and sign-in
// fails; the player is told once (takeStoreNotice), and the file is tried again every
// few seconds, so the service comes back once the cause goes away.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/game_service.h"
#include "engine/services/game_service_store.h"
#include "engine/services/game_service_views.h"

namespace kv {

enum class GsFault { None, Offline, Timeout, Internal, Auth, Slow };
// "none" (or ""), "offline", "timeout", "internal", "auth", "slow"; nullopt otherwise.
std::optional<GsFault> parseGsFault(const std::string& text);
const char* gsFaultName(GsFault f);

// "NAME,EMAIL" (split at the last comma): the scripted account; false with the reason.
bool parseGsAccount(const std::string& text, std::string& name, std::string& email, std::string& error);

struct GameServiceConfig {
  std::string databasePath;  // "" keeps everything in memory (tests)
  GsFault fault = GsFault::None;
  float slowSeconds = 2;
  // Whether sign-in may show the chooser (off headless, where nobody could answer it:
  // sign-in then fails unless an account is signed in or scripted).
  bool chooser = true;
  // Signed in by signIn() without the chooser, created when missing.
  std::optional<std::pair<std::string, std::string>> scriptedAccount;  // name, e-mail
  // One of the service's own screens opened once the first scene runs, to look at it:
  // "chooser" (a sign-in), "achievements" or "leaderboard:ID"; "" for none.
  std::string showAtStart;
  // Another game owns the data folder: the database is only read, never written.
  bool readOnly = false;
};

// Whether `text` names a screen showAtStart can open ("" included).
bool isGsStartView(const std::string& text);

class LocalGameService final : public System, public GameService {
 public:
  explicit LocalGameService(GameServiceConfig config = {});
  ~LocalGameService() override;

  // ---- GameService
  bool isOnline() const override;
  bool isSignedIn() const override;
  std::optional<GsUser> localUser() const override;
  const Image* localUserAvatar() const override;
  void signIn(SignInCallback done) override;
  void signOut() override;
  void openSavedGame(const std::string& name, OpenCallback done) override;
  void readSavedGame(const GsSavedGame& game, ReadCallback done) override;
  void commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes, GsSavedGameChange change,
                       StatusCallback done) override;
  void reportProgress(const std::string& achievementId, double percent, DoneCallback done) override;
  void incrementAchievement(const std::string& achievementId, int steps, DoneCallback done) override;
  void reportScore(const std::string& leaderboardId, int64_t score, DoneCallback done) override;
  // Keeps the replay beside the score (the device's own rounds: nobody checks them).
  void reportScoreWithReplay(const std::string& leaderboardId, int64_t score, const std::string& replay,
                             DoneCallback done) override;
  void loadReplay(const std::string& leaderboardId, const std::string& userId, ReplayCallback done) override;
  void loadScores(const std::string& leaderboardId, GsLeaderboardStart start, int rowCount, GsCollection collection,
                  GsTimeSpan span, PageCallback done) override;
  void loadUsers(const std::vector<std::string>& ids, UsersCallback done) override;
  void incrementEvent(const std::string& eventId, unsigned steps) override;
  void showAchievementsUI() override;
  void showLeaderboardUI(const std::string& leaderboardId) override;
  void loadAchievements(AchievementsCallback done) override;
  void setDisplayNames(GsDisplayNames names) override { views_.setDisplayNames(std::move(names)); }
  void setViewTexts(GsViewTexts texts) override;

  // ---- local settings and inspection (tests, the app)
  void setFault(GsFault f) { config_.fault = f; }
  GsFault fault() const { return config_.fault; }
  // Steps that unlock an incremental achievement (unknown ids only count steps).
  void setAchievementSteps(const std::string& id, int64_t totalSteps) { totalSteps_[id] = totalSteps; }
  GameServiceStore& store() { return store_; }
  GameServiceViews& views() { return views_; }
  AccountChooser& chooser() { return chooser_; }
  // Why the database cannot be used, told once per run; none while it can.
  struct StoreNotice {
    GsStoreTrouble trouble = GsStoreTrouble::None;
    std::string path;
    std::string detail;  // SQLite's words, for the log
  };
  std::optional<StoreNotice> takeStoreNotice();
  static constexpr double kRetrySeconds = 5;

  // Answers queued and not yet delivered.
  size_t pendingCount() const { return pending_.size(); }
  // Milliseconds since 1970 the service stamps with; tests fix it.
  void setClockForTesting(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

  void attach(World& world);
  void pollInput(World& world) override;
  void animate(World& world, float dt) override;
  void objectDestroyed(GameObject& o) override;
  void sceneLoaded(World& world, const std::string& name) override;

 private:
  struct Pending {
    long frame;     // delivered in a frame after this one
    double due;     // and not before this real time
    std::function<void()> run;
  };
  void later(std::function<void()> run);
  // The status every call answers while a fault is injected (Success: none).
  GsStatus faultStatus() const;
  // The signed-in account's id, when signed in.
  std::optional<int64_t> account() const;
  void loadSignedIn();
  void finishSignIn(bool ok, const std::string& failure);
  void openChooser();
  std::string createFromChooser(const std::string& name, const std::string& email);
  bool signInAs(int64_t id);
  int64_t now() const;

  GameServiceConfig config_;
  GameServiceStore store_;
  GameServiceViews views_;
  AccountChooser chooser_;
  World* world_ = nullptr;
  double realTime_ = 0;
  std::vector<Pending> pending_;
  std::vector<SignInCallback> signInWaiting_;  // answered when the chooser closes
  std::optional<GsAccount> user_;
  Image avatar_;
  std::map<std::string, int64_t> totalSteps_;
  std::function<int64_t()> nowMs_;
  bool shownAtStart_ = false;
  void noteClosedStore();
  void retryStore();
  double nextRetry_ = 0;
  bool told_ = false;
  std::optional<StoreNotice> storeNotice_;
};

// Adds a LocalGameService to the world and makes it the world's GameService.
LocalGameService& installGameService(World& world, GameServiceConfig config = {});

// A procedural avatar: the name's first letter, white, on a disc of a colour taken from
// the e-mail address; `size` pixels square, transparent outside the disc.
Image makeAvatar(const std::string& name, const std::string& email, int size = 128);

}  // namespace kv
