// Watching a recorded round in the game: the round's scene is played from the replay in
// a profile, settings and data folder of its own (replays/.watch), so nothing of the
// player's is changed, posted or logged by it; any scene load after it puts the player's
// own back. While it plays, the frame loop asks it for the frame times and its controls:
// Space pauses, F runs it four times as fast, Escape stops it; on-screen buttons under
// the caption do the same for a finger. Kept as a World system.
#pragma once
#include <string>
#include <vector>

#include "game/replay/replay.h"

namespace kv {

class ReplayWatch final : public System {
 public:
  static ReplayWatch* of(World& w) { return w.service<ReplayWatch>(); }
  // True while a watched round's scene is loaded (or about to be).
  static bool watching(World& w);

  // Leaves the current scene for the replay's round. False with `error` when the replay
  // cannot be watched here.
  bool start(World& w, Replay replay, std::string& error);
  // Back to the main menu (Escape, or the end of the replay).
  void stop(World& w);
  bool active() const { return active_; }
  bool paused = false;
  bool fast = false;
  // How many replay frames the loop runs in this one (0 while paused).
  int framesThisTick() const { return !active_ || paused ? 0 : fast ? 4 : 1; }
  // The watch's own keys and on-screen buttons (pause, ×4, stop), read from the live
  // devices: the round itself only sees the recorded input.
  void handleKeys(World& w);
  // The buttons' objects while the watched round is loaded (tests press them).
  GameObject* pauseButton() const { return pause_; }
  GameObject* fastButton() const { return fast_; }
  GameObject* stopButton() const { return stop_; }

  void sceneLoading(World& w, const std::string& name) override;
  void sceneLoaded(World& w, const std::string& name) override;

 private:
  void enterSandbox();
  void showState();
  GameObject* pause_ = nullptr;
  GameObject* fast_ = nullptr;
  GameObject* stop_ = nullptr;
  class UiText* pauseLabel_ = nullptr;
  class UiImage* fastFace_ = nullptr;
  void restore();
  bool active_ = false;      // the sandbox is in place
  bool roundLoaded_ = false;  // the watched round's scene has been loaded
  bool inSandbox_ = false;
  std::string sandbox_;
  std::vector<ReplayPref> prefs_;
  std::string realDataDir_, realPlayerFile_, realPrefs_, realPrefsText_, stoppedWhy_;
  bool realPrefsWritable_ = true;
};

}  // namespace kv
