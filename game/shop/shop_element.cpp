/*
 * Draws one shop entry from the stored profile and carries a tap through to a purchase or a
 * selection. A refresh finds the child objects, reloads the profile and paints price, ownership,
 * skill level and lock in that order, because later steps overwrite what earlier ones set. A tap
 * only checks and asks; the dialog's yes runs the purchase, which loads the profile again, charges
 * and grants on the held copy, then saves. Nothing lasts until that save succeeds, and every path
 * that shows a result works on this same copy, playerData.
 */
#include "game/shop/shop_element.h"

#include <charconv>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "game/menus/main_panel.h"
#include "game/profile/analytics.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"
#include "game/shell/audio_controller.h"
#include "game/shell/localization_manager.h"
#include "game/shell/localized_text.h"
#include "game/shell/modal_panel.h"

namespace kv {

namespace {

// Multiplied into the background: 0x91 is 145 of 255, about 0.57 per channel, while alpha 1 leaves
// the opacity as it was.
constexpr Color kLockTint{0x91 / 255.f, 0x91 / 255.f, 0x91 / 255.f, 1};

// Null when the path leads nowhere; show() ignores null, so optional children need no check by the
// caller.
GameObject* child(GameObject& o, std::string_view path) {
  Transform* t = o.transform().find(path);
  return t ? &t->gameObject() : nullptr;
}

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The search resumes after the inserted text, so a replacement that itself contains the
// placeholder cannot loop. The placeholder must not be empty, as an empty search matches at every
// position.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

void setLabel(UiText* t, int v) {
  if (t) t->text = std::to_string(v);
}

}  // namespace

void ShopElement::onCreate() {
  refreshData();
  yesAction = [this] { yesActionFunction(); };
  noAction = [] { logInfo("User got regreted!"); };
}

// The whole string has to be consumed: "12" gives 12, while "12a", "+3" and a number too large for
// int give nullopt.
std::optional<int> ShopElement::skillId() const {
  int v = 0;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  if (ec != std::errc() || end != id.data() + id.size() || id.empty()) return std::nullopt;
  return v;
}

std::string ShopElement::shownDescription() const {
  if (!descriptionKey.empty())
    if (std::string t = localized(descriptionKey); !t.empty()) return t;
  return description;
}

void ShopElement::loadProfile() {
  // A failed load keeps the copy held; the save manager has already said why.
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(p);
}

// False means nothing was stored, yet playerData still carries the unsaved changes, so the caller
// has to redraw from a new load.
bool ShopElement::saveProfile() {
  if (!playerData) return false;
  if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) {
    logWarn("Shop: profile not saved: " + r.error);
    return false;
  }
  return true;
}

void ShopElement::setPriceText(const std::string& t) {
  if (!pricePanel) return;
  if (auto* text = pricePanel->getComponentInChildren<UiText>(true)) text->text = t;
}

void ShopElement::setBackground(bool selected) {
  // An owned item says whether it is the one in use, not only the background.
  if (GameObject* owned = child(gameObject(), "Owned")) {
    // For a skill, selected means the maximum level is reached, so its caption stays "owned" and
    // only the background changes.
    const char* key = selected && !isSkill() ? "shop_selected" : "shop_owned";
    if (auto* lt = owned->getComponent<LocalizedText>()) lt->key = key;
    if (auto* t = owned->getComponent<UiText>()) t->text = localized(key);
  }
  if (!currentPanel) return;
  currentPanel->sprite = selected ? selectedPanel : normalPanel;
  currentPanel->color = selected ? selectedColor : normalColor;
}

void ShopElement::refreshData() {
  currentPanel = getComponent<UiImage>();
  priceAux = price;
  pricePanel = child(gameObject(), "Panel");
  GameObject* pic = child(gameObject(), "ElementIMG");
  UiGraphic* picG = pic ? pic->getComponent<UiGraphic>() : nullptr;
  // Taken on the first refresh only: a lock paints the picture half-transparent black, and a
  // refresh while locked would otherwise keep that as the colour to restore.
  if (!looksKept_ && picG) pictureColorShown_ = picG->color;
  looksKept_ = true;
  if (auto* img = pic ? pic->getComponent<UiImage>() : nullptr; img && !picture.empty()) {
    const Content* c = world().service<Content>();
    bool have = c && files::exists(files::join(c->dir(), picture + ".png"));
    img->sprite = have ? picture : "circle";
    // White leaves a real picture in its own colours. The value is only noted here; the unlocking
    // in checkShopElement applies it.
    pictureColorShown_ = have ? Color{1, 1, 1, 1} : pictureColor;
  }
  checkShopElement();
}

void ShopElement::applyLock(bool locked) {
  locked_ = locked;
  GameObject* pic = child(gameObject(), "ElementIMG");
  GameObject* title = child(gameObject(), "Panel Title");
  if (auto* b = getComponent<Button>()) b->setEnabled(!locked);
  show(child(gameObject(), "LockIMG"), locked);
  if (!locked) {
    // Undo an earlier lock (the level can rise while the menu is open).
    show(pic, true);
    show(title, true);
    show(child(gameObject(), "Level"), true);
    if (auto* g = pic ? pic->getComponent<UiGraphic>() : nullptr) g->color = pictureColorShown_;
    show(child(gameObject(), "Panel/Image"), true);
    return;
  }
  // The tint multiplies whatever colour is there, so the background must be freshly set before
  // each lock. A blue of 0.32 becomes about 0.18; a second tint on top would give about 0.10.
  if (currentPanel) currentPanel->color = times(currentPanel->color, kLockTint);
  if (isSkill()) {
    // The name stays, so the player sees what opens at that level; a level of "0" for a
    // skill that cannot be had yet says nothing.
    show(pic, false);
    show(child(gameObject(), "Level"), false);
  } else if (auto* g = pic ? pic->getComponent<UiGraphic>() : nullptr) {
    g->color = Color{0, 0, 0, 0.5f};
  }
  // With minLevel 5 the fallback reads "MIN LVL 5". Searching again from the start ends because
  // digits never form the placeholder.
  std::string lockText = localized("shop_min_level");
  if (lockText.empty()) lockText = "MIN LVL -VALUE-";
  for (size_t p = lockText.find("-VALUE-"); p != std::string::npos; p = lockText.find("-VALUE-"))
    lockText.replace(p, 7, std::to_string(minLevel));
  setPriceText(lockText);
  show(child(gameObject(), "Panel/Image"), false);
}

// Without any profile the entry stops at its price, unlocked and with no ownership painted.
void ShopElement::checkShopElement() {
  // 1.
  loadProfile();
  setPriceText(std::to_string(priceAux));
  // Unlocking comes first because it shows the coin again, which checkSkillLevel may then hide for
  // a full skill.
  applyLock(false);
  if (!playerData) return;

  // 2.
  const ShopElementData* owned = nullptr;
  for (const auto& e : playerData->shopElements)
    if (e.groupId == groupId && e.id == id) {
      owned = &e;
      break;
    }
  // Purchases add only collectable items to shopElements, so boosters and skills stay unbought
  // here and keep their price panel.
  setBought(owned != nullptr);
  setBackground(owned && owned->selected);

  // 3.
  if (isSkill()) {
    auto sid = skillId();
    if (sid && playerData->getSkill(*sid)) {
      checkSkillLevel();
    } else {
      std::string why = sid ? "the profile has no skill " : "the entry's id is not a number: ";
      logWarn("Shop Skill: " + why + id);
      if (skillLevelText) skillLevelText->text = "0";
      // Buyable again (the account reset drops a skill that may have been full).
      if (auto* b = getComponent<Button>()) b->interactable = true;
      // priceAux may still hold the price of a level the profile no longer has.
      priceAux = price;
      setPriceText(std::to_string(priceAux));
    }
  }

  // 4.
  if (playerData->getLevel() < minLevel) applyLock(true);
}

void ShopElement::setBought(bool b) {
  bought = b;
  show(pricePanel, !b);
}

// Takes the price from the skill's record instead of the scene's base price. With limitLevel 3,
// levels 0 to 2 can be bought and level 3 shows the maximum text, without coin or reaction.
void ShopElement::checkSkillLevel() {
  auto sid = skillId();
  const Skill* s = playerData && sid ? playerData->getSkill(*sid) : nullptr;
  if (!s) return;
  // 1-2.
  int L = s->level;
  if (skillLevelText) skillLevelText->text = std::to_string(L);
  priceAux = s->calculatePrice();
  setPriceText(std::to_string(priceAux));
  // 3.
  GameObject* coin = nullptr;
  if (pricePanel)
    if (Transform* t = pricePanel->transform().child(1)) coin = &t->gameObject();
  auto* button = getComponent<Button>();
  if (L < limitLevel) {
    show(coin, true);
    if (button) button->interactable = true;
    setBackground(false);
  } else {
    setPriceText(localized("shop_max_level"));
    show(coin, false);
    if (button) button->interactable = false;
    setBackground(true);
  }
}

// Charges nothing: it ends by opening the question, and the purchase happens in yesAction.
void ShopElement::buyOrSelect() {
  // A locked or full entry's button does not react; these guard calls from elsewhere.
  if (locked_) return;
  // 1.
  if (bought) {
    setSelected(true);
    return;
  }
  // 2.
  loadProfile();
  if (!playerData) {
    logWarn("Shop: no profile to buy with");
    return;
  }
  if (isSkill()) {
    auto sid = skillId();
    if (!sid) {
      logError("Shop: the skill entry's id is not a number: " + id);
      return;
    }
    // Checked on the fresh load, since the button may show an older level. A skill with no record
    // passes, as the purchase creates one.
    if (const Skill* s = playerData->getSkill(*sid); s && s->level >= limitLevel) return;
  }
  // A price below zero only comes from a damaged record; it would pay the player.
  if (priceAux < 0 || playerData->getCoins() < priceAux) {
    if (auto* audio = sceneAudio(world())) audio->Play("error");
    return;
  }
  // 3.
  ModalPanel* modal = modalPanel ? modalPanel : ModalPanel::Instance(world());
  if (!modal) {
    logWarn("Shop: no dialog to ask with");
    return;
  }
  std::string question = localized("sure_to_buy");
  replaceAll(question, "-DESCRIPTION-", shownDescription());
  replaceAll(question, "-PRICE-", std::to_string(priceAux));
  modal->Choice(question, "", yesAction, noAction);
}

void ShopElement::yesActionFunction() {
  // 1.
  loadProfile();
  if (!playerData) return;
  const int C = playerData->getCoins();
  // Kept apart because checkSkillLevel below moves priceAux on to the next level's price, while
  // the event must report what was paid. With 250 coins and a price of 100, the copy holds 150 and
  // the event gets 100 and 250.
  const int paid = priceAux;
  // The profile may have changed while the question was open (a cloud copy adopted).
  if (paid < 0 || C < paid) {
    logWarn("Shop: the coins no longer cover " + std::to_string(paid));
    if (auto* audio = sceneAudio(world())) audio->Play("error");
    return;
  }
  MainPanel* menu = MainPanel::find(world());
  playerData->setCoins(C - paid);
  if (menu) setLabel(menu->CoinsTextUI, playerData->getCoins());

  // 2.
  bool livesChanged = false;
  bool boughtNow = false;
  if (groupId == "jump") {
    playerData->setBoosterJump(stored::add(playerData->getBoosterJump(), 1));
    if (menu) setLabel(menu->GetJumpTextUI(), playerData->getBoosterJump());
  } else if (groupId == "speed") {
    playerData->setBoosterSpeed(stored::add(playerData->getBoosterSpeed(), 1));
    if (menu) setLabel(menu->GetSpeedTextUI(), playerData->getBoosterSpeed());
  } else if (groupId == "shield") {
    playerData->setBoosterShield(stored::add(playerData->getBoosterShield(), 1));
    if (menu) setLabel(menu->GetShieldTextUI(), playerData->getBoosterShield());
  } else if (isSkill()) {
    auto sid = skillId();
    if (!sid) return;  // refused before the question
    // upSkill fails when the profile lacks the skill; the record is then added and raised, so a
    // first purchase also gives its level.
    if (!playerData->upSkill(*sid)) {
      logInfo("La habilidad aún no se ha creado: the profile has no skill " + id);
      playerData->skills.emplace_back(*sid, price, shownDescription(), value);
      playerData->upSkill(*sid);
    }
    checkSkillLevel();
    livesChanged = *sid == 1;
  } else {
    playerData->addShopElement(id, groupId);
    setBought(true);
    // Selection waits until after the save, because setSelected reloads the profile and would lose
    // an unsaved item.
    boughtNow = true;
  }

  // 3.
  if (!saveProfile()) {
    // Nothing was bought: the menu and this entry show again what the save file holds.
    if (menu) menu->refreshDataPanels();
    // Its reload replaces the copy that was already charged.
    checkShopElement();
    return;
  }
  // The extra-lives skill moves the menu's maximum at once, not at its next start.
  if (livesChanged && menu) menu->refreshDataPanels();
  // A ball or effect just bought is put to use: that is why it was bought.
  if (boughtNow) setSelected(true);

  // 4. The price paid and the coins held before paying.
  Analytics::eventEcommerce(groupId + "_" + id, paid, C, playerData->getLevel());
}

// Passing false only repaints this entry and leaves the stored flag alone, which also ends the
// recursion from the sibling loop. That loop covers this entry too, so its own background is set
// last.
void ShopElement::setSelected(bool selected) {
  if (!selected) {
    setBackground(false);
    return;
  }
  if (Transform* parent = transform().parent())
    for (Transform* t : parent->children())
      if (auto* e = t->gameObject().getComponent<ShopElement>()) {
        try {
          e->setSelected(false);
        } catch (const std::exception& ex) {
          logWarn("Problema al instanciar " + e->id + " Exception: " + ex.what());
        }
      }
  loadProfile();
  if (!playerData) return;
  // Rewrites the flag of every owned item in the group: with "1", "2" and "3" owned, choosing "2"
  // clears the other two. Other groups keep their choice.
  for (auto& item : playerData->shopElements)
    if (item.groupId == groupId) item.selected = item.id == id;
  saveProfile();
  setBackground(true);
}

}  // namespace kv
