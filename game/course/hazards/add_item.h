// An item spot: when it starts it puts one randomly drawn item template on the piece,
// half a unit above itself.
#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class AddItem : public Component {
  KV_COMPONENT(AddItem)
 public:
  std::vector<TemplateRef> item;

  void onStart() override;
};

}  // namespace kv
