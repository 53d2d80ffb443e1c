// A menu dialog that opens over the menu (settings, weekly challenge, rewards): it keeps
// a stack of the open ones so the back key closes the top-most, and switches the menu's
// buttons off while any is open.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/events.h"

namespace kv {

class MenuPanel final : public Component {
  KV_COMPONENT(MenuPanel)
 public:
  GameObject* panel = nullptr;  // the object shown; this object when unset
  // What the back key does to this panel when it is on top (a panel with pages goes one
  // page back); closing it when nothing is bound.
  UiEvent<> onBack;

  void openPanel();
  void closePanel();
  void back();
  bool isOpen() const;
  // The last opened panel still open in this world; null when none.
  static MenuPanel* top(World& world);
  void onDestroy() override;

 private:
  static inline std::vector<MenuPanel*> stack_;
};

}  // namespace kv
