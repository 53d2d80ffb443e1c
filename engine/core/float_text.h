// The shortest decimal text that reads back as the same float, as std::to_chars writes
// it; also where the C++ library has no floating-point to_chars (the browser build's).
#pragma once
#include <string>

namespace kv {

// Scientific notation where it is shorter (as to_chars without a format), or always
// plain digits with a point (`fixed`, as to_chars with chars_format::fixed).
std::string shortestFloatText(float f, bool fixed = false);

// The same through the C library's printf and strtof, as the browser build does it; kept
// apart so that the desktop's tests hold it against to_chars.
std::string shortestFloatTextPortable(float f, bool fixed = false);

}  // namespace kv
