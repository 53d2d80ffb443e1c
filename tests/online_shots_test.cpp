// Pictures of the online parts of the main menu, drawn by the real renderer offscreen,
// for a person to look at: the account panel signed out and in, the status line's three
// states, the leaderboard and a shared picture, in each language. Runs only when
// KV_ONLINE_SHOTS names a folder to write them to; the rest of the time it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/paths.h"
#include "engine/render/renderer.h"
#include "engine/services/local_game_service.h"
#include "game/online/social_utils.h"
#include "tests/shell_support.h"
#include "tests/support/fake_game_service.h"

namespace kv::testing {
namespace {

// The menu drawn by the renderer offscreen (ShellTest::bootDrawn).
using DrawnMenu = ShellTest;

// The menu's share button on the real renderer: the capture of the drawn frame with the
// game's banner drawn into it at the screen's resolution, clear of every button, written
// to the data folder, handed to the opener, and a notice saying where it went.
TEST_F(DrawnMenu, ShareCapturesTheDrawnScreenWithTheBanner) {
  prefs().setInt("privacy", 1);
  PlayerData p;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = oldConfig ? oldConfig : "";
  ::setenv("XDG_CONFIG_HOME", (dir_ + "/no-config").c_str(), 1);
  const std::string oldData = dataDir();
  setDataDir(dir_);
  std::vector<std::string> opened;
  SocialUtils::setFileOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  bootDrawn(pictureWindow(640, 360));
  ASSERT_TRUE(load("MainMenu"));
  seconds(1);
  tap("Canvas/ShareButton");
  frames(3);
  SocialUtils::setFileOpener(nullptr);
  setDataDir(oldData);
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");

  ASSERT_EQ(opened, (std::vector<std::string>{dir_ + "/shared img.png"}));
  Image shot;
  ASSERT_TRUE(loadImage(opened[0], shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 360);
  EXPECT_FALSE(shown("Canvas/ShareStamp")) << "the banner is only in the picture";
  // The banner's ball, at its centre in the picture (rows stored from the top).
  Rect ball = find("Canvas/ShareStamp/Ball")->getComponent<RectTransform>()->screenRect();
  const uint8_t* px = shot.at(int(ball.center().x), 360 - 1 - int(ball.center().y));
  EXPECT_NEAR(px[0], 0x39, 12);
  EXPECT_NEAR(px[1], 0xd0, 12);
  EXPECT_NEAR(px[2], 0xff, 12);
  // Clear of every button of the menu.
  Rect banner = find("Canvas/ShareStamp")->getComponent<RectTransform>()->screenRect();
  for (auto* b : world().findObjectsOfType<Button>()) {
    Rect r = b->getComponent<RectTransform>()->screenRect();
    bool apart = r.x >= banner.x + banner.width || banner.x >= r.x + r.width || r.y >= banner.y + banner.height ||
                 banner.y >= r.y + r.height;
    EXPECT_TRUE(apart) << "the banner covers " << b->gameObject().transform().path();
  }
  // The player is told where the picture went.
  bool told = false;
  for (auto* t : world().findObjectsOfType<UiText>())
    told |= t->text.find(dir_ + "/shared img.png") != std::string::npos;
  EXPECT_TRUE(told);
}

class OnlineShots : public DrawnMenu {
 protected:
  void shot(const std::string& name) { capture(out_ + "/" + name + "_" + lang_ + ".png"); }
  void start(const std::string& lang, int sync, bool signedIn, bool signInFails = false) {
    tearDownWorld();
    lang_ = lang;
    prefs().deleteAll();
    prefs().setInt("privacy", 1);
    prefs().setInt("sync", sync);
    prefs().setString("Language", "localizedText_" + lang + ".json");
    PlayerData p;
    p.setCoins(1250);
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    bootDrawn(pictureWindow());
    fake_ = &FakeGameService::install(*world_);
    fake_->account = {"u-ana", "Aušra Peralta", "ausra@example.com"};
    // A round avatar: a warm gradient disc on a clear ground.
    Image& a = fake_->avatar;
    a.width = a.height = 96;
    a.pixels.assign(size_t(96) * 96 * 4, 0);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        uint8_t* px = a.at(x, y);
        px[0] = uint8_t(255 - y);
        px[1] = uint8_t(120 + x);
        px[2] = uint8_t(60 + y);
        px[3] = 255;
      }
    if (signedIn) fake_->signInNow();
    fake_->signInFails = signInFails;
    ASSERT_TRUE(load("MainMenu"));
    seconds(1.5);
  }
  void SetUp() override {
    ShellTest::SetUp();
    picturesTo("KV_ONLINE_SHOTS");
  }
  std::string lang_;
  FakeGameService* fake_ = nullptr;
};

TEST_F(OnlineShots, EveryOnlinePartInEachLanguage) {
  for (const std::string lang : {"es", "en", "lt"}) {
    SCOPED_TRACE(lang);
    // Signed out, opted out: the account panel offers the sign-in.
    start(lang, 0, false);
    tap("Canvas/AccountButton");
    frames(20);
    shot("account_signed_out");
    fake_->signInFails = true;
    tap("Canvas/AccountPanel/Box/LoginPanel/SignIn");
    frames(20);
    shot("account_sign_in_failed");

    // Opted in, the service unreachable: red with the countdown.
    start(lang, 1, false, true);
    seconds(3.2);
    shot("status_red");

    // Signed in: the account panel with name and avatar; the status green, then blue.
    start(lang, 1, true);
    seconds(0.5);
    shot("status_green");
    auto& s = PlayGamesController::Instance(*world_);
    s.updatePlayerData();
    bool blue = false;
    world_->service<Renderer>()->requestCapture([&](Image& img) {
      blue = s.isProcessing;
      writePng(out_ + "/status_blue_" + lang + ".png", img);
    });
    frames(1);
    EXPECT_TRUE(blue) << "the picture shows the sync in flight";
    seconds(0.5);
    tap("Canvas/AccountButton");
    frames(20);
    shot("account_signed_in");
    key("escape");

    // The leaderboard with the player seventh.
    auto sc = [](const char* id, int rank, int v) { return GsScore{id, rank, v, std::to_string(v)}; };
    fake_->profiles = {{"u1", "Rita"}, {"u2", "Jonas"}, {"u3", "Marta"}, {"u-ana", "Aušra Peralta"},
                       {"u5", "Eglė"}, {"u6", "Paulo"}, {"u9", "Iñaki"}};
    fake_->topPage = {true, "Best", {sc("u1", 1, 98200), sc("u2", 2, 87410), sc("u3", 3, 80050)}, sc("u-ana", 7, 41200)};
    fake_->playerPage = {true, "Best",
                         {sc("u5", 5, 52300), sc("u-gone", 6, 47000), sc("u-ana", 7, 41200), sc("u6", 8, 39990),
                          sc("u9", 9, 31000)},
                         sc("u-ana", 7, 41200)};
    tap("Canvas/RankingButton");
    frames(20);
    shot("leaderboard");
    key("escape");
    frames(20);

    // Sharing: the capture after the frame, stamped, written where the player finds it.
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/no-config").c_str(), 1);
    const std::string oldData = dataDir();
    setDataDir(dir_);
    tap("Canvas/ShareButton");
    frames(3);
    ASSERT_EQ(SocialUtils::lastSharedPath(), dir_ + "/shared img.png");
    std::filesystem::copy_file(dir_ + "/shared img.png", out_ + "/share_" + lang + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir_ + "/shared img.png");
    setDataDir(oldData);
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// The same parts on the local game service the game ships with: its own accounts,
// avatars and leaderboard in a database in the data folder.
TEST_F(OnlineShots, WithTheLocalService) {
  const std::string oldData = dataDir();
  for (const std::string lang : {"es", "en", "lt"}) {
    SCOPED_TRACE(lang);
    lang_ = lang;
    std::filesystem::remove_all(dir_ + "/svc");
    std::filesystem::create_directories(dir_ + "/svc");
    setDataDir(dir_ + "/svc");
    auto begin = [&](int sync, const char* fault) {
      tearDownWorld();
      prefs().deleteAll();
      prefs().setInt("privacy", 1);
      prefs().setInt("sync", sync);
      prefs().setString("Language", "localizedText_" + lang + ".json");
      prefs().setString("GameServiceFault", fault);
      if (!files::exists(SaveLoadManager::playerFilePath())) {
        PlayerData p;
        p.setCoins(1250);
        ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
      }
      app::Options opt = pictureWindow();
      opt.gameServiceAccount = "Aušra Peralta,ausra@example.com";
      bootDrawn(opt);
      auto* svc = world_->service<LocalGameService>();
      ASSERT_NE(svc, nullptr);
      auto& store = svc->store();
      if (store.accounts().size() < 2) {
        int64_t now = 1798000000000;
        const std::pair<const char*, int> others[] = {{"Rita", 98200}, {"Jonas", 87410}, {"Marta", 80050},
                                                      {"Eglė", 52300}, {"Paulo", 39990}, {"Iñaki", 31000}};
        for (auto& [name, score] : others) {
          auto made = store.createAccount(name, std::string(name) + "@example.org", {});
          ASSERT_EQ(made.status, GsStatus::Success) << made.error;
          store.postScore("leaderboard_best_score", made.id, score, now);
        }
      }
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
    };
    // Opted out: the account panel offers the sign-in.
    begin(0, "");
    tap("Canvas/AccountButton");
    frames(20);
    shot("local_account_signed_out");

    // The service refusing the sign-in: red with the countdown.
    begin(1, "auth");
    seconds(3.2);
    shot("local_status_red");

    // Signed in by the scripted account: green, the panel with the service's avatar.
    begin(1, "");
    seconds(0.5);
    shot("local_status_green");
    tap("Canvas/AccountButton");
    frames(20);
    shot("local_account_signed_in");
    key("escape");
    frames(10);
    // A score of the player between the others, then the leaderboard.
    PlayGamesController::Instance(*world_).addScoreToLeaderBoard("leaderboard_best_score", 45000);
    seconds(0.5);
    tap("Canvas/RankingButton");
    seconds(0.5);
    shot("local_leaderboard");
  }
  setDataDir(oldData);
}

}  // namespace
}  // namespace kv::testing
