// Deterministic mutations of save files, shared by the fuzz target's replay test:
// bit flips, boundary values in bytes and 32-bit fields, cuts, deletions, repeats,
// insertions and splices, the kinds of damage a disk, a transfer or a hand edit does.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kv::testing {

inline std::string mutate(std::string b, std::mt19937& rng, const std::vector<std::string>& corpus) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  int rounds = 1 + static_cast<int>(rng() % 3);
  for (int r = 0; r < rounds; ++r) {
    switch (rng() % 8) {
      case 0:
        if (!b.empty()) b[pick(b.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1: {
        static const uint8_t values[] = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0x7f, 0x80, 0xff};
        if (!b.empty()) b[pick(b.size())] = static_cast<char>(values[pick(sizeof values)]);
        break;
      }
      case 2: {
        static const int32_t values[] = {0, 1, -1, 3, 7, 255, 256, 65536, 0x7fffffff, INT32_MIN, 1 << 20};
        if (b.size() >= 4) {
          int32_t v = values[pick(sizeof values / sizeof values[0])];
          std::memcpy(&b[pick(b.size() - 3)], &v, 4);
        }
        break;
      }
      case 3: b.resize(pick(b.size() + 1)); break;
      case 4: {
        size_t at = pick(b.size() + 1), n = std::min(b.size() - at, pick(64) + 1);
        b.erase(at, n);
        break;
      }
      case 5: {
        size_t at = pick(b.size() + 1), n = std::min(b.size() - at, pick(128) + 1);
        b.insert(pick(b.size() + 1), b.substr(at, n));
        break;
      }
      case 6: {
        std::string junk(pick(16) + 1, '\0');
        for (auto& c : junk) c = static_cast<char>(rng());
        b.insert(pick(b.size() + 1), junk);
        break;
      }
      case 7: {
        const std::string& other = corpus[pick(corpus.size())];
        size_t cut = pick(b.size() + 1), from = pick(other.size() + 1);
        b = b.substr(0, cut) + other.substr(from);
        break;
      }
    }
  }
  return b;
}

}  // namespace kv::testing
