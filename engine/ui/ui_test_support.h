// A headless world with a 1920x1080 canvas on a 1920x1080 screen, so canvas units are
// pixels and positions read directly; helpers to add elements and to drive the pointer.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/input/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv::uitest {

struct UnitCanvas : ::testing::Test {
  World world;
  GameObject* canvas = nullptr;
  void SetUp() override {
    installInput(world, false);
    installUi(world);
    uiSystem(world)->setScreenSize(1920, 1080);
    canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
  }
  // An element with its pivot at `pos` (canvas units from the parent's centre).
  GameObject* element(const std::string& name, Vec2 size, GameObject* parent = nullptr, Vec2 pos = {0, 0}) {
    auto* o = world.createObject(name, &(parent ? parent : canvas)->transform());
    auto* rt = o->addComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->setAnchoredPosition(pos);
    return o;
  }
  GameObject* image(const std::string& name, Vec2 size, GameObject* parent = nullptr, Vec2 pos = {0, 0}) {
    auto* o = element(name, size, parent, pos);
    o->addComponent<UiImage>();
    return o;
  }
  static Rect screenRectOf(GameObject* o) { return o->getComponent<RectTransform>()->screenRect(); }
  // The top-left corner of an element, measured from the top-left of the screen (y down).
  static Vec2 topLeft(GameObject* o) {
    Rect r = screenRectOf(o);
    return {r.x, 1080 - (r.y + r.height)};
  }
  ScriptedInput& in() { return input(world).scripted(); }
  void frame() { world.frame(1.0 / 60); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Presses at `from`, moves to `to` in `steps` frames, releases.
  void drag(Vec2 from, Vec2 to, int steps = 6) {
    in().touchDown(0, from);
    frame();
    for (int i = 1; i <= steps; ++i) {
      in().touchMove(0, from + (to - from) * (float(i) / steps));
      frame();
    }
    in().touchUp(0);
    frame();
  }
};

}  // namespace kv::uitest
