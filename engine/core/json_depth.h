// A bound on how deeply arrays and objects nest in JSON text, checked on the raw bytes
// before any parser or copy sees them. The parser copes with deep input, but copying,
// comparing and printing a parsed value recurse once per level, so a hostile file of a
// million '[' would overflow the stack long after parsing succeeded.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Deep enough for every content, language and settings file by a wide margin.
inline constexpr size_t kMaxJsonDepth = 256;

// True when no array or object in `text` is nested more than `maxDepth` levels. Strings
// and // and /* */ comments are skipped, so brackets inside them do not count. The scan
// is a single loop with constant memory; malformed text is left for the parser to judge.
bool jsonDepthWithin(std::string_view text, size_t maxDepth = kMaxJsonDepth);

// The message a reader reports for text that fails jsonDepthWithin.
std::string jsonTooDeepMessage(size_t maxDepth = kMaxJsonDepth);

}  // namespace kv
