// Keeps the first object carrying it alive across scene loads; any later copy (the one a
// reloaded scene brings along) removes itself at once.
#pragma once
#include "engine/core/object.h"

namespace kv {

class DontDestroy final : public Component {
  KV_COMPONENT(DontDestroy)
 public:
  static inline GameObject* Instance = nullptr;

  void onCreate() override;
  void onDestroy() override;
};

}  // namespace kv
