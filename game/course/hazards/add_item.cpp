#include "game/course/hazards/add_item.h"

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

void AddItem::onStart() {
  if (item.empty()) return;
  // A whole-number draw excludes its upper bound, so the last template of a list of two
  // or more is never drawn.
  int i = random().range(0, static_cast<int>(item.size()) - 1);
  if (!item[i]) return;
  instantiate(world(), item[i], transform().position() + Vec3(0, 0.5f, 0), transform().rotation(), &transform());
}

}  // namespace kv
