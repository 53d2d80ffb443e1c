#include "game/replay/replay_watch.h"

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/rect_transform.h"
#include "game/profile/save_load_manager.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "game/shell/localization_manager.h"
#include "game/shell/windows_loading.h"

namespace kv {

namespace fs = std::filesystem;

bool ReplayWatch::watching(World& w) {
  auto* rw = of(w);
  return rw && rw->active_;
}

bool ReplayWatch::start(World& w, Replay replay, std::string& error) {
  ReplayPlayer* player = ReplayPlayer::of(w);
  if (!player || active_) {
    error = "a replay is already playing";
    return false;
  }
  // Only rounds are recorded; a file naming another scene is not one of the game's.
  if (replay.scene != "MiniGame") {
    error = "not a round of the game";
    return false;
  }
  if (replay.buildId != replayBuildId()) logWarn("replay: recorded by build " + replay.buildId + "; it may play differently");
  const std::string sandbox = files::join(ReplayStore::folder(), ".watch");
  std::error_code ec;
  fs::remove_all(sandbox, ec);
  if (auto r = files::makeDirs(sandbox); !r) {
    error = r.error;
    return false;
  }
  if (!replay.profile.empty())
    if (auto r = files::writeFileAtomic(files::join(sandbox, "player.sav"), replay.profile); !r) {
      error = r.error;
      return false;
    }
  // The player's own profile and settings stay in use until the round's scene loads:
  // the scene being left may still save (a prize on the result screen).
  sandbox_ = sandbox;
  prefs_ = replay.prefs;
  active_ = true;
  roundLoaded_ = false;
  paused = fast = false;
  const std::string scene = replay.scene;
  player->arm(std::move(replay));
  leaveScene(w, scene);
  return true;
}

void ReplayWatch::enterSandbox() {
  realDataDir_ = dataDir();
  realPlayerFile_ = SaveLoadManager::playerFilePath();
  realPrefs_ = prefs().path();
  realPrefsText_ = prefs().toText();
  realPrefsWritable_ = prefs().writable();
  stoppedWhy_ = SaveLoadManager::savingStopped();
  setDataDir(sandbox_);
  SaveLoadManager::PLAYERFILEPATH = files::join(sandbox_, "player.sav");
  prefs().open(files::join(sandbox_, "prefs.json"));
  for (const ReplayPref& p : prefs_) {
    if (p.type == ReplayPref::Type::Int) prefs().setInt(p.key, p.intValue);
    else if (p.type == ReplayPref::Type::Float) prefs().setFloat(p.key, p.floatValue);
    else prefs().setString(p.key, p.text);
  }
  inSandbox_ = true;
}

void ReplayWatch::restore() {
  if (!active_) return;
  active_ = false;
  if (!inSandbox_) return;
  inSandbox_ = false;
  setDataDir(realDataDir_);
  SaveLoadManager::PLAYERFILEPATH = realPlayerFile_;
  if (!stoppedWhy_.empty()) SaveLoadManager::stopSaving(SaveNotice::Cause::Other, stoppedWhy_);
  // As they were, unsaved changes of a game that may not write them included.
  prefs().open(realPrefs_, !realPrefsWritable_);
  prefs().readText(realPrefsText_);
}

void ReplayWatch::stop(World& w) {
  if (auto* p = ReplayPlayer::of(w)) p->cancel(w);
  paused = false;
  leaveScene(w, WindowsLoading::MAIN);
}

void ReplayWatch::handleKeys(World& w) {
  if (!active_ || !roundLoaded_) return;
  Input* in = w.service<Input>();
  if (!in) return;
  auto pressed = [&](GameObject* button) {
    auto* rt = button && !button->destroyed() ? button->getComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    for (Vec2 p : in->liveTouchesBegan())
      if (rt->containsScreenPoint(p)) return true;
    return false;
  };
  if (in->liveKeyDown("space") || pressed(pause_)) paused = !paused;
  if (in->liveKeyDown("f") || pressed(fast_)) fast = !fast;
  showState();
  if (in->liveKeyDown("escape") || pressed(stop_)) stop(w);
}

void ReplayWatch::showState() {
  if (pauseLabel_) pauseLabel_->text = localized(paused ? "replay_watch_resume" : "replay_watch_pause");
  if (fastFace_) fastFace_->color = fast ? Color{1, 0.85f, 0.3f, 1} : Color{0.42f, 0.25f, 0.72f, 1};
}

void ReplayWatch::sceneLoading(World& w, const std::string& name) {
  // The watched round's own scene is the first load; any load after it ends the watch.
  if (!active_) return;
  if (!roundLoaded_) {
    roundLoaded_ = true;
    enterSandbox();
    return;
  }
  pause_ = fast_ = stop_ = nullptr;
  pauseLabel_ = nullptr;
  fastFace_ = nullptr;
  if (auto* p = ReplayPlayer::of(w)) p->cancel(w);
  restore();
}

void ReplayWatch::sceneLoaded(World& w, const std::string& name) {
  if (!active_ || !roundLoaded_) return;
  // A caption over the round says it is a replay and how to drive it.
  GameObject* root = w.createObject("ReplayCaption", nullptr, true);
  root->addComponent<RectTransform>();
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = 50;
  GameObject* text = w.createObject("Text", &root->transform(), true);
  auto* rt = text->addComponent<RectTransform>();
  rt->anchorMin = {0.5f, 1};
  rt->anchorMax = {0.5f, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {1400, 70};
  rt->setAnchoredPosition({0, -150});
  auto* t = text->addComponent<UiText>();
  t->text = "replay_watching";
  if (auto* l = LocalizationManager::instance)
    if (auto v = l->GetLocalizedValue("replay_watching")) t->text = *v;
  t->fontSize = 38;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = {1, 0.85f, 0.3f, 1};
  t->raycastTarget = false;
  // Buttons for a finger. Nothing of them takes the UI's pointer: the recorded touches
  // reach the round's own controls beneath as they did when it was played.
  auto button = [&](const char* name, float x, const char* key, UiText** label, UiImage** face) {
    GameObject* b = panel::child(w, name, root);
    panel::place(b, {230, 84}, {x, -274}, {0.5f, 1});
    UiImage* img = panel::image(b, {0.42f, 0.25f, 0.72f, 1}, "rounded");
    if (face) *face = img;
    GameObject* l = panel::child(w, "Label", b);
    panel::stretch(l, {8, 0});
    UiText* lt = panel::label(l, localized(key), 36, true);
    lt->raycastTarget = false;
    if (label) *label = lt;
    return b;
  };
  pause_ = button("Pause", -260, "replay_watch_pause", &pauseLabel_, nullptr);
  fast_ = button("Fast", 0, "replay_watch_fast", nullptr, &fastFace_);
  stop_ = button("Stop", 260, "replay_watch_stop", nullptr, nullptr);
  w.finishBuilding(*root);
  showState();
}

}  // namespace kv
