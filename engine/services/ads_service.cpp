/*
 * Plays a pretend advert over the game and reports its outcome through a queued callback. show()
 * either queues a failure or starts a countdown and builds an overlay; animate() then advances the
 * service's own clock, delivers answers queued in earlier frames, and moves the countdown on until
 * finish() queues the result. The clock, the ready time and the showing flag together decide
 * isReady(), so time stands still for the service unless animate() runs. The overlay's objects
 * belong to the scene, and the pointers to them are dropped whenever the overlay closes, is
 * destroyed or goes with its scene.
 */
#include "engine/services/ads_service.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/icon.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace kv {

const char* adResultName(AdResult r) {
  switch (r) {
    case AdResult::Failed: return "failed";
    case AdResult::Skipped: return "skipped";
    case AdResult::Finished: return "finished";
  }
  // Reached only by a value cast from outside the enum.
  return "unknown";
}

std::optional<AdsMode> parseAdsMode(const std::string& t) {
  if (t == "play") return AdsMode::Play;
  if (t == "finished") return AdsMode::Finished;
  if (t == "skipped") return AdsMode::Skipped;
  if (t == "failed") return AdsMode::Failed;
  if (t == "unready") return AdsMode::Unready;
  return std::nullopt;
}

// The overlay's moving parts, owned by the scene (the overlay's objects).
struct LocalAdsService::Parts {
  UiText* countdown = nullptr;
  UiImage* ring = nullptr;
  UiImage* bar = nullptr;
  UiIcon* icon = nullptr;
  std::vector<RectTransform*> stars;
  Button* skip = nullptr;
};

LocalAdsService::LocalAdsService(AdsConfig config) : config_(std::move(config)), parts_(std::make_unique<Parts>()) {
  // The clock starts at 0, so the first warm-up is counted from the first animate().
  readyAt_ = config_.warmUpSeconds;
}

// Defined here because unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
LocalAdsService::~LocalAdsService() = default;

bool LocalAdsService::isReady(const std::string& placement) const {
  // The small tolerance keeps rounding in the summed frame times from costing an extra frame at
  // the boundary.
  if (config_.mode == AdsMode::Unready || showing_ || now_ + 1e-9 < readyAt_) return false;
  return std::find(config_.placements.begin(), config_.placements.end(), placement) != config_.placements.end();
}

void LocalAdsService::show(const std::string& placement, ResultCallback onResult) {
  long frame = world_ ? world_->time().frameCount : 0;
  if (!isReady(placement)) {
    logWarn("ads: placement '" + placement + "' is not ready" + (showing_ ? " (an advert is playing)" : ""));
    // Even a refusal goes through the queue, so the caller's handler never runs inside show().
    pending_.push_back({std::move(onResult), AdResult::Failed, frame});
    return;
  }
  if (config_.mode == AdsMode::Failed) {
    logInfo("ads: scripted failure of '" + placement + "'");
    // A scripted failure uses up the placement like a played advert: with the default 1.5 s
    // warm-up, another show() one second later is refused as not ready.
    readyAt_ = now_ + config_.warmUpSeconds;
    pending_.push_back({std::move(onResult), AdResult::Failed, frame});
    return;
  }
  logInfo("ads: showing '" + placement + "'");
  showing_ = true;
  callback_ = std::move(onResult);
  length_ = config_.mode == AdsMode::Play ? config_.durationSeconds : config_.scriptedSeconds;
  remaining_ = length_;
  if (world_) buildOverlay(*world_);
}

void LocalAdsService::skip() {
  if (showing_) finish(AdResult::Skipped);
}

// Shared end of an advert, for both the skip button and the countdown. The result is stamped with
// the current frame, so animate() hands it over in a later one. The callback is cleared explicitly
// because a moved-from std::function has an unspecified value.
void LocalAdsService::finish(AdResult r) {
  closeOverlay();
  showing_ = false;
  remaining_ = 0;
  readyAt_ = now_ + config_.warmUpSeconds;
  pending_.push_back({std::move(callback_), r, world_ ? world_->time().frameCount : 0});
  callback_ = nullptr;
}

void LocalAdsService::animate(World& world, float) {
  world_ = &world;
  const float dt = world.time().unscaledDeltaTime;  // adverts run on real time, also while paused
  now_ += dt;
  // Answers from earlier frames.
  const long frame = world.time().frameCount;
  // Due answers are moved out before any handler runs: a handler may call show(), which appends to
  // pending_ and would invalidate an iterator into it.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();)
    if (it->frame < frame) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  for (auto& p : due) {
    logInfo(std::string("ads: result ") + adResultName(p.result));
    // An empty callback is allowed; its result is still logged.
    if (!p.callback) continue;
    try {
      p.callback(p.result);
    } catch (const std::exception& e) {
      logError(std::string("ads: the result handler failed: ") + e.what());
    } catch (...) {
      logError("ads: the result handler failed");
    }
  }
  // A handler above may just have started a new advert, in which case this frame's time already
  // counts against it.
  if (!showing_) return;
  remaining_ = std::max(0.f, remaining_ - dt);
  updateOverlay();
  // The mode is read when time runs out, so a setMode() during the advert can still change the
  // outcome.
  if (remaining_ <= 0) finish(config_.mode == AdsMode::Skipped ? AdResult::Skipped : AdResult::Finished);
}

// If something else destroys the overlay, only the pointers are forgotten. The countdown runs on
// without a picture and still delivers its result.
void LocalAdsService::objectDestroyed(GameObject& o) {
  if (&o == overlay_) {
    overlay_ = nullptr;
    *parts_ = {};
  }
}

void LocalAdsService::sceneLoaded(World&, const std::string&) {
  // The overlay went with the old scene, and so did whoever waits for the answer.
  if (showing_ || !pending_.empty()) logWarn("ads: the scene changed while an advert was playing; its result is dropped");
  // Only an interrupted advert restarts the warm-up; dropped answers alone leave the ready time as
  // it was.
  if (showing_) readyAt_ = now_ + config_.warmUpSeconds;
  showing_ = false;
  callback_ = nullptr;
  pending_.clear();
  overlay_ = nullptr;
  *parts_ = {};
}

// ---- the overlay

void LocalAdsService::buildOverlay(World& world) {
  using namespace panel;
  // Clears any leftover overlay and resets the parts before they are filled in below.
  closeOverlay();
  // Above every panel of the game; its veil catches every press meant for the game.
  GameObject* root = overlayRoot(world, "AdvertOverlay", 1000, {0.01f, 0.02f, 0.06f, 0.94f});
  auto child = [&](const char* name, GameObject* parent) { return panel::child(world, name, parent); };

  GameObject* screen = child("Screen", root);
  place(screen, {1500, 840});
  image(screen, {0.11f, 0.17f, 0.36f, 1}, "rounded");
  GameObject* glow = child("Glow", screen);
  stretch(glow, {12, 12});
  image(glow, {0.2f, 0.45f, 0.95f, 0.35f}, "gradient");

  parts_->stars.clear();
  for (int i = 0; i < 6; ++i) {
    GameObject* s = child("Star", screen);
    parts_->stars.push_back(place(s, {70, 70}));
    image(s, {1, 0.84f, 0.25f, 0.9f}, "star");
  }
  GameObject* icon = child("Icon", screen);
  place(icon, {230, 230}, {0, 120});
  parts_->icon = icon->addComponent<UiIcon>();
  parts_->icon->icon = "ondemand_video";
  parts_->icon->color = {1, 1, 1, 1};

  GameObject* title = child("Title", screen);
  place(title, {1100, 110}, {0, -80});
  label(title, texts_.title, 84, true);
  GameObject* message = child("Message", screen);
  place(message, {1100, 70}, {0, -170});
  label(message, texts_.message, 44, false, TextAnchor::MiddleCenter, {0.85f, 0.9f, 1, 1});

  GameObject* track = child("Progress", screen);
  place(track, {1300, 18}, {0, -360});
  image(track, {0, 0, 0, 0.45f});
  GameObject* fill = child("Fill", track);
  stretch(fill);
  parts_->bar = image(fill, {1, 0.82f, 0.25f, 1});
  parts_->bar->type = ImageType::Filled;
  parts_->bar->fillMethod = FillMethod::Horizontal;
  parts_->bar->fillAmount = 0;

  GameObject* clock = child("Countdown", screen);
  place(clock, {130, 130}, {-90, -90}, {1, 1});
  image(clock, {0, 0, 0, 0.55f}, "circle");
  GameObject* ring = child("Ring", clock);
  stretch(ring);
  parts_->ring = image(ring, {1, 0.82f, 0.25f, 1}, "ring");
  parts_->ring->type = ImageType::Filled;
  parts_->ring->fillMethod = FillMethod::Radial360;
  parts_->ring->fillOrigin = 2;
  GameObject* seconds = child("Seconds", clock);
  stretch(seconds);
  parts_->countdown = label(seconds, "", 60, true);

  GameObject* skip = child("Skip", screen);
  place(skip, {330, 110}, {-215, 150}, {1, 0});
  image(skip, {1, 1, 1, 0.92f}, "rounded", true);
  parts_->skip = skip->addComponent<Button>();
  // The local variable named skip hides the method, hence the explicit this.
  parts_->skip->onClick.addListener([this] { this->skip(); });
  GameObject* skipText = child("Label", skip);
  stretch(skipText, {16, 8});
  label(skipText, texts_.skip + "  " + iconText("skip_next"), 46, true, TextAnchor::MiddleCenter, {0.08f, 0.1f, 0.2f, 1});

  // Must be set before updateOverlay(), which returns at once without an overlay; that call gives
  // the countdown, ring and bar their first values.
  overlay_ = root;
  world.finishBuilding(*root);
  updateOverlay();
  // The player's focus was on the game's controls, which now lie under the veil.
  if (auto* ui = world.service<UiSystem>()) ui->setFocus(nullptr);
}

void LocalAdsService::updateOverlay() {
  if (!overlay_ || !parts_->countdown) return;
  // With a length of 5 and 2 seconds remaining, done is 0.6: the bar is 60% full and the ring 40%.
  // A zero length counts as done, which avoids dividing by zero.
  float done = length_ > 0 ? 1 - remaining_ / length_ : 1;
  // Rounds up, so 4.2 seconds shows 5 and 0 appears only at the end. The small subtraction stops a
  // remainder such as 3.00005 from showing as 4.
  parts_->countdown->text = std::to_string(static_cast<int>(std::ceil(remaining_ - 1e-4f)));
  parts_->ring->fillAmount = 1 - done;
  parts_->bar->fillAmount = done;
  float t = static_cast<float>(now_);
  parts_->icon->color = {0.75f + 0.25f * std::sin(t * 3), 0.85f, 1, 1};
  for (size_t i = 0; i < parts_->stars.size(); ++i) {
    // Spreads the stars evenly round a full turn: with six, neighbours are 60 degrees apart.
    float a = t * 0.9f + float(i) * 6.2831853f / float(parts_->stars.size());
    // Round the icon, above the title: at their lowest the stars stay clear of it.
    Vec2 p{std::cos(a) * 600, 170 + std::sin(a) * 130};
    parts_->stars[i]->setAnchoredPosition(p);
    // The scale swings between 0.5 and 1.1, and adding the index keeps the stars from pulsing in
    // step.
    float s = 0.8f + 0.3f * std::sin(t * 2 + float(i));
    parts_->stars[i]->setLocalScale({s, s, 1});
  }
}

void LocalAdsService::closeOverlay() {
  if (overlay_ && world_) world_->destroy(overlay_);
  overlay_ = nullptr;
  *parts_ = {};
}

LocalAdsService& installAds(World& world, AdsConfig config) {
  // An existing service is returned as it is, and the new config is ignored.
  if (auto* existing = world.service<LocalAdsService>()) return *existing;
  auto& s = world.addSystem(std::make_unique<LocalAdsService>(std::move(config)));
  world.setService<AdsService>(&s);
  // Gives the service its world at once, so a show() before the first animate() can already build
  // the overlay and read the frame count.
  s.attach(world);
  return s;
}

AdsService* adsService(World& world) { return world.service<AdsService>(); }

}  // namespace kv
