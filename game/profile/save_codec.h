// The profile's stored form: one MS-NRBF object graph rooted at a PlayerData, laid out
// as the standard .NET binary serializer lays out the same classes, so files move
// between the two in both directions. Reading matches classes by name and ignores the
// library name; writing uses kLibraryName.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "game/profile/nrbf_reader.h"
#include "game/profile/player_data.h"

namespace kv {

inline constexpr std::string_view kLibraryName = "Kelvora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

struct DecodeResult {
  enum class Status { Ok, NotProfile, Error };
  Status status = Status::Error;
  std::optional<PlayerData> profile;  // Ok
  std::string rootClass;              // NotProfile: what the root is instead
  std::string error;                  // Error: what is wrong, and where
};

DecodeResult decodeProfile(std::string_view bytes, const nrbf::Limits& limits = {});
std::string encodeProfile(const PlayerData& profile);

}  // namespace kv
