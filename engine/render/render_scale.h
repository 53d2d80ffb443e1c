// The share of the window's pixels the 3D view is drawn at (the UI always gets every
// pixel), and the governor behind the "automatic" choice: it steps the share down while
// frames miss their time and back up once the frames have room for the larger picture.
// No GL here: the app feeds it frame times, the renderer only takes the resulting share.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kv {

// The preference: 0 automatic, else a percentage from kRenderScaleMin to 100.
inline constexpr const char* kRenderScalePref = "RenderScale";
inline constexpr int kRenderScaleAuto = 0;
inline constexpr int kRenderScaleMin = 50, kRenderScaleMax = 100, kRenderScaleStep = 10;

// A stored or typed value as a setting: "auto"/0 is automatic, 50..100 a fixed share;
// anything else is nullopt.
std::optional<int> parseRenderScale(const std::string& text);
// A stored value that is neither automatic nor in range reads as automatic.
int sanitizeRenderScale(int stored);

class RenderScaleGovernor {
 public:
  // The time one frame may take, in seconds (1/60 when the loop holds 60 per second).
  void setBudget(double seconds) { budget_ = seconds; }
  double budget() const { return budget_; }
  int percent() const { return percent_; }
  // One frame's own work (its wait for the next frame's slot left out); returns the share
  // to draw the next frame at.
  int frame(double workSeconds);

  // A step down when this many of the last kWindow frames missed; a step up when the last
  // kSettle frames would still fit at the larger share. A step down that did not make the
  // frames at least kMinGain faster is taken back and not tried again: where stretching the
  // picture costs what the smaller one saves (software GL), a lower share only blurs.
  static constexpr int kWindow = 30, kMissesToLower = 6, kSettle = 120;
  static constexpr double kMinGain = 0.1;
  // The lowest share steps may go to (raised when a step down did not pay).
  int floor() const { return floor_; }

 private:
  double budget_ = 1.0 / 60;
  int percent_ = kRenderScaleMax;
  int floor_ = kRenderScaleMin;
  double beforeStep_ = 0;  // median work of the frames that led to the last step down; 0: none to judge
  std::vector<double> recent_;  // work times since the last change
};

}  // namespace kv
