// libFuzzer target for the settings file reader. Seed corpus: tests/fixtures/prefs.
// Any bytes must read or be refused without a crash, and what reads must come back the
// same after writing it out and reading it again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::Prefs p;  // never opened: nothing touches the disk
  if (!p.readText({reinterpret_cast<const char*>(data), size})) return 0;
  std::string once = p.toText();
  kv::Prefs q;
  if (!q.readText(once) || q.toText() != once) __builtin_trap();
  return 0;
}
