// A scripted game service for tests: every answer is queued and delivered at the start of
// the next frame (it is a System of the World), failures are set per operation, and
// everything sent is recorded. Saved games are kept per account id.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/game_service.h"

namespace kv::testing {

class FakeGameService final : public GameService, public System {
 public:
  // Installs a fake into the world as its game service and returns it.
  static FakeGameService& install(World& world) {
    auto& f = world.addSystem(std::make_unique<FakeGameService>());
    world.setService<GameService>(&f);
    return f;
  }

  // Who signs in next, and whether that works.
  GsUser account{"u-ana", "Ana", "ana@example.com"};
  bool signInFails = false;
  std::string signInFailure = "the player closed the chooser";
  bool online = true;
  // Failures on demand.
  GsStatus openStatus = GsStatus::Success;
  GsStatus readStatus = GsStatus::Success;
  GsStatus commitStatus = GsStatus::Success;
  // The avatar appears this many frames after sign-in (it may arrive late).
  int avatarDelayFrames = 0;
  Image avatar;

  // Cloud saves: account id -> saved-game name -> bytes.
  std::map<std::string, std::map<std::string, std::vector<uint8_t>>> saves;
  std::optional<std::vector<uint8_t>> stored(const std::string& userId, const std::string& name = "game_save_data") const {
    auto u = saves.find(userId);
    if (u == saves.end()) return std::nullopt;
    auto g = u->second.find(name);
    if (g == u->second.end()) return std::nullopt;
    return g->second;
  }

  // Leaderboard answers.
  GsScorePage topPage, playerPage;
  std::vector<GsUserProfile> profiles;
  // When set, a reported score joins the top page (as a service would rank it).
  bool rankReportedScores = false;

  // Records.
  int configures = 0, signIns = 0, signOuts = 0, opens = 0, reads = 0, commits = 0;
  struct Sent {
    std::string kind, id;
    double amount = 0;
  };
  std::vector<Sent> sent;  // progress, increment, score, event
  std::vector<std::string> viewsShown;
  GsViewTexts viewTexts;
  GsDisplayNames displayNames;
  struct PageRequest {
    GsLeaderboardStart start;
    int rows;
  };
  std::vector<PageRequest> pageRequests;
  std::vector<std::vector<std::string>> userRequests;

  // Answers waiting for the next frame.
  size_t pending() const { return queue_.size(); }
  void deliver() {
    auto q = std::move(queue_);
    queue_.clear();
    for (auto& f : q) f();
    if (signedIn_ && avatarWait_ > 0) --avatarWait_;
  }
  void pollInput(World&) override { deliver(); }

  // Runs inside signOut, before the account is gone (what the game did first).
  std::function<void()> onSignOut;
  // Signs out behind the game's back (a dropped sign-in).
  void dropSignIn() { signedIn_ = false; }

  // GameService.
  void configure(bool, bool) override { ++configures; }
  bool isOnline() const override { return online; }
  bool isSignedIn() const override { return signedIn_; }
  std::optional<GsUser> localUser() const override {
    if (!signedIn_) return std::nullopt;
    return account;
  }
  const Image* localUserAvatar() const override {
    return signedIn_ && avatarWait_ == 0 && !avatar.empty() ? &avatar : nullptr;
  }
  void signIn(SignInCallback done) override {
    ++signIns;
    later([this, done] {
      if (signInFails) return done(false, signInFailure);
      signedIn_ = true;
      avatarWait_ = avatarDelayFrames;
      done(true, "");
    });
  }
  void signOut() override {
    if (onSignOut) onSignOut();
    ++signOuts;
    signedIn_ = false;
  }
  void openSavedGame(const std::string& name, OpenCallback done) override {
    ++opens;
    GsStatus st = signedIn_ ? openStatus : GsStatus::AuthenticationError;
    later([name, st, done] {
      GsSavedGame g;
      g.name = name;
      g.isOpen = st == GsStatus::Success;
      done(st, g);
    });
  }
  void readSavedGame(const GsSavedGame& game, ReadCallback done) override {
    ++reads;
    GsStatus st = readStatus;
    std::string user = account.id;
    later([this, game, st, user, done] {
      if (st != GsStatus::Success) return done(st, std::nullopt);
      done(st, stored(user, game.name));
    });
  }
  void commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes, GsSavedGameChange,
                       StatusCallback done) override {
    ++commits;
    GsStatus st = commitStatus;
    std::string user = account.id;
    later([this, game, st, user, bytes = std::move(bytes), done] {
      if (st == GsStatus::Success) saves[user][game.name] = bytes;
      done(st);
    });
  }
  void reportProgress(const std::string& id, double percent, DoneCallback done) override {
    sent.push_back({"progress", id, percent});
    later([done] { done(true); });
  }
  void incrementAchievement(const std::string& id, int steps, DoneCallback done) override {
    sent.push_back({"increment", id, double(steps)});
    later([done] { done(true); });
  }
  void reportScore(const std::string& id, int64_t score, DoneCallback done) override {
    sent.push_back({"score", id, double(score)});
    if (rankReportedScores && signedIn_) {
      GsScore s{account.id, 0, score, std::to_string(score)};
      auto& v = topPage.scores;
      std::erase_if(v, [&](const GsScore& x) { return x.userId == account.id; });
      v.push_back(s);
      std::stable_sort(v.begin(), v.end(), [](const GsScore& a, const GsScore& b) { return a.value > b.value; });
      for (size_t i = 0; i < v.size(); ++i) {
        v[i].rank = int64_t(i + 1);
        if (v[i].userId == account.id) topPage.playerScore = v[i];
      }
      topPage.valid = true;
    }
    later([done] { done(true); });
  }
  void loadScores(const std::string&, GsLeaderboardStart start, int rows, GsCollection, GsTimeSpan,
                  PageCallback done) override {
    pageRequests.push_back({start, rows});
    GsScorePage page = start == GsLeaderboardStart::Top ? topPage : playerPage;
    if (start == GsLeaderboardStart::Top && int(page.scores.size()) > rows) page.scores.resize(size_t(rows));
    later([page, done] { done(page); });
  }
  // The replay kept for each user's score: the status and the bytes (none when unlisted).
  std::map<std::string, std::pair<GsStatus, std::optional<std::string>>> replays;
  std::vector<std::string> replayRequests;
  void loadReplay(const std::string&, const std::string& userId, ReplayCallback done) override {
    replayRequests.push_back(userId);
    auto it = replays.find(userId);
    auto answer = it == replays.end() ? std::pair<GsStatus, std::optional<std::string>>{GsStatus::Success, {}}
                                      : it->second;
    later([answer, done] { done(answer.first, answer.second); });
  }
  void loadUsers(const std::vector<std::string>& ids, UsersCallback done) override {
    userRequests.push_back(ids);
    std::vector<GsUserProfile> found;
    for (auto& id : ids)
      for (auto& p : profiles)
        if (p.id == id) found.push_back(p);
    later([found, done] { done(found); });
  }
  void incrementEvent(const std::string& id, unsigned steps) override { sent.push_back({"event", id, double(steps)}); }
  void setViewTexts(GsViewTexts t) override { viewTexts = std::move(t); }
  void setDisplayNames(GsDisplayNames n) override { displayNames = std::move(n); }
  void showAchievementsUI() override { viewsShown.push_back("achievements"); }
  void showLeaderboardUI(const std::string& id) override { viewsShown.push_back("leaderboard " + id); }

  // Signs in at once (a test that starts signed in).
  void signInNow() {
    signedIn_ = true;
    avatarWait_ = avatarDelayFrames;
  }

 private:
  void later(std::function<void()> f) { queue_.push_back(std::move(f)); }
  std::vector<std::function<void()>> queue_;
  bool signedIn_ = false;
  int avatarWait_ = 0;
};

}  // namespace kv::testing
