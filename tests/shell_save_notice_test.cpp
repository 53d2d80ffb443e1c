// The player hears, once and in their language, what became of their saved progress:
// a damaged save kept aside (told in the menu at start-up), or progress that cannot be
// saved (told in the round when a save fails); the game goes on either way.
#include "engine/core/files.h"
#include "game/shell/save_notice.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

class SaveNotices : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prefs().setInt("privacy", 1);
  }
  void TearDown() override {
    files::setFaultHookForTesting(nullptr);
    ShellTest::TearDown();
  }
  std::string notice() const { return textOf("SaveNotice/Notification(Clone)"); }
  int notices() const {
    GameObject* holder = find("SaveNotice");
    return holder ? static_cast<int>(holder->transform().childCount()) : -1;
  }
};

TEST_F(SaveNotices, ADamagedSaveIsToldInTheMenuWithWhereItWasKept) {
  prefs().setString("Language", LocalizationManager::EN);
  ASSERT_TRUE(files::writeFileAtomic(SaveLoadManager::PLAYERFILEPATH, "not a save at all"));
  boot();
  ASSERT_TRUE(load("MainMenu")) << logText();
  frames(2);
  std::string kept = SaveLoadManager::PLAYERFILEPATH + ".damaged-1";
  EXPECT_EQ(files::readFile(kept).value_or(""), "not a save at all");
  EXPECT_EQ(notice(),
            "Your saved progress could not be read, so a new profile starts. The damaged file was kept as " + kept + ".");
  seconds(2);
  EXPECT_EQ(textOf("Canvas/PlayButton"), "Play") << "the menu goes on";
  seconds(8);
  EXPECT_EQ(notices(), 0) << "the notice fades out";
  // Once: coming back to the menu tells nothing new.
  ASSERT_TRUE(load("MainMenu"));
  frames(2);
  EXPECT_EQ(notices(), 0);
}

TEST_F(SaveNotices, ASaveFailingInTheRoundIsToldOnceInThePlayersLanguage) {
  prefs().setString("Language", LocalizationManager::LT);
  // The folder takes no new file from here on, as a full or read-only disk would.
  files::setFaultHookForTesting([](std::string_view s) { return s != "open"; });
  boot();
  ASSERT_TRUE(load("MiniGame")) << logText();
  seconds(1);
  ASSERT_EQ(notices(), 1) << logText();
  EXPECT_NE(notice().find("Pažangos nepavyksta išsaugoti į " + SaveLoadManager::PLAYERFILEPATH), std::string::npos)
      << notice();
  EXPECT_TRUE(logged("Progress cannot be saved") || logged("save notice: Pažangos"));
  seconds(10);
  EXPECT_EQ(notices(), 0);
  EXPECT_EQ(world().sceneName(), "MiniGame") << "the round goes on";
}

TEST_F(SaveNotices, EveryCauseHasItsOwnWords) {
  using K = SaveNotice::Kind;
  using C = SaveNotice::Cause;
  struct Case {
    SaveNotice n;
    const char* en;
  } cases[] = {
      {{K::Damaged, C::None, "/d/player.sav.damaged-2", ""}, "was kept as /d/player.sav.damaged-2."},
      {{K::Damaged, C::None, "", "cannot rename: Permission denied"}, "could not be moved aside (permission is denied)"},
      {{K::CannotSave, C::Unreadable, "/d/player.sav", "/d/player.sav is a pipe, not a regular file"},
       "the save file /d/player.sav cannot be read (it is not a regular file)."},
      {{K::CannotSave, C::Unreadable, "/d/player.sav", "cannot open /d/player.sav: Permission denied"},
       "cannot be read (permission is denied)."},
      {{K::CannotSave, C::ReadOnly, "/d/player.sav", "EROFS"}, "the data folder /d is read-only."},
      {{K::CannotSave, C::Full, "/d/player.sav", "ENOSPC"}, "the disk holding /d is full."},
      {{K::CannotSave, C::InUse, "/d", "busy"}, "another copy of the game is using /d."},
      {{K::CannotSave, C::Other, "/d/player.sav", "cannot read: Input/output error"},
       "cannot be saved to /d/player.sav (the disk reported an input/output error)."},
      {{K::CloudDamaged, C::None, "/d/player.sav.cloud-damaged-1", ""}, "It was kept as /d/player.sav.cloud-damaged-1,"},
      {{K::OtherKept, C::None, "/d/player.sav.other-1", ""}, "A copy was kept as /d/player.sav.other-1 before"},
  };
  prefs().setString("Language", LocalizationManager::EN);
  boot();
  ASSERT_TRUE(load("MainMenu"));
  for (const auto& c : cases) EXPECT_NE(SaveNoticePanel::textFor(c.n).find(c.en), std::string::npos) << c.en;
  // Spanish, the default language, has its own texts.
  LocalizationManager::instance->LoadLocalizedText(LocalizationManager::ES);
  EXPECT_EQ(SaveNoticePanel::textFor(cases[4].n),
            "No se puede guardar el progreso: la carpeta de datos /d es de solo lectura.");
  EXPECT_EQ(SaveNoticePanel::storeText(GsStoreTrouble::Locked),
            "Los datos del servicio de juego en este dispositivo (cuentas, partidas en la nube, puntuaciones) no se "
            "pueden usar ahora: otro programa lo está usando. Se dejan intactos y se volverán a usar cuando se resuelva.");
  // One language: the system's English words stay in the log.
  SaveNotice folder{K::CannotSave, C::Unreadable, "/d/player.sav", "/d/player.sav is a folder, not a regular file"};
  EXPECT_EQ(SaveNoticePanel::textFor(folder),
            "No se puede guardar el progreso: el archivo /d/player.sav no se puede leer (no es un archivo normal). Se "
            "deja intacto.");
}

}  // namespace
}  // namespace kv::testing
