// A player's progress through the game's session on the real local game service (SQLite
// in the data folder), one run of the game after another on the same folder, as a player
// with several accounts on one device has it: accounts never mix, a commit based on an
// old version is refused and merged again, damaged or future-dated cloud saves never
// throw progress away, and the status line tells a real sync from none.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/paths.h"
#include "engine/services/local_game_service.h"
#include "engine/ui/ui_system.h"
#include "game/menus/profile_stats.h"
#include "game/online/cloud_choice_panel.h"
#include "game/online/play_games_auth.h"
#include "tests/service_support.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

class LocalProgress : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    oldDataDir_ = dataDir();
    setDataDir(dir_);
  }
  void TearDown() override {
    ShellTest::TearDown();
    setDataDir(oldDataDir_);
  }
  // One run of the game on the folder, signed in as `account` ("Name,email"), in the
  // menu with synchronisation on. The folder's settings file is the game's own.
  void run(const std::string& account) {
    tearDownWorld();
    resetShellStatics();
    SaveLoadManager::resetRunStateForTesting();
    prefs().open(dir_ + "/prefs.json");
    prefs().setInt("privacy", 1);
    prefs().setInt("sync", 1);
    app::Options opt;
    opt.gameServiceAccount = account;
    boot(opt);
    ASSERT_TRUE(load("MainMenu"));
    seconds(1);
  }
  LocalGameService& gs() { return *world().service<LocalGameService>(); }
  PlayGamesController& session() { return *PlayGamesController::current(); }
  // What `email`'s cloud save holds (none when nothing was committed).
  std::optional<PlayerData> cloudOf(const std::string& email) {
    auto id = gs().store().findAccountByEmail(email);
    if (!id) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    if (gs().store().readSavedGame(*id, PlayGamesController::m_saveFileName, bytes) != GsStatus::Success || !bytes)
      return std::nullopt;
    return SaveLoadManager::byteArrayToPlayerData(std::string(bytes->begin(), bytes->end()));
  }
  std::optional<int> cloudCoins(const std::string& email) {
    auto p = cloudOf(email);
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  // Another device's commit to `email`'s cloud save: a profile with `coins`, stamped
  // `secondsFromNow` after now.
  void otherDeviceCommits(const std::string& email, int coins, int64_t secondsFromNow) {
    auto id = gs().store().findAccountByEmail(email);
    ASSERT_TRUE(id);
    GsSavedGame g;
    ASSERT_EQ(gs().store().openSavedGame(*id, PlayGamesController::m_saveFileName, g, 0), GsStatus::Success);
    PlayerData p;
    p.setCoins(coins);
    p.cloudLastSavedDate = clock().fileTimeUtc() + secondsFromNow * kTicksPerSecond;
    auto bytes = *SaveLoadManager::playerDataToByteArray(&p);
    ASSERT_EQ(gs().store().commitSavedGame(*id, g, {bytes.begin(), bytes.end()}, {}, 0), GsStatus::Success);
  }
  void writeLocal(int coins, const std::string& mail = "", int64_t secondsAgo = 60) {
    PlayerData p;
    p.setCoins(coins);
    p.setMail(mail);
    p.cloudLastSavedDate = clock().fileTimeUtc() - secondsAgo * kTicksPerSecond;
    ASSERT_TRUE(SaveLoadManager::writeProfileFile(SaveLoadManager::playerFilePath(), p));
  }
  void earn(int coins) {
    auto p = SaveLoadManager::LoadPrefs();
    ASSERT_TRUE(p);
    p->setCoins(coins);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(*p));
  }
  PlayerData local() {
    auto p = SaveLoadManager::LoadPrefs();
    EXPECT_TRUE(p);
    return p.value_or(PlayerData{});
  }
  std::optional<int> coinsIn(const std::string& path) {
    auto bytes = files::readFile(path);
    auto p = bytes ? SaveLoadManager::byteArrayToPlayerData(*bytes) : std::nullopt;
    return p ? std::optional<int>(p->getCoins()) : std::nullopt;
  }
  std::string kept(const std::string& suffix, int n) { return SaveLoadManager::playerFilePath() + suffix + std::to_string(n); }
  std::string statusText() { return textOf("Canvas/SyncStatus/Date"); }
  // In a window, this device (40 coins, the newer) and the cloud (30 coins, from another
  // device) both changed since the last sync, and a sync has met them.
  void bothSidesChangedInAWindow() {
    run("Ann,ann@example.org");
    PlayGamesController::askOnConflict = true;
    earn(10);
    seconds(11);
    otherDeviceCommits("ann@example.org", 30, -30);
    earn(40);
    seconds(11);
  }
  std::string statsName() {
    auto* stats = world().findObjectOfType<ProfileStats>(true);
    if (!stats || !stats->playerName) return "<no stats panel>";
    stats->refreshData();
    return stats->playerName->text;
  }

  std::string oldDataDir_;
};

TEST_F(LocalProgress, SigningOutOfAnotherAccountsProfileLeavesItsOwner) {
  // Bea's profile, played while Cleo is signed in: kept, not uploaded, and the status
  // line does not claim a sync.
  writeLocal(999, "bea@example.org");
  run("Cleo,cleo@example.org");
  EXPECT_EQ(local().getCoins(), 999);
  EXPECT_FALSE(cloudOf("cleo@example.org"));
  EXPECT_EQ(statusText(), "Sin sincronizar: este perfil es de otra cuenta");
  EXPECT_EQ(statsName(), "Cleo") << "the statistics show the signed-in account's name";

  auto* auth = world().findObjectOfType<PlayGamesAuth>(true);
  ASSERT_NE(auth, nullptr);
  auth->logout();
  EXPECT_EQ(local().lastMail, "") << "Cleo's sign-out does not make Bea's profile Cleo's";
  EXPECT_EQ(local().Mail(), "bea@example.org");

  // Cleo's next sign-in still finds Bea's profile, and still does not upload it.
  run("Cleo,cleo@example.org");
  seconds(11);
  EXPECT_FALSE(cloudOf("cleo@example.org")) << "Bea's 999 coins never reach Cleo's cloud";
  EXPECT_EQ(local().getCoins(), 999);

  // Bea's own sign-out records her as the owner, as before.
  run("Bea,bea@example.org");
  EXPECT_EQ(cloudCoins("bea@example.org"), 999);
  world().findObjectOfType<PlayGamesAuth>(true)->logout();
  EXPECT_EQ(local().lastMail, "bea@example.org");
}

TEST_F(LocalProgress, AScriptedSignInOwnsTheProfileItPlays) {
  // Ann plays on a fresh folder, signed in by the command line, not the panel.
  run("Ann,ann@example.org");
  earn(50);
  seconds(11);
  EXPECT_EQ(local().Mail(), "ann@example.org") << "the sign-in recorded its account as the panel does";
  EXPECT_EQ(local().PlayerName(), "Ann");
  EXPECT_EQ(statsName(), "Ann");
  EXPECT_EQ(cloudCoins("ann@example.org"), 50);

  // Ben on the same folder: Ann's progress is not his to upload.
  run("Ben,ben@example.org");
  seconds(11);
  EXPECT_FALSE(cloudOf("ben@example.org"));
  EXPECT_EQ(local().getCoins(), 50);
  EXPECT_EQ(local().Mail(), "ann@example.org");
  EXPECT_EQ(local().PlayerName(), "Ann") << "Ben's name is not written into Ann's profile";
  EXPECT_EQ(statsName(), "Ben");
}

TEST_F(LocalProgress, ACommitBasedOnAnOldVersionIsMergedAgainAndNothingIsLost) {
  run("Ann,ann@example.org");
  earn(10);
  seconds(11);
  ASSERT_EQ(cloudCoins("ann@example.org"), 10);

  // This device earns 20; the sync opens and reads the cloud save; before it commits,
  // another device commits 77 (a newer profile).
  earn(20);
  ASSERT_TRUE(session().syncNow());
  frames(2);  // the open, then the read answered
  otherDeviceCommits("ann@example.org", 77, 5);
  frames(30);

  EXPECT_TRUE(logged("the cloud save changed since it was read"));
  EXPECT_TRUE(logged("both changed since the last sync"));
  EXPECT_EQ(cloudCoins("ann@example.org"), 77) << "the other device's commit is not written over";
  EXPECT_EQ(local().getCoins(), 77) << "the newer one is kept";
  EXPECT_EQ(coinsIn(kept(PlayGamesController::kBeforeCloud, 1)), 20) << "and this device's 20 kept beside the save";
}

TEST_F(LocalProgress, BothSidesChangedKeepsTheNewerAndTheOtherAsACopy) {
  // Local newer than the cloud: the cloud's profile is kept before it is replaced.
  run("Ann,ann@example.org");
  earn(10);
  seconds(11);
  otherDeviceCommits("ann@example.org", 30, -30);
  earn(40);
  seconds(11);
  EXPECT_EQ(cloudCoins("ann@example.org"), 40);
  EXPECT_EQ(local().getCoins(), 40);
  EXPECT_EQ(coinsIn(kept(PlayGamesController::kCloudReplaced, 1)), 30);

  // Five copies of each kind at most: the oldest makes room.
  for (int i = 0; i < 7; ++i) {
    otherDeviceCommits("ann@example.org", 100 + i, -30);
    earn(200 + i);
    seconds(11);
  }
  EXPECT_TRUE(files::exists(kept(PlayGamesController::kCloudReplaced, 5)));
  EXPECT_FALSE(files::exists(kept(PlayGamesController::kCloudReplaced, 6)));
  EXPECT_EQ(coinsIn(SaveLoadManager::newestCopy(PlayGamesController::kCloudReplaced)), 106);
  EXPECT_EQ(cloudCoins("ann@example.org"), 206);
}

// In a window the player chooses; the newer side is preselected and the other is kept.
TEST_F(LocalProgress, InAWindowThePlayerChoosesWhichProgressToKeep) {
  ASSERT_NO_FATAL_FAILURE(bothSidesChangedInAWindow());
  auto* panel = world().findObjectOfType<CloudChoicePanel>();
  ASSERT_NE(panel, nullptr) << "both changed: the question is put";
  EXPECT_EQ(statusText(), "Sin sincronizar: elige qué progreso conservar") << "the menu's language is Spanish";
  EXPECT_EQ(uiSystem(world())->focused(), panel->keepLocalButton()) << "the newer one, this device's, is preselected";
  std::vector<std::string> texts;
  for (auto* t : panel->gameObject().getComponentsInChildren<UiText>(true)) texts.push_back(t->text);
  auto has = [&](const std::string& part) {
    for (auto& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Dos versiones de tu progreso"));
  EXPECT_TRUE(has("40 monedas")) << "this device's card";
  EXPECT_TRUE(has("30 monedas")) << "the cloud's card";
  EXPECT_TRUE(has("más reciente"));
  seconds(11);
  EXPECT_EQ(cloudCoins("ann@example.org"), 30) << "nothing is synchronised while the question is open";
  EXPECT_EQ(local().getCoins(), 40);

  // The player keeps the cloud's, the older one: this device's is kept aside.
  panel->keepCloudButton()->onClick.invoke();
  frames(3);
  EXPECT_EQ(local().getCoins(), 30);
  EXPECT_EQ(coinsIn(kept(PlayGamesController::kBeforeCloud, 1)), 40);
  EXPECT_EQ(world().findObjectOfType<CloudChoicePanel>(), nullptr);
  seconds(11);
  EXPECT_EQ(cloudCoins("ann@example.org"), 30);
  EXPECT_TRUE(statusText().rfind("Última sincronización: ", 0) == 0) << statusText();
  PlayGamesController::askOnConflict = false;
}

// Back answers nothing: the question closes without a choice (nothing is replaced, nothing
// synchronised, the menu's quit question does not open behind it, its buttons work again),
// and it is put again when the menu next opens.
TEST_F(LocalProgress, BackPutsTheQuestionOffUntilTheMenuOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(bothSidesChangedInAWindow());
  ASSERT_NE(world().findObjectOfType<CloudChoicePanel>(), nullptr);
  EXPECT_FALSE(find("Canvas/PlayButton")->getComponent<Button>()->interactable) << "the menu waits behind it";
  key("escape");
  frames(3);
  EXPECT_EQ(world().findObjectOfType<CloudChoicePanel>(), nullptr) << "Back closes the question";
  EXPECT_FALSE(shown("Canvas/ExitPanel")) << "Back is the question's, not the quit's";
  EXPECT_TRUE(find("Canvas/PlayButton")->getComponent<Button>()->interactable);
  seconds(22);
  EXPECT_EQ(world().findObjectOfType<CloudChoicePanel>(), nullptr) << "not put again while this menu stays";
  EXPECT_EQ(local().getCoins(), 40) << "nothing chosen: both sides stay as they were";
  EXPECT_EQ(cloudCoins("ann@example.org"), 30);
  EXPECT_FALSE(files::exists(kept(PlayGamesController::kBeforeCloud, 1)));
  EXPECT_EQ(statusText(), "Sin sincronizar: elige qué progreso conservar");

  ASSERT_TRUE(load("MainMenu"));
  frames(3);
  auto* again = world().findObjectOfType<CloudChoicePanel>();
  ASSERT_NE(again, nullptr) << "the menu opens again: so does the question";
  again->keepLocalButton()->onClick.invoke();
  seconds(2);
  EXPECT_EQ(cloudCoins("ann@example.org"), 40);
  EXPECT_EQ(coinsIn(kept(PlayGamesController::kCloudReplaced, 1)), 30);
  PlayGamesController::askOnConflict = false;
}

TEST(CloudChoiceTexts, EachLanguageHasTheQuestionsWords) {
  for (const char* lang : {"es", "en", "lt"}) {
    auto text = files::readFile(std::string(KV_SOURCE_DIR) + "/content/lang/localizedText_" + lang + ".json");
    ASSERT_TRUE(text);
    for (const char* key : {"cloud_conflict_title", "cloud_conflict_text", "cloud_conflict_device", "cloud_conflict_cloud",
                            "cloud_conflict_newer", "cloud_conflict_details", "cloud_conflict_keep", "sync_choose"})
      EXPECT_NE(text->find(std::string("\"") + key + "\""), std::string::npos) << lang << ": " << key;
  }
}

TEST_F(LocalProgress, ACloudSaveThatDoesNotDecodeIsKeptToldAndThenReplaced) {
  run("Ann,ann@example.org");
  earn(10);
  seconds(11);
  auto id = gs().store().findAccountByEmail("ann@example.org");
  GsSavedGame g;
  ASSERT_EQ(gs().store().openSavedGame(*id, PlayGamesController::m_saveFileName, g, 0), GsStatus::Success);
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
  ASSERT_EQ(gs().store().commitSavedGame(*id, g, junk, {}, 0), GsStatus::Success);
  earn(11);
  seconds(11);
  EXPECT_EQ(files::readFile(kept(PlayGamesController::kCloudDamaged, 1)), std::string(junk.begin(), junk.end()));
  EXPECT_TRUE(logged("save notice: La copia en la nube de tu progreso no se podía leer")) << logText();
  EXPECT_EQ(cloudCoins("ann@example.org"), 11) << "then this device's profile is uploaded";
}

TEST_F(LocalProgress, ACloudStampFromTheFutureIsAdoptedOnceNotAtEverySync) {
  run("Ann,ann@example.org");
  earn(10);
  seconds(11);
  otherDeviceCommits("ann@example.org", 500, int64_t(5) * 365 * 86400);
  seconds(11);
  ASSERT_EQ(local().getCoins(), 500) << "only the cloud changed: it is adopted";
  earn(600);
  seconds(11);
  EXPECT_EQ(local().getCoins(), 600) << "rounds played since are not thrown away";
  EXPECT_EQ(cloudCoins("ann@example.org"), 600);
  seconds(11);
  EXPECT_EQ(local().getCoins(), 600);

  // With no sync behind it, a stamp years ahead counts as now: a local save of a minute
  // ago still loses, a local save stamped after "now" wins.
  EXPECT_EQ(PlayGamesController::trustedTicks(utcTicksFromFileTime(clock().fileTimeUtc()) + 400 * kTicksPerDay),
            utcTicksFromFileTime(clock().fileTimeUtc()));
  const int64_t soon = utcTicksFromFileTime(clock().fileTimeUtc()) + 3600 * kTicksPerSecond;
  EXPECT_EQ(PlayGamesController::trustedTicks(soon), soon) << "within a day a stamp is trusted";
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

std::map<std::string, std::string> folderContents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = files::readFile(e.path().string()).value_or("?");
  return out;
}

// A second game on a folder another one owns runs, and writes nothing there: no save,
// no kept copy of a save it would have replaced, no settings, no game-service change.
TEST(SecondGame, WritesNothingInTheFolderTheFirstOneOwns) {
  const std::string d = serviceTempDir("kv-second");
  // The folder as a running first game has it: its game-service database open, Ann's
  // old local profile, a newer one of hers in the local service's cloud, settings that
  // synchronise.
  GameServiceStore store;
  {
    ASSERT_TRUE(store.open(d + "/game_service.db"));
    auto ann = store.createAccount("Ann", "ann@example.org", {});
    ASSERT_TRUE(store.setSignedInAccount(ann.id));
    PlayerData cloud;
    cloud.setCoins(300);
    cloud.setMail("ann@example.org");
    cloud.cloudLastSavedDate = clock().fileTimeUtc();
    auto bytes = *SaveLoadManager::playerDataToByteArray(&cloud);
    GsSavedGame g;
    ASSERT_EQ(store.openSavedGame(ann.id, PlayGamesController::m_saveFileName, g, 0), GsStatus::Success);
    ASSERT_EQ(store.commitSavedGame(ann.id, g, {bytes.begin(), bytes.end()}, {}, 0), GsStatus::Success);
  }
  PlayerData local;
  local.setCoins(100);
  local.setMail("ann@example.org");
  local.cloudLastSavedDate = clock().fileTimeUtc() - 3600 * kTicksPerSecond;
  ASSERT_TRUE(SaveLoadManager::writeProfileFile(d + "/player.sav", local));
  ASSERT_TRUE(files::writeFileAtomic(d + "/prefs.json", nlohmann::json{{"int", {{"sync", 1}, {"privacy", 1}}}}.dump()));
  const auto before = folderContents(d);

  files::FolderLock first = files::FolderLock::take(d);  // the first game
  ASSERT_TRUE(first.held());
  int rc = runArgv({KV_KELVORA_BIN, "--headless", "--frames", "900", "--data-dir", d, "--game-service-account",
                    "Ann,ann@example.org", "--lang", "en", "--content-dir", std::string(KV_SOURCE_DIR) + "/content"},
                   d + "/../second-" + std::to_string(::getpid()) + ".log");
  EXPECT_EQ(rc, 0);
  auto after = folderContents(d);
  auto was = before;
  // The lock is the first game's; the database's shared-memory index is how readers and
  // the writer see each other, not data.
  for (auto* m : {&after, &was}) {
    m->erase(".lock");
    m->erase("game_service.db-shm");
  }
  for (auto& [name, bytes] : after)
    EXPECT_TRUE(was.count(name) && was[name] == bytes) << name << " was written by the second game";
  for (auto& [name, bytes] : was) EXPECT_TRUE(after.count(name)) << name << " went missing";
  std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace kv::testing
