/*
 * Opens and closes menu dialogs over a stack shared by all MenuPanel objects. openPanel moves its
 * panel last among its siblings and to the top of the stack, and closePanel frees the menu's
 * buttons only when top finds no other open panel.
 */
#include "game/menus/menu_panel.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/menus/main_panel.h"

namespace kv {

namespace {
GameObject& target(const MenuPanel& p) { return p.panel ? *p.panel : p.gameObject(); }
}  // namespace

bool MenuPanel::isOpen() const { return target(*this).activeInHierarchy(); }

void MenuPanel::openPanel() {
  GameObject& o = target(*this);
  o.setActive(true);
  if (Transform* parent = o.transform().parent())
    o.transform().setSiblingIndex(static_cast<int>(parent->childCount()) - 1);
  // Removing the old entry first keeps one per panel, so reopening moves it to the top.
  stack_.erase(std::remove(stack_.begin(), stack_.end(), this), stack_.end());
  stack_.push_back(this);
  if (auto* menu = MainPanel::find(world())) menu->deactivateMainPanel();
}

void MenuPanel::closePanel() {
  target(*this).setActive(false);
  stack_.erase(std::remove(stack_.begin(), stack_.end(), this), stack_.end());
  if (!top(world()))
    if (auto* menu = MainPanel::find(world())) menu->activateMainPanel();
}

void MenuPanel::back() {
  if (onBack.bindings().empty() && onBack.listenerCount() == 0) closePanel();
  else onBack.invoke();
}

MenuPanel* MenuPanel::top(World& world) {
  // Skips panels hidden without closePanel and those of another world, whose entries may still be
  // on the stack.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (!(*it)->destroyed() && &(*it)->world() == &world && (*it)->isOpen()) return *it;
  return nullptr;
}

void MenuPanel::onDestroy() { stack_.erase(std::remove(stack_.begin(), stack_.end(), this), stack_.end()); }

}  // namespace kv
