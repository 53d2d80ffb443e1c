// A planet's satellites: when it starts, a copy of every template of `satList`, in list
// order, becomes a child of this object where the template stood in the world. Each
// satellite's OrbitRotation then finds its own orbit about this object.
#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class OrbitSystem final : public Component {
  KV_COMPONENT(OrbitSystem)
 public:
  std::vector<TemplateRef> satList;
  void onStart() override;
};

}  // namespace kv
