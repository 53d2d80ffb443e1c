#include "app/autoplay/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/autoplay.h"
#include "app/autoplay/driver.h"
#include "app/autoplay/screen_navigator.h"
#include "app/autoplay/tutorial_player.h"
#include "app/frame_stats.h"
#include "engine/anim/animator.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ball/player_controller.h"
#include "game/course/modular_world_generator.h"
#include "game/menus/pause_menu.h"
#include "game/profile/save_load_manager.h"
#include "game/results/result_panel.h"

namespace kv::app {
namespace autoplay {
namespace {

class Runner {
 public:
  Runner(World& w, const Options& o, bool headless)
      : w_(w), opt_(o), headless_(headless), fps_(o.frameRate > 0 ? o.frameRate : 60), nav_(w), driver_(w, nav_, o.human) {}

  int run() {
    long rounds = opt_.autoplay;
    if (opt_.difficulty && (*opt_.difficulty < 1 || *opt_.difficulty > 4)) {
      std::fprintf(stderr, "kelvora: --difficulty for the autopilot runs from 1 to 4\n");
      return 2;
    }
    prepareProfile();
    // Every round starts from the main menu, through its buttons, as a player's does;
    // asked to start in the tutorial, the first round is the one the tutorial leads into.
    const bool tutorial = opt_.scene == "Tutorial";
    if (!w_.loadSceneNow(tutorial ? "Tutorial" : "MainMenu")) {
      std::fprintf(stderr, "kelvora: the %s could not be loaded\n", tutorial ? "tutorial" : "main menu");
      return 1;
    }
    int failures = 0;
    if (tutorial && !playTutorial()) {
      releaseAll();
      return 1;
    }
    for (long k = 1; k <= rounds && !w_.quitRequested(); ++k) {
      if (!playRound(int(k), k == rounds)) {
        ++failures;
        break;
      }
    }
    releaseAll();
    std::printf("summary rounds=%d success=%d time_out=%d deads=%d resign=%d\n", tally_.rounds, tally_.success,
                tally_.timeOut, tally_.deads, tally_.resign);
    if (opt_.stats) {
      stats_.print();
      std::printf("pace frames=%llu interval_ms_p50=%.3f interval_ms_p99=%.3f\n",
                  static_cast<unsigned long long>(pace_.count()), pace_.percentile(0.5), pace_.percentile(0.99));
    }
    std::fflush(stdout);
    // A run whose saves all failed (a full disk, a folder that refuses writes) kept
    // nothing of what it played: that is a failure, and its cause is the save's error.
    if (saves_.tried > 0 && saves_.failed == saves_.tried) {
      std::fprintf(stderr, "kelvora: the autopilot could not save the profile (%d of %d saves failed): %s\n",
                   saves_.failed, saves_.tried, saves_.lastError.c_str());
      return 1;
    }
    if (!SaveLoadManager::LoadPrefs()) {
      if (!files::exists(SaveLoadManager::playerFilePath()))
        std::fprintf(stderr, "kelvora: no profile on disk after the autopilot%s%s\n",
                     saves_.lastError.empty() ? "" : ": ", saves_.lastError.c_str());
      else
        std::fprintf(stderr, "kelvora: the profile on disk is unreadable after the autopilot\n");
      return 1;
    }
    if (failures) return 1;
    return tally_.rounds < rounds && !w_.quitRequested() ? 1 : 0;
  }

 private:
  // The autopilot's own set-up of the profile before a round: the level and difficulty
  // asked for. Lives are the menu's business: out of them, the autopilot watches the
  // advert as a player would. Without a profile and nothing asked, the menu makes one.
  void prepareProfile() {
    auto stored = SaveLoadManager::LoadPrefs();
    if (!stored && !opt_.level && !opt_.difficulty) return;
    PlayerData p = stored.value_or(PlayerData());
    if (opt_.level) p.setLevel(*opt_.level);
    if (opt_.difficulty) {
      p.setDifficulty(int(*opt_.difficulty));
      p.setRoundsWining(0);
      p.setRoundsLosing(0);
    }
    ++saves_.tried;
    if (auto r = SaveLoadManager::SavePrefs(p); !r) {
      ++saves_.failed;
      saves_.lastError = r.error;
      logWarn("autopilot: profile not saved: " + r.error);
    }
  }

  // Always one 60th of a second of game time per frame (or --frame-rate's), so the frame
  // caps and the bot's own timing hold in a window as they do headless; a window is paced
  // to the wall clock (a faster frame waits, a slower one plays in slow motion).
  void frame() {
    const double frameSeconds = 1.0 / fps_;
    if (!headless_) {
      double now = clock().monotonicSeconds();
      if (last_ > 0 && now - last_ < frameSeconds)
        host::sleep(frameSeconds - (now - last_));
      last_ = clock().monotonicSeconds();
    }
    w_.frame(frameSeconds);
    host::endFrame();
    ++frames_;
    if (opt_.stats) {
      stats_.add(w_.lastFrameStats());
      // The wall time from one frame's end to the next: what a player sees, waits and the
      // browser's own frame work included.
      const double end = clock().monotonicSeconds();
      if (lastEnd_ > 0) pace_.add((end - lastEnd_) * 1000);
      lastEnd_ = end;
    }
  }

  void releaseAll() {
    nav_.endTap();
    driver_.releaseAll();
  }

  bool fail(int k, const std::string& why) {
    releaseAll();
    if (k == 0)
      std::fprintf(stderr, "kelvora: autopilot: %s\n", why.c_str());
    else
      std::fprintf(stderr, "kelvora: autopilot round %d: %s\n", k, why.c_str());
    return false;
  }

  // The tutorial from its first dialog to the round it hands over to; one line of what
  // was read and played.
  bool playTutorial() {
    TutorialPlayer player(w_, nav_, driver_);
    long start = frames_, cap = frames_ + fps_ * 600;
    while (true) {
      if (frames_ > cap) return fail(0, "the tutorial did not end within its frame cap");
      nav_.endTap();
      auto state = player.step(frames_);
      if (state == TutorialPlayer::State::Failed) return fail(0, "tutorial: " + player.error());
      if (state == TutorialPlayer::State::Done) break;
      frame();
      if (w_.quitRequested()) return true;
    }
    releaseAll();
    std::string texts;
    for (int t : player.texts) texts += (texts.empty() ? "" : ",") + std::to_string(t);
    std::printf("tutorial texts=%s exercises=%d repeats=%d frames=%ld\n", texts.c_str(), player.exercises,
                player.repeats, frames_ - start);
    std::fflush(stdout);
    return true;
  }

  bool playRound(int k, bool last) {
    long start = frames_;
    long cap = start + fps_ * 90;  // the menu (an advert included) and the course's growth
    RoundView r;
    int level = 0, difficulty = 0, rings = 0;
    bool started = false;
    // Phase 1: wait for the course and the go button, then press it.
    while (true) {
      if (frames_ > cap) {
        auto p = SaveLoadManager::LoadPrefs();
        if (w_.sceneName() == "MainMenu" && p && p->getLivesNumber() <= 0)
          return fail(k, "no life to play and no advert to earn one");
        return fail(k, "the round did not start (scene " + w_.sceneName() + ")");
      }
      nav_.endTap();
      frame();
      if (w_.quitRequested()) return true;
      if (w_.sceneName() != "MiniGame") {
        if (w_.sceneName() == "MainMenu" && !w_.sceneLoadPending()) nav_.menuStep();
        continue;
      }
      if (!r.find(w_)) continue;
      if (r.ball->getTotalTime() <= 0) continue;
      if (!started) {
        started = true;
        PlayerData p = SaveLoadManager::LoadPrefs().value_or(PlayerData());
        level = p.getLevel();
        difficulty = p.getDifficulty();
        if (auto* g = w_.findObjectOfType<ModularWorldGenerator>(true)) {
          rings = g->Iterations;
          difficulty = g->Difficulty;
        }
        cap = frames_ + long((r.ball->getTotalTime() + 120) * fps_);
        driver_.learnCourse();
      }
      if (!r.ball->isPaused() || r.ball->isGameOver()) break;
      nav_.press(r.menu->goButton);
    }
    // Phase 2: play until the round ends.
    driver_.startRound(r, frames_);
    while (!r.ball->isGameOver()) {
      if (frames_ > cap) return fail(k, "the round did not end within its frame cap");
      nav_.endTap();
      driver_.drive(r, frames_);
      frame();
      if (w_.quitRequested()) return true;
    }
    driver_.releaseAll();
    driver_.traceDeaths(r, r.ball->transform().position());
    driver_.traceTimeOut(r);
    long roundFrames = frames_ - start;
    // Phase 3: the result screen counts up; close what it opens, then leave.
    long resultCap = frames_ + fps_ * 120;
    while (true) {
      nav_.endTap();
      if (nav_.resultReady(*r.result)) break;
      if (frames_ > resultCap) return fail(k, "the result screen never offered its buttons");
      frame();
    }
    for (int i = 0; i < 30; ++i) {
      nav_.endTap();
      if (r.result->nextLevelPanel && r.result->nextLevelPanel->activeSelf())
        nav_.tap(childNamed(r.result->nextLevelPanel, "ButtonClose"));
      frame();
    }
    const std::string& way = r.ball->getWayToEnd();
    std::string wayText = way;
    std::replace(wayText.begin(), wayText.end(), ' ', '_');
    std::printf(
        "round %d level=%d difficulty=%d rings=%d gems=%d/%d coins=%d falls=%d time_left=%.1f stars=%d "
        "end=%s frames=%ld\n",
        k, level, difficulty, rings, r.ball->getGottenItems(), r.ball->getItemsToTake(), r.ball->getGottenCoins(),
        r.ball->getDeads(), std::max(0.f, r.ball->getTimeLeft()), r.result->getNumStars(), wayText.c_str(),
        roundFrames);
    std::fflush(stdout);
    tally_.add(way);

    if (!last) prepareProfile();
    // Back to the menu after every round: the next one starts from its Play button.
    GameObject* button = r.result->buttonExitHome;
    std::string want = "MainMenu";
    long leaveCap = frames_ + fps_ * 30;
    uint64_t oldBall = r.ball->gameObject().id();
    while (true) {
      if (frames_ > leaveCap) {
        GameObject* doors = w_.findWithTag("Doors");
        Animator* a = doors ? doors->getComponent<Animator>() : nullptr;
        return fail(k, "leaving the result screen did not load " + want + " (scene " + w_.sceneName() + ", doors " +
                           (a ? a->currentState() : std::string("none")) + ", button " +
                           (nav_.pressable(button) ? "pressable" : "not pressable, under " + topAt(w_, button)) + ")");
      }
      nav_.endTap();
      bool gone = !w_.findWithTag("Player") || w_.findWithTag("Player")->id() != oldBall;
      if (gone && w_.sceneName() == want) break;
      // The experience counter may still cross a level and open its notice.
      if (!gone && !nav_.closeResultNotice(*r.result)) nav_.press(button);
      frame();
      if (w_.quitRequested()) return true;
    }
    nav_.endTap();
    return true;
  }

  World& w_;
  const Options& opt_;
  bool headless_;
  long fps_;
  long frames_ = 0;
  double last_ = 0;
  ScreenNavigator nav_;
  Driver driver_;
  Tally tally_;
  struct {
    int tried = 0, failed = 0;
    std::string lastError;
  } saves_;
  FrameStatsLog stats_;
  DurationHistogram pace_;
  double lastEnd_ = 0;
};

}  // namespace
}  // namespace autoplay

int runAutoplay(World& world, Content& content, const Options& options, bool headless) {
  (void)content;
  autoplay::Runner bot(world, options, headless);
  return bot.run();
}

}  // namespace kv::app
