// Small components for the engine's own test scenes: they show in the log and on screen
// that a scene's components run (Heartbeat logs, Spinner turns its object), and
// AdvertProbe shows the rewarded-video advert and writes its outcome.
#pragma once
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace kv {
class UiText;
}

namespace kv::app {

class Heartbeat final : public Component {
  KV_COMPONENT(Heartbeat)
 public:
  int everyFrames = 60;
  std::string message = "beat";
  void onStart() override;
  void onFrame() override;
  int beats = 0;

 private:
  Routine pulse();
};

class Spinner final : public Component {
  KV_COMPONENT(Spinner)
 public:
  Vec3 degreesPerSecond{0, 90, 0};
  void onFrame() override;
};

// Shows the "rewardedVideo" advert once it is ready (at once when autoShow, else on
// showAdvert) and writes the outcome into `result`.
class AdvertProbe final : public Component {
  KV_COMPONENT(AdvertProbe)
 public:
  bool autoShow = true;
  kv::UiText* result = nullptr;
  void showAdvert();
  void onFrame() override;

 private:
  bool asked_ = false;
};

void registerDemoComponents(ComponentRegistry& r);

}  // namespace kv::app
