/*
 * Drives SaveLoadManager against files in the fixture's folder and checks both what the calls
 * return and what is left on disk. Stored fixtures supply encoded bytes, and a fault hook makes a
 * chosen stage of a file operation fail. The manager's run state is static, so within a test the
 * order of put, load, save and takeNotice matters. resetRunStateForTesting() plays the part of
 * starting the game again over the same folder.
 */
#include "game/profile/save_load_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "engine/core/files.h"
#include "game/profile/profile_test_support.h"
#include "game/profile/save_codec.h"

namespace kv {
namespace {

using testing::ProfileTest;

// A fixture that cannot be read comes back as an empty string, with no error of its own.
std::string fixture(const std::string& name) {
  return files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/" + name).value_or("");
}
// Dereferenced unchecked, so rich.sav has to decode as a profile.
PlayerData rich() { return *decodeProfile(fixture("rich.sav")).profile; }

class SaveLoadManagerTest : public ProfileTest {
 public:
  using ProfileTest::savePath;
  void TearDown() override {
    // A test that leaves early at a failed ASSERT skips its own clearing of the hook; this keeps
    // the fault from reaching the next test.
    files::setFaultHookForTesting(nullptr);
    ProfileTest::TearDown();
  }
  // A failed ASSERT returns from put() alone, so the test calling it carries on.
  void put(const std::string& bytes) { ASSERT_TRUE(files::writeFileAtomic(savePath(), bytes)); }
  // The placeholder tells a missing file from an empty one in comparisons.
  std::string onDisk(const std::string& path) { return files::readFile(path).value_or("<missing>"); }
};

TEST_F(SaveLoadManagerTest, NoFileGivesNoProfileAndCreatesNothing) {
  EXPECT_FALSE(SaveLoadManager::LoadPrefs());
  EXPECT_FALSE(files::exists(savePath()));
  // Goes further than the check above: no copy, probe or temporary file may appear either.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(SaveLoadManagerTest, SaveStampsTheProfileAndLoadsItBackEqual) {
  PlayerData p = rich();
  clock_->setLocal({2026, 12, 23, 18, 30, 0});
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  // The local time set above is taken as UTC here, so this holds for a test clock with no offset.
  EXPECT_EQ(p.cloudLastSavedDate, fileTimeFromUtcTicks(ticksFrom({2026, 12, 23, 18, 30, 0})));
  auto back = SaveLoadManager::LoadPrefs();
  ASSERT_TRUE(back);
  // Comparing with p works because SavePrefs wrote the new stamp into p itself; a fresh rich()
  // would carry the stamp of the fixture.
  EXPECT_EQ(*back, p);
  EXPECT_EQ(back->weekChallenge->week.size(), 7u);

  // Saved over a file that has a week challenge, so this also shows that none of the old content
  // lingers.
  PlayerData noWeek;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(noWeek));
  EXPECT_FALSE(SaveLoadManager::LoadPrefs()->weekChallenge);
}

TEST_F(SaveLoadManagerTest, EveryDamagedFileIsKeptAsideUpToTheBound) {
  std::string rich = fixture("rich.sav");
  // Bytes that do not decode, each of a different kind of damage.
  std::vector<std::string> damage = {rich.substr(0, 17), rich.substr(0, 2000), "garbage",
                                     std::string(SaveLoadManager::kMaxFileBytes + 1, '\0')};
  for (size_t i = 0; i < damage.size(); ++i) {
    SCOPED_TRACE(i);
    // The path is free again on each pass because the load before it moved the file aside.
    put(damage[i]);
    LoadReport r = SaveLoadManager::Load();
    EXPECT_EQ(r.outcome, LoadReport::Outcome::Damaged);
    EXPECT_FALSE(r.profile);
    EXPECT_FALSE(files::exists(savePath()));
    std::string kept = savePath() + ".damaged-" + std::to_string(i + 1);
    EXPECT_EQ(r.keptAs, kept);
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes, more than 16 MiB for
    // the last sample.
    EXPECT_TRUE(onDisk(kept) == damage[i]) << "an earlier copy is never overwritten";
  }
  // The first sample was cut to 17 bytes, so its error names byte 17. A count of one also shows
  // that no other sample is reported as truncated there.
  EXPECT_EQ(warnings("damaged save file (at byte 17: truncated"), 1);
  for (size_t i = 0; i < damage.size(); ++i)
    EXPECT_EQ(onDisk(savePath() + ".damaged-" + std::to_string(i + 1)).size(), damage[i].size());

  // The player hears of it once, with the place of the first copy.
  auto n = SaveLoadManager::takeNotice();
  ASSERT_TRUE(n);
  EXPECT_EQ(n->kind, SaveNotice::Kind::Damaged);
  EXPECT_EQ(n->path, savePath() + ".damaged-1");
  EXPECT_FALSE(SaveLoadManager::takeNotice());

  // Past the bound the oldest copy makes room; the count stays bounded.
  for (int i = 0; i < SaveLoadManager::kMaxKeptCopies; ++i) {
    // Four copies exist already, so passes 0 to 5 fill numbers 5 to 10 and passes 6 to 9 each push
    // out the oldest: 14 damaged files, 10 kept.
    put("more damage " + std::to_string(i));
    EXPECT_EQ(SaveLoadManager::Load().outcome, LoadReport::Outcome::Damaged);
  }
  int copies = 0;
  // Adds a bool, so each name other than player.sav counts as one, a stray temporary file
  // included.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) copies += e.path().filename() != "player.sav";
  EXPECT_EQ(copies, SaveLoadManager::kMaxKeptCopies);

  // The game then starts afresh beside the damaged copies.
  PlayerData p;
  // Moving the bytes aside leaves saving on, so no reset of the run state is needed before this
  // save.
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  EXPECT_EQ(*SaveLoadManager::LoadPrefs(), p);
}

// A save that cannot be read is not damage: it stays, byte for byte, and nothing is
// written over it while the game runs. (Permissions do not stop root, so the fixtures
// are an I/O error, a folder and a pipe in the file's place.)
TEST_F(SaveLoadManagerTest, AnUnreadableFileStaysAndIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(SaveLoadManagerTest&)> make;
    bool bytes;  // a regular file whose bytes can be compared afterwards
  } cases[] = {
      {"read error",
       [](SaveLoadManagerTest& t) {
         t.put(fixture("rich.sav"));
         // The hook returns false for the stage that is to fail. It is set after put(), so the
         // file is written without interference.
         files::setFaultHookForTesting([](std::string_view s) { return s != "read"; });
       },
       true},
      {"folder", [](SaveLoadManagerTest& t) { std::filesystem::create_directories(t.savePath() + "/x"); }, false},
      {"pipe", [](SaveLoadManagerTest& t) { ASSERT_EQ(::mkfifo(t.savePath().c_str(), 0644), 0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path may hold a folder with content from the case before, hence remove_all. The reset
    // that follows keeps that case's stop reason and told notice from answering for this one.
    std::filesystem::remove_all(savePath());
    SaveLoadManager::resetRunStateForTesting();
    c.make(*this);
    LoadReport r = SaveLoadManager::Load();
    EXPECT_EQ(r.outcome, LoadReport::Outcome::Unreadable);
    EXPECT_FALSE(r.error.empty());
    PlayerData fresh;
    auto saved = SaveLoadManager::SavePrefs(fresh);
    EXPECT_FALSE(saved);
    // These words come from the refusal in store(), which shows that the save gave up before any
    // write was tried.
    EXPECT_NE(saved.error.find("not being saved"), std::string::npos) << saved.error;
    // A reset is the other way to lose the file, so it has to leave it too; the exists check below
    // covers it.
    SaveLoadManager::resetPlayer();
    // Taken off before the comparison, because onDisk() reads through the same files functions.
    files::setFaultHookForTesting(nullptr);
    EXPECT_TRUE(files::exists(savePath()));
    if (c.bytes) EXPECT_TRUE(onDisk(savePath()) == fixture("rich.sav")) << "left exactly as it was";
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename(), "player.sav") << "nothing moved aside";
    auto n = SaveLoadManager::takeNotice();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->kind, SaveNotice::Kind::CannotSave);
    EXPECT_EQ(n->cause, SaveNotice::Cause::Unreadable);
    EXPECT_EQ(n->path, savePath());
    EXPECT_FALSE(SaveLoadManager::takeNotice()) << "told once";
  }
  // Once readable again (the next run), the profile is all there.
  SaveLoadManager::resetRunStateForTesting();
  // The last case left a pipe at the path; it is cleared away so that a regular file can take its
  // place.
  std::filesystem::remove_all(savePath());
  put(fixture("rich.sav"));
  EXPECT_EQ(SaveLoadManager::Load().outcome, LoadReport::Outcome::Ok);
}

TEST_F(SaveLoadManagerTest, ADamagedFileThatCannotBeMovedAsideStaysAndIsNotSavedOver) {
  // Every name for a kept copy is taken by a folder that cannot be removed.
  for (int i = 1; i <= SaveLoadManager::kMaxKeptCopies; ++i)
    std::filesystem::create_directories(savePath() + ".damaged-" + std::to_string(i) + "/full");
  // All ten names are taken, and keptName() cannot remove the oldest because it is a folder with
  // content, so the rename finds its target still occupied.
  put("garbage");
  LoadReport r = SaveLoadManager::Load();
  EXPECT_EQ(r.outcome, LoadReport::Outcome::Damaged);
  EXPECT_TRUE(r.keptAs.empty());
  EXPECT_EQ(onDisk(savePath()), "garbage");
  PlayerData p;
  EXPECT_FALSE(SaveLoadManager::SavePrefs(p));
  SaveLoadManager::resetPlayer();
  EXPECT_EQ(onDisk(savePath()), "garbage") << "neither deleted nor replaced";
  auto n = SaveLoadManager::takeNotice();
  ASSERT_TRUE(n);
  // The kind is Damaged and not CannotSave, since damaged() sets the stop reason without going
  // through stopSaving().
  EXPECT_EQ(n->kind, SaveNotice::Kind::Damaged);
  EXPECT_TRUE(n->path.empty()) << "nothing was kept aside: the file stayed";
}

TEST_F(SaveLoadManagerTest, ANonProfileRootIsLeftInPlaceAndCopiedBeforeTheFirstSave) {
  put(fixture("not_profile.sav"));
  EXPECT_EQ(SaveLoadManager::Load().outcome, LoadReport::Outcome::NotProfile);
  // The load on its own must not copy or move anything; the copy is looked for after the save.
  EXPECT_EQ(onDisk(savePath()), fixture("not_profile.sav"));
  EXPECT_EQ(warnings("\"ChallengeObject\", not a profile"), 1);
  PlayerData p;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  EXPECT_EQ(onDisk(savePath() + ".other-1"), fixture("not_profile.sav"));
  EXPECT_EQ(*SaveLoadManager::LoadPrefs(), p);
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  EXPECT_FALSE(files::exists(savePath() + ".other-2")) << "one copy, before the first save only";

  // A save with no load before it judges the file too.
  SaveLoadManager::resetRunStateForTesting();
  // The reset also forgot that the file had been examined, so the save below has to do it before
  // replacing these bytes.
  put(fixture("not_profile.sav"));
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  // Number 1 is still taken by the copy from the first half, which the reset did not touch on
  // disk.
  EXPECT_EQ(onDisk(savePath() + ".other-2"), fixture("not_profile.sav"));
  // The notice about .other-1 was never taken, but the reset emptied the queue, so the one found
  // here belongs to the second copy.
  auto told = SaveLoadManager::takeNotice();
  ASSERT_TRUE(told) << "the player hears where the copy went";
  EXPECT_EQ(told->kind, SaveNotice::Kind::OtherKept);
  EXPECT_EQ(told->path, savePath() + ".other-2");
}

TEST_F(SaveLoadManagerTest, AFailedSaveTellsThePlayerOnceWhy) {
  struct Case {
    int code;
    SaveNotice::Cause cause;
  } cases[] = {{EROFS, SaveNotice::Cause::ReadOnly}, {EACCES, SaveNotice::Cause::ReadOnly},
               {ENOSPC, SaveNotice::Cause::Full},    {EDQUOT, SaveNotice::Cause::Full},
               {EIO, SaveNotice::Cause::Other},      {0, SaveNotice::Cause::Other}};
  for (const auto& c : cases) EXPECT_EQ(SaveLoadManager::causeOf(c.code), c.cause) << c.code;

  PlayerData p;
  files::setFaultHookForTesting([](std::string_view s) { return s != "open"; });
  EXPECT_FALSE(SaveLoadManager::SavePrefs(p));
  // Fails the same way again to show that the second notice is dropped; the queue is found empty
  // after one take.
  EXPECT_FALSE(SaveLoadManager::SavePrefs(p));
  files::setFaultHookForTesting(nullptr);
  auto n = SaveLoadManager::takeNotice();
  ASSERT_TRUE(n);
  EXPECT_EQ(n->kind, SaveNotice::Kind::CannotSave);
  EXPECT_NE(n->detail.find("injected failure"), std::string::npos);
  EXPECT_FALSE(SaveLoadManager::takeNotice());
  EXPECT_TRUE(SaveLoadManager::SavePrefs(p)) << "a passing trouble does not stop saving";
}

TEST_F(SaveLoadManagerTest, ByteArraysForTheCloud) {
  PlayerData p = rich();
  int64_t stamp = p.cloudLastSavedDate;
  auto bytes = SaveLoadManager::playerDataToByteArray(&p);
  ASSERT_TRUE(bytes);
  // Encoding for the cloud must not stamp the profile the way SavePrefs does.
  EXPECT_EQ(p.cloudLastSavedDate, stamp);
  EXPECT_EQ(*SaveLoadManager::byteArrayToPlayerData(bytes), p);
  EXPECT_FALSE(SaveLoadManager::playerDataToByteArray(nullptr));
  EXPECT_FALSE(SaveLoadManager::byteArrayToPlayerData(std::nullopt));
  EXPECT_EQ(warnings(), 0);

  // A good local profile is put in place so that the last check can show that failing cloud bytes
  // neither move nor replace it.
  put(fixture("rich.sav"));
  EXPECT_FALSE(SaveLoadManager::byteArrayToPlayerData(fixture("not_profile.sav")));
  EXPECT_EQ(warnings("not a profile"), 1);
  // The length is passed because the first byte is zero; without it the string would end up empty.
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
    // Starts from what is on disk. The first four stages leave 1 coin there, so next holds 2 on
    // each of the five passes, and the "dirsync" pass is the one that keeps it.
    PlayerData next = *SaveLoadManager::LoadPrefs();
    next.coins += 1;
    std::string failing = stage;
    files::setFaultHookForTesting([&](std::string_view s) { return s != failing; });
    auto r = SaveLoadManager::SavePrefs(next);
    files::setFaultHookForTesting(nullptr);
    auto loaded = SaveLoadManager::LoadPrefs();
    ASSERT_TRUE(loaded) << "a profile is always there";
    // This stage comes after the rename, so the new bytes already stand under the final name and
    // the save counts as done.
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

// What a kill in the middle of a save leaves (its temporary file) goes at the next start;
// nothing else beside the save file does.
TEST_F(SaveLoadManagerTest, TheTemporaryFileOfAKilledSaveIsRemovedAtTheNextStart) {
  PlayerData p;
  p.coins = 3;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  // Three neighbours of the save file: a regular file with digits after .tmp, one with letters,
  // and a folder with digits. The first alone passes all the tests in checkAtStart().
  ASSERT_TRUE(files::writeFileAtomic(savePath() + ".tmp482913", "half a save"));
  ASSERT_TRUE(files::writeFileAtomic(savePath() + ".tmpnotes", "the player's own"));
  std::filesystem::create_directories(savePath() + ".tmp77");
  SaveLoadManager::resetRunStateForTesting();
  SaveLoadManager::checkAtStart();
  EXPECT_FALSE(files::exists(savePath() + ".tmp482913"));
  EXPECT_TRUE(files::exists(savePath() + ".tmpnotes"));
  EXPECT_TRUE(std::filesystem::is_directory(savePath() + ".tmp77"));
  EXPECT_EQ(SaveLoadManager::LoadPrefs()->coins, 3);
}

TEST_F(SaveLoadManagerTest, AProfileTooLargeToReadBackIsNotWritten) {
  PlayerData old;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(old));
  PlayerData huge;
  // One character more than 1,048,576, far below the 16 MiB allowed for a file, so it is the
  // length of a single text that is refused.
  huge.playerName.assign((1u << 20) + 1, 'x');
  auto r = SaveLoadManager::SavePrefs(huge);
  EXPECT_FALSE(r);
  // The phrase is the decoder's, passed on inside the message: writeProfileFile() finds the limit
  // by decoding its own output before it touches the file.
  EXPECT_NE(r.error.find("exceeds the limit"), std::string::npos) << r.error;
  EXPECT_EQ(*SaveLoadManager::LoadPrefs(), old);
}

TEST_F(SaveLoadManagerTest, ResetDeletesTheFile) {
  PlayerData p;
  SaveLoadManager::SavePrefs(p);
  SaveLoadManager::resetPlayer();
  EXPECT_FALSE(files::exists(savePath()));
  SaveLoadManager::resetPlayer();  // nothing to delete is fine
  // resetPlayer() logs any failed removal, so no warnings means that removing a missing file
  // counts as success.
  EXPECT_EQ(warnings(), 0);
}

}  // namespace
}  // namespace kv
