// Plays a replay: armed with one, it takes over when the replay's scene is loaded
// (seed, frame clock, screen size and from then on the input, frame by frame); the
// frame loop asks it for each frame's time. After every frame it checks the ball
// against the recording, and at the end it compares the round's outcome: the verdict
// names the first frame where the ball's position differs.
#pragma once
#include <optional>
#include <string>

#include "game/replay/replay.h"

namespace kv {

struct ReplayVerdict {
  bool match = false;
  long firstDifferentFrame = 0;  // 0: the ball was where it was recorded in every frame
  ReplayOutcome outcome;         // the replayed round's
  std::string message;
};

class ReplayPlayer final : public System, public InputTap {
 public:
  static ReplayPlayer* of(World& w) { return w.service<ReplayPlayer>(); }

  // The replay starts at the next load of its scene.
  void arm(Replay replay);
  // Stops at once (the verdict stays unset).
  void cancel(World& w);
  bool armed() const { return armed_; }
  bool playing() const { return playing_; }
  const Replay* replay() const { return replay_ ? &*replay_ : nullptr; }
  long frame() const { return frame_; }
  long frameCount() const { return replay_ ? static_cast<long>(replay_->frames.size()) : 0; }
  // The time of the frame to run next (call while playing).
  double nextFrameTime() const;
  // Set once the last frame has run.
  const std::optional<ReplayVerdict>& verdict() const { return verdict_; }

  // The round was scored: its outcome is taken here, as the recording took it.
  void roundScored(World& w);

  void sceneLoading(World& w, const std::string& name) override;
  void physicsStep(World& w, float dt) override;
  void render(World& w) override;
  void polled(World& w, RawInput& raw) override;

 private:
  void finish(World& w);
  std::optional<Replay> replay_;
  bool armed_ = false, playing_ = false;
  long frame_ = 0;  // frames run
  long firstDiff_ = 0;
  size_t step_ = 0;  // fixed steps run
  std::string frameTimeError_;
  std::optional<ReplayOutcome> outcome_;
  std::optional<ReplayVerdict> verdict_;
};

// Adds the recorder and the player to the World (once).
void installReplays(World& w);
// The result screen scored the round: the recording (or the replay) takes its outcome.
// The recording's bytes, to post with the score; nullopt when nothing was recorded.
std::optional<std::string> replayRoundScored(World& w);

}  // namespace kv
