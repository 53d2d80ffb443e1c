#include "game/replay/replay_watch_button.h"

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/ui/events.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_watch.h"

namespace kv {

void ReplayWatchButton::watch() {
  ReplayWatch* w = ReplayWatch::of(world());
  if (!w || path.empty()) return;
  std::string err;
  auto replay = ReplayStore::load(path, &err);
  if (!replay || !w->start(world(), std::move(*replay), err)) logWarn("replay: cannot watch " + path + ": " + err);
}

void registerReplayComponents(ComponentRegistry& registry) {
  registry.add<ReplayWatchButton>().field("path", &ReplayWatchButton::path);
  registerMethod<ReplayWatchButton>("watch", &ReplayWatchButton::watch);
}

}  // namespace kv
