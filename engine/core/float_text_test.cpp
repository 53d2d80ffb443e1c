#include "engine/core/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {
namespace {

// The browser's printf-based texts against the library's to_chars, over values that
// catch rounding at the last digit, tiny and huge magnitudes and negative zero.
TEST(FloatText, ThePortableTextReadsBackAsTheSameFloatAndMatchesFixedToChars) {
  const float cases[] = {0.f, -0.f, 1.f, 0.1f, 0.3f, 1.5f, -2.75f, 3.14159265f, 100.f, 1234567.f,
                         16777216.f, 1e-7f, 1.17549435e-38f, 3.4028235e38f, 0.0001f, 123.456f,
                         std::nextafter(1.f, 2.f), std::nextafter(0.1f, 1.f)};
  for (float f : cases) {
    SCOPED_TRACE(f);
    EXPECT_EQ(shortestFloatTextPortable(f, true), shortestFloatText(f, true));
    std::string plain = shortestFloatTextPortable(f);
    EXPECT_EQ(std::strtof(plain.c_str(), nullptr), f) << plain;
    EXPECT_LE(plain.size(), shortestFloatText(f).size() + 4) << plain;  // no needless digits
  }
  EXPECT_EQ(shortestFloatText(0.1f, true), "0.1");
  EXPECT_EQ(shortestFloatText(2.5f), "2.5");
}

}  // namespace
}  // namespace kv
