// The game-service session on a scripted service: sign-in, the merge of the local save
// with the cloud save in every case (checking the file on disk and the service's stored
// bytes afterwards), failures of each step, the "sync" gate and the periodic sync.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"
#include "tests/shell_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

class OnlineSession : public ShellTest {
 protected:
  // A bare world with the fake service; the session is made by `session()`.
  void SetUp() override {
    ShellTest::SetUp();
    world_ = std::make_unique<World>();
    fake_ = &FakeGameService::install(*world_);
  }
  PlayGamesController& session() {
    GameObject* go = world_->createObject("PlayGames");
    pgc_ = go->addComponent<PlayGamesController>();
    return *pgc_;
  }
  // Writes a profile with `coins` as the local save, stamped `minutesAgo` before now.
  PlayerData writeLocal(int coins, int minutesAgo, std::string lastMail = "", std::string mail = "") {
    PlayerData p;
    p.setCoins(coins);
    p.lastMail = std::move(lastMail);
    p.setMail(std::move(mail));
    p.cloudLastSavedDate = clock().fileTimeUtc() - int64_t(minutesAgo) * 60 * kTicksPerSecond;
    EXPECT_TRUE(SaveLoadManager::writeProfileFile(SaveLoadManager::playerFilePath(), p));
    return p;
  }
  // Puts a profile with `coins`, stamped `minutesAgo`, in `user`'s cloud save.
  void writeCloud(const std::string& user, int coins, int minutesAgo) {
    PlayerData p;
    p.setCoins(coins);
    p.cloudLastSavedDate = clock().fileTimeUtc() - int64_t(minutesAgo) * 60 * kTicksPerSecond;
    auto bytes = SaveLoadManager::playerDataToByteArray(&p);
    ASSERT_TRUE(bytes);
    fake_->saves[user]["game_save_data"] = std::vector<uint8_t>(bytes->begin(), bytes->end());
  }
  std::optional<int> localCoins() {
    auto p = SaveLoadManager::LoadPrefs();
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  std::optional<int> cloudCoins(const std::string& user = "u-ana") {
    auto b = fake_->stored(user);
    if (!b) return std::nullopt;
    auto p = SaveLoadManager::byteArrayToPlayerData(std::string(b->begin(), b->end()));
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  std::optional<int> beforeCloudCoins() {
    auto bytes = files::readFile(PlayGamesController::beforeCloudPath());
    if (!bytes) return std::nullopt;
    auto p = SaveLoadManager::byteArrayToPlayerData(*bytes);
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  // Runs one sync to its end (the load, the merge and any upload).
  void sync() {
    pgc_->updatePlayerData();
    for (int i = 0; i < 20 && (pgc_->isProcessing || fake_->pending()); ++i) frames(1);
    frames(2);
  }

  FakeGameService* fake_ = nullptr;
  PlayGamesController* pgc_ = nullptr;
};

TEST_F(OnlineSession, CreationConfiguresAndSignsInOnlyWhenSyncIsOn) {
  session();
  EXPECT_EQ(fake_->configures, 1);
  EXPECT_EQ(fake_->signIns, 0) << "sync 0: no automatic sign-in";
  world_->destroy(&pgc_->gameObject());
  frames(1);

  prefs().setInt("sync", 1);
  session();
  EXPECT_EQ(fake_->signIns, 1);
  frames(3);
  EXPECT_TRUE(pgc_->isAuthenticated());
  EXPECT_TRUE(logged("Welcome Ana"));
}

TEST_F(OnlineSession, FirstSignInTurnsSyncOnAndStartsASync) {
  writeLocal(10, 1);
  session().AuthenticateUser();
  frames(1);
  EXPECT_EQ(prefs().getInt("sync", 0), 1);
  for (int i = 0; i < 10; ++i) frames(1);
  EXPECT_EQ(fake_->opens, 1) << "the load; the upload commits against the version it read";
  EXPECT_EQ(fake_->commits, 1);
  EXPECT_EQ(cloudCoins(), 10);
  EXPECT_TRUE(pgc_->isReady);
}

TEST_F(OnlineSession, SignInFailureIsLoggedAndLeavesSyncOff) {
  fake_->signInFails = true;
  session().AuthenticateUser();
  frames(2);
  EXPECT_FALSE(pgc_->isAuthenticated());
  EXPECT_EQ(prefs().getInt("sync", 0), 0);
  EXPECT_TRUE(logged("Authentication failed"));
}

// The merge decisions: what the local file and the cloud hold afterwards.
TEST_F(OnlineSession, MergeCases) {
  struct Case {
    const char* what;
    std::optional<int> localMinutesAgo;  // none: no local save
    std::optional<int> cloudMinutesAgo;  // none: no cloud save
    bool firstMergeDone;                 // a merge already ran in this session
    int wantLocal;                       // coins on disk afterwards
    std::optional<int> wantCloud;        // coins in the cloud afterwards
    bool adopted;
  };
  // Local profiles hold 10 coins, cloud ones 20.
  const Case cases[] = {
      {"cloud only", std::nullopt, 5, false, 20, 20, true},
      {"local only (no cloud save yet)", 5, std::nullopt, false, 10, 10, false},
      {"cloud newer", 10, 5, true, 20, 20, true},
      {"local newer", 5, 10, true, 10, 10, false},
      {"equal stamps upload the local one", 5, 5, true, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(SaveLoadManager::playerFilePath());
    std::filesystem::remove(PlayGamesController::beforeCloudPath());
    fake_->saves.clear();
    if (c.cloudMinutesAgo) writeCloud("u-ana", 20, *c.cloudMinutesAgo);
    if (c.localMinutesAgo) writeLocal(10, *c.localMinutesAgo);
    fake_->signInNow();
    auto& s = session();
    s.isReady = c.firstMergeDone;
    sync();
    EXPECT_EQ(localCoins(), c.wantLocal);
    EXPECT_EQ(cloudCoins(), c.wantCloud);
    EXPECT_TRUE(s.isReady);
    if (c.adopted && c.localMinutesAgo) EXPECT_EQ(beforeCloudCoins(), 10) << "the replaced save is kept";
    if (!c.adopted) EXPECT_FALSE(files::exists(PlayGamesController::beforeCloudPath()));
    world_->destroy(&s.gameObject());
    frames(1);
  }
}

TEST_F(OnlineSession, AdoptionStampsBothSidesAndLaterSyncsKeepThemEqual) {
  writeLocal(10, 10);
  writeCloud("u-ana", 20, 5);
  fake_->signInNow();
  auto& s = session();
  s.isReady = true;
  sync();
  ASSERT_EQ(localCoins(), 20);
  auto stored = *fake_->stored("u-ana");
  auto cloudStamp = SaveLoadManager::byteArrayToPlayerData(std::string(stored.begin(), stored.end()))->cloudLastSavedDate;
  EXPECT_EQ(s.cloudLastSavedDate, utcTicksFromFileTime(cloudStamp)) << "the status shows when the cloud copy was made";
  EXPECT_TRUE(logged("PGC: Cloud más reciente. Cargando datos desde CLOUD"));
  // Nothing changed on either side since: the next sync reads and commits nothing.
  int commits = fake_->commits;
  sync();
  EXPECT_EQ(fake_->commits, commits);
  EXPECT_EQ(localCoins(), 20);
  // Play on this device: the next sync uploads it.
  auto p = SaveLoadManager::LoadPrefs();
  p->setCoins(21);
  ASSERT_TRUE(SaveLoadManager::SavePrefs(*p));
  sync();
  EXPECT_EQ(fake_->commits, commits + 1);
  EXPECT_EQ(cloudCoins(), 21);
}

TEST_F(OnlineSession, FirstMergeComparesTheStampTheLocalSaveHadAtCreation) {
  // The save was old when the session started; the menu saved it again since.
  writeLocal(10, 30);
  writeCloud("u-ana", 20, 10);
  fake_->signInNow();
  auto& s = session();
  writeLocal(11, 0);
  sync();
  EXPECT_EQ(localCoins(), 20) << "first merge: the creation-time stamp is older than the cloud";
  EXPECT_EQ(beforeCloudCoins(), 11);

  // Without a local save at creation, any cloud profile wins the first merge.
  world_->destroy(&s.gameObject());
  frames(1);
  std::filesystem::remove(SaveLoadManager::playerFilePath());
  writeCloud("u-ana", 30, 60);
  auto& s2 = session();
  EXPECT_EQ(s2.lastLocalSaved, 0);
  writeLocal(12, 0);
  sync();
  EXPECT_EQ(localCoins(), 30);
}

TEST_F(OnlineSession, AProfileOfAnotherAccountIsNeverUploadedToThisOne) {
  // With a cloud profile of the signed-in account: it replaces the local one, whatever
  // the stamps say.
  writeLocal(10, 1, "bo@example.com");
  writeCloud("u-ana", 20, 60);
  fake_->signInNow();
  auto& s = session();
  s.isReady = true;
  sync();
  EXPECT_EQ(localCoins(), 20);
  EXPECT_EQ(cloudCoins(), 20);
  EXPECT_EQ(beforeCloudCoins(), 10);
  world_->destroy(&s.gameObject());
  frames(1);

  // Without one: the local save stays as it is and nothing is committed.
  fake_->saves.clear();
  std::filesystem::remove(PlayGamesController::beforeCloudPath());
  writeLocal(10, 1, "bo@example.com");
  auto before = files::readFile(SaveLoadManager::playerFilePath());
  auto& s2 = session();
  s2.isReady = true;
  int commits = fake_->commits;
  sync();
  EXPECT_EQ(fake_->commits, commits);
  EXPECT_FALSE(fake_->stored("u-ana"));
  EXPECT_EQ(files::readFile(SaveLoadManager::playerFilePath()), before) << "the local save is untouched";
  EXPECT_FALSE(logText().find("bo@example.com") != std::string::npos) << "addresses are masked in the log";

  // The profile's own account (lastMail equal) uploads as usual.
  writeLocal(10, 1, "ana@example.com");
  sync();
  EXPECT_EQ(cloudCoins(), 10);
}

TEST_F(OnlineSession, NoCloudProfileReplacesTheLocalSaveUnlessTheReplacedOneIsKept) {
  writeLocal(10, 10);
  writeCloud("u-ana", 20, 5);
  // Every name a copy could take is a folder: no copy can be written.
  const std::string copies = SaveLoadManager::playerFilePath() + PlayGamesController::kBeforeCloud;
  for (int i = 1; i <= PlayGamesController::kKeptCopies; ++i) std::filesystem::create_directories(copies + std::to_string(i));
  fake_->signInNow();
  auto& s = session();
  s.isReady = true;
  sync();
  EXPECT_EQ(localCoins(), 10) << "the local save is not replaced";
  EXPECT_EQ(cloudCoins(), 20) << "and nothing is uploaded over the cloud profile";
  EXPECT_TRUE(logged("the cloud profile is not adopted", LogLevel::Warning));

  for (int i = 1; i <= PlayGamesController::kKeptCopies; ++i) std::filesystem::remove(copies + std::to_string(i));
  sync();
  EXPECT_EQ(localCoins(), 20);
  EXPECT_EQ(beforeCloudCoins(), 10);
}

TEST_F(OnlineSession, FailedStepsLogClearProcessingAndLoseNothing) {
  struct Case {
    const char* what;
    GsStatus FakeGameService::*step;
    const char* warning;
  };
  const Case cases[] = {
      {"open", &FakeGameService::openStatus, "Error opening Saved Game"},
      {"read", &FakeGameService::readStatus, "Error reading Saved Game"},
      {"commit", &FakeGameService::commitStatus, "Error Saving"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    fake_->saves.clear();
    fake_->commits = 0;
    writeCloud("u-ana", 20, 60);
    writeLocal(10, 1);
    fake_->signInNow();
    fake_->openStatus = fake_->readStatus = fake_->commitStatus = GsStatus::Success;
    fake_->*c.step = GsStatus::Timeout;
    auto& s = session();
    s.isReady = true;
    sync();
    EXPECT_FALSE(s.isProcessing);
    EXPECT_TRUE(logged(c.warning, LogLevel::Warning)) << logText();
    EXPECT_EQ(localCoins(), 10) << "the local save is never lost to a failure";
    // A failed open or read uploads nothing (the cloud may hold newer progress); a
    // failed commit stores nothing.
    EXPECT_EQ(cloudCoins(), 20);
    EXPECT_EQ(fake_->commits, c.step == &FakeGameService::commitStatus ? 1 : 0);
    // The next sync tries again from the start.
    fake_->*c.step = GsStatus::Success;
    int opens = fake_->opens;
    sync();
    EXPECT_GT(fake_->opens, opens);
    EXPECT_EQ(cloudCoins(), 10);
    world_->destroy(&s.gameObject());
    frames(1);
  }
}

TEST_F(OnlineSession, OfflineOrSignedOutLoadsNothing) {
  writeLocal(10, 1);
  fake_->signInNow();
  fake_->online = false;
  auto& s = session();
  auto p = s.updatePlayerData();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getCoins(), 10) << "the local profile comes back at once";
  frames(3);
  EXPECT_EQ(fake_->opens, 0);
  EXPECT_FALSE(s.isReady);

  // Loading while signed out asks for a sign-in instead; it is not retried later.
  fake_->online = true;
  fake_->dropSignIn();
  fake_->signInFails = true;
  s.LoadFromCloud([](const std::optional<std::string>&) { FAIL() << "no load may run"; });
  EXPECT_EQ(fake_->signIns, 1);
  frames(3);
  EXPECT_EQ(fake_->opens, 0);
}

TEST_F(OnlineSession, NeitherLocalNorCloudSavesNothing) {
  fake_->signInNow();
  auto& s = session();
  sync();
  EXPECT_TRUE(logged("PGC: Error al cargar datos local/cloud: ", LogLevel::Warning));
  EXPECT_FALSE(s.isReady);
  EXPECT_EQ(fake_->commits, 0);
  EXPECT_FALSE(files::exists(SaveLoadManager::playerFilePath()));
}

TEST_F(OnlineSession, DamagedCloudBytesCountAsNoCloudProfile) {
  writeLocal(10, 1);
  fake_->saves["u-ana"]["game_save_data"] = {1, 2, 3, 4, 5};
  fake_->signInNow();
  auto& s = session();
  s.isReady = true;
  sync();
  EXPECT_EQ(localCoins(), 10);
  EXPECT_EQ(cloudCoins(), 10) << "the local profile is uploaded over the unreadable bytes";
}

TEST_F(OnlineSession, PeriodicSyncEveryTenSeconds) {
  writeLocal(10, 1);
  fake_->signInNow();
  auto& s = session();
  seconds(9.9);
  EXPECT_EQ(fake_->opens, 0);
  EXPECT_GT(s.timer, 9.5f);
  seconds(0.2);
  EXPECT_LT(s.timer, 1.0f) << "reset at the sync";
  EXPECT_GE(fake_->opens, 1);
  EXPECT_EQ(fake_->commits, 1);
  seconds(10);
  EXPECT_GE(fake_->opens, 2) << "a signed-in session reads the cloud save every 10 s";
  EXPECT_EQ(fake_->commits, 1) << "and commits only what changed";
}

TEST_F(OnlineSession, SyncZeroSendsNothingWhileSignedIn) {
  fake_->signInNow();
  auto& s = session();
  EXPECT_FALSE(s.unlockAchievement("achievement_gold_fever_level_1"));
  EXPECT_FALSE(s.unlockIncrementalAchievement("achievement_gold_fever_level_2", 3));
  EXPECT_FALSE(s.addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, 500));
  EXPECT_FALSE(s.incrementEvent(PlayGamesController::EVENT_LEVELUP));
  frames(2);
  EXPECT_TRUE(fake_->sent.empty());
  // The views are not gated.
  s.showAchievements();
  s.showLeaderBoards();
  EXPECT_EQ(fake_->viewsShown, (std::vector<std::string>{"achievements", "leaderboard leaderboard_best_score"}));

  prefs().setInt("sync", 1);
  EXPECT_TRUE(s.unlockAchievement("achievement_gold_fever_level_1"));
  EXPECT_TRUE(s.unlockIncrementalAchievement("achievement_gold_fever_level_2", 3));
  EXPECT_TRUE(s.addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, 500));
  EXPECT_TRUE(s.incrementEvent(PlayGamesController::EVENT_LEVELUP));
  ASSERT_EQ(fake_->sent.size(), 4u);
  EXPECT_EQ(fake_->sent[0].kind, "progress");
  EXPECT_EQ(fake_->sent[0].amount, 100);
  EXPECT_EQ(fake_->sent[1].amount, 3);
  EXPECT_EQ(fake_->sent[2].amount, 500);
  EXPECT_EQ(fake_->sent[3].id, "event_level_up");
}

TEST(OnlineBase64, RoundTripsAndRejectsWhatIsNotBase64) {
  using P = PlayGamesController;
  const std::pair<std::string, std::string> known[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (auto& [bytes, text] : known) {
    EXPECT_EQ(P::BytesToString(bytes), text);
    EXPECT_EQ(P::StringToBytes(text), bytes);
  }
  EXPECT_EQ(P::BytesToString(std::nullopt), std::nullopt);
  EXPECT_EQ(P::StringToBytes(std::nullopt), std::nullopt);
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "=Zm9"}) EXPECT_EQ(P::StringToBytes(bad), std::nullopt) << bad;
}

TEST(OnlineIds, EighteenAchievementsFromGemsSeekerToChallengeCruisher) {
  auto& ids = PlayGamesController::achievementIds();
  EXPECT_EQ(ids.front(), "achievement_gems_seeker_level_1");
  EXPECT_EQ(ids[5], "achievement_gold_fever_level_3");
  EXPECT_EQ(ids.back(), "achievement_challenge_cruisher_level_3");
}

}  // namespace
}  // namespace kv::testing
