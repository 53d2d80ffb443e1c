/*
 * Runs the band from two sides: a routine shows and hides tiles at a fixed pace, while the frame
 * update reads which tiles are active to drive their fade and the ball's rolling sound.
 */
#include "game/course/hazards/dissapear.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ball/player_collision_detection.h"
#include "game/ball/round_platform.h"

namespace kv {

void Dissapear::onStart() {
  // Without a list, the tiles are this object's children in order.
  if (triangles.empty())
    for (Transform* c : transform().children()) triangles.push_back(&c->gameObject());
  // The fade array t has kMaxTiles entries and is indexed by tile, so a longer list would run past
  // its end.
  if (triangles.size() > kMaxTiles) {
    logError("Dissapear on " + gameObject().name + ": " + std::to_string(triangles.size()) +
             " tiles, at most 6 are supported; the rest are ignored");
    triangles.resize(kMaxTiles);
  }
  startRoutine(run());
}

Routine Dissapear::run() {
  for (;;) {
    advance();
    co_await WaitSeconds{hideSpeed};
  }
}

// Shows the tile at contador and hides the one offset places behind, wrapping round. With 6 tiles
// and offset 3, contador 2 shows tile 2 and hides tile 5, leaving 0, 1 and 2.
void Dissapear::advance() {
  int n = static_cast<int>(triangles.size());
  if (n == 0) return;
  if (auto* tile = triangles[contador % n]) tile->setActive(true);
  int off = contador - offset;
  while (off < 0) off += n;
  if (auto* tile = triangles[off % n]) tile->setActive(false);
  contador = (contador + 1) % n;
}

void Dissapear::onFrame() {
  const float dt = world().time().deltaTime;
  for (size_t i = 0; i < triangles.size(); ++i) {
    GameObject* tile = triangles[i];
    if (!tile) continue;
    if (!tile->activeSelf()) {
      // Starts the fade afresh for when the tile returns.
      t[i] = 0;
      auto* touch = tile->getComponent<PlayerCollisionDetection>();
      if (touch && touch->getActivatedAndTouched()) {
        if (GameObject* ball = world().findWithTag("Player"))
          round::changeExposedVolume(ball, "rollingBall", -80, 1);
        // Cleared so one touch asks for the fade-out only once.
        touch->setActivatedAndTouched(false);
      }
    } else {
      Color c{startColor.r + (endColor.r - startColor.r) * t[i], startColor.g + (endColor.g - startColor.g) * t[i],
              startColor.b + (endColor.b - startColor.b) * t[i], startColor.a + (endColor.a - startColor.a) * t[i]};
      if (tile->transform().childCount() > 0) round::setMaterialColor(&tile->transform().child(0)->gameObject(), c, false);
      // Reaches 1 after hideSpeed * offset seconds, 3 with the defaults.
      if (t[i] < 1) t[i] += dt / (hideSpeed * offset);
    }
  }
}

}  // namespace kv
