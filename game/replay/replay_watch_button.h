// A "Watch" button: plays the replay kept at `path` (the round just played, on the result
// screen; a best round, in the profile panel).
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

class ReplayWatchButton final : public Component {
  KV_COMPONENT(ReplayWatchButton)
 public:
  std::string path;
  void watch();
};

void registerReplayComponents(class ComponentRegistry& registry);

}  // namespace kv
