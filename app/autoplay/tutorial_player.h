// The autopilot in the tutorial: it gives each step's dialog a moment on screen and closes
// it with its button, plays every exercise through the driver (the on-screen stick and the
// camera buttons, as in a round), and once lets the last exercise's clock run out on
// purpose, so that the repeat is played too. It decides nothing about the round the
// tutorial leads into: the runner plays that one as any other.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "app/autoplay/driver.h"

namespace kv::app::autoplay {

class TutorialPlayer {
 public:
  TutorialPlayer(World& w, ScreenNavigator& nav, Driver& driver) : w_(w), nav_(nav), driver_(driver) {}
  enum class State { Playing, Done, Failed };
  // One frame's hands, before the frame runs. Done once the round scene has taken over.
  State step(long frame);
  const std::string& error() const { return error_; }

  // The steps whose dialogs were read, in order (text index 9 for a repeat of step 7).
  std::vector<int> texts;
  int exercises = 0;  // exercises begun
  int repeats = 0;    // the last exercise laid out again after its clock ran out

 private:
  State fail(const std::string& why) {
    error_ = why;
    return State::Failed;
  }
  World& w_;
  ScreenNavigator& nav_;
  Driver& driver_;
  RoundView view_;
  bool learned_ = false, inExercise_ = false, closedLast_ = false;
  bool letClockRunOut_ = true;  // the first attempt at the last exercise is left to fail
  int dialogStep_ = -100;       // the step whose dialog is being read
  int pressedFor_ = -100;       // the dialog whose button was pressed last
  long dialogFrom_ = 0, exerciseFrom_ = 0, pressedAt_ = 0;
  std::string error_;
  bool trace_ = std::getenv("KV_AUTOPLAY_TRACE") != nullptr;  // when each dialog and exercise begins
};

}  // namespace kv::app::autoplay
