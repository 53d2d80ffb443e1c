/*
 * Eases the pad's cubes toward a target colour that activate and deactivate only switch, so the
 * change itself happens over the following frames. The effects are started by a separate call.
 */
#include "game/course/hazards/checkpoint.h"

#include "game/ball/round_platform.h"
#include "game/ball/round_platform_render.h"

namespace kv {

void Checkpoint::onStart() {
  // Without lists, the pad's drawn children are its cubes and the others its effects.
  if (cubes.empty() && fxs.empty())
    for (Transform* c : transform().children()) {
      Color probe;
      (round::render::materialColor(c->gameObject(), probe) ? cubes : fxs).push_back(&c->gameObject());
    }
  activated = false;
  colorAux = colorOff;
  current_.clear();
  // A null cube still gets an entry, which keeps the colours index for index with the cubes.
  for (auto* c : cubes) current_.push_back(c ? round::color(c) : colorOff);
}

void Checkpoint::onFrame() {
  // Capped at 1 so a long frame cannot overshoot. With timeToLerp 2, a 0.1 second frame covers 0.2
  // of the remaining difference.
  float t = std::min(1.f, timeToLerp * world().time().deltaTime);
  for (size_t i = 0; i < cubes.size() && i < current_.size(); ++i) {
    Color& c = current_[i];
    c = {c.r + (colorAux.r - c.r) * t, c.g + (colorAux.g - c.g) * t, c.b + (colorAux.b - c.b) * t,
         c.a + (colorAux.a - c.a) * t};
    round::setMaterialColor(cubes[i], c, true);
  }
}

void Checkpoint::activate() {
  if (!activated) {
    round::play(&gameObject(), "checkpointEnter");
    colorAux = colorOn;
  }
  activated = true;
}

void Checkpoint::deactivate() {
  activated = false;
  colorAux = colorOff;
}

void Checkpoint::startCheckpoint() {
  for (auto* fx : fxs) round::playFx(fx);
}

}  // namespace kv
