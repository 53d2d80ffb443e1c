// The fuzz target's path in the ordinary test run (and under the sanitizers): the seed
// corpus and a few thousand deterministic mutations of it go through the reader; each
// is rejected with a message or reads as a profile that writes and reads back the same.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "game/profile/save_codec.h"
#include "game/profile/save_codec_mutation.h"

namespace kv {
namespace {

std::vector<std::string> corpus() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save"))
    if (e.path().extension() == ".sav") out.push_back(files::readFile(e.path().string()).value());
  return out;
}

// What the fuzz target checks, with the failing input's size in the message.
void check(const std::string& input) {
  DecodeResult r = decodeProfile(input);
  switch (r.status) {
    case DecodeResult::Status::Error: ASSERT_FALSE(r.error.empty()); break;
    case DecodeResult::Status::NotProfile: ASSERT_FALSE(r.rootClass.empty()); break;
    case DecodeResult::Status::Ok: {
      std::string once = encodeProfile(*r.profile);
      DecodeResult again = decodeProfile(once);
      ASSERT_EQ(again.status, DecodeResult::Status::Ok) << again.error << " (input of " << input.size() << " bytes)";
      ASSERT_EQ(encodeProfile(*again.profile), once);
    }
  }
}

TEST(SaveCodecFuzzReplay, SeedCorpus) {
  auto seeds = corpus();
  ASSERT_GE(seeds.size(), 11u);
  int profiles = 0;
  for (const auto& s : seeds) {
    check(s);
    profiles += decodeProfile(s).status == DecodeResult::Status::Ok;
  }
  EXPECT_EQ(profiles, static_cast<int>(seeds.size()) - 1) << "all but the non-profile root read";
}

TEST(SaveCodecFuzzReplay, DeterministicMutations) {
  auto seeds = corpus();
  std::mt19937 rng(20261223);
  int rejected = 0, total = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    // Fewer rounds on the large table, which costs more per decode.
    int n = seeds[i].size() > 20000 ? 150 : 400;
    for (int k = 0; k < n; ++k, ++total) {
      std::string m = testing::mutate(seeds[i], rng, seeds);
      check(m);
      if (::testing::Test::HasFatalFailure()) return;
      rejected += decodeProfile(m).status == DecodeResult::Status::Error;
    }
  }
  // Most damage must be caught; a profile that still reads is fine only if stable.
  EXPECT_GT(rejected, total / 2);
}

}  // namespace
}  // namespace kv
