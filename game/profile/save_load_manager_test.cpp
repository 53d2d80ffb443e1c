#include "game/profile/save_load_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "game/profile/profile_test_support.h"
#include "game/profile/save_codec.h"

namespace kv {
namespace {

using testing::ProfileTest;

std::string fixture(const std::string& name) {
  return files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/" + name).value_or("");
}
PlayerData rich() { return *decodeProfile(fixture("rich.sav")).profile; }

class SaveLoadManagerTest : public ProfileTest {
 protected:
  void TearDown() override {
    files::setFaultHookForTesting(nullptr);
    ProfileTest::TearDown();
  }
  void put(const std::string& bytes) { ASSERT_TRUE(files::writeFileAtomic(savePath(), bytes)); }
  std::string onDisk(const std::string& path) { return files::readFile(path).value_or("<missing>"); }
};

TEST_F(SaveLoadManagerTest, NoFileGivesNoProfileAndCreatesNothing) {
  EXPECT_FALSE(SaveLoadManager::LoadPrefs());
  EXPECT_FALSE(files::exists(savePath()));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(SaveLoadManagerTest, SaveStampsTheProfileAndLoadsItBackEqual) {
  PlayerData p = rich();
  clock_->setLocal({2026, 12, 23, 18, 30, 0});
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  EXPECT_EQ(p.cloudLastSavedDate, fileTimeFromUtcTicks(ticksFrom({2026, 12, 23, 18, 30, 0})));
  auto back = SaveLoadManager::LoadPrefs();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  EXPECT_EQ(back->weekChallenge->week.size(), 7u);

  PlayerData noWeek;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(noWeek));
  EXPECT_FALSE(SaveLoadManager::LoadPrefs()->weekChallenge);
}

TEST_F(SaveLoadManagerTest, AnUnreadableFileIsMovedAsideAndTheNewestIsKept) {
  std::string rich = fixture("rich.sav");
  put(rich.substr(0, 17));
  EXPECT_FALSE(SaveLoadManager::LoadPrefs());
  EXPECT_FALSE(files::exists(savePath()));
  EXPECT_EQ(onDisk(savePath() + ".damaged"), rich.substr(0, 17));
  EXPECT_EQ(warnings("unreadable save file (at byte 17: truncated"), 1);

  put(rich.substr(0, 2000));
  EXPECT_FALSE(SaveLoadManager::LoadPrefs());
  EXPECT_EQ(onDisk(savePath() + ".damaged"), rich.substr(0, 2000));

  // The game then starts afresh beside the damaged copy.
  PlayerData p;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  EXPECT_EQ(*SaveLoadManager::LoadPrefs(), p);
}

TEST_F(SaveLoadManagerTest, ANonProfileRootIsLeftInPlace) {
  put(fixture("not_profile.sav"));
  EXPECT_FALSE(SaveLoadManager::LoadPrefs());
  EXPECT_EQ(onDisk(savePath()), fixture("not_profile.sav"));
  EXPECT_FALSE(files::exists(savePath() + ".damaged"));
  EXPECT_EQ(warnings("\"ChallengeObject\", not a profile"), 1);
}

TEST_F(SaveLoadManagerTest, ByteArraysForTheCloud) {
  PlayerData p = rich();
  int64_t stamp = p.cloudLastSavedDate;
  auto bytes = SaveLoadManager::playerDataToByteArray(&p);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(p.cloudLastSavedDate, stamp);
  EXPECT_EQ(*SaveLoadManager::byteArrayToPlayerData(bytes), p);
  EXPECT_FALSE(SaveLoadManager::playerDataToByteArray(nullptr));
  EXPECT_FALSE(SaveLoadManager::byteArrayToPlayerData(std::nullopt));
  EXPECT_EQ(warnings(), 0);

  put(fixture("rich.sav"));
  EXPECT_FALSE(SaveLoadManager::byteArrayToPlayerData(fixture("not_profile.sav")));
  EXPECT_EQ(warnings("not a profile"), 1);
  EXPECT_FALSE(SaveLoadManager::byteArrayToPlayerData(std::string("\x00\x01", 2)));
  EXPECT_EQ(warnings("byteArrayToPlayerData: at byte"), 1);
  EXPECT_EQ(onDisk(savePath()), fixture("rich.sav")) << "the local file is not touched";
}

TEST_F(SaveLoadManagerTest, ASaveInterruptedAtAnyStageLeavesALoadableProfile) {
  PlayerData old;
  old.coins = 1;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(old));
  for (const char* stage : {"open", "write", "fsync", "rename", "dirsync"}) {
    SCOPED_TRACE(stage);
    PlayerData next = *SaveLoadManager::LoadPrefs();
    next.coins += 1;
    std::string failing = stage;
    files::setFaultHookForTesting([&](std::string_view s) { return s != failing; });
    auto r = SaveLoadManager::SavePrefs(next);
    files::setFaultHookForTesting(nullptr);
    auto loaded = SaveLoadManager::LoadPrefs();
    ASSERT_TRUE(loaded) << "a profile is always there";
    if (failing == "dirsync") {
      EXPECT_TRUE(r) << "the file was already replaced";
      EXPECT_EQ(*loaded, next);
    } else {
      EXPECT_FALSE(r);
      EXPECT_FALSE(r.error.empty());
      EXPECT_EQ(loaded->coins, next.coins - 1) << "the previous profile is intact";
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename(), "player.sav") << "no temporary file is left behind";
}

TEST_F(SaveLoadManagerTest, AProfileTooLargeToReadBackIsNotWritten) {
  PlayerData old;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(old));
  PlayerData huge;
  huge.playerName.assign((1u << 20) + 1, 'x');
  auto r = SaveLoadManager::SavePrefs(huge);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("exceeds the limit"), std::string::npos) << r.error;
  EXPECT_EQ(*SaveLoadManager::LoadPrefs(), old);
}

TEST_F(SaveLoadManagerTest, ResetDeletesTheFile) {
  PlayerData p;
  SaveLoadManager::SavePrefs(p);
  SaveLoadManager::resetPlayer();
  EXPECT_FALSE(files::exists(savePath()));
  SaveLoadManager::resetPlayer();  // nothing to delete is fine
  EXPECT_EQ(warnings(), 0);
}

}  // namespace
}  // namespace kv
