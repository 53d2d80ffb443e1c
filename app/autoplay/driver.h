// The autopilot's driver: follows the planned route and turns it, with the camera's
// view, into what a player's hands do: a finger on the on-screen stick, a camera turn
// button held, booster taps. It decides the speed to roll at, braking against drift,
// when the ball is wedged and must roll off to respawn, and when a booster helps.
#pragma once
#include <string>

#include "app/autoplay/course_model.h"
#include "app/autoplay/hazard_timing.h"
#include "app/autoplay/screen_navigator.h"

namespace kv {
class CameraController;
class PauseMenu;
class PlayerController;
class ResultPanel;
class ScriptedInput;
}  // namespace kv

namespace kv::app::autoplay {

// The round screen's parts the autopilot plays through.
struct RoundView {
  PlayerController* ball = nullptr;
  ResultPanel* result = nullptr;
  PauseMenu* menu = nullptr;
  CameraController* cam = nullptr;
  GameObject* camLeft = nullptr;
  GameObject* camRight = nullptr;
  // False until the scene has its ball, result screen and pause menu.
  bool find(World& w);
};

class Driver : public BoosterHands {
 public:
  Driver(World& w, ScreenNavigator& nav);
  // Reads the freshly grown course (once it is there, before go is pressed).
  void learnCourse();
  // Play begins (go was pressed): a new round's state.
  void startRound(const RoundView& r, long frame);
  // One frame of play.
  void drive(const RoundView& r, long frame);
  void releaseAll();
  void traceDeaths(const RoundView& r, const Vec3& b);
  void traceTimeOut(const RoundView& r);

  const CourseGraph& graph() const { return graph_; }

  // BoosterHands
  bool shieldReady() override;
  void tapBooster(const char* name) override;
  bool mayTap() const override { return frame_ >= nextHazardTap_; }

 private:
  ScriptedInput& in();
  void steer(GameObject* pad, Vec2 dir);
  void turnCamera(GameObject* button);
  void releaseStick();
  void releaseCam();
  Vec3 wayOff(const RoundView& r, const Vec3& b, Vec3 want);

  World& w_;
  ScreenNavigator& nav_;
  const RoundView* round_ = nullptr;  // within drive() only
  long frame_ = 0;
  // KV_AUTOPLAY_TRACE=1: each respawn and time-out; =2 also the course graph and the
  // route being followed, twice a second.
  bool trace_ = false, traceRoute_ = false;
  bool sawDying_ = false;
  int deadsSeen_ = 0;
  std::string lastPiece_, lastSurface_;
  bool stickHeld_ = false, camHeld_ = false;
  GameObject* camButton_ = nullptr;
  CourseGraph graph_;
  RoutePlanner planner_;
  HazardTiming hazards_;
  bool crossing_ = false, waiting_ = false;
  long nextHazardTap_ = 0;
  int gotten_ = 0;
  long replanAt_ = 0, nextBoostCheck_ = 0, lastProgressFrame_ = 0;
  long stuckFrom_ = 0, bailUntil_ = 0;
  Vec3 stuckPos_{0, 0, 0}, bailDir_{0, 0, 0};
  Vec3 lastProgressPos_{0, 0, 0};
};

}  // namespace kv::app::autoplay
