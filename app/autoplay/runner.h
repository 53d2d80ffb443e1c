// The autopilot's runner: sets the profile up for the rounds asked for, plays them one
// after another (waits for the course, presses go, hands each frame of play to the
// driver, leaves the result screen), prints one line per round and a summary, and decides
// the exit status. runAutoplay() in app/autoplay.h is its entry.
#pragma once
#include <string>

namespace kv::app::autoplay {

// How the rounds ended, by the ball's own words for it.
struct Tally {
  int rounds = 0, success = 0, timeOut = 0, deads = 0, resign = 0;
  void add(const std::string& way) {
    ++rounds;
    if (way == "success")
      ++success;
    else if (way == "time out")
      ++timeOut;
    else if (way == "deads")
      ++deads;
    else
      ++resign;
  }
};

}  // namespace kv::app::autoplay
