/*
 * Feeds a recorded round back into the World and judges whether it came out the same. Arming only
 * stores the replay; loading its scene restores the starting state and claims the input tap. From
 * then on each frame passes through polled, which swaps in the recorded input, any physics steps,
 * which compare ball hashes, and render, which advances frame_. So frame_ is the index of the
 * running frame until render, and the number of frames run after it. The outcome is taken once,
 * and finish turns it and the collected differences into the verdict.
 */
#include "game/replay/replay_player.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/replay/replay_screen.h"
#include "game/ball/player_controller.h"
#include "game/replay/replay_ghost.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_watch.h"
#include "game/replay/round_outcome.h"

namespace kv {

namespace {

std::string fmtf(float v) {
  // Nine significant digits tell any two different floats apart, so a mismatch in the last bit
  // still shows in the message.
  char b[48];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}

std::string fmtv(const Vec3& v) { return "(" + fmtf(v.x) + ", " + fmtf(v.y) + ", " + fmtf(v.z) + ")"; }

// Compares bits, not values: 0 and -0 count as different, while a NaN equals a NaN with the same
// bits.
bool same(float a, float b) { return bitCast<uint32_t>(a) == bitCast<uint32_t>(b); }

// What differs between the recorded and the replayed outcome, in words.
std::string differences(const ReplayOutcome& want, const ReplayOutcome& got) {
  std::string d;
  auto add = [&](const std::string& what) { d += (d.empty() ? "" : "; ") + what; };
  // Takes the recorded value first and the replayed one second: num("gems", 7, 5) adds "gems 5
  // instead of 7".
  auto num = [&](const char* name, long a, long b) {
    if (a != b) add(std::string(name) + " " + std::to_string(b) + " instead of " + std::to_string(a));
  };
  num("gems", want.gems, got.gems);
  num("falls", want.falls, got.falls);
  num("score", want.score, got.score);
  num("coins", want.coins, got.coins);
  num("end frame", want.frame, got.frame);
  if (!same(want.timeLeft, got.timeLeft)) add("time left " + fmtf(got.timeLeft) + " instead of " + fmtf(want.timeLeft));
  if (want.wayToEnd != got.wayToEnd) add("ended '" + got.wayToEnd + "' instead of '" + want.wayToEnd + "'");
  const Vec3 &a = want.ballPosition, &b = got.ballPosition;
  if (!same(a.x, b.x) || !same(a.y, b.y) || !same(a.z, b.z))
    add("final ball position " + fmtv(b) + " instead of " + fmtv(a));
  return d;
}

}  // namespace

void ReplayPlayer::arm(Replay replay) {
  replay_ = std::move(replay);
  armed_ = true;
  playing_ = false;
  frame_ = firstDiff_ = 0;
  step_ = 0;
  frameTimeError_.clear();
  outcome_.reset();
  verdict_.reset();
}

void ReplayPlayer::cancel(World& w) {
  // The recorder uses the same tap, so it is released only if this player holds it.
  if (Input* in = w.service<Input>(); in && in->tap() == this) in->setTap(nullptr);
  armed_ = playing_ = false;
}

double ReplayPlayer::nextFrameTime() const {
  // Without a frame to replay, a plain sixtieth of a second keeps the loop going.
  if (!replay_ || frame_ >= frameCount()) return 1.0 / 60;
  return replay_->frames[static_cast<size_t>(frame_)].dt;
}

void ReplayPlayer::sceneLoading(World& w, const std::string& name) {
  if (playing_) {
    // The round's own scene left before the replay's end.
    finish(w);
    return;
  }
  if (!armed_ || name != replay_->scene) return;
  // Disarmed before the input is looked up: if there is none, the replay is dropped and must be
  // armed again.
  armed_ = false;
  Input* in = w.service<Input>();
  if (!in) {
    logError("replay: no input to play into");
    return;
  }
  // Seed, clock and input state are set while the scene is still loading, at the same point where
  // the recorder captured them, so whatever the load draws from the generator repeats.
  random().seed(replay_->seed);
  setReplayScreenSize(replay_->screenWidth, replay_->screenHeight);
  w.setClockState(replay_->clock);
  in->resetFrameState();
  in->setTap(this);
  playing_ = true;
}

void ReplayPlayer::polled(World& w, RawInput& raw) {
  if (!playing_ || frame_ >= frameCount()) return;
  const ReplayFrame& f = replay_->frames[static_cast<size_t>(frame_)];
  // Only the first wrong frame time is kept; it is reported even if the outcome matches.
  if (frameTimeError_.empty() && !same(w.time().unscaledDeltaTime, f.dt))
    frameTimeError_ = "frame " + std::to_string(frame_ + 1) + " ran " + fmtf(w.time().unscaledDeltaTime) +
                      " s instead of " + fmtf(f.dt) + " s";
  // The live devices' keys stay readable through Input::liveKeyDown.
  raw = f.input;
}

void ReplayPlayer::physicsStep(World& w, float) {
  if (!playing_ || outcome_) return;  // the recording ended where the round was scored
  PlayerController* ball = roundBall(w);
  // A step without a ball hashes to 0, as in the recorder, so such steps compare equal.
  const uint8_t h = ball ? ballHash(ball->transform().position()) : 0;
  const size_t i = step_++;
  // frame_ + 1 because frames are reported from 1 and 0 means no difference. A step beyond the
  // recorded ones also counts: with 300 hashes, index 300 is a difference.
  if (firstDiff_ == 0 && (i >= replay_->ballHashes.size() || replay_->ballHashes[i] != h)) firstDiff_ = frame_ + 1;
}

void ReplayPlayer::render(World& w) {
  if (!playing_) return;
  ++frame_;
  // Catches a round that ended without being scored. frame_ is already advanced here, whereas
  // roundScored runs before that and passes frame_ + 1; both give the same number for the same
  // frame.
  if (!outcome_) outcome_ = roundOutcome(w, frame_);
  if (frame_ >= frameCount()) finish(w);
}

void ReplayPlayer::finish(World& w) {
  if (Input* in = w.service<Input>(); in && in->tap() == this) in->setTap(nullptr);
  playing_ = false;
  ReplayVerdict v;
  v.firstDifferentFrame = firstDiff_;
  const ReplayOutcome& want = replay_->outcome;
  std::string where = firstDiff_ > 0 ? "the ball's position first differs at frame " + std::to_string(firstDiff_) +
                                           " of " + std::to_string(frameCount())
                                     : "the ball was where it was recorded in every frame";
  // Reached when the scene was left early; the outcome is then not compared and match stays false.
  if (frame_ < frameCount()) {
    v.message = "the round's scene was left at frame " + std::to_string(frame_) + " of " + std::to_string(frameCount());
  } else if (!outcome_) {
    v.message = "the round did not end; " + where;
  } else {
    v.outcome = *outcome_;
    std::string d = differences(want, *outcome_);
    if (!frameTimeError_.empty()) d += (d.empty() ? "" : "; ") + frameTimeError_;
    // Extra steps already set firstDiff_, so this finds a replay that ran too few, such as 298
    // instead of 300 with every hash equal.
    if (d.empty() && firstDiff_ == 0 && step_ != replay_->ballHashes.size())
      d = std::to_string(step_) + " physics steps instead of " + std::to_string(replay_->ballHashes.size());
    if (d.empty() && firstDiff_ == 0) {
      v.match = true;
      v.message = "match";
    } else {
      v.message = (d.empty() ? std::string("the outcome matches but ") : d + "; ") + where;
    }
  }
  logInfo("replay: " + v.message);
  verdict_ = std::move(v);
}

void ReplayPlayer::roundScored(World& w) {
  // Does nothing if the outcome is already taken, so the first one stands.
  if (playing_ && !outcome_) outcome_ = roundOutcome(w, frame_ + 1);
}

std::optional<std::string> replayRoundScored(World& w) {
  if (auto* p = ReplayPlayer::of(w)) p->roundScored(w);
  // With no recording under way, as while a replay plays, finishScored returns nullopt and there
  // are no bytes to post.
  if (auto* r = ReplayRecorder::of(w)) return r->finishScored(w);
  return std::nullopt;
}

void installReplays(World& w) {
  // The watch first: leaving a watched round puts the player's profile back before the
  // recorder looks at it for the next round.
  if (!w.service<ReplayWatch>()) w.addSystem(std::make_unique<ReplayWatch>());
  if (!w.service<ReplayRecorder>()) w.addSystem(std::make_unique<ReplayRecorder>());
  if (!w.service<ReplayPlayer>()) w.addSystem(std::make_unique<ReplayPlayer>());
  if (!w.service<ReplayGhost>()) w.addSystem(std::make_unique<ReplayGhost>());
}

}  // namespace kv
