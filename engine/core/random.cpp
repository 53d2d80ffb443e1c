/*
 * Draws numbers from one 64-bit Mersenne Twister; random() builds the shared instance on first
 * use.
 */
#include "engine/core/random.h"

namespace kv {

Random::Random() : gen_(std::random_device{}()) {}
void Random::seed(uint64_t s) { gen_.seed(s); }

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // The distribution includes both ends, hence hi - 1: range(0, 6) gives 0 to 5.
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(gen_);
}

float Random::range(float lo, float hi) {
  if (hi <= lo) return lo;
  // 2^24 + 1 equally spaced values so both ends can come up.
  uint64_t r = gen_() % ((1u << 24) + 1);
  return lo + (hi - lo) * static_cast<float>(static_cast<double>(r) / (1u << 24));
}

float Random::value() { return range(0.f, 1.f); }

Random& random() {
  static Random r;
  return r;
}

}  // namespace kv
