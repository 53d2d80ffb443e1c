// The autopilot's driver: follows the planned route and turns it, with the camera's
// view, into what a player's hands do: a finger on the on-screen stick, a camera turn
// button held, booster taps. It decides the speed to roll at, braking against drift,
// when the ball is wedged and must roll off to respawn, and when a booster helps.
//
// The human model plays the same decisions through the keyboard instead: the arrow keys
// (eight directions, each key on or off), Q and E for the camera, and everything it
// sees acted on about 200 ms later, as a person's reaction.
#pragma once
#include <deque>
#include <string>
#include <vector>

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

// What the human model's hands do in one frame: an arrow-key direction and a camera key.
struct KeyChord {
  int direction = -1;  // 0 forward, then clockwise in eighths; -1 no arrow key
  int camera = 0;      // -1 turn left (Q), +1 turn right (E), 0 neither
  bool operator==(const KeyChord&) const = default;
};

// The arrow keys that make up an eighth: forward is "up", to the right "right".
std::vector<std::string> arrowKeys(int direction);
// The eighth nearest the stick direction (x right, y forward), or -1 when the ask is too
// small to press for: above `press` a key goes down; one already down stays down above
// `hold`, so a key does not chatter at the edge.
int digitalDirection(Vec2 stick, int held, float press = 0.35f, float hold = 0.2f);

class Driver : public BoosterHands {
 public:
  Driver(World& w, ScreenNavigator& nav, bool human = false);
  static constexpr int kReactionFrames = 12;  // 0.2 s at 60 frames a second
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
  // Stick and camera asks this frame, played as the hands allow (touch, or keys later).
  void hands(const RoundView& r, Vec2 stick, int camera);
  void pressKeys(const KeyChord& k);
  Vec3 wayOff(const RoundView& r, const Vec3& b, Vec3 want);
  // The human model's eyes: the ball's motion from where it was seen over the last
  // frames, and how much of the route is on screen.
  Vec3 seenVelocity(const Vec3& b);
  size_t inSight(const RoundView& r, const std::vector<Waypoint>& path, size_t index, const Vec3& b) const;
  static constexpr double kSightWindow = 0.1;  // seconds of sightings the motion is read over
  static constexpr float kSightRange = 24;     // units: about the far edge of the view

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
  bool human_ = false;
  std::deque<KeyChord> seen_;  // decided, not yet acted on (the reaction delay)
  std::deque<std::pair<double, Vec3>> sightings_;  // game time, where the ball was seen
  KeyChord keys_;              // the keys held now
  int decided_ = -1;           // the direction last decided (for the hold margin)
  bool stickHeld_ = false, camHeld_ = false;
  int stickUnfelt_ = 0;  // frames the stick has been held without reading the finger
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
