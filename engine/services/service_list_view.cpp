/*
 * Builds a full-screen list dialog in code and removes it again. open() creates one object tree, a
 * dimming veil with a centred box holding the title, the rows or an empty-list text, and a close
 * button, and the view component sits on the root of that tree. From then on the back key, polled
 * in onFrame(), and the button both end in close(), which destroys the root.
 */
#include "engine/services/service_list_view.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace kv {
namespace {

// Both anchors sit at the parent's centre, so size is the full width and height and pos is an
// offset from that centre, y up.
RectTransform* place(GameObject* o, Vec2 size, Vec2 pos = {0, 0}) {
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->sizeDelta = size;
  rt->initialAnchoredPosition = pos;
  rt->hasInitialPosition = true;
  return rt;
}

// A sprite other than "rounded" keeps the component's default image type.
UiImage* image(GameObject* o, Color c, bool raycast, const std::string& sprite = "rounded") {
  auto* img = o->addComponent<UiImage>();
  img->color = c;
  img->sprite = sprite;
  if (sprite == "rounded") img->type = ImageType::Sliced;
  img->raycastTarget = raycast;
  return img;
}

// One line of text that may shrink to half its size to fit: a 38 unit label goes down to 19 at the
// least.
UiText* label(GameObject* o, const std::string& s, float size, bool bold, TextAnchor a, Color c) {
  auto* t = o->addComponent<UiText>();
  t->text = s;
  t->fontSize = size;
  t->bold = bold;
  t->alignment = a;
  t->bestFit = true;
  t->minSize = size * 0.5f;
  t->wrap = false;
  t->color = c;
  return t;
}

constexpr size_t kMaxRows = 12;  // what fits the box; the service asks for no more

}  // namespace

// Without a UiSystem it returns before creating any object, so there is nothing to undo. Sorting
// order 1000 puts the tree above canvases with a lower order.
ServiceListView* ServiceListView::open(World& world, const std::string& title, const std::vector<ServiceListRow>& rows,
                                       const std::string& empty, const std::string& closeText) {
  if (!world.service<UiSystem>()) return nullptr;
  GameObject* root = world.createObject("ServiceListView", nullptr, true);
  root->addComponent<RectTransform>();
  root->addComponent<Canvas>()->sortingOrder = 1000;
  auto* view = root->addComponent<ServiceListView>();
  // The view copies the rows it will show. The min keeps the end iterator in range for short
  // lists; with 15 rows given, the last 3 are dropped without notice.
  view->rows_.assign(rows.begin(), rows.begin() + std::min(rows.size(), kMaxRows));
  auto child = [&](const char* name, GameObject* parent) { return world.createObject(name, &parent->transform(), true); };

  GameObject* veil = child("Veil", root);
  auto* vr = veil->addComponent<RectTransform>();
  vr->anchorMin = {0, 0};
  vr->anchorMax = {1, 1};
  // The veil is a raycast target and the box is not, so a press beside the close button lands on
  // the veil and not on what lies below this canvas.
  image(veil, {0.01f, 0.02f, 0.06f, 0.9f}, true, "");

  GameObject* box = child("Box", root);
  place(box, {1200, 960});
  image(box, {0.11f, 0.17f, 0.36f, 1}, false);
  GameObject* t = child("Title", box);
  place(t, {1100, 100}, {0, 400});
  label(t, title, 64, true, TextAnchor::MiddleCenter, {1, 1, 1, 1});

  if (view->rows_.empty()) {
    GameObject* e = child("Empty", box);
    place(e, {1100, 80}, {0, 0});
    label(e, empty, 44, false, TextAnchor::MiddleCenter, {0.8f, 0.86f, 1, 1});
  }
  for (size_t i = 0; i < view->rows_.size(); ++i) {
    const auto& r = view->rows_[i];
    GameObject* row = child("Row", box);
    // Rows are 56 high in steps of 58, which leaves a gap of 2: row 0 is at y 310, row 11 at 310 -
    // 638 = -328.
    place(row, {1080, 56}, {0, 310 - 58.f * static_cast<float>(i)});
    image(row, r.highlight ? Color{1, 0.82f, 0.25f, 0.35f} : Color{1, 1, 1, i % 2 ? 0.04f : 0.09f}, false);
    GameObject* l = child("Left", row);
    place(l, {760, 50}, {-140, 0});
    label(l, r.left, 38, r.highlight, TextAnchor::MiddleLeft, {1, 1, 1, 1});
    GameObject* rt = child("Right", row);
    // Left covers x -520 to 240 and right 220 to 520 of a row reaching from -540 to 540, which
    // leaves a margin of 20 at both ends.
    place(rt, {300, 50}, {370, 0});
    label(rt, r.right, 38, true, TextAnchor::MiddleRight, {1, 0.9f, 0.6f, 1});
  }

  GameObject* c = child("Close", box);
  place(c, {360, 100}, {0, -400});
  image(c, {1, 0.82f, 0.25f, 1}, true);
  view->close_ = c->addComponent<Button>();
  // The raw pointer is enough because the button is part of the view's own tree.
  view->close_->onClick.addListener([view] { view->close(); });
  GameObject* cl = child("Label", c);
  place(cl, {340, 90});
  label(cl, closeText, 42, true, TextAnchor::MiddleCenter, {0.08f, 0.1f, 0.2f, 1});

  world.finishBuilding(*root);
  if (auto* ui = world.service<UiSystem>()) ui->setFocus(view->close_);
  return view;
}

void ServiceListView::onFrame() {
  // Without an Input service the back key does nothing and the button remains.
  if (auto* in = world().service<Input>(); in && in->backPressed()) close();
}

void ServiceListView::close() { world().destroy(&gameObject()); }

}  // namespace kv
