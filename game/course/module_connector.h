// A joining point on a course piece: its object's position is where another piece meets
// it and its forward axis points out of the piece. Lives on a direct child of the piece.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

class ModuleConnector final : public Component {
  KV_COMPONENT(ModuleConnector)
 public:
  std::vector<std::string> Tags;  // kinds of piece that may be joined here; never empty
  bool IsDefault = false;         // entry when joined as a regular or checkpoint piece
  bool IsExit = false;            // entry when joined as an end piece
};

}  // namespace kv
