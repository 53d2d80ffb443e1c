/*
 * Ties a Watch button to the replay file at its path, and registers the replay components with
 * their fields and methods under text names. A press runs watch(), which loads the file and hands
 * the decoded round to ReplayWatch, and that leaves the current scene for it.
 */
#include "game/replay/replay_watch_button.h"

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "game/replay/best_rounds_list.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_watch.h"

namespace kv {

void ReplayWatchButton::watch() {
  ReplayWatch* w = ReplayWatch::of(world());
  if (!w || path.empty()) return;
  std::string err;
  auto replay = ReplayStore::load(path, &err);
  // The || stops before start() when loading failed, so an empty optional is never read, and err
  // then holds the reason from whichever step refused.
  if (!replay || !w->start(world(), std::move(*replay), err)) logWarn("replay: cannot watch " + path + ": " + err);
}

void registerReplayComponents(ComponentRegistry& registry) {
  registry.add<ReplayWatchButton>().field("path", &ReplayWatchButton::path);
  registerMethod<ReplayWatchButton>("watch", &ReplayWatchButton::watch);
  registry.add<BestRoundRow>()
      .field("level", &BestRoundRow::level)
      .field("score", &BestRoundRow::score)
      .field("time", &BestRoundRow::time)
      .field("date", &BestRoundRow::date)
      .field("watch", &BestRoundRow::watch);
  registry.add<BestRoundsList>()
      .field("rowTemplate", &BestRoundsList::rowTemplate)
      .field("content", &BestRoundsList::content)
      .field("emptyNotice", &BestRoundsList::emptyNotice);
}

}  // namespace kv
