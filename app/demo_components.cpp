#include "app/demo_components.h"

#include "engine/core/log.h"

namespace kv::app {

void Heartbeat::onStart() {
  logInfo("Heartbeat on '" + gameObject().name + "' started");
  startRoutine(pulse());
}

void Heartbeat::onFrame() {
  if (everyFrames > 0 && world().time().frameCount % everyFrames == 0)
    logInfo("Heartbeat on '" + gameObject().name + "': " + message + " at frame " +
            std::to_string(world().time().frameCount));
}

Routine Heartbeat::pulse() {
  for (;;) {
    co_await WaitSeconds{1.0f};
    ++beats;
    logInfo("Heartbeat on '" + gameObject().name + "': " + std::to_string(beats) + " s of game time");
  }
}

void Spinner::onFrame() { transform().rotate(degreesPerSecond * world().time().deltaTime); }

void registerDemoComponents(ComponentRegistry& r) {
  r.add<Heartbeat>().field("everyFrames", &Heartbeat::everyFrames).field("message", &Heartbeat::message);
  r.add<Spinner>().field("degreesPerSecond", &Spinner::degreesPerSecond);
}

}  // namespace kv::app
