// Rewarded-video adverts. The game asks whether a placement is ready and shows it with a
// callback that receives the outcome; the callback always runs exactly once, on a later
// frame than show(), on the main thread (a placement that is not ready, or a second
// show while one plays, answers Failed).
//
// Backends:
// - LocalAdsService (a frame system, installed by installAds): the placement becomes
//   ready after a short warm-up (and again after each advert); show() plays an in-game
//   overlay drawn by the engine UI, a few seconds long, with a visible countdown, a
//   progress bar and a skip button; it answers Finished when the countdown runs out and
//   Skipped when skip is pressed. A scripted mode (option --ads) fixes the outcome for
//   tests and headless runs: finished and skipped play the overlay briefly, failed
//   answers Failed, unready is never ready.
// - ManualAdsService: for tests of the game's side; nothing happens until the test
//   answers.
// A scene change while an advert plays drops its callback (its owner is gone) with a
// warning.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace kv {

inline constexpr const char* kRewardedVideoPlacement = "rewardedVideo";

// The numbers are the ones the game's result handler reads.
enum class AdResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* adResultName(AdResult r);

// What an in-game advert overlay says; the game puts its own language's texts here.
struct AdOverlayTexts {
  std::string title = "Advert";
  std::string message = "Watch to the end to get your reward.";
  std::string skip = "Skip";
};

class AdsService {
 public:
  using ResultCallback = std::function<void(AdResult)>;
  virtual ~AdsService() = default;
  virtual bool isReady(const std::string& placement) const = 0;
  virtual void show(const std::string& placement, ResultCallback onResult) = 0;
  virtual bool isShowing() const = 0;
  // Texts for the next overlay (backends that draw none ignore them).
  virtual void setTexts(AdOverlayTexts) {}
};

// How the local service answers: Play shows the overlay and waits for the player; the
// others are scripted.
enum class AdsMode { Play, Finished, Skipped, Failed, Unready };
// "play", "finished", "skipped", "failed", "unready"; nullopt for anything else.
std::optional<AdsMode> parseAdsMode(const std::string& text);

struct AdsConfig {
  AdsMode mode = AdsMode::Play;
  float warmUpSeconds = 1.5f;        // real time until ready, at start and after each advert
  float durationSeconds = 5;         // length of a played advert
  float scriptedSeconds = 0.25f;     // how long a scripted finished or skipped one shows
  std::vector<std::string> placements{kRewardedVideoPlacement};
};

class LocalAdsService final : public System, public AdsService {
 public:
  explicit LocalAdsService(AdsConfig config = {});
  ~LocalAdsService() override;

  bool isReady(const std::string& placement) const override;
  void show(const std::string& placement, ResultCallback onResult) override;
  bool isShowing() const override { return showing_; }

  void setMode(AdsMode m) { config_.mode = m; }
  AdsMode mode() const { return config_.mode; }
  void setTexts(AdOverlayTexts t) override { texts_ = std::move(t); }
  // Seconds left of the advert on screen (0 when none).
  float remainingSeconds() const { return showing_ ? remaining_ : 0; }
  // The overlay's root object while an advert plays (tests, the autopilot).
  GameObject* overlay() const { return overlay_; }
  // Presses skip as the player would (no effect unless an advert plays).
  void skip();

  void attach(World& world) { world_ = &world; }
  void animate(World& world, float dt) override;
  void objectDestroyed(GameObject& o) override;
  void sceneLoaded(World& world, const std::string& name) override;

 private:
  void buildOverlay(World& world);
  void closeOverlay();
  void finish(AdResult r);
  void updateOverlay();

  AdsConfig config_;
  AdOverlayTexts texts_;
  World* world_ = nullptr;
  double now_ = 0;          // real seconds seen by the service
  double readyAt_ = 0;
  bool showing_ = false;
  float remaining_ = 0, length_ = 0;
  ResultCallback callback_;
  struct Pending {
    ResultCallback callback;
    AdResult result;
    long frame;  // delivered in the first frame after this one
  };
  std::vector<Pending> pending_;
  GameObject* overlay_ = nullptr;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Adds a LocalAdsService to the world and makes it the world's AdsService.
LocalAdsService& installAds(World& world, AdsConfig config = {});
// The world's advertising service, or nullptr when none is installed (treat as never
// ready).
AdsService* adsService(World& world);

// For tests: records every show() and answers only when told to.
class ManualAdsService final : public AdsService {
 public:
  bool ready = true;
  bool isReady(const std::string&) const override { return ready; }
  void show(const std::string& placement, ResultCallback onResult) override {
    shown.push_back(placement);
    callback_ = std::move(onResult);
  }
  bool isShowing() const override { return static_cast<bool>(callback_); }
  // Runs the pending callback with `r`; false when nothing is showing.
  bool answer(AdResult r) {
    if (!callback_) return false;
    auto cb = std::move(callback_);
    callback_ = nullptr;
    cb(r);
    return true;
  }
  std::vector<std::string> shown;

 private:
  ResultCallback callback_;
};

}  // namespace kv
