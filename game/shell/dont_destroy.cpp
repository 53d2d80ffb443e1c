#include "game/shell/dont_destroy.h"

#include "engine/core/world.h"

namespace kv {

void DontDestroy::onCreate() {
  if (!Instance) {
    Instance = &gameObject();
    world().keep(&gameObject());
  } else {
    world().destroy(&gameObject());
  }
}

// Only reached when the program (or a test's World) ends; a fresh World starts empty.
void DontDestroy::onDestroy() {
  if (Instance == &gameObject()) Instance = nullptr;
}

}  // namespace kv
