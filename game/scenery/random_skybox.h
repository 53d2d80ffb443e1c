// Gives the round one of several skies, drawn when it starts: every camera's sky (each
// camera carries a Skybox, inactive ones too, so a second camera opened later matches)
// and the sky on this object.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"

namespace kv {

class RandomSkybox final : public Component {
  KV_COMPONENT(RandomSkybox)
 public:
  std::vector<SkyMaterial> skyboxes;
  // The index drawn at start, -1 before (or with an empty list).
  int chosen = -1;
  void onStart() override;
};

}  // namespace kv
