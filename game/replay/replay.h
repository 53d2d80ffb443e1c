// A recorded round: everything that enters the world during it, so that playing it again
// gives the same round bit for bit. That is the seed of the random generator, the frame
// clock's state and the screen size when the round's scene was loaded, the profile and
// the settings the round reads, and per frame the frame time and the raw input. Beside
// it the recording keeps what to check a replay against: a small hash of the ball's
// position after every frame, the ball's path every tenth of a second of play (the ghost
// follows it) and the round's outcome.
//
// The file is "KVRP", a format version byte, then the rest deflated. Decoding is strict
// and bounded: replays come from other machines (the leaderboard server checks them).
#pragma once
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace kv {

// The bits of a value as another type of the same size (std::bit_cast, which the browser
// build's C++ library lacks).
template <class To, class From>
To bitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}


// The build that made a replay; a replay plays back exactly only on the same build.
const std::string& replayBuildId();

struct ReplayPref {
  std::string key;
  enum class Type : uint8_t { Int, Float, Text } type = Type::Int;
  int intValue = 0;
  float floatValue = 0;
  std::string text;
  bool operator==(const ReplayPref&) const = default;
};

struct ReplayFrame {
  float dt = 0;  // the frame's unscaled time, as the World took it
  RawInput input;
};

struct ReplayOutcome {
  bool ended = false;
  int gems = 0, totalGems = 0, coins = 0, falls = 0, score = 0;
  float timeLeft = 0;
  std::string wayToEnd;
  Vec3 ballPosition{0, 0, 0};
  long frame = 0;  // the frame (from 1) in which the round ended
  bool operator==(const ReplayOutcome&) const = default;
};

struct Replay {
  static constexpr uint8_t kFormatVersion = 1;
  std::string buildId;
  uint64_t seed = 0;
  int64_t recordedAtUtcTicks = 0;
  std::string scene = "MiniGame";
  int level = 0, difficulty = 0;
  int screenWidth = 1280, screenHeight = 720;
  World::ClockState clock;
  std::vector<ReplayPref> prefs;
  std::string profile;  // the save file's bytes (personal fields cleared); empty: none
  std::vector<ReplayFrame> frames;
  // A 4-bit hash of the ball's position after every fixed step of play, and the frame
  // each step ran in (not stored: a replay finds it again).
  std::vector<uint8_t> ballHashes;
  std::vector<Vec3> path;           // the ball every kGhostSteps fixed steps of play
  ReplayOutcome outcome;

  static constexpr int kGhostSteps = 5;
  // Seconds of play the replay covers (its frames' time).
  double seconds() const;
};

// Rounds raw input to the steps a replay stores (positions to whole pixels, sticks to the
// pad's 1/32767), so that a round sees exactly what its replay will give back.
void quantizeRawInput(RawInput& in);

// A 4-bit hash of the position's exact bits.
uint8_t ballHash(const Vec3& p);

std::string encodeReplay(const Replay& r);
// Nullopt with `error` for bytes that are not a replay of this format, damaged or too big.
std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error = nullptr);

// Bounds the decoder enforces.
inline constexpr size_t kMaxReplayBytes = 4u << 20;      // the file
inline constexpr size_t kMaxReplayInflated = 32u << 20;  // its body once inflated
inline constexpr size_t kMaxReplayFrames = 60u * 60 * 240;  // an hour at 240 frames a second

}  // namespace kv
