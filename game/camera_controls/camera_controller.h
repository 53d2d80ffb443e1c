// The follow camera of a round. It keeps the rig on an orbit around the ball that the
// player turns with the two turn buttons (Q and E on a keyboard) and with swipes, tilts
// the view a few degrees with the control input so the course seems to lean like a
// board, pulls in or rises when a wall hides the ball, eases toward its target and keeps
// the ball in the middle of the screen. It also publishes the point, level with the
// ball, from which the ball measures its control directions.
#pragma once
#include "engine/core/object.h"

namespace kv {

class PlayerController;

// Setting "CameraTilt" (int): how far the view leans with the steering, 0 off, 1 half,
// 2 full (the default). For players whom the leaning view makes queasy.
inline constexpr const char* kCameraTiltKey = "CameraTilt";
inline constexpr int kCameraTiltFull = 2;

class CameraController : public Component {
  KV_COMPONENT(CameraController)
 public:
  float boardTiltMax = 10;
  float rotationDamping = 5;
  float movementDamping = 5;
  float turnSpeed = 150;
  // While the ball falls off the course the rig stops following it down at this height
  // over the last ground it rolled on, and looks down after it: following it below the
  // deck's level hides it behind the deck's edge.
  float fallViewLift = 2.5f;
  GameObject* leftPad = nullptr;     // the on-screen stick
  GameObject* camRotGuide = nullptr; // turning hint; bool "off" hides it

  Vec3 getDesiredPosition() const { return desiredPosition; }
  void setLeftPressed() { leftPressed = true; }
  void setLeftReleased() { leftPressed = false; }
  void setRightPressed() { rightPressed = true; }
  void setRightReleased() { rightPressed = false; }
  void setInitCam(bool v) { initCam = v; }
  void setInitAngle(float a) { initAngle = a; }
  void setCamRotAct(bool v);
  void setCamGuide();
  void setCalibration();
  void setSensibility();
  void setNormalControl();
  void centerCameraOnTarget();
  // Turns the orbit at once so the view looks from across the ball toward `point` (a
  // respawn, a tutorial retry): the player starts again facing the way on.
  void faceToward(const Vec3& point);
  // The share of the board tilt the player chose ("CameraTilt": 0 off, 1 half, 2 full).
  static float tiltShare();

  float getTurnAngle() const { return turnAngle; }
  bool getCamRotAct() const { return camRotAct; }
  bool getNormalControl() const { return normalControl; }
  float getSensibility() const { return sensibility; }
  Vec3 getOffset() const { return offset; }

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

 private:
  GameObject* target() const;
  PlayerController* ball() const;

  Vec3 offset{0, 0, 0};
  float turnAngle = 0;
  float inX = 0, inY = 0;
  float height = 0;
  bool transitionActive = true;
  bool leftPressed = false, rightPressed = false;
  bool normalControl = true;
  Vec3 desiredPosition{0, 0, 0}, desiredPosition2{0, 0, 0};
  GameObject* desiredPositionObject = nullptr;
  GameObject* player = nullptr;
  Vec2 calibration{0, 0};
  bool initCam = false;
  float initAngle = 0;
  bool keepGuideBase_ = false;  // the jump comes from faceToward, not the round's opening
  float sensibility = 1;
  bool camRotAct = true;
  bool started_ = false;
  float groundY_ = 0;  // the ball's height when it last was on the ground
  bool groundSeen_ = false;
  float guideBase_ = 0;  // turnAngle when the round opened; the guide counts turns from it
};

}  // namespace kv
