// The game service spoken over HTTP to kelvora-service (docs/service-api.md).
//
// Requests run on one worker thread, in the order they were made; their answers wait in
// a queue and are delivered at the start of a later frame (the System's pollInput), on
// the main thread, so the contract of GameService holds whatever the network does.
// Failures map to the interface's statuses: no connection → Offline, a time-out →
// Timeout, 5xx → InternalError, 401 → AuthenticationError (and the stored sign-in is
// forgotten), other refusals → BadInput, 409 → Conflict.
//
// The sign-in token is kept in the data folder (`service-token.json`, owner-only, written
// atomically) together with the server's address, so it is never sent to another server.
// signIn() reuses a stored token; without one it opens the sign-in panel (e-mail and
// password, or a new account), drawn by the engine UI when a UI system is present.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/game_service.h"
#include "engine/services/game_service_views.h"
#include "engine/services/sign_in_panel.h"

namespace kv {

struct NetworkServiceConfig {
  std::string url;       // http://host:port or https://host:port
  std::string dataDir;   // where the token and the avatar are kept
  double connectTimeoutSeconds = 3;
  double readTimeoutSeconds = 8;
  // While offline the game asks nothing (it checks isOnline() first), so the backend
  // itself looks for the server again this often.
  double offlineProbeSeconds = 2;
  // Another game owns the data folder: nothing is written there (a sign-in lasts the run).
  bool readOnly = false;
};

// The parts of an http(s)://host[:port] address; nullopt when it is not one.
struct ServiceAddress {
  bool tls = false;
  std::string host;
  int port = 0;
};
std::optional<ServiceAddress> parseServiceUrl(const std::string& url);


class NetworkGameService final : public System, public GameService {
 public:
  explicit NetworkGameService(NetworkServiceConfig config);
  ~NetworkGameService() override;

  // System: delivers the answers that arrived since the last frame.
  void pollInput(World& world) override;

  bool isOnline() const override { return online_.load(); }
  bool isSignedIn() const override { return user_.has_value(); }
  std::optional<GsUser> localUser() const override { return user_; }
  const Image* localUserAvatar() const override { return avatar_.empty() ? nullptr : &avatar_; }

  void signIn(SignInCallback done) override;
  void signOut() override;

  void openSavedGame(const std::string& name, OpenCallback done) override;
  void readSavedGame(const GsSavedGame& game, ReadCallback done) override;
  void commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes, GsSavedGameChange change,
                       StatusCallback done) override;

  void reportProgress(const std::string& achievementId, double percent, DoneCallback done) override;
  void incrementAchievement(const std::string& achievementId, int steps, DoneCallback done) override;
  void reportScore(const std::string& leaderboardId, int64_t score, DoneCallback done) override;
  void reportScoreWithReplay(const std::string& leaderboardId, int64_t score, const std::string& replay,
                             DoneCallback done) override;
  void loadScores(const std::string& leaderboardId, GsLeaderboardStart start, int rowCount, GsCollection collection,
                  GsTimeSpan span, PageCallback done) override;
  void loadUsers(const std::vector<std::string>& ids, UsersCallback done) override;
  void loadReplay(const std::string& leaderboardId, const std::string& userId, ReplayCallback done) override;
  void incrementEvent(const std::string& eventId, unsigned steps) override;

  // The service's own views are the shared ones, fed through this interface.
  void showAchievementsUI() override;
  void showLeaderboardUI(const std::string& leaderboardId) override;
  void loadAchievements(AchievementsCallback done) override;
  void setDisplayNames(GsDisplayNames names) override { views_.setDisplayNames(std::move(names)); }
  void setViewTexts(GsViewTexts texts) override { views_.setTexts(std::move(texts)); }
  GameServiceViews& views() { return views_; }
  void objectDestroyed(GameObject& o) override;
  void sceneLoaded(World& world, const std::string& name) override;

  // What the sign-in panel calls; also used directly by tools and tests. The account is
  // created first when `newAccountName` is set.
  void signInWithPassword(const std::string& email, const std::string& password,
                          std::optional<std::string> newAccountName, SignInCallback done);
  // The pending signIn() callback is answered with this failure (the panel was closed).
  void cancelSignIn();
  bool signInPending() const { return pendingSignIn_ != nullptr; }
  // The sign-in panel, while open.
  SignInPanel* panel() const { return panel_; }
  // Makes the panel that asks for e-mail and password; without one, a sign-in that needs
  // the player's answer fails as a declined one does.
  using PanelOpener = std::function<SignInPanel*(World&, NetworkGameService&)>;
  void setPanelOpener(PanelOpener opener) { panelOpener_ = std::move(opener); }
  void panelClosed() { panel_ = nullptr; }
  // The panel's sign-in went through: the pending signIn() hears it.
  void finishPanelSignIn(bool ok, std::string failure);
  // The panel's texts in the player's language, asked each time it opens.
  void setSignInTexts(std::function<SignInTexts()> provider) { textsProvider_ = std::move(provider); }

  // Requests made and not yet answered by the server (their answers may still wait for
  // the next frame).
  int requestsInFlight() const { return inFlight_.load(); }

  // The token file's path, for tests.
  std::string tokenPath() const;

 private:
  struct Reply {
    int status = 0;  // HTTP status; 0 when none came
    int error = 0;   // transport failure kind when status is 0
    std::string body;
  };
  using Job = std::function<std::function<void()>()>;  // runs on the worker, returns the main-thread part
  void post(Job job);
  Reply call(const std::string& method, const std::string& path, const std::string& body, const std::string& token);
  GsStatus statusOf(const Reply& r) const;
  void worker();
  void runInline();
  void adoptSession(const std::string& token, GsUser user);
  void forgetSession();
  void loadAvatar();
  void openPanel(World* world);
  SignInTexts texts() const;

  NetworkServiceConfig config_;
  std::optional<ServiceAddress> address_;
  std::optional<GsUser> user_;
  std::string token_;  // main thread; copied into each job
  Image avatar_;
  SignInCallback pendingSignIn_;
  SignInPanel* panel_ = nullptr;
  PanelOpener panelOpener_;
  std::function<SignInTexts()> textsProvider_;
  GameServiceViews views_;
  World* world_ = nullptr;
  bool panelWanted_ = false;

  std::atomic<bool> online_{true};
  std::atomic<int> inFlight_{0};
  uint64_t frame_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  struct Done {
    uint64_t afterFrame;
    std::function<void()> run;
  };
  std::vector<Done> done_;
  bool stopping_ = false;
  std::atomic<bool> quitting_{false};
  std::atomic<bool> workerDone_{false};
  std::mutex clientMutex_;  // guards making and dropping the client, not its requests
  struct Http;
  std::unique_ptr<Http> http_;  // worker thread only
  std::thread thread_;
  double lastProbe_ = 0;  // runInline's last look for the server while offline
};

}  // namespace kv
