// Pictures of every screen a player meets, drawn by the real renderer offscreen, for a
// person to look at: the first run, the account form, the menu and its panels, the
// shop, the dialogs, the round's pause and settings and the result screen, in each
// language and at two screen shapes. Runs only when KV_SCREEN_SHOTS names a folder to
// write them to; the rest of the time it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/paths.h"
#include "engine/physics/install.h"
#include "engine/render/renderer.h"
#include "engine/services/local_game_service.h"
#include "game/ball/player_controller.h"
#include "game/online/social_utils.h"
#include "game/menus/main_panel.h"
#include "game/replay/replay_store.h"
#include "game/results/result_panel.h"
#include "game/results/week_challenge.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

struct Shape {
  int w, h;
};

class ScreenShots : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    picturesTo("KV_SCREEN_SHOTS");
    if (IsSkipped()) return;
    // Everything the game writes (the shared picture, the service's database) stays in
    // the test's folder.
    oldData_ = dataDir();
    setDataDir(dir_);
  }
  void TearDown() override {
    if (!oldData_.empty()) setDataDir(oldData_);
    ShellTest::TearDown();
  }
  std::string oldData_;
  void shot(const std::string& name) {
    frames(2);
    capture(out_ + "/" + name + "_" + lang_ + "_" + std::to_string(w_) + "x" + std::to_string(h_) + ".png");
  }
  // A fresh data folder's prefs with the language chosen; `firstRun` keeps the profile away.
  void begin(bool firstRun, PlayerData* profile = nullptr) {
    tearDownWorld();
    std::filesystem::remove(SaveLoadManager::playerFilePath());
    prefs().deleteAll();
    prefs().setString("Language", "localizedText_" + lang_ + ".json");
    if (!firstRun) {
      prefs().setInt("privacy", 1);
      PlayerData p;
      p.setCoins(1250);
      p.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
      ASSERT_TRUE(SaveLoadManager::SavePrefs(profile ? *profile : p));
    }
    // A window (offscreen), not the screenshot mode: the account form shows only where
    // someone could answer it.
    app::Options opt;
    opt.width = w_;
    opt.height = h_;
    opt.gameServiceAccount = account_;
    opt.ads = "";  // an advert plays, with its countdown
    bootDrawn(opt, true);
  }
  std::string lang_;
  std::string account_;  // the local game service's scripted account; none when empty
  int w_ = 1280, h_ = 720;
};

TEST_F(ScreenShots, EveryScreenInEachLanguageAndShape) {
  // KV_SCREEN_QUICK: English at 1280x720 only, while a screen is being worked on.
  const bool quick = std::getenv("KV_SCREEN_QUICK") != nullptr;
  for (Shape s : {Shape{1280, 720}, Shape{2560, 1080}})
    for (const std::string lang : {"es", "en", "lt"}) {
      if (quick && (lang != "en" || s.w != 1280)) continue;
      SCOPED_TRACE(lang + " " + std::to_string(s.w));
      lang_ = lang;
      w_ = s.w, h_ = s.h;

      // The first run: language, controls, privacy.
      begin(true);
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
      shot("first_language");
      tap("Canvas/FirstLanguage/Box/Next");
      shot("first_controls");
      tap("Canvas/ControlTypeFirstTime/Box/Next");
      shot("first_privacy");
      // Accepted: only now does the automatic sign-in open the account form.
      tap("Canvas/PrivacyPanel/Box/Check");
      tap("Canvas/PrivacyPanel/Box/Agree");
      frames(10);
      shot("first_account_form");
      if (auto* svc = world().service<LocalGameService>(); svc && svc->chooser().isOpen()) svc->chooser().cancel();

      // The account form, opened from the account panel, with its complaint.
      begin(false);
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
      tap("Canvas/AccountButton");
      frames(10);
      shot("account_signed_out");
      tap("Canvas/AccountPanel/Box/LoginPanel/SignIn");
      frames(5);
      if (auto* svc = world().service<LocalGameService>(); svc && svc->chooser().isOpen()) {
        svc->chooser().create();
        frames(2);
        shot("account_form_error");
        svc->chooser().cancel();
      }

      // The menu of a returning player and its panels.
      begin(false);
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
      shot("menu");
      for (const char* b : {"WeekButton", "RewardsButton", "StatsButton", "AccountButton", "SettingsButton",
                            "AboutButton", "RankingButton"}) {
        tap(std::string("Canvas/") + b);
        frames(20);
        shot(std::string("panel_") + b);
        key("escape");
        frames(5);
      }
      // The best rounds, opened from the statistics: three kept levels.
      for (int level : {1, 2, 4}) {
        Replay r;
        r.buildId = replayBuildId();
        r.level = level;
        r.recordedAtUtcTicks = ticksFrom({2027, 1, level, 18, 0, 0});
        r.outcome = {true, 3, 3, 0, 0, 700 + 350 * level, 5, "success", {0, 0, 0}, 600};
        r.frames.assign(size_t(600 + 900 * level), ReplayFrame{1.f / 60, {}});
        ASSERT_TRUE(ReplayStore::keep(r));
      }
      tap("Canvas/StatsButton");
      tap("Canvas/StatsPanel/Box/Player/BestRounds");
      frames(5);
      shot("panel_best_rounds");
      key("escape");
      key("escape");
      std::filesystem::remove_all(ReplayStore::folder());
      // The leaderboard of a synchronising player, and what a row's Watch says when the
      // service keeps no replay for it.
      account_ = "Ana,ana@example.com";
      begin(false);
      prefs().setInt("sync", 1);
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
      if (auto* svc = world().service<LocalGameService>()) {
        svc->reportScore("leaderboard_best_score", 4321, [](bool) {});
        frames(5);
      }
      tap("Canvas/RankingButton");
      frames(20);
      if (find("Canvas/LeaderBoardPanel/Box/Rows/Row1/Watch")) tap("Canvas/LeaderBoardPanel/Box/Rows/Row1/Watch");
      frames(10);
      shot("panel_leaderboard_watch");
      key("escape");
      account_.clear();
      begin(false);
      ASSERT_TRUE(load("MainMenu"));
      seconds(1.5);
      tap("Canvas/ShopButton");
      frames(5);
      shot("shop_main");
      for (const char* page : {"BallsButton", "SkillsButton", "EffectsButton", "ExtrasButton"}) {
        tap(std::string("Canvas/ShopPanel/Box/Main/") + page);
        frames(5);
        shot(std::string("shop_") + page);
        key("escape");
      }
      key("escape");
      key("escape");
      shot("dialog_exit");
      key("escape");
      tap("Canvas/SettingsButton");
      tap("Canvas/SettingsPanel/Box/Reset");
      shot("dialog_delete_account");
      key("escape");
      key("escape");
      // Sharing: the picture with its banner, and the notice saying where it went.
      ::setenv("XDG_CONFIG_HOME", (dir_ + "/no-config").c_str(), 1);
      tap("Canvas/ShareButton");
      frames(3);
      shot("share_notice");
      ::unsetenv("XDG_CONFIG_HOME");
      if (!SocialUtils::lastSharedPath().empty())
        std::filesystem::copy_file(SocialUtils::lastSharedPath(), out_ + "/share_picture_" + lang_ + "_" +
                                   std::to_string(w_) + "x" + std::to_string(h_) + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
      // No lives: the advert offer.
      {
        PlayerData none;
        none.setLivesNumber(0);
        none.setLivesRefillTime(clock_->localTicks());
        none.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
        begin(false, &none);
        ASSERT_TRUE(load("MainMenu"));
        seconds(1.5);
        shot("menu_no_lives");
        tap("Canvas/PlayButton");
        frames(5);
        shot("advert_offer");
        seconds(2);
        shot("advert_offer_clip");
        // The advert itself, from a service that has one ready.
        tap("Canvas/AdsPanel/Box/Watch");
        seconds(1.2);
        shot("advert_playing");
      }
      // The ended week's reward.
      {
        PlayerData ended;
        ended.weekChallenge = ChallengeObject(WeekChallenge::defaultTypeNames(), 1);
        ended.weekChallenge->setEndDate(DateTime::today().addDays(-3));
        ended.weekChallenge->setStars(3);
        begin(false, &ended);
        ASSERT_TRUE(load("MainMenu"));
        seconds(1.5);
        shot("week_reward");
      }

      // The round's result.
      PlayerData p;
      p.setCoins(40);
      p.setLivesNumber(3);
      begin(false, &p);
      ASSERT_TRUE(load("MiniGame"));
      PlayerController* ball = nullptr;
      for (int i = 0; i < 600; ++i) {
        frames(1);
        GameObject* o = world().findWithTag("Player");
        ball = o ? o->getComponent<PlayerController>() : nullptr;
        if (ball && ball->getTotalTime() > 0) break;
      }
      ASSERT_NE(ball, nullptr);
      seconds(1.5);
      shot("round");
      tap("RoundCanvas/GoButton");
      seconds(0.5);
      key("p");
      frames(10);
      shot("round_pause");
      tap("RoundCanvas/PausePanel/BtnSettings");
      frames(10);
      shot("round_settings");
      key("escape");
      key("escape");
      frames(5);
      shot("round_quit");
      key("escape");
      key("p");
      frames(5);
      auto* rp = world().findObjectOfType<ResultPanel>(true);
      rp->gameObject().setActive(true);
      rp->setValues(3, 12, 6, 20, 120, 2, "time out");
      rp->setScore();
      seconds(8);
      shot("result_lost");

      ASSERT_TRUE(load("MiniGame"));
      for (int i = 0; i < 600; ++i) {
        frames(1);
        GameObject* o = world().findWithTag("Player");
        ball = o ? o->getComponent<PlayerController>() : nullptr;
        if (ball && ball->getTotalTime() > 0) break;
      }
      seconds(1.5);
      rp = world().findObjectOfType<ResultPanel>(true);
      rp->gameObject().setActive(true);
      rp->setValues(6, 12, 6, 40, 120, 0, "success");
      rp->setScore();
      seconds(8);
      rp->giftLotery();
      rp->openGiftPanelAction();
      shot("result_gift_panel");
      rp->closeGiftPanelAction();
      seconds(3);
      shot("result_won_gift");
    }
}

}  // namespace
}  // namespace kv::testing
