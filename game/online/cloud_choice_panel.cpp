/*
 * Builds the question as a tree of objects in code, then turns a press on either card into one
 * answer for the session. open() makes the root, the two cards through one local lambda and their
 * listeners before it opens the panel and sets the focus. choose() passes the answer on and
 * destroys the object, while postpone() only closes the stacked panel and leaves the object alive.
 * They share answered_, which onDestroy() reads to tell the session that the question went away
 * without a choice.
 */
#include "game/online/cloud_choice_panel.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/menus/menu_panel.h"
#include "game/online/play_games_controller.h"
#include "game/shell/localization_manager.h"

namespace kv {
namespace {

// Replaces the first occurrence only, and exactly three characters of it, so a mark must have the
// form "{0}". A text without the mark stays as it is.
void fill(std::string& t, const char* mark, const std::string& with) {
  if (auto at = t.find(mark); at != std::string::npos) t.replace(at, 3, with);
}

}  // namespace

std::string CloudChoicePanel::details(const PlayerData& p) {
  std::string t = localized("cloud_conflict_details");
  const int64_t utc = utcTicksFromFileTime(p.cloudLastSavedDate);
  fill(t, "{0}", std::to_string(p.getLevel()));
  fill(t, "{1}", std::to_string(p.getCoins()));
  fill(t, "{2}", std::to_string(p.getExperience()));
  // The offset is asked for the moment of the save, not for now. Only the first 16 characters of
  // the formatted time are shown.
  fill(t, "{3}", formatTicks(utc + clock().localOffsetTicks(utc)).substr(0, 16));
  return t;
}

CloudChoicePanel* CloudChoicePanel::open(World& world, const PlayerData& local, const PlayerData& cloud,
                                         bool localIsNewer) {
  auto* ui = world.service<UiSystem>();
  // Tested before anything is built, so a null result leaves no objects behind.
  if (!ui) return nullptr;
  using namespace panel;
  GameObject* root = overlayRoot(world, "CloudChoicePanel", 900, {0.01f, 0.02f, 0.06f, 0.88f});
  auto* self = root->addComponent<CloudChoicePanel>();
  // On the menu's panel stack, so the menu's back key reaches this question first.
  self->stacked_ = root->addComponent<MenuPanel>();
  self->stacked_->onBack.addListener([self] { self->postpone(); });

  GameObject* box = child(world, "Box", root);
  place(box, {1560, 900});
  image(box, {0.11f, 0.17f, 0.36f, 1}, "rounded");
  GameObject* title = child(world, "Title", box);
  place(title, {1440, 100}, {0, 370});
  label(title, localized("cloud_conflict_title"), 60, true);
  GameObject* intro = child(world, "Text", box);
  place(intro, {1440, 140}, {0, 260});
  label(intro, localized("cloud_conflict_text"), 36, false, TextAnchor::MiddleCenter, {0.85f, 0.9f, 1, 1})->wrap = true;

  // Builds one card and returns its button. The lambda uses `box` by reference, so it may run only
  // inside open().
  auto card = [&](const char* name, float x, const std::string& heading, const PlayerData& p, bool newer) {
    GameObject* c = child(world, name, box);
    place(c, {680, 560}, {x, -110});
    // The newer side is the one preselected: its card is outlined in the button's colour.
    image(c, newer ? Color{1, 0.82f, 0.25f, 1} : Color{0.2f, 0.28f, 0.5f, 1}, "rounded");
    // 16 units smaller than the card in both directions, so the card's colour shows round it as
    // the outline.
    GameObject* inner = child(world, "Inner", c);
    place(inner, {664, 544});
    image(inner, {0.16f, 0.23f, 0.45f, 1}, "rounded");
    GameObject* h = child(world, "Heading", inner);
    place(h, {620, 70}, {0, 220});
    label(h, heading + (newer ? " (" + localized("cloud_conflict_newer") + ")" : ""), 44, true);
    GameObject* d = child(world, "Details", inner);
    place(d, {600, 250}, {0, 40});
    label(d, details(p), 38, false, TextAnchor::MiddleLeft, {0.92f, 0.95f, 1, 1});
    GameObject* b = child(world, "Keep", inner);
    place(b, {460, 100}, {0, -190});
    image(b, newer ? Color{1, 0.82f, 0.25f, 1} : Color{1, 1, 1, 0.92f}, "rounded", true);
    auto* btn = b->addComponent<Button>();
    btn->defaultFocus = newer;
    GameObject* t = child(world, "Label", b);
    place(t, {430, 84});
    label(t, localized("cloud_conflict_keep"), 40, true, TextAnchor::MiddleCenter, {0.08f, 0.1f, 0.2f, 1});
    return btn;
  };
  // The second call gets the negated flag, so exactly one card is marked as newer, outlined and
  // given the default focus.
  self->keepLocal_ = card("Device", -370, localized("cloud_conflict_device"), local, localIsNewer);
  self->keepCloud_ = card("Cloud", 370, localized("cloud_conflict_cloud"), cloud, !localIsNewer);
  self->keepLocal_->onClick.addListener([self] { self->choose(true); });
  self->keepCloud_->onClick.addListener([self] { self->choose(false); });

  world.finishBuilding(*root);
  self->stacked_->openPanel();
  ui->setFocus(localIsNewer ? self->keepLocal_ : self->keepCloud_);
  return self;
}

// Set before the session is called and before close(), answered_ makes a second press do nothing
// and keeps onDestroy() from reporting an unanswered question. Without a live session the panel
// still closes.
void CloudChoicePanel::choose(bool keepLocal) {
  if (answered_) return;
  answered_ = true;
  logInfo(std::string("PGC: the player keeps ") + (keepLocal ? "this device's profile" : "the cloud's profile"));
  if (auto* s = PlayGamesController::current(); s && !s->destroyed()) s->resolveConflict(keepLocal);
  close();
}

void CloudChoicePanel::postpone() {
  // Back answers nothing: both profiles stay as they are and nothing is synchronised. The
  // question is only hidden, so it is put again when this menu is gone and the next opens.
  if (answered_ || !stacked_) return;
  logInfo("PGC: the player puts the question off; asked again when the menu next opens");
  // Since answered_ stays false and the object lives on, its later destruction still reaches
  // questionClosed().
  stacked_->closePanel();  // hides it; the menu's buttons work again
}

// Unlike postpone(), this also destroys the object. The panel is closed first, while it still
// exists, and is skipped if it has already been destroyed.
void CloudChoicePanel::close() {
  if (stacked_ && !stacked_->destroyed()) stacked_->closePanel();  // the menu's buttons work again
  world().destroy(&gameObject());
}

void CloudChoicePanel::onDestroy() {
  // Gone without an answer (the scene changed): the session asks again later.
  if (!answered_)
    if (auto* s = PlayGamesController::current(); s && !s->destroyed()) s->questionClosed();
}

}  // namespace kv
