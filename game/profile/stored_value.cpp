/*
 * Gives a stored value its text and reads an Int32 back from text. textForm picks the format by
 * kind and takes the raw 64 bits at that kind's own width. parseDecimalInt32 then accepts a text
 * that is wholly a decimal integer in range, so a Boolean's "True" or a Double's "2.5" yields no
 * number, while a Double holding 7 prints "7" and parses as 7.
 */
#include "game/profile/stored_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kv {

using nrbf::Prim;

namespace {

// The lead byte carries the high bits and six go into each following byte: 0xE9 becomes C3 A9.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}

// Whole numbers print as plain digits; the rest only has to read as "not an integer".
std::string realText(double v, double plainBelow) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char b[40];
  if (v == std::floor(v) && std::fabs(v) < plainBelow)
    std::snprintf(b, sizeof b, "%.0f", v);
  else
    std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

}  // namespace

std::string StoredValue::textForm() const {
  switch (kind) {
    case Prim::Null: return "";
    case Prim::String: case Prim::Decimal: return text;
    case Prim::Boolean: return bits ? "True" : "False";
    case Prim::Char: return utf8(static_cast<uint32_t>(bits));
    case Prim::Byte: case Prim::UInt16: case Prim::UInt32: case Prim::UInt64: return std::to_string(bits);
    // Narrowing first brings the sign back: bits 0xFF print as -1 here, but as 255 for a Byte.
    case Prim::SByte: return std::to_string(static_cast<int8_t>(bits));
    case Prim::Int16: return std::to_string(static_cast<int16_t>(bits));
    case Prim::Int32: return std::to_string(static_cast<int32_t>(bits));
    case Prim::Int64: return std::to_string(static_cast<int64_t>(bits));
    case Prim::Single: {
      float f;
      uint32_t b = static_cast<uint32_t>(bits);
      // Copies the bit pattern, since a cast would convert the integer's value: 0x40200000 has to
      // read as 2.5.
      std::memcpy(&f, &b, 4);
      return realText(f, 1e7);
    }
    case Prim::Double: {
      double d;
      std::memcpy(&d, &bits, 8);
      return realText(d, 1e15);
    }
    case Prim::TimeSpan: case Prim::DateTime: return "(" + std::string(nrbf::primName(kind)) + ")";
  }
  return "";
}

std::optional<int32_t> parseDecimalInt32(const std::string& s) {
  size_t i = 0, n = s.size();
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < n && space(s[i])) ++i;
  while (n > i && space(s[n - 1])) --n;
  bool negative = false;
  // Takes one sign at most: "--5" fails on its second sign in the loop, and a lone "-" at the end
  // check below.
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == n) return std::nullopt;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Checking after each digit keeps v far from overflowing on long input. The extra 1 lets
    // "-2147483648" through, and the range check after the loop refuses the same digits without
    // the minus.
    if (v > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace kv
