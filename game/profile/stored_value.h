// A statistics value as another writer of the save file may have stored it: a wider or
// narrower integer, a float, a text, a null... The game's counters are Int32; anything
// else is kept exactly as read, written back the same way, and read as a number only
// through its text form (as the counters' rules do).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/profile/nrbf_reader.h"

namespace kv {

struct StoredValue {
  nrbf::Prim kind = nrbf::Prim::Null;  // Null, String, or the primitive's kind
  uint64_t bits = 0;                   // a primitive's bits (Char: its code point)
  std::string text;                    // String and Decimal
  bool operator==(const StoredValue&) const = default;

  // The value's text as the .NET side prints it ("True", "7", "2.5"); empty for null.
  std::string textForm() const;
};

// A decimal integer text as int.Parse reads it (spaces around, a sign, digits) when it
// fits an Int32.
std::optional<int32_t> parseDecimalInt32(const std::string& s);

}  // namespace kv
