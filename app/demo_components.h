// Two small components for the engine's own test scene: they show in the log and on
// screen that a scene's components run (Heartbeat logs, Spinner turns its object).
#pragma once
#include "engine/content/registry.h"
#include "engine/core/world.h"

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

void registerDemoComponents(ComponentRegistry& r);

}  // namespace kv::app
