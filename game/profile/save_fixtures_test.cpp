// Files written by the standard .NET serializer (Mono, tools/save_fixtures) read back
// equal to the values the same program recorded beside them, and files our writer
// made read back in Mono equal to the originals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "game/profile/profile_json.h"
#include "game/profile/save_codec.h"

namespace kv {
namespace {

std::string fixture(const std::string& name) {
  auto bytes = files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/" + name);
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or("");
}

PlayerData expected(const std::string& jsonName) {
  std::string error;
  auto p = profileFromJson(nlohmann::json::parse(fixture(jsonName)), error);
  EXPECT_TRUE(p) << jsonName << ": " << error;
  return p.value_or(PlayerData{});
}

const char* kProfiles[] = {"fresh", "rich", "gone_week", "spare_capacity", "large_stats"};

TEST(SaveFixtures, FilesFromTheStandardSerializerReadBackAsRecorded) {
  for (const char* name : kProfiles) {
    SCOPED_TRACE(name);
    DecodeResult r = decodeProfile(fixture(std::string(name) + ".sav"));
    ASSERT_EQ(r.status, DecodeResult::Status::Ok) << r.error;
    EXPECT_EQ(*r.profile, expected(std::string(name) + ".json"));
    EXPECT_EQ(profileToJson(*r.profile), nlohmann::ordered_json::parse(fixture(std::string(name) + ".json")))
        << "dump form matches the recorded form";
  }
}

TEST(SaveFixtures, SpotChecksOfTheRichProfile) {
  auto p = *decodeProfile(fixture("rich.sav")).profile;
  EXPECT_EQ(p.playerName, "Ñandú Šiauliai ųžuolas — 星 🚀");
  EXPECT_EQ(p.boosterShield, 2147483647);
  EXPECT_EQ(p.boosterSpeed, -2);
  EXPECT_EQ(p.skills.size(), 8u);
  EXPECT_EQ(p.skills[2].value, 0.1f);
  ASSERT_TRUE(p.weekChallenge);
  EXPECT_EQ(p.weekChallenge->endDate, (DateTime{ticksOfDate({2026, 12, 27}), DateTime::Local}));
  EXPECT_TRUE(p.weekChallenge->week[0].gone);
  EXPECT_EQ(p.weekChallenge->week[0].date, DateTime{});
  EXPECT_EQ(p.weekChallenge->week[2].date, (DateTime{ticksOfDate({2026, 12, 23}), DateTime::Local}));
}

TEST(SaveFixtures, ListsWithSpareCapacityAndANullString) {
  auto p = *decodeProfile(fixture("spare_capacity.sav")).profile;
  EXPECT_EQ(p.shopElements.size(), 3u);
  ASSERT_EQ(p.skills.size(), 1u);
  EXPECT_EQ(p.skills[0].description, "") << "a null string reads as empty";
  EXPECT_EQ(p.rewards.size(), 1u);
}

TEST(SaveFixtures, ANonProfileRootIsRecognisedAsSuch) {
  DecodeResult r = decodeProfile(fixture("not_profile.sav"));
  EXPECT_EQ(r.status, DecodeResult::Status::NotProfile) << r.error;
  EXPECT_EQ(r.rootClass, "\"ChallengeObject\"");
}

TEST(SaveFixtures, OurFilesReadInMonoEqualTheOriginals) {
  for (const char* name : kProfiles) {
    SCOPED_TRACE(name);
    PlayerData original = expected(std::string(name) + ".json");
    // The committed files are what Mono read; the writer must still produce them.
    EXPECT_EQ(encodeProfile(original), fixture(std::string("ours/") + name + ".sav"));
    EXPECT_EQ(expected(std::string("ours/") + name + ".mono.json"), original);
  }
}

TEST(SaveFixtures, WithoutTablesToOrderOurBytesEqualTheStandardSerializers) {
  // Hash tables come out in bucket order there, so only graphs without keys can match.
  for (const char* name : {"fresh", "gone_week"}) {
    EXPECT_EQ(encodeProfile(expected(std::string(name) + ".json")), fixture(std::string(name) + ".sav")) << name;
  }
}

}  // namespace
}  // namespace kv
