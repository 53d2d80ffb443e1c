// What the option parser accepts: the forms a user may write, taken as meant.
#include "app/options.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(Options, AcceptsPlainDecimalsAndDashValuesGivenInline) {
  std::string err;
  auto o = parseOptions({"--autoplay", "3", "--difficulty", "2.5", "--level", "12", "--frames", "0", "--seed",
                         "18446744073709551615", "--data-dir=-odd", "--screenshot=--shot.png"},
                        err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->autoplay, 3);
  EXPECT_FLOAT_EQ(*o->difficulty, 2.5f);
  EXPECT_EQ(*o->level, 12);
  EXPECT_EQ(o->frames, 0);
  EXPECT_EQ(*o->seed, 18446744073709551615ull);
  EXPECT_EQ(o->dataDir, "-odd");
  EXPECT_EQ(o->screenshot, "--shot.png");
}

TEST(Options, RefusesFractionsWithoutDigitsOnBothSides) {
  for (const char* v : {"2.", ".5", "1..2", "-", "4.0.1"}) {
    std::string err;
    EXPECT_FALSE(parseOptions({"--difficulty", v}, err)) << v;
    EXPECT_NE(err.find("--difficulty"), std::string::npos) << v << ": " << err;
  }
}

}  // namespace
}  // namespace kv::app
