// A course piece: the component on the root object of a piece template. It names the
// kinds the piece belongs to, the time it adds to a round's budget and the first player
// level it may appear at. The generator also relies on the piece's own render mesh
// (MeshFilter on the root, for its size), its collision shape (the Collider on the root,
// for overlap tests) and its connectors.
#pragma once
#include <string>
#include <vector>

#include "engine/core/mesh.h"
#include "engine/core/object.h"

namespace kv {

class ModuleConnector;
class Collider;

class Module final : public Component {
  KV_COMPONENT(Module)
 public:
  std::vector<std::string> Tags;
  float estimatedTime = 0;
  int level = 0;

  // Connectors on this object and its active descendants, depth first in scene order.
  std::vector<ModuleConnector*> GetExits();

  // Local bounds of the root's render mesh; empty bounds at the origin when it has none
  // (a content error the content check reports).
  Bounds meshBounds() const;
  // The collision shape the overlap test casts against, or null.
  Collider* collisionShape() const;
};

}  // namespace kv
