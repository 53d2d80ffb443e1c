#include "engine/core/float_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace kv {

// The fewest digits that read back as `f`. With `fixed` the text is to_chars'; without,
// the value is, though %g may spell a number in exponent form where to_chars would not.
std::string shortestFloatTextPortable(float f, bool fixed) {
  char buf[64];
  if (fixed) {
    for (int d = 0; d <= 60; ++d) {
      std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(f));
      if (std::strtof(buf, nullptr) == f) return buf;
    }
    return buf;
  }
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
std::string shortestFloatText(float f, bool fixed) { return shortestFloatTextPortable(f, fixed); }
#else
std::string shortestFloatText(float f, bool fixed) {
  char buf[64];
  auto r = fixed ? std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, f);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::to_string(f);
}
#endif

}  // namespace kv
