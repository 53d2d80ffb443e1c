#include "game/online/cloud_choice_panel.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/online/play_games_controller.h"
#include "game/shell/localization_manager.h"

namespace kv {
namespace {


void fill(std::string& t, const char* mark, const std::string& with) {
  if (auto at = t.find(mark); at != std::string::npos) t.replace(at, 3, with);
}

RectTransform* place(GameObject* o, Vec2 size, Vec2 pos) {
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->sizeDelta = size;
  rt->initialAnchoredPosition = pos;
  rt->hasInitialPosition = true;
  return rt;
}

UiImage* panelImage(GameObject* o, Color c, bool raycast) {
  auto* img = o->addComponent<UiImage>();
  img->color = c;
  img->sprite = "rounded";
  img->type = ImageType::Sliced;
  img->raycastTarget = raycast;
  return img;
}

UiText* label(GameObject* o, const std::string& s, float size, bool bold, TextAnchor a, bool wrap) {
  auto* t = o->addComponent<UiText>();
  t->text = s;
  t->fontSize = size;
  t->bold = bold;
  t->alignment = a;
  t->bestFit = true;
  t->minSize = size * 0.5f;
  t->wrap = wrap;
  t->color = {1, 1, 1, 1};
  return t;
}

}  // namespace

std::string CloudChoicePanel::details(const PlayerData& p) {
  std::string t = localized("cloud_conflict_details");
  const int64_t utc = utcTicksFromFileTime(p.cloudLastSavedDate);
  fill(t, "{0}", std::to_string(p.getLevel()));
  fill(t, "{1}", std::to_string(p.getCoins()));
  fill(t, "{2}", std::to_string(p.getExperience()));
  fill(t, "{3}", formatTicks(utc + clock().localOffsetTicks(utc)).substr(0, 16));
  return t;
}

CloudChoicePanel* CloudChoicePanel::open(World& world, const PlayerData& local, const PlayerData& cloud,
                                         bool localIsNewer) {
  auto* ui = world.service<UiSystem>();
  if (!ui) return nullptr;
  GameObject* root = world.createObject("CloudChoicePanel", nullptr, true);
  root->addComponent<RectTransform>();
  root->addComponent<Canvas>()->sortingOrder = 900;
  auto* panel = root->addComponent<CloudChoicePanel>();
  auto child = [&](const char* name, GameObject* parent) { return world.createObject(name, &parent->transform(), true); };

  GameObject* veil = child("Veil", root);
  auto* vrt = veil->addComponent<RectTransform>();
  vrt->anchorMin = {0, 0};
  vrt->anchorMax = {1, 1};
  auto* vimg = veil->addComponent<UiImage>();
  vimg->color = {0.01f, 0.02f, 0.06f, 0.88f};
  vimg->raycastTarget = true;

  GameObject* box = child("Box", root);
  place(box, {1560, 900}, {0, 0});
  panelImage(box, {0.11f, 0.17f, 0.36f, 1}, false);
  GameObject* title = child("Title", box);
  place(title, {1440, 100}, {0, 370});
  label(title, localized("cloud_conflict_title"), 60, true, TextAnchor::MiddleCenter, false);
  GameObject* intro = child("Text", box);
  place(intro, {1440, 140}, {0, 260});
  label(intro,
        localized("cloud_conflict_text"),
        36, false, TextAnchor::MiddleCenter, true)
      ->color = {0.85f, 0.9f, 1, 1};

  auto card = [&](const char* name, float x, const std::string& heading, const PlayerData& p, bool newer) {
    GameObject* c = child(name, box);
    place(c, {680, 560}, {x, -110});
    // The newer side is the one preselected: its card is outlined in the button's colour.
    panelImage(c, newer ? Color{1, 0.82f, 0.25f, 1} : Color{0.2f, 0.28f, 0.5f, 1}, false);
    GameObject* inner = child("Inner", c);
    place(inner, {664, 544}, {0, 0});
    panelImage(inner, {0.16f, 0.23f, 0.45f, 1}, false);
    GameObject* h = child("Heading", inner);
    place(h, {620, 70}, {0, 220});
    label(h, heading + (newer ? " (" + localized("cloud_conflict_newer") + ")" : ""), 44, true,
          TextAnchor::MiddleCenter, false);
    GameObject* d = child("Details", inner);
    place(d, {600, 250}, {0, 40});
    label(d, details(p), 38, false, TextAnchor::MiddleLeft, false)->color = {0.92f, 0.95f, 1, 1};
    GameObject* b = child("Keep", inner);
    place(b, {460, 100}, {0, -190});
    panelImage(b, newer ? Color{1, 0.82f, 0.25f, 1} : Color{1, 1, 1, 0.92f}, true);
    auto* btn = b->addComponent<Button>();
    btn->defaultFocus = newer;
    GameObject* t = child("Label", b);
    place(t, {430, 84}, {0, 0});
    label(t, localized("cloud_conflict_keep"), 40, true, TextAnchor::MiddleCenter, false)->color =
        {0.08f, 0.1f, 0.2f, 1};
    return btn;
  };
  panel->keepLocal_ = card("Device", -370, localized("cloud_conflict_device"), local, localIsNewer);
  panel->keepCloud_ = card("Cloud", 370, localized("cloud_conflict_cloud"), cloud, !localIsNewer);
  panel->keepLocal_->onClick.addListener([panel] { panel->choose(true); });
  panel->keepCloud_->onClick.addListener([panel] { panel->choose(false); });

  world.finishBuilding(*root);
  ui->setFocus(localIsNewer ? panel->keepLocal_ : panel->keepCloud_);
  return panel;
}

void CloudChoicePanel::choose(bool keepLocal) {
  if (answered_) return;
  answered_ = true;
  logInfo(std::string("PGC: the player keeps ") + (keepLocal ? "this device's profile" : "the cloud's profile"));
  if (auto* s = PlayGamesController::current(); s && !s->destroyed()) s->resolveConflict(keepLocal);
  world().destroy(&gameObject());
}

void CloudChoicePanel::onDestroy() {
  // Gone without an answer (the scene changed): the session asks again later.
  if (!answered_)
    if (auto* s = PlayGamesController::current(); s && !s->destroyed()) s->questionClosed();
}

}  // namespace kv
