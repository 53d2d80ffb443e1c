/*
 * Runs three small components from the engine's start and frame hooks and registers their fields
 * so that content can set them. Heartbeat logs on two independent clocks, a frame count and a
 * coroutine, while AdvertProbe starts an advert and gets its outcome later through a callback.
 */
#include "app/demo_components.h"

#include "engine/core/log.h"
#include "engine/services/ads_service.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace kv::app {

void Heartbeat::onStart() {
  logInfo("Heartbeat on '" + gameObject().name + "' started");
  startRoutine(pulse());
}

void Heartbeat::onFrame() {
  // The test for a positive value also prevents a modulo by zero; 0 turns this log off.
  if (everyFrames > 0 && world().time().frameCount % everyFrames == 0)
    logInfo("Heartbeat on '" + gameObject().name + "': " + message + " at frame " +
            std::to_string(world().time().frameCount));
}

Routine Heartbeat::pulse() {
  for (;;) {
    // Waiting comes first, so beat 1 is logged after a full second.
    co_await WaitSeconds{1.0f};
    ++beats;
    logInfo("Heartbeat on '" + gameObject().name + "': " + std::to_string(beats) + " s of game time");
  }
}

// Scaling by the frame time makes the speed independent of frame rate: 90 degrees per second at 60
// frames is 1.5 per frame.
void Spinner::onFrame() { transform().rotate(degreesPerSecond * world().time().deltaTime); }

void AdvertProbe::showAdvert() {
  AdsService* ads = adsService(world());
  if (!ads || !ads->isReady(kRewardedVideoPlacement)) {
    if (result) result->text = "Advert not ready";
    return;
  }
  // Set only once the advert is ready, so autoShow keeps trying until then and asks once. A direct
  // call to showAdvert does not look at it.
  asked_ = true;
  if (result) result->text = "Advert playing";
  // The probe's object lives as long as the scene, and the service drops the answer
  // when the scene changes.
  ads->show(kRewardedVideoPlacement, [this](AdResult r) {
    logInfo(std::string("AdvertProbe: ") + adResultName(r));
    if (result) result->text = std::string("Advert ") + adResultName(r);
  });
}

void AdvertProbe::onFrame() {
  if (!autoShow || asked_) return;
  if (AdsService* ads = adsService(world()); ads && ads->isReady(kRewardedVideoPlacement)) showAdvert();
}

void registerDemoComponents(ComponentRegistry& r) {
  r.add<AdvertProbe>().field("autoShow", &AdvertProbe::autoShow).field("result", &AdvertProbe::result);
  registerMethod<AdvertProbe>("showAdvert", &AdvertProbe::showAdvert);
  r.add<Heartbeat>().field("everyFrames", &Heartbeat::everyFrames).field("message", &Heartbeat::message);
  r.add<Spinner>().field("degreesPerSecond", &Spinner::degreesPerSecond);
}

}  // namespace kv::app
