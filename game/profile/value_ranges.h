// A stored profile holds whatever its file holds: one flipped bit, or another program,
// can put any number in any field. The rules read such values through these helpers,
// each clamped to the range its rule needs, and counters grow saturating instead of
// overflowing. Nothing here changes a field's kind, so a profile saved afterwards is
// still the record the other reader expects.
#pragma once
#include <cstdint>

namespace kv::stored {

// Difficulty runs from 1 to 4: 0 would divide the time budget by zero, a large value
// turns it negative.
constexpr int kMinDifficulty = 1, kMaxDifficulty = 4;
int difficulty(int d);

// Levels start at 1 (below that no piece is allowed on the course). The top lies far past
// what play can reach (about 850,000 rounds won with full scores) and keeps the level
// curve, the level-scaled scores and the result screen's count-up (9 points a frame, so
// about three minutes for a full score there) within bounds.
constexpr int kMaxLevel = 1000;
int level(int L);

// a + b held to the range of the result's type.
int32_t add(int32_t a, int64_t b);
int64_t add64(int64_t a, int64_t b);

// A skill's whole effect (per-level value × level), clamped to what its rule can use:
// finite, not negative (each skill is a bonus), and at most a bound per skill far above
// what a shop sells, so the ball stays playable and the round's clock keeps running out.
float skill(int id, float value);

}  // namespace kv::stored
