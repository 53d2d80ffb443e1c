/*
 * Steps the saved level, lives or coins up and down and shows the result. Each button method
 * passes a small edit and a getter to change, which loads, edits, saves, writes the label and has
 * the main menu redraw.
 */
#include "game/menus/borrar_cambia_exp.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/menus/main_panel.h"
#include "game/menus/stat.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"

namespace kv {

namespace {
void setText(UiText* t, int v) {
  if (t) t->text = std::to_string(v);
}
}  // namespace

void BorrarCambiaExp::refreshData() {
  // When no profile comes back, the copy already held stays; with none at all the labels keep
  // their text.
  if (auto p = shownProfile(world())) playerData = std::move(p);
  if (!playerData) return;
  setText(expText, playerData->getLevel());
  setText(lifesText, playerData->getLivesNumber());
  setText(coinsText, playerData->getCoins());
}

template <class F> void BorrarCambiaExp::change(F&& f, UiText* label, int (PlayerData::*get)() const) {
  // Starts from the saved profile, not the copy held here, so that changes saved elsewhere since
  // the last refresh are not overwritten.
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData) {
    logWarn("BorrarCambiaExp: no saved profile to change");
    return;
  }
  f(*playerData);
  if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("BorrarCambiaExp: profile not saved: " + r.error);
  setText(label, ((*playerData).*get)());
  // The menu's bar shows the same values.
  if (auto* menu = MainPanel::find(world())) menu->refreshDataPanels();
}

void BorrarCambiaExp::sumarExperiencia() {
  change([](PlayerData& p) { p.setLevel(stored::add(p.getLevel(), 1)); }, expText, &PlayerData::getLevel);
}

void BorrarCambiaExp::restarExperiencia() {
  // Stops at 1: level 2 becomes 1, and level 1 is saved unchanged.
  change([](PlayerData& p) { if (p.getLevel() > 1) p.setLevel(p.getLevel() - 1); }, expText, &PlayerData::getLevel);
}

void BorrarCambiaExp::sumarLifes() {
  change([](PlayerData& p) { p.setLivesNumber(stored::add(p.getLivesNumber(), 1)); }, lifesText,
         &PlayerData::getLivesNumber);
}

void BorrarCambiaExp::restarLifes() {
  change([](PlayerData& p) { if (p.getLivesNumber() > 1) p.setLivesNumber(p.getLivesNumber() - 1); }, lifesText,
         &PlayerData::getLivesNumber);
}

void BorrarCambiaExp::sumarCoins() {
  change([](PlayerData& p) { p.setCoins(stored::add(p.getCoins(), 100)); }, coinsText, &PlayerData::getCoins);
}

void BorrarCambiaExp::restarCoins() {
  // Takes 100 but stops at zero: 250 becomes 150, while 100 or 60 becomes 0.
  change([](PlayerData& p) { p.setCoins(p.getCoins() > 100 ? p.getCoins() - 100 : 0); }, coinsText,
         &PlayerData::getCoins);
}

void setDevToolsVisible(World& world, bool visible) {
  const bool on = visible || BorrarCambiaExp::forcedOn;
  GameObject* box = world.find(kDevToolsName, true);
  if (!box) return;
  // The buttons are switched along with the container, since one switched off by itself would stay
  // hidden inside a visible container.
  for (const char* name : kDevToolsButtons)
    if (Transform* b = box->transform().find(name)) b->gameObject().setActive(on);
  box->setActive(on);
}

}  // namespace kv
