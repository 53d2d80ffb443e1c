// The one random generator of the engine. Seeded from the OS unless a seed is given
// (--seed, tests). Whole-number draws include the lower and exclude the upper bound;
// fractional draws include both.
#pragma once
#include <cstdint>
#include <random>

namespace kv {

class Random {
 public:
  Random();
  void seed(uint64_t s);
  int range(int lo, int hi);          // [lo, hi); lo when hi <= lo
  float range(float lo, float hi);    // [lo, hi]
  float value();                      // [0, 1]

 private:
  std::mt19937_64 gen_;
};

Random& random();

}  // namespace kv
