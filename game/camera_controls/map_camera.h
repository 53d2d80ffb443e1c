// The round's overview map: a second camera straight above the course. The round
// screen's map button opens it over the ball, with the top of the screen pointing the
// way the follow camera looks; one finger pans it (gliding on after release), two fingers
// pinch the height, a double tap brings it back over the ball. On the desktop the mouse
// is the finger, the wheel zooms, the arrows/WASD and the gamepad's left stick pan,
// Page Up/Down, +/- and the right stick or shoulder buttons zoom, Home or gamepad X goes
// back over the ball, and M, Escape or gamepad B close it. Everything runs on real time,
// so it works the same while the round is paused; the round clock keeps running while
// the map is open.
//
// While open the map takes the steering keys and the swipe area for itself (the ball
// rolls on untouched), and it closes by itself when its open button goes away (the round
// ended, a dialog took over).
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace kv {

class Camera;

class MapCamera final : public Component {
  KV_COMPONENT(MapCamera)
 public:
  int tapCount = 0;
  float doubleTapTimer = 0;
  GameObject* veil = nullptr;
  GameObject* player = nullptr;
  float timeToLerp = 1;
  float timeOfInertia = 5;
  float timeForDoubleTap = 0.25f;
  float smothness = 0.05f;
  float maxCamHeight = 149.9f;
  float minCamHeight = 4.9f;
  bool toPlayer = false;
  Vec3 playerPosition{0, 0, 0};
  Vec3 _velocity{0, 0, 0};
  Vec3 _curPosition{0, 0, 0};
  bool _underInertia = false;
  float _time = 0;
  Camera* cameraMap = nullptr;
  GameObject* mainCam = nullptr;
  // Desktop and screen wiring (not part of the touch rules above).
  GameObject* mapButton = nullptr;  // the open button; the map closes when it is hidden
  GameObject* ballMarker = nullptr; // kept over the ball, flat, at a size readable from any height
  // Round controls that do nothing under the map (the stick, the boosters): hidden while it
  // is open, shown again when it closes with the round still in play (otherwise whoever
  // took the screen shows them again when play resumes).
  std::vector<GameObject*> hideWhileOpen;
  float keyPanSpeed = 0.8f;         // keyboard/stick pan, in camera heights per second
  float keyZoomSpeed = 60;          // keyboard/stick zoom, height (or size) per second
  float wheelStep = 160;            // one wheel notch, as pinch pixels

  void enableMapCam();
  void disableMapCam();
  void setCamOverPlayer();

  void onCreate() override;
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onLateFrame() override;

  // The screen-up direction rule: the whole-degree turn A about the viewing axis for a
  // map at `mapPos` and a follow camera at `followPos`.
  static float orientationAngle(const Vec3& mapPos, const Vec3& followPos);

 private:
  void pinch(float d);
  void takeControls(bool take);
  bool justOpened_ = false;
  std::vector<GameObject*> hidden_;
  bool controlsTaken_ = false;
};

}  // namespace kv
