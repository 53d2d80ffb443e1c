/*
 * Turns input into UI events and focus changes, and turns the canvas tree into a draw list. Each
 * poll routes touches, then mouse hover, then navigation keys; the layout phase rebuilds the
 * quads. All of it rests on collect, which walks the canvases and refills three parallel lists of
 * graphics, clips and frames in drawing order. Raycasts run collect again and read those lists
 * backwards, so hits follow what is drawn on top. Objects are held by raw pointer between frames,
 * so forget has to clear them when an object is destroyed.
 */
#include "engine/ui/ui_system.h"

#include "engine/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "engine/content/content.h"
#include "engine/input/register.h"
#include "engine/render/components.h"
#include "engine/ui/font.h"
#include "engine/ui/scroll_view.h"

namespace kv {

namespace {

constexpr float kDragThreshold = 10;

// Climbs from the hit object to the root and returns the nearest active component that implements
// H, so a press on a label inside a button reaches the button. The result is a Component, which
// lets callers check destroyed() and take its game object before casting to H. A null object gives
// nullptr.
template <class H> Component* handlerUp(GameObject* o) {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return c.get();
  return nullptr;
}
// Looks on this one object and does not climb. It serves objects remembered from an earlier event,
// whose handler was already chosen by handlerUp and must not shift to a parent.
template <class H> Component* handlerOn(GameObject* o) {
  if (!o || o->destroyed()) return nullptr;
  for (auto& c : o->components())
    if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return c.get();
  return nullptr;
}

// Clips are {min x, min y, max x, max y}: {0,0,100,100} with {50,50,200,80} gives {50,50,100,80}.
// Boxes that don't overlap give a minimum above the maximum, and raycastAll then rejects every
// point.
Vec4 intersect(Vec4 a, Vec4 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)}; }

}  // namespace

// Asks the UI system first so that canvases follow its size override. The raw Screen values serve
// a world without that service.
Vec2 Canvas::screenSize() const {
  if (auto* ui = world().service<UiSystem>()) return ui->screenSize();
  return {float(Screen::width), float(Screen::height)};
}

// The white texture is static because the list keeps only its address, and it must outlive this
// object. In the class list_ is declared before sprites_, so it is destroyed after the bank built
// on its textures.
UiSystem::UiSystem() {
  font_ = std::make_unique<FontAtlas>();
  sprites_ = std::make_unique<SpriteBank>(list_.textures);
  static UiTexture white{"white", 1, 1, 4, {255, 255, 255, 255}, 1, false};
  list_.textures.push_back(&white);
  list_.textures.push_back(&font_->texture());
}

// Defined here because the header only forward-declares FontAtlas and SpriteBank, and unique_ptr
// needs the complete types to delete them.
UiSystem::~UiSystem() = default;

FontAtlas& UiSystem::font() { return *font_; }
SpriteBank& UiSystem::sprites() { return *sprites_; }

// The override counts only when both values are positive: (800, 0) is ignored as a whole, and (0,
// 0) goes back to the real screen.
void UiSystem::setScreenSize(int w, int h) {
  overrideW_ = w;
  overrideH_ = h;
}

Vec2 UiSystem::screenSize() const {
  if (overrideW_ > 0 && overrideH_ > 0) return {float(overrideW_), float(overrideH_)};
  return {float(Screen::width > 0 ? Screen::width : 1280), float(Screen::height > 0 ? Screen::height : 720)};
}

// Drawing order: root canvases by sortingOrder (then hierarchy order), each subtree depth
// first; a nested canvas with overrideSorting starts a layer of its own.
void UiSystem::collect(World& world) const {
  order_.clear();
  clips_.clear();
  // One separately sorted subtree. seq breaks ties between equal orders by discovery, and
  // parentFrame and clip carry what a nested canvas inherits from the place where it was cut out
  // of its parent's walk.
  struct Layer {
    int order;
    size_t seq;
    GameObject* root;
    UiFrame parentFrame;
    Vec4 clip;
  };
  std::vector<Layer> layers;
  size_t seq = 0;
  // Root canvases start with no parent frame and a clip so wide that it cuts nothing.
  for (auto* c : world.findObjectsOfType<Canvas>())
    if (c->isRootCanvas()) layers.push_back({c->sortingOrder, seq++, &c->gameObject(), {}, {-1e9f, -1e9f, 1e9f, 1e9f}});
  std::vector<Layer> pending = layers;
  std::vector<Layer> done;
  // Walk each layer; nested override canvases are deferred into new layers.
  while (!pending.empty()) {
    Layer L = pending.back();
    pending.pop_back();
    done.push_back(L);
  }
  std::stable_sort(done.begin(), done.end(), [](const Layer& a, const Layer& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  std::vector<Layer> queue = done;
  struct Graphic {
    UiGraphic* g;
    Vec4 clip;
    UiFrame frame;
  };
  std::vector<std::pair<Layer, std::vector<Graphic>>> out;
  // Walks by index because the body appends nested canvases to queue. For the same reason L is a
  // copy: push_back may move the elements and would leave a reference dangling.
  for (size_t li = 0; li < queue.size(); ++li) {
    Layer L = queue[li];
    std::vector<Graphic> items;
    struct Item {
      GameObject* o;
      UiFrame pf;
      Vec4 clip;
    };
    std::vector<Item> stack{{L.root, L.parentFrame, L.clip}};
    while (!stack.empty()) {
      Item it = stack.back();
      stack.pop_back();
      GameObject* o = it.o;
      // Skipping here drops the whole subtree, since children are pushed only further down.
      if (!o->activeSelf() || o->destroyed()) continue;
      // The layer's own root is exempt; otherwise an override canvas would defer itself again each
      // time its layer came up, and the loop would not end.
      if (o != L.root) {
        auto* cv = o->getComponent<Canvas>();
        if (cv && cv->overrideSorting && cv->isActiveAndEnabled()) {
          // The deferred canvas keeps its parent's frame and clip, so it changes drawing order but
          // stays in place and under the masks above it.
          queue.push_back({cv->sortingOrder, seq++, o, it.pf, it.clip});
          continue;
        }
      }
      // The parent's frame is the walk's: laying out needs no search up to the root.
      if (auto* rt = o->getComponent<RectTransform>()) rt->relayout(it.pf.valid ? &it.pf.rect : nullptr);
      const UiFrame f = uiChildFrame(*o, it.pf);
      Vec4 clip = it.clip;
      // A mask clips to the screen bounding box of its four transformed corners, so one turned by
      // 45 degrees with sides of 100 clips to about 141 by 141. The clip is narrowed before this
      // object's graphics are added, so it applies to them as well as to the children.
      if (auto* m = o->getComponent<RectMask>(); m && m->enabled() && f.valid) {
        Vec2 c[4];
        Rect r = f.rect;
        Vec2 lc[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        for (int i = 0; i < 4; ++i) c[i] = Vec2(f.toScreen * glm::vec3(lc[i], 1));
        Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
        Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
        clip = intersect(clip, {lo.x, lo.y, hi.x, hi.y});
      }
      for (auto& c : o->components())
        if (auto* g = dynamic_cast<UiGraphic*>(c.get()); g && !c->destroyed() && c->enabled()) items.push_back({g, clip, f});
      auto& ch = o->transform().children();
      // Pushed last to first, so that the stack pops the first child first and later siblings are
      // drawn over earlier ones.
      for (size_t i = ch.size(); i-- > 0;) stack.push_back({&ch[i]->gameObject(), f, clip});
    }
    out.push_back({L, std::move(items)});
  }
  // Sorted again because nested layers were appended as they were found. With roots at 0 and 3 and
  // a canvas at 5 nested in the first, the layers draw as 0, 3, 5.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
    return a.first.order != b.first.order ? a.first.order < b.first.order : a.first.seq < b.first.seq;
  });
  frames_.clear();
  for (auto& [L, items] : out)
    for (auto& it : items) {
      // The three lists grow together: index i is the same graphic in each, and readers depend on
      // that.
      order_.push_back(it.g);
      clips_.push_back(it.clip);
      frames_.push_back(it.frame);
    }
}

// Runs a full collect first, so the answer fits the current tree, but the shared lists are
// refilled: don't call it while looping over them. Returns nothing until pollInput or rebuild has
// set world_.
std::vector<UiGraphic*> UiSystem::raycastAll(Vec2 p) const {
  std::vector<UiGraphic*> hits;
  if (!world_) return hits;
  collect(*world_);
  for (size_t i = order_.size(); i-- > 0;) {
    UiGraphic* g = order_[i];
    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
    const Vec4& c = clips_[i];
    if (p.x < c.x || p.y < c.y || p.x > c.z || p.y > c.w) continue;
    if (!groupStateOf(g->gameObject()).blocksRaycasts) continue;
    const UiFrame& f = frames_[i];
    // A frame scaled to nothing has no inverse to bring the point into local space, so it can't be
    // hit.
    if (!f.valid || std::fabs(glm::determinant(f.toScreen)) < 1e-12f) continue;
    Vec2 local = Vec2(glm::inverse(f.toScreen) * glm::vec3(p, 1));
    if (f.rect.contains(local)) hits.push_back(g);
  }
  return hits;
}

UiGraphic* UiSystem::raycast(Vec2 p) const {
  auto hits = raycastAll(p);
  return hits.empty() ? nullptr : hits.front();
}

bool UiSystem::pointerOverUi(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.data.pointerEnter;
}

// Takes the control without checking that it can be reached. If it can't, the next navigation key
// moves the focus to the default.
void UiSystem::setFocus(Selectable* s) { focused_ = s; }

std::vector<Selectable*> UiSystem::reachableSelectables() const {
  std::vector<Selectable*> out;
  if (!world_) return out;
  Vec2 screen = screenSize();
  for (auto* s : world_->findObjectsOfType<Selectable>()) {
    if (!s->isInteractable()) continue;
    auto* rt = s->getComponent<RectTransform>();
    if (!rt) continue;
    Rect r = rt->screenRect();
    Vec2 c = r.center();
    // A control scrolled out of its list is reachable when the list itself is: moving the
    // focus onto it scrolls it into view.
    if (ScrollRect* sv = ScrollRect::holding(s->gameObject()); sv && sv->viewRect())
      if (RectTransform* view = sv->viewRect(); !view->containsScreenPoint(c)) {
        // The control's own centre is outside the view, so the middle of the view is tested
        // instead. A hit inside the list means no dialog covers it there.
        UiGraphic* hit = raycast(view->screenRect().center());
        if (hit && hit->transform().isChildOf(sv->transform())) out.push_back(s);
        continue;
      }
    if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
    UiGraphic* hit = raycast(c);
    if (!hit) continue;
    if (!hit->transform().isChildOf(s->transform()) && &hit->gameObject() != &s->gameObject()) continue;
    out.push_back(s);
  }
  // Reading order: rows from the top, then left to right.
  std::stable_sort(out.begin(), out.end(), [](Selectable* a, Selectable* b) {
    Vec2 ca = a->getComponent<RectTransform>()->screenRect().center();
    Vec2 cb = b->getComponent<RectTransform>()->screenRect().center();
    if (std::fabs(ca.y - cb.y) > 8) return ca.y > cb.y;
    return ca.x < cb.x;
  });
  return out;
}

Selectable* UiSystem::defaultSelectable() const {
  auto cands = reachableSelectables();
  for (auto* s : cands)
    if (s->defaultFocus) return s;
  return cands.empty() ? nullptr : cands.front();
}

void UiSystem::setKeyboardNavigation(bool on) {
  navigation_ = on;
  if (!on) focused_ = nullptr;
}

void UiSystem::moveFocus(int dx, int dy) {
  auto cands = reachableSelectables();
  if (cands.empty()) {
    focused_ = nullptr;
    return;
  }
  bool valid = focused_ && std::find(cands.begin(), cands.end(), focused_) != cands.end();
  if (!valid) {
    focused_ = defaultSelectable();
    return;
  }
  Vec2 from = focused_->getComponent<RectTransform>()->screenRect().center();
  const Vec2 dir{float(dx), float(dy)};
  Selectable* best = nullptr;
  float bestCost = 1e30f;
  for (auto* s : cands) {
    if (s == focused_) continue;
    Vec2 d = s->getComponent<RectTransform>()->screenRect().center() - from;
    float along = glm::dot(d, dir);
    // Drops controls behind the focused one or level with it along the direction of travel.
    if (along <= 1) continue;
    float across = std::fabs(dir.x != 0 ? d.y : d.x);
    // Only what lies that way: a control far below and a little to the left is not "left".
    if (across > 2 * along) continue;
    // Sideways distance weighs 2.5 times as much. Going right, a control 100 along and 20 across
    // costs 150 and beats a nearer one 60 along and 50 across, which costs 185. With no candidate
    // left the focus stays put.
    float cost = along + 2.5f * across;
    if (cost < bestCost) bestCost = cost, best = s;
  }
  if (best) focused_ = best;
}

void UiSystem::navigate(World& world) {
  Input* in = world.service<Input>();
  if (!in) return;
  if (focused_ && (focused_->destroyed() || !focused_->isActiveAndEnabled())) focused_ = nullptr;
  if (!navigation_) {
    focused_ = nullptr;
    return;
  }
  int dx = 0, dy = 0;
  if (in->getKeyDown("left") || in->getKeyDown("gamepad dpad left")) dx = -1;
  if (in->getKeyDown("right") || in->getKeyDown("gamepad dpad right")) dx = 1;
  if (in->getKeyDown("up") || in->getKeyDown("gamepad dpad up")) dy = 1;
  if (in->getKeyDown("down") || in->getKeyDown("gamepad dpad down")) dy = -1;
  // A form that takes the typing keeps Space, Enter and Tab; a focused text field keeps
  // Space (it is a letter there), while Enter ends its edit and Tab moves on.
  const bool typing = typingOwner_ && !typingOwner_->destroyed() && typingOwner_->isActiveAndEnabled();
  const bool inTextField = focused_ && dynamic_cast<TextField*>(focused_) != nullptr;
  const bool tab = !typing && in->getKeyDown("tab");
  const bool submit = (!typing && (in->getKeyDown("return") || in->getKeyDown("enter"))) ||
                      (!typing && !inTextField && in->getKeyDown("space")) || in->getKeyDown("gamepad a");
  // Leaves before the costly part: reachableSelectables raycasts for the controls it tests, and
  // each raycast walks the tree again.
  if (!dx && !dy && !tab && !submit) return;
  auto cands = reachableSelectables();
  auto reachable = [&](Selectable* s) { return s && std::find(cands.begin(), cands.end(), s) != cands.end(); };
  // A focus left under a dialog that opened since belongs to nothing the player sees.
  if (!reachable(focused_)) {
    focused_ = defaultSelectable();
    // A submit goes on instead and presses the default control in the same frame.
    if (!submit) return;  // the first move only shows where the focus starts
  } else {
    // The focused control gets left and right first; returning true uses up the key, as TextField
    // does, and the focus stays.
    if (dx != 0 && focused_->onMoveHorizontal(dx)) dx = 0;
    if (dx != 0) moveFocus(dx, 0);
    if (dy != 0) moveFocus(0, dy);
    if (tab) {
      // The stable sort keeps reading order within a group: A, B, C in groups 0, 1, 0 are visited
      // as A, C, B. Both ends wrap round.
      std::stable_sort(cands.begin(), cands.end(),
                       [](Selectable* a, Selectable* b) { return a->tabGroup < b->tabGroup; });
      auto it = std::find(cands.begin(), cands.end(), focused_);
      bool back = in->getKey("left shift") || in->getKey("right shift");
      if (back) focused_ = it == cands.begin() ? cands.back() : *(it - 1);
      else focused_ = (it + 1 == cands.end()) ? cands.front() : *(it + 1);
    }
  }
  if (submit && focused_) {
    // Kept in a local because the callback may itself move or clear focused_.
    Selectable* s = focused_;
    world.safeCall(s, "onSubmit", [&] { s->onSubmit(); });
  }
}

// Handlers are chosen by climbing from the hit when the press begins. Later move, drag and up
// events go to the remembered objects even when the finger has left them.
void UiSystem::routePointer(World& world, const Touch& t) {
  Pointer& p = pointers_[t.fingerId];
  PointerEventData& e = p.data;
  e.pointerId = t.fingerId;
  e.button = 0;
  e.delta = t.deltaPosition;
  e.position = t.position;
  UiGraphic* hit = raycast(t.position);
  GameObject* hitObj = hit ? &hit->gameObject() : nullptr;
  e.pointerEnter = hitObj;
  auto send = [&](Component* c, const char* hook, auto fn) {
    if (c && !c->destroyed()) world.safeCall(c, hook, [&] { fn(c); });
  };
  if (t.phase == TouchPhase::Began) {
    focused_ = nullptr;  // the pointer takes over from keyboard focus
    e.pressPosition = t.position;
    e.dragging = false;
    Component* down = handlerUp<PointerDownHandler>(hitObj);
    Component* click = handlerUp<PointerClickHandler>(hitObj);
    // A down handler takes the press ahead of a click handler. The click at release then needs the
    // nearest click handler under the finger to sit on this same object.
    Component* press = down ? down : click;
    e.pointerPress = press ? &press->gameObject() : nullptr;
    Component* drag = handlerUp<DragHandler>(hitObj);
    e.pointerDrag = drag ? &drag->gameObject() : nullptr;
    e.clickCount = 0;
    p.down = true;
    send(down, "onPointerDown", [&](Component* c) { dynamic_cast<PointerDownHandler*>(c)->onPointerDown(e); });
    // A touch has no hover before it lands, so the press also sends the enter. A mouse normally
    // has its hovered object from routeHover already.
    if (!p.hovered && hitObj) {
      if (Component* en = handlerUp<PointerEnterHandler>(hitObj)) {
        p.hovered = &en->gameObject();
        send(en, "onPointerEnter", [&](Component* c) { dynamic_cast<PointerEnterHandler*>(c)->onPointerEnter(e); });
      }
    }
    return;
  }
  // A finger still held when sceneLoaded empties pointers_ gets a new entry with down false, so
  // its moves and release do nothing until it presses again.
  if (!p.down) return;
  if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
    // Measured from the press point, not per frame: a finger moving 4 a frame in a straight line
    // starts the drag on the third frame, at 12.
    if (e.pointerDrag && !e.dragging && glm::length(t.position - e.pressPosition) >= kDragThreshold) {
      e.dragging = true;
      send(handlerOn<BeginDragHandler>(e.pointerDrag), "onBeginDrag",
           [&](Component* c) { dynamic_cast<BeginDragHandler*>(c)->onBeginDrag(e); });
      // A drag handled elsewhere releases the press (a list dragged from a button).
      if (e.pointerPress && e.pointerPress != e.pointerDrag) {
        send(handlerOn<PointerUpHandler>(e.pointerPress), "onPointerUp",
             [&](Component* c) { dynamic_cast<PointerUpHandler*>(c)->onPointerUp(e); });
        // Cleared so that the release sends neither a second onPointerUp nor a click.
        e.pointerPress = nullptr;
      }
    }
    if (e.dragging && t.deltaPosition != Vec2(0))
      send(handlerOn<DragHandler>(e.pointerDrag), "onDrag", [&](Component* c) { dynamic_cast<DragHandler*>(c)->onDrag(e); });
    return;
  }
  // Ended or canceled.
  GameObject* pressed = e.pointerPress;
  send(handlerOn<PointerUpHandler>(pressed), "onPointerUp",
       [&](Component* c) { dynamic_cast<PointerUpHandler*>(c)->onPointerUp(e); });
  // A canceled touch gets its onPointerUp above but does not click.
  if (t.phase == TouchPhase::Ended && pressed) {
    Component* click = handlerUp<PointerClickHandler>(hitObj);
    if (click && &click->gameObject() == pressed) {
      e.clickCount = 1;
      send(click, "onPointerClick", [&](Component* c) { dynamic_cast<PointerClickHandler*>(c)->onPointerClick(e); });
    }
  }
  if (e.dragging)
    send(handlerOn<EndDragHandler>(e.pointerDrag), "onEndDrag",
         [&](Component* c) { dynamic_cast<EndDragHandler*>(c)->onEndDrag(e); });
  Input* in = world.service<Input>();
  if (p.hovered && !(in && in->mousePresent() && t.fingerId == 0))
    send(handlerOn<PointerExitHandler>(p.hovered), "onPointerExit",
         [&](Component* c) { dynamic_cast<PointerExitHandler*>(c)->onPointerExit(e); });
  // The hovered object must be read before the erase, which destroys the entry that p and e refer
  // to.
  bool keepHover = in && in->mousePresent() && t.fingerId == 0;
  GameObject* hov = keepHover ? p.hovered : nullptr;
  pointers_.erase(t.fingerId);
  // Puts the mouse's hover back, or the routeHover that follows in the same poll would send a
  // second enter without an exit.
  if (hov) pointers_[0].hovered = hov, pointers_[0].data.pointerEnter = hitObj;
}

void UiSystem::routeHover(World& world) {
  Input* in = world.service<Input>();
  if (!in || !in->mousePresent()) return;
  Pointer& p = pointers_[0];
  UiGraphic* hit = raycast(in->mousePosition());
  Component* en = handlerUp<PointerEnterHandler>(hit ? &hit->gameObject() : nullptr);
  GameObject* now = en ? &en->gameObject() : nullptr;
  // Compares handler objects, not hits, so moving between two labels of one button sends no
  // events.
  if (now == p.hovered) return;
  p.data.position = in->mousePosition();
  if (Component* ex = handlerOn<PointerExitHandler>(p.hovered))
    world.safeCall(ex, "onPointerExit", [&] { dynamic_cast<PointerExitHandler*>(ex)->onPointerExit(p.data); });
  p.hovered = now;
  if (en) world.safeCall(en, "onPointerEnter", [&] { dynamic_cast<PointerEnterHandler*>(en)->onPointerEnter(p.data); });
}

// Touches go first, so a press drops the focus before the keys are read. world_ is stored for the
// const queries, which take no world.
void UiSystem::pollInput(World& world) {
  world_ = &world;
  if (sprites_) {
    if (auto* c = world.service<Content>()) sprites_->setContentDir(c->dir());
  }
  Input* in = world.service<Input>();
  if (in) {
    for (const Touch& t : in->touches()) routePointer(world, t);
    routeHover(world);
  }
  navigate(world);
}

void UiSystem::rebuild(World& world) {
  world_ = &world;
  collect(world);
  Vec2 s = screenSize();
  list_.screenWidth = int(s.x);
  list_.screenHeight = int(s.y);
  list_.quads.clear();
  ++list_.frame;
  // The tree has been laid out and the old quads cleared by now, so turning drawing off leaves an
  // empty list, not a stale one.
  if (!drawing) return;
  for (size_t i = 0; i < order_.size(); ++i) {
    UiGraphic* g = order_[i];
    if (!g->isActiveAndEnabled()) continue;
    UiFrame f = uiFrameOf(g->gameObject());
    if (!f.valid) continue;
    world.safeCall(g, "draw", [&] { g->draw(list_, f, clips_[i]); });
  }
  // The keyboard focus frame, only round a control the player can reach: a focus left
  // under a dialog's veil is not drawn over the dialog.
  RectTransform* focusRect = focused_ && focused_->isActiveAndEnabled() ? focused_->getComponent<RectTransform>() : nullptr;
  if (focusRect) {
    // This raycast refills order_ and clips_, so it has to come after the loop that draws from
    // them.
    UiGraphic* hit = raycast(focusRect->screenRect().center());
    if (!hit || !(hit->transform().isChildOf(focused_->transform()) || &hit->gameObject() == &focused_->gameObject()))
      focusRect = nullptr;
  }
  if (focusRect)
    if (auto* rt = focusRect) {
      Rect r = rt->screenRect();
      float w = 3;
      Color c{1.f, 0.85f, 0.25f, 1};
      auto bar = [&](float x0, float y0, float x1, float y1) {
        UiQuad q;
        q.pos[0] = {x0, y0};
        q.pos[1] = {x1, y0};
        q.pos[2] = {x1, y1};
        q.pos[3] = {x0, y1};
        for (auto& u : q.uv) u = {0.5f, 0.5f};
        q.color = c;
        list_.quads.push_back(q);
      };
      // The outline sits just outside the control: for one from x 100 to 300 the left bar spans 96
      // to 99 and the right one 301 to 304, leaving a gap of 1.
      float x0 = r.x - 4, y0 = r.y - 4, x1 = r.x + r.width + 4, y1 = r.y + r.height + 4;
      bar(x0, y0, x1, y0 + w);
      bar(x0, y1 - w, x1, y1);
      bar(x0, y0, x0 + w, y1);
      bar(x1 - w, y0, x1, y1);
    }
}

void UiSystem::layout(World& world) { rebuild(world); }

void UiSystem::forget(GameObject& o) {
  if (focused_ && &focused_->gameObject() == &o) focused_ = nullptr;
  if (typingOwner_ && &typingOwner_->gameObject() == &o) typingOwner_ = nullptr;
  for (auto& [id, p] : pointers_) {
    if (p.hovered == &o) p.hovered = nullptr;
    if (p.data.pointerEnter == &o) p.data.pointerEnter = nullptr;
    if (p.data.pointerPress == &o) p.data.pointerPress = nullptr;
    if (p.data.pointerDrag == &o) p.data.pointerDrag = nullptr;
  }
  // These lists hold raw graphic pointers that may belong to the object; the next collect fills
  // them again.
  order_.clear();
  clips_.clear();
  frames_.clear();
}

// Clears the hover without an exit event, so a mouse still over the object gets a new enter when
// it is active again. Press and drag targets stay, but handlerOn finds no handler on them while
// they are inactive.
void UiSystem::objectDeactivated(GameObject& o) {
  for (auto& [id, p] : pointers_)
    if (p.hovered == &o) p.hovered = nullptr;
}

void UiSystem::objectDestroyed(GameObject& o) { forget(o); }

void UiSystem::sceneLoaded(World& world, const std::string&) {
  focused_ = nullptr;
  navigation_ = true;
  pointers_.clear();
}

}  // namespace kv
