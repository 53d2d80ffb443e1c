// Dresses an object in one texture of a palette, drawn when it starts, on its own copy of
// its material (materials are values here, so no other object changes with it).
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

class RandomPalette final : public Component {
  KV_COMPONENT(RandomPalette)
 public:
  std::vector<std::string> textures;
  void onStart() override;
};

}  // namespace kv
