/*
 * Fills the statistics panel from a copy of the shown player profile. refreshHeader reloads that
 * copy and rewrites the name, level, experience bar and skin picture; refreshStats runs it first,
 * then has the Stat lines in the world and the gathered skill rows redraw themselves. When no
 * profile can be had, the last copy stays in use.
 */
#include "game/menus/profile_stats.h"

#include <charconv>

#include "engine/core/float_text.h"
#include "engine/core/world.h"
#include "engine/services/game_service.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"
#include "game/menus/skill_stat.h"
#include "game/menus/stat.h"
#include "game/profile/experience_manager.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/localization_manager.h"

namespace kv {

std::string ProfileStats::floatText(float f) {
  return shortestFloatText(f, true);
}

// The first selected item of a marble group decides: if no picture name contains its id, the
// result is empty and later items are not tried.
std::optional<std::string> ProfileStats::marblePicture(const PlayerData& p, const std::vector<std::string>& pictures) {
  for (const auto& item : p.shopElements) {
    if (!item.Selected() || item.GroupId().rfind("marble", 0) != 0) continue;
    for (const auto& pic : pictures)
      if (pic.find(item.Id()) != std::string::npos) return pic;
    return std::nullopt;
  }
  return std::nullopt;
}

void ProfileStats::collectSkillStats() {
  skillStats = gameObject().getComponentsInChildren<SkillStat>(true);
  skillStatsCollected = true;
}

void ProfileStats::onStart() {
  collectSkillStats();
  refreshStats();
}

void ProfileStats::refreshHeader() {
  // 1.
  if (auto p = shownProfile(world())) playerData = std::move(p);
  if (!playerData) return;
  // 2. The signed-in account's name, however it signed in; signed out, the name the
  // profile last had.
  if (playerName) {
    auto* gs = gameService(world());
    auto user = gs && gs->isSignedIn() ? gs->localUser() : std::nullopt;
    const std::string name = user && !user->name.empty() ? user->name : playerData->PlayerName();
    playerName->text = name.empty() ? localized("stat_player") : name;
  }
  // 3.
  if (playerLevel) playerLevel->text = localized("stat_level") + " " + std::to_string(playerData->getLevel());
  // 4.
  const float target = static_cast<float>(ExperienceManager::getCurrentMaxExp());
  const float exp = static_cast<float>(playerData->getExperience());
  // With 150 points of 600 the bar is a quarter full; a maximum of 0 leaves it empty rather than
  // dividing by zero.
  if (expBar) expBar->fillAmount = target != 0 ? exp / target : 0.f;
  if (playerExp) playerExp->text = std::to_string(playerData->getExperience()) + " / " + floatText(target);
  // 6. A picture the sprites cannot draw (not made yet) shows the placeholder instead.
  if (auto pic = marblePicture(*playerData, marbles); pic && marbleImg) marbleImg->sprite = *pic;
  if (marbleImg) {
    UiSystem* ui = world().service<UiSystem>();
    // Without a UiSystem to ask, a non-empty sprite name counts as drawable.
    bool drawable = !marbleImg->sprite.empty() && (!ui || ui->sprites().find(marbleImg->sprite));
    if (marblePlaceholder) {
      marbleImg->setEnabled(drawable);
      marblePlaceholder->setActive(!drawable);
    }
  }
}

void ProfileStats::refreshData() { refreshHeader(); }

void ProfileStats::refreshStats() {
  refreshHeader();
  // 5.
  for (Stat* s : world().findObjectsOfType<Stat>()) s->refreshData();
  // 7.
  if (!skillStatsCollected) collectSkillStats();
  // The row pointers are kept between refreshes, so a destroyed row must be skipped before
  // anything else is asked of it.
  for (SkillStat* s : skillStats)
    if (s && !s->destroyed() && s->isActiveAndEnabled()) s->refreshData();
}

}  // namespace kv
