// Player input as the game reads it: touches (the mouse is finger 0), the accelerometer,
// keys by name, the axes "Horizontal" and "Vertical" and the back key. Input is a World
// service (a System polled first in the frame); what it reports stays the same for the
// whole frame. Two backends feed it: SDL events in window mode and ScriptedInput, which
// tests and the autopilot drive, in both modes.
//
// Coordinates: touch and mouse positions are pixels from the BOTTOM-LEFT corner of the
// screen (y up), the same as Camera screen points and the UI.
//
// Key names: "a".."z", "0".."9", "left", "right", "up", "down", "space", "return",
// "enter" (keypad), "escape", "tab", "backspace", "left shift", "right shift",
// "left ctrl", "page up", "page down", "home", "end", "=" (also "+"), "-", "keypad +", "keypad -", "f1".."f12"; gamepad: "gamepad a", "gamepad b", "gamepad x", "gamepad y",
// "gamepad start", "gamepad back", "gamepad lb", "gamepad rb", "gamepad dpad up",
// "gamepad dpad down", "gamepad dpad left", "gamepad dpad right"; mouse buttons:
// "mouse 0" (left), "mouse 1" (right), "mouse 2" (middle).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace kv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       // pixels, bottom-left origin
  Vec2 deltaPosition{0, 0};  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// Driven by tests and the autopilot. Calls take effect at the next poll (the start of
// the next frame); several calls for one finger before a poll are merged as a real device
// would (a down and an up in one frame still report Began, then Ended next frame).
class ScriptedInput {
 public:
  void touchDown(int finger, Vec2 position);
  void touchMove(int finger, Vec2 position);
  void touchUp(int finger);
  void touchCancel(int finger);
  // Held until released.
  void setKey(const std::string& name, bool down);
  // Down for one frame, released at the following poll.
  void tapKey(const std::string& name);
  // Overrides the device (or emulated) acceleration until clearAcceleration().
  void setAcceleration(Vec3 a);
  void clearAcceleration();
  // Gamepad left stick, -1..1 each (x right, y up); drives the axes and the emulated tilt.
  void setStick(Vec2 stick);
  // Gamepad right stick, -1..1 each; menus scroll lists with it.
  void setRightStick(Vec2 stick) { rightStick_ = stick; }
  // Mouse wheel notches (y > 0 away from the player), reported by the next poll only.
  void scrollWheel(Vec2 notches) { wheel_ += notches; }
  // Text typed on the keyboard (UTF-8), reported by the next poll only.
  void typeText(const std::string& utf8) { text_ += utf8; }
  // Moves the mouse pointer without pressing (a mouse is present from then on).
  void moveMouse(Vec2 position) {
    mouse_ = position;
    hasMouse_ = true;
  }
  void releaseAll();

 private:
  friend class Input;
  struct Op {
    enum Kind { Down, Move, Up, Cancel } kind;
    int finger;
    Vec2 position;
  };
  std::vector<Op> ops_;
  std::map<std::string, bool> keys_;
  std::set<std::string> taps_;
  bool hasAccel_ = false;
  Vec3 accel_{0, 0, -1};
  Vec2 stick_{0, 0};
  Vec2 rightStick_{0, 0};
  Vec2 wheel_{0, 0};
  Vec2 mouse_{0, 0};
  bool hasMouse_ = false;
  std::string text_;
};

// What the devices gave in one poll, before the Input derives the frame's keys-down,
// axes and tilt from it. A recorder notes it; a replay hands back a recorded one.
struct RawInput {
  struct Finger {
    int id = 0;
    Vec2 position{0, 0};
    TouchPhase phase = TouchPhase::Began;
  };
  std::vector<Finger> touches;  // by finger id
  std::set<std::string> held;   // keys down this frame
  Vec2 mouse{0, 0};
  bool mousePresent = false;
  Vec2 stick{0, 0}, rightStick{0, 0}, wheel{0, 0};
  bool hasAccel = false;  // a set acceleration, else tilt is emulated from stick and keys
  Vec3 accel{0, 0, -1};
  std::string text;
};

// Sees every poll's raw input; may change it (a recorder rounds it to what it stores, a
// replay replaces it), and the Input then derives its frame from what the tap left.
class InputTap {
 public:
  virtual ~InputTap() = default;
  virtual void polled(World& world, RawInput& raw) = 0;
};

class Input : public System {
 public:
  explicit Input(bool windowed = false);
  ~Input() override;

  // ---- touches
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int index) const { return touches_.at(index); }
  const std::vector<Touch>& touches() const { return touches_; }
  // The touch of a finger this frame, or nullptr.
  const Touch* touchById(int finger) const;
  // Last known mouse position (pixels, bottom-left) and whether a mouse is known at all.
  Vec2 mousePosition() const { return mousePosition_; }
  bool mousePresent() const { return mousePresent_; }
  // Mouse wheel movement this frame in notches (y > 0: scrolled up, away from the player).
  Vec2 mouseScrollDelta() const { return wheel_; }
  // Gamepad right stick (x right, y up), -1..1.
  Vec2 rightStick() const { return frame_.rightStick; }

  // ---- accelerometer: in g, device held in landscape (x right, y up along the screen,
  // z out of the back: lying flat reads (0, 0, -1)). On desktop it is emulated from the
  // gamepad's left stick or the keys i/j/k/l, tilting up to about 0.7 g per axis.
  Vec3 acceleration() const { return acceleration_; }

  // ---- keys
  bool getKey(const std::string& name) const;
  bool getKeyDown(const std::string& name) const;
  bool getKeyUp(const std::string& name) const;
  bool anyKeyDown() const { return !pressed_.empty(); }
  // Text typed this frame (UTF-8, as the keyboard layout composed it); text fields read it.
  const std::string& textInput() const { return text_; }

  // ---- key capture, for rebinding a key: while on, the first keyboard key (or gamepad
  // B, which cancels like Escape) to go down is taken from the frame: nobody sees it go
  // down, nor held until it is released. Taking it ends the capture.
  void setKeyCapture(bool on) {
    capturing_ = on;
    captured_.clear();
  }
  bool keyCapture() const { return capturing_; }
  // The captured key's name, or "" while none went down yet.
  const std::string& capturedKey() const { return captured_; }

  // ---- axes "Horizontal" (the steering keys, a/d by default, and left/right, stick x)
  // and "Vertical" (w/s by default and up/down, stick y). The steering keys are the
  // bindings "steerLeft", "steerRight", "steerUp" and "steerDown"
  // (engine/input/key_bindings.h); an arrow steers too unless it is bound to an action. getAxis moves toward the raw value at 3 units per second (snapping back
  // through zero at once), getAxisRaw is -1, 0, 1 from keys or the stick's value.
  // Unknown names give 0.
  float getAxis(const std::string& name) const;
  float getAxisRaw(const std::string& name) const;
  // A view that takes the keys and stick for itself (an overview map) holds the axes:
  // both read 0 for everyone until released; keys and the stick stay readable by name.
  void holdAxes(bool held) { axesHeld_ = held; }
  bool axesHeld() const { return axesHeld_; }
  // Gamepad left stick (x right, y up), -1..1, whatever holds the axes.
  Vec2 leftStick() const { return frame_.stick; }

  // The kind of control the player used last: a key, a gamepad button or stick, or a
  // finger on the touch screen (the mouse, being finger 0 on desktop, changes nothing).
  // Keyboard until one is used.
  enum class ControlKind { Keyboard, Gamepad, Touch };
  ControlKind lastControl() const { return lastControl_; }

  // The device back key: Escape or gamepad B went down this frame.
  bool backPressed() const { return getKeyDown("escape") || getKeyDown("gamepad b"); }
  // An overlay that used the back key takes it: nobody reads it as down for the rest of
  // this frame (the game's own back handling never sees it). Call in the input phase.
  void consumeBack() {
    pressed_.erase("escape");
    pressed_.erase("gamepad b");
  }

  ScriptedInput& scripted() { return scripted_; }

  // The tap (one at a time; nullptr removes it). While a tap replaces the input, the
  // devices' own keys are still readable here (a replay's own controls use them).
  void setTap(InputTap* tap) { tap_ = tap; }
  InputTap* tap() const { return tap_; }
  bool liveKeyDown(const std::string& name) const { return livePressed_.count(name) != 0; }
  // Where the devices' own fingers (or the mouse) went down in this poll, whatever a tap
  // makes of the frame: a replay's on-screen controls read them.
  const std::vector<Vec2>& liveTouchesBegan() const { return liveBegan_; }
  // Forgets what the frames so far leave for the next one (keys held, smoothed axes, the
  // emulated tilt, finger positions), so a recorded round and its replay start alike.
  void resetFrameState();
  // Reads the devices without making a frame of them: a paused replay still hears its
  // keys, and the frame the replay resumes with is the one it would have had.
  void pollLiveOnly(World& world);

  // Window height in pixels, used to flip SDL's top-left mouse coordinates.
  void setScreenHeight(int h) { screenHeight_ = h; }

  void pollInput(World& world) override;

 private:
  void pollSdl(World& world);
  void applyTouchOp(int finger, int kind, Vec2 pos);
  void openGamepads();
  void captureKeys();
  float steer(const char* negativeAction, const char* negativeArrow, const char* positiveAction,
              const char* positiveArrow) const;

  bool windowed_;
  int screenHeight_ = 0;
  ScriptedInput scripted_;
  std::vector<Touch> touches_;
  struct Finger {
    Vec2 position{0, 0};
    Vec2 lastReported{0, 0};
    bool began = false, ended = false, canceled = false;
    bool reported = false;  // the end has been reported
  };
  std::map<int, Finger> fingers_;
  std::set<std::string> held_, heldBefore_, pressed_, released_, sdlHeld_;
  std::set<std::string> pendingTapRelease_;
  // Keys that went down during this poll, and those of them already up again.
  std::set<std::string> sdlDownThisPoll_, sdlQuickTaps_;
  Vec2 mousePosition_{0, 0};
  bool mousePresent_ = false;
  Vec2 sdlStick_{0, 0};
  bool axesHeld_ = false;
  Vec2 sdlRightStick_{0, 0};
  Vec2 sdlWheel_{0, 0}, wheel_{0, 0};
  std::string sdlText_, text_;
  Vec3 acceleration_{0, 0, -1};
  ControlKind lastControl_ = ControlKind::Keyboard;
  std::map<std::string, float> smoothed_;
  InputTap* tap_ = nullptr;
  RawInput frame_;                      // what this frame was derived from
  std::map<int, Vec2> lastTouchPos_;    // last frame's finger positions
  std::set<std::string> liveHeld_, livePressed_;
  std::vector<Vec2> liveBegan_;
  bool capturing_ = false;
  std::string captured_;
  std::set<std::string> swallowed_;  // captured keys, hidden until released
  std::vector<void*> pads_;
};

}  // namespace kv
