// The profile as JSON, for the save tool: class and member names as stored, DateTime
// as {"ticks": n, "kind": "Unspecified" | "Utc" | "Local" | "LocalAmbiguous"}, floats
// in their shortest exact form ("NaN", "Infinity", "-Infinity"; a NaN other than the
// usual one as "NaN:0x<bits>"). A statistic stored as something else than an Int32 is
// a text, null or {"Int64": 5}-style {"Kind": value}. Reading is strict: every member
// must be present with the right type and nothing else may be there, so dump -> write
// gives back the same file.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/profile/player_data.h"

namespace kv {

nlohmann::ordered_json profileToJson(const PlayerData& p);
// None, with the reason (naming the member's path) in `error`, when the JSON is not a profile.
std::optional<PlayerData> profileFromJson(const nlohmann::json& j, std::string& error);

}  // namespace kv
