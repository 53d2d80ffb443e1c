// The local game service's new-account form, opened from the menu's account panel on the
// real scene: its complaints come in the player's language and go once the field they
// were about is changed.
#include "engine/core/paths.h"
#include "engine/services/local_game_service.h"
#include "engine/ui/text_field.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// A window's world (the renderer offscreen): the local service shows its form only where
// someone can answer it.
class AccountForm : public ShellTest {
 protected:
  // The service's database stays in the test's folder.
  void SetUp() override {
    ShellTest::SetUp();
    oldData_ = dataDir();
    setDataDir(dir_);
  }
  void TearDown() override {
    setDataDir(oldData_);
    ShellTest::TearDown();
  }
  std::string oldData_;
  // As a player types: the field focused, the letters from the keyboard.
  void typeInto(TextField* f, const std::string& text) {
    f->select();
    input(*world_).scripted().typeText(text);
    frames(2);
  }
};

TEST_F(AccountForm, ComplaintsAreInThePlayersLanguageAndGoWhenTheFieldChanges) {
  struct Lang {
    const char* file;
    const char* typeName;
    const char* notAnEmail;
  };
  for (Lang l : {Lang{"localizedText_lt.json", "Įrašykite vardą.", "Tai nepanašu į el. pašto adresą (vardas@pavyzdys.lt)."},
                 Lang{"localizedText_es.json", "Escribe un nombre.",
                      "Eso no parece una dirección de correo (nombre@ejemplo.com)."}}) {
    SCOPED_TRACE(l.file);
    tearDownWorld();
    prefs().deleteAll();
    prefs().setInt("privacy", 1);
    prefs().setString("Language", l.file);
    PlayerData p;
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    bootWindow();
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
    tap("Canvas/AccountButton");
    tap("Canvas/AccountPanel/Box/LoginPanel/SignIn");
    frames(3);
    auto* svc = world().service<LocalGameService>();
    ASSERT_NE(svc, nullptr);
    AccountChooser& form = svc->chooser();
    ASSERT_TRUE(form.isOpen());
    ASSERT_TRUE(form.creating()) << "no account yet: the form opens";
    form.create();
    EXPECT_EQ(form.errorText(), l.typeName);
    typeInto(form.nameField(), "Ona");
    EXPECT_EQ(form.errorText(), "") << "the complaint about the name stays after a name is typed";
    typeInto(form.emailField(), "ona at example");
    form.create();
    EXPECT_EQ(form.errorText(), l.notAnEmail);
    typeInto(form.emailField(), "@");
    EXPECT_EQ(form.errorText(), "");
    form.cancel();
    frames(2);
  }
}

}  // namespace
}  // namespace kv::testing
