// libFuzzer target for the save-file reader. Seed corpus: tests/fixtures/save.
// Anything that reads as a profile must survive writing and reading again unchanged.
#include <cstddef>
#include <cstdint>

#include "game/profile/save_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::DecodeResult r = kv::decodeProfile({reinterpret_cast<const char*>(data), size});
  if (r.status == kv::DecodeResult::Status::Ok) {
    std::string once = kv::encodeProfile(*r.profile);
    kv::DecodeResult again = kv::decodeProfile(once);
    if (again.status != kv::DecodeResult::Status::Ok || kv::encodeProfile(*again.profile) != once) __builtin_trap();
  }
  return 0;
}
