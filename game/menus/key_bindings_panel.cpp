/*
 * Keeps one piece of state, the action waiting for a key, in step with the input service's key
 * capture. rebind sets both, onFrame polls until the capture has ended and passes the captured key
 * to keys::bind, and stopWaiting clears both early. Rows are matched to actions by object name
 * alone, and refreshRows redraws them all from the current bindings, so rebind, resetKeys and
 * onFrame finish with it.
 */
#include "game/menus/key_bindings_panel.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/key_bindings.h"
#include "engine/input/register.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_panel.h"
#include "game/shell/key_names.h"

namespace kv {
namespace {

// Searches direct children only and gives the first match, or null when the parent is null or
// nothing matches.
GameObject* child(GameObject* parent, const char* name) {
  if (!parent) return nullptr;
  for (Transform* c : parent->transform().children())
    if (c->gameObject().name == name) return &c->gameObject();
  return nullptr;
}

const Color kWaiting{1.f, 0.70f, 0.18f, 1.f};

}  // namespace

void KeyBindingsPanel::openKeysPanel() {
  if (auto* mp = getComponent<MenuPanel>()) mp->openPanel();
  else gameObject().setActive(true);
}

void KeyBindingsPanel::closeKeysPanel() {
  if (auto* mp = getComponent<MenuPanel>()) mp->closePanel();
  else gameObject().setActive(false);
}

bool KeyBindingsPanel::closeOpen(World& world) {
  for (auto* p : world.findObjectsOfType<KeyBindingsPanel>()) {
    if (!p->gameObject().activeInHierarchy()) continue;
    // A key being waited for takes the back key itself (it cancels the wait).
    if (p->waiting().empty()) p->closeKeysPanel();
    // True even if the panel stayed open for a pending key: the back press is taken either way.
    return true;
  }
  return false;
}

bool KeyBindingsPanel::anyOpen(World& world) {
  for (auto* p : world.findObjectsOfType<KeyBindingsPanel>())
    if (p->gameObject().activeInHierarchy()) return true;
  return false;
}

void KeyBindingsPanel::onEnable() {
  waiting_.clear();
  refreshRows();
}

void KeyBindingsPanel::onDisable() { stopWaiting(); }

void KeyBindingsPanel::stopWaiting() {
  if (waiting_.empty()) return;
  waiting_.clear();
  if (Input* in = world().service<Input>()) in->setKeyCapture(false);
}

void KeyBindingsPanel::rebind(const std::string& action) {
  if (keys::bound(action).empty()) return;  // not a declared action
  // Compared before stopWaiting empties waiting_. With row A waiting, pressing A only cancels,
  // while pressing B ends A's wait and starts a new capture for B.
  const bool again = waiting_ == action;
  stopWaiting();
  if (!again) {
    waiting_ = action;
    input(world()).setKeyCapture(true);
  }
  refreshRows();
}

void KeyBindingsPanel::resetKeys() {
  stopWaiting();
  keys::resetAll();
  refreshRows();
}

void KeyBindingsPanel::onFrame() {
  if (waiting_.empty()) return;
  Input& in = input(world());
  // Capture still on means no key has arrived yet, so the wait goes on next frame.
  if (in.keyCapture()) return;
  const std::string key = in.capturedKey();
  if (key.empty()) {  // the capture was ended elsewhere
    waiting_.clear();
    refreshRows();
    return;
  }
  if (key != "escape" && key != "gamepad b") keys::bind(waiting_, key);
  waiting_.clear();
  refreshRows();
}

void KeyBindingsPanel::refreshRows() {
  if (!rows) return;
  const std::string pressText = localized("keys_press");
  for (Transform* t : rows->transform().children()) {
    GameObject& row = t->gameObject();
    GameObject* keyButton = child(&row, "Key");
    if (!keyButton) continue;
    const bool waiting = row.name == waiting_;
    if (auto* text = keyButton->getComponentInChildren<UiText>(true))
      text->text = waiting ? pressText : boundKeyName(row.name);
    if (auto* img = keyButton->getComponent<UiImage>()) {
      // The row's own colour is kept the first time, to come back to after the wait.
      auto it = faces_.find(&row);
      // Stored before the line below can tint the image, so even a row first drawn while waiting
      // keeps its content colour.
      if (it == faces_.end()) it = faces_.emplace(&row, img->color).first;
      img->color = waiting ? kWaiting : it->second;
    }
  }
}

}  // namespace kv
