/*
 * Measures the nesting of JSON text in one pass, counting open brackets outside strings and
 * comments, and words the error for text that goes too deep.
 */
#include "engine/core/json_depth.h"

namespace kv {

bool jsonDepthWithin(std::string_view text, size_t maxDepth) {
  size_t depth = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '"') {
      // Skip to the closing quote; a backslash escapes the next byte.
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return true;  // unterminated: the parser says so
      // Rests on the closing slash, which the loop's own increment then passes.
      i = end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      // A stray closer at depth zero is ignored, as the unsigned count would wrap round and fail
      // the text.
      if (depth > 0) --depth;
    }
  }
  return true;
}

std::string jsonTooDeepMessage(size_t maxDepth) {
  return "arrays and objects nested more than " + std::to_string(maxDepth) + " levels deep";
}

}  // namespace kv
