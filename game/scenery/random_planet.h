// Puts one planet, drawn from a set of templates, at a fixed place in the sky of the
// round: a copy at `position` (world), unrotated, as a child of this object.
#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class RandomPlanet final : public Component {
  KV_COMPONENT(RandomPlanet)
 public:
  Vec3 position{0, 0, 0};
  std::vector<TemplateRef> objs;
  GameObject* planet = nullptr;  // the copy made at start
  void onStart() override;
};

}  // namespace kv
