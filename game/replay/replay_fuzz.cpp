// The replay decoder takes bytes from other machines (the server checks posted replays):
// it must refuse or decode anything, never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto r = kv::decodeReplay(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (r) (void)kv::encodeReplay(*r);
  return 0;
}
