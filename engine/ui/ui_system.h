// The UI system: routes pointer events from the touches, moves the keyboard/gamepad
// focus, lays out and builds the draw list each frame. Installed by installUi().
//
// Focus navigation: arrows, Tab/Shift+Tab and the gamepad d-pad move the focus between the
// selectables the pointer could reach (the topmost raycast at their centre lands in them,
// so controls under an open dialog are skipped); Enter, Space or gamepad A submits the
// focused one. The focused control is outlined. A pointer press clears the focus.
// Without a reachable focus, the first navigation key puts the focus on the default
// control (a selectable marked defaultFocus, else the first in reading order) and the
// first submit presses that default at once, so Enter acts on what a dialog offers first.
// A caller whose keys mean something else for a while (steering) switches the navigation
// off; it comes back on with every scene load.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace kv {

class FontAtlas;
class SpriteBank;

class UiSystem : public System {
 public:
  UiSystem();
  ~UiSystem() override;
  // Off: no draw list is made (a simulation with nothing to show); layout and pointer
  // routing go on as before.
  bool drawing = true;

  // Overrides the screen size the UI lays out for (default: Screen::width x height,
  // which is 1280x720 headless).
  void setScreenSize(int w, int h);
  Vec2 screenSize() const;

  // The topmost raycast target at a screen point (pixels, bottom-left), or nullptr.
  UiGraphic* raycast(Vec2 screen) const;
  // Every raycast target under the point, topmost first.
  std::vector<UiGraphic*> raycastAll(Vec2 screen) const;

  Selectable* focused() const { return focused_; }
  void setFocus(Selectable* s);
  // Selectables the focus can move to now, in reading order.
  std::vector<Selectable*> reachableSelectables() const;
  // Moves the focus (dx, dy: -1, 0, 1) as an arrow key would.
  void moveFocus(int dx, int dy);
  // The control the focus starts on when none is held: the first reachable selectable
  // marked defaultFocus, else the first reachable one; nullptr when none is reachable.
  Selectable* defaultSelectable() const;
  // Off: arrows, Tab and the submit keys leave the focus alone and the focus is dropped.
  void setKeyboardNavigation(bool on);
  bool keyboardNavigation() const { return navigation_; }
  // A form that reads the typed text itself (fields of its own, not TextFields): while
  // it is alive and active, Space, Enter and Tab are its keys, so a space typed into a
  // password is a letter there and never a press of a focused control. nullptr clears.
  void setTypingOwner(Component* owner) { typingOwner_ = owner; }
  Component* typingOwner() const { return typingOwner_; }
  bool pointerOverUi(int pointerId = 0) const;

  const UiDrawList& drawList() const { return list_; }
  FontAtlas& font();
  SpriteBank& sprites();
  // Rebuilds the draw list now (the layout phase does it every frame).
  void rebuild(World& world);

  void pollInput(World& world) override;
  void layout(World& world) override;
  void objectDeactivated(GameObject& o) override;
  void objectDestroyed(GameObject& o) override;
  void sceneLoaded(World& world, const std::string& name) override;

 private:
  struct Pointer {
    PointerEventData data;
    GameObject* hovered = nullptr;
    bool down = false;
  };
  void collect(World& world) const;
  void routePointer(World& world, const Touch& t);
  void routeHover(World& world);
  void navigate(World& world);
  void forget(GameObject& o);

  World* world_ = nullptr;
  int overrideW_ = 0, overrideH_ = 0;
  std::map<int, Pointer> pointers_;
  Selectable* focused_ = nullptr;
  Component* typingOwner_ = nullptr;
  bool navigation_ = true;
  GameObject* hoverObject_ = nullptr;
  mutable std::vector<UiGraphic*> order_;  // drawing order
  mutable std::vector<Vec4> clips_;
  mutable std::vector<UiFrame> frames_;  // each graphic's frame as the walk laid it out
  UiDrawList list_;
  std::unique_ptr<FontAtlas> font_;
  std::unique_ptr<SpriteBank> sprites_;
};

}  // namespace kv
