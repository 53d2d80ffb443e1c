/*
 * Rebuilds the rows whenever the list is enabled: the old children go, each entry of
 * ReplayStore::bests() becomes an instance of rowTemplate, and BestRoundRow::fill sets its texts
 * and gives the watch button the replay's path.
 */
#include "game/replay/best_rounds_list.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/replay/replay_watch_button.h"
#include "game/shell/localization_manager.h"

namespace kv {

std::string BestRoundRow::lengthText(double seconds) {
  // Bounded before rounding, so NaN, infinite and negative lengths show 0:00; 65.4 rounds to 65
  // and shows 1:05.
  const long s = std::isfinite(seconds) && seconds > 0 ? std::lround(std::min(seconds, 1e7)) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

std::string BestRoundRow::dateText(int64_t utcTicks) {
  if (utcTicks <= 0) return "-";
  const CivilDate d = dateOf(utcTicks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

void BestRoundRow::fill(const ReplayEntry& e) {
  if (level) level->text = localized("stat_level") + " " + std::to_string(e.level);
  if (score) score->text = std::to_string(e.score);
  if (time) time->text = lengthText(e.seconds);
  if (date) date->text = dateText(e.recordedAtUtcTicks);
  if (watch) watch->path = e.path;
}

void BestRoundsList::onEnable() {
  GameObject& parent = content ? *content : gameObject();
  // Walks a copy, so destroying children cannot disturb the loop. Everything under the parent
  // goes, so emptyNotice must live elsewhere.
  for (Transform* child : std::vector<Transform*>(parent.transform().children())) world().destroy(&child->gameObject());
  rows_ = 0;
  for (const ReplayEntry& e : ReplayStore::bests()) {
    GameObject* row = rowTemplate ? instantiate(world(), rowTemplate, &parent.transform()) : nullptr;
    if (!row) break;
    row->name = "Level" + std::to_string(e.level);  // one name a row: a path finds it
    if (auto* r = row->getComponent<BestRoundRow>()) r->fill(e);
    ++rows_;
  }
  // Also shown when no row could be made from the template.
  if (emptyNotice) emptyNotice->setActive(rows_ == 0);
}

}  // namespace kv
