// Judges a grown course for a ball that must not fall: every piece joined to the start
// through level connectors (so every gem platform can be reached and left again), the
// ball's headroom clear above every deck (nothing of another piece within reach, so no
// pocket under a crossing piece), each possible start point free above and resting on its
// own platform, and every band of disappearing tiles crossable on foot from either end.
// It looks only at the placed pieces, with ray casts against single colliders, so it runs
// on the generator alone, headless, in a few milliseconds a course.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/course/headroom.h"

namespace kv {

class ModularWorldGenerator;
class Dissapear;

struct CourseVerdict {
  int pieces = 0;
  int gems = 0;      // gem platforms on the course
  int joins = 0;     // connector pairs that meet
  std::vector<std::string> faults;  // one readable line each
  bool ok() const { return faults.empty(); }
};

CourseVerdict judgeCourse(ModularWorldGenerator& generator, float headroom = kBallHeadroom);

// A band of disappearing tiles laid out along one line, in its own track coordinates.
struct BandTrack {
  std::vector<std::pair<float, float>> solid;  // always underfoot
  std::vector<std::pair<float, float>> tiles;  // in band order
  float hideSpeed = 1;
  int offset = 3;
  float from = 0, to = 0;  // the two ends of the piece
};

// The track of a Dissapear on its piece, from the piece's entry connector to its other one.
BandTrack bandTrackOf(Dissapear& band);

// True when a ball that rolls at most `speed` units a second, and may stop wherever it has
// ground, can get from `from` to `to` (or back, `forward` false) without a moment over a gap.
bool bandCrossable(const BandTrack& track, bool forward, float speed);

}  // namespace kv
