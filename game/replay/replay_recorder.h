// Records every round of MiniGame as it is played: from the moment its scene is loaded
// (the random generator is reseeded there with a seed the recording keeps) to the frame
// the ball ends the round, when the replay is kept in the data folder (ReplayStore). A
// round left without an end is dropped. Nothing is recorded while a replay plays.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "game/replay/replay.h"

namespace kv {

class ReplayRecorder final : public System, public InputTap {
 public:
  // Off: nothing is recorded (tests of other things, tools).
  bool enabled = true;
  // Called with each finished recording instead of keeping it (tests); the default keeps it.
  std::function<void(const Replay&)> onFinished;

  static ReplayRecorder* of(World& w) { return w.service<ReplayRecorder>(); }
  bool recording() const { return replay_ != nullptr; }
  // The last finished round and where it was kept (empty when it was not).
  const std::optional<Replay>& last() const { return last_; }
  const std::string& lastPath() const { return lastPath_; }

  // The round was scored (the result screen calls this before it posts the score): the
  // recording ends here and is kept; its bytes, or nullopt when nothing was recorded.
  std::optional<std::string> finishScored(World& w);

  void sceneLoading(World& w, const std::string& name) override;
  void physicsStep(World& w, float dt) override;
  void render(World& w) override;
  void polled(World& w, RawInput& raw) override;

 private:
  void stop(World& w);
  std::optional<std::string> finish(World& w, ReplayOutcome outcome);
  std::unique_ptr<Replay> replay_;
  std::optional<Replay> last_;
  std::string lastPath_;
  long playSteps_ = 0;
  bool onBestCourse_ = false;  // the round being recorded grows on its level's best seed
};

}  // namespace kv
