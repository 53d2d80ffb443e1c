/*
 * Merges SDL events, gamepad sticks and scripted operations into one input state per frame.
 * pollInput() first gathers the devices into frame_, then lets an attached tap_ see or replace
 * that raw frame, and derives touches, key edges, axes and tilt from the result; queries between
 * polls read this stored state. Key edges come from comparing the held keys of two polls, so the
 * order of the steps matters. pollLiveOnly() follows the devices without producing a frame, and
 * captureKeys() takes a key press away from the queries when one is being captured.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/input/key_bindings.h"
#include "engine/input/register.h"

namespace kv {

// ---- scripted backend

void ScriptedInput::touchDown(int finger, Vec2 p) { ops_.push_back({Op::Down, finger, p}); }
// Touch calls are queued and not applied at once; pollInput() plays them in order and may spread
// them over several frames.
void ScriptedInput::touchMove(int finger, Vec2 p) { ops_.push_back({Op::Move, finger, p}); }
void ScriptedInput::touchUp(int finger) { ops_.push_back({Op::Up, finger, {}}); }
void ScriptedInput::touchCancel(int finger) { ops_.push_back({Op::Cancel, finger, {}}); }
// The key stays down until it is set to false or releaseAll() is called, unlike a tap, which ends
// by itself.
void ScriptedInput::setKey(const std::string& name, bool down) { keys_[name] = down; }
// Taps are kept as a set, so asking for the same key twice before a poll gives one tap.
void ScriptedInput::tapKey(const std::string& name) { taps_.insert(name); }
// The value holds for later polls until it is cleared, and while it is set neither the device's
// sensor nor the emulated tilt is used.
void ScriptedInput::setAcceleration(Vec3 a) {
  hasAccel_ = true;
  accel_ = a;
}
void ScriptedInput::clearAcceleration() { hasAccel_ = false; }
// Each axis is limited on its own, so a diagonal such as (1, 1) is kept at its length of about
// 1.41.
void ScriptedInput::setStick(Vec2 s) { stick_ = glm::clamp(s, Vec2(-1), Vec2(1)); }
// Ends the lasting inputs: keys, sticks, wheel and acceleration. Touch operations and taps already
// queued stay queued.
void ScriptedInput::releaseAll() {
  for (auto& [k, v] : keys_) v = false;
  stick_ = rightStick_ = wheel_ = {0, 0};
  hasAccel_ = false;
}

// ---- Input

namespace {

// Gives the key names that bindings and queries use. A key without a name yields an empty string,
// and pollSdl() then ignores its event.
std::string sdlKeyName(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_SPACE: return "space";
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_AC_BACK: return "escape";  // Android back key
    case SDLK_TAB: return "tab";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_EQUALS: return "=";
    // Shares its name with the equals key, so a query for "=" answers to either keycode.
    case SDLK_PLUS: return "=";
    case SDLK_MINUS: return "-";
    case SDLK_KP_PLUS: return "keypad +";
    case SDLK_KP_MINUS: return "keypad -";
    default: break;
  }
  // Letters, digits and function keys are consecutive codes, so the name follows from the offset:
  // SDLK_c is 2 past SDLK_a and gives "c", SDLK_F3 is 2 past SDLK_F1 and gives "f3".
  if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('a' + (k - SDLK_a)));
  if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
  if (k >= SDLK_F1 && k <= SDLK_F12) return "f" + std::to_string(1 + (k - SDLK_F1));
  return {};
}

// The "gamepad" prefix carries meaning: pollInput() uses it to tell a pad press from a keyboard
// press when it notes the control last used.
std::string padButtonName(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "gamepad a";
    case SDL_CONTROLLER_BUTTON_B: return "gamepad b";
    case SDL_CONTROLLER_BUTTON_X: return "gamepad x";
    case SDL_CONTROLLER_BUTTON_Y: return "gamepad y";
    case SDL_CONTROLLER_BUTTON_START: return "gamepad start";
    case SDL_CONTROLLER_BUTTON_BACK: return "gamepad back";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "gamepad lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "gamepad rb";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "gamepad dpad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "gamepad dpad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "gamepad dpad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "gamepad dpad right";
    default: return {};
  }
}

// Values inside the zone become 0, and the rest is stretched to start from 0 again, so there is no
// jump at the edge. For example 0.59 gives (0.59 - 0.18) / 0.82 = 0.5, and -1 stays -1.
float deadZone(float v) {
  const float dz = 0.18f;
  if (std::fabs(v) < dz) return 0;
  return (v - std::copysign(dz, v)) / (1 - dz);
}

}  // namespace

Input::Input(bool windowed) : windowed_(windowed) {
  if (windowed_) {
    // A missing gamepad subsystem is logged and otherwise tolerated; openGamepads() then finds it
    // not initialised and returns.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      logWarn(std::string("input: no gamepad support: ") + SDL_GetError());
    openGamepads();
  }
}

Input::~Input() {
  for (void* p : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
}

void Input::openGamepads() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (auto* c = SDL_GameControllerOpen(i)) {
        // SDL returns the same pointer for a controller that is already open. As this runs again
        // whenever a device is added, the search keeps each controller in the list once.
        if (std::find(pads_.begin(), pads_.end(), c) == pads_.end()) pads_.push_back(c);
      }
}

// The pointer leads into touches_, which the next poll rebuilds, so it must not be kept across
// frames. Null means the finger is not on the screen this frame.
const Touch* Input::touchById(int finger) const {
  for (auto& t : touches_)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

// An unknown name simply reads as not held. Mouse buttons and gamepad buttons share this one set
// with the keys under their prefixed names.
bool Input::getKey(const std::string& n) const { return held_.count(n) != 0; }
// True for a single poll, the one in which the key went from up to down.
bool Input::getKeyDown(const std::string& n) const { return pressed_.count(n) != 0; }
bool Input::getKeyUp(const std::string& n) const { return released_.count(n) != 0; }

// Keys take precedence over the stick. Left and right held together cancel to 0, which counts as
// no key, so the stick's value is used then. Names other than the two axes read as 0.
float Input::getAxisRaw(const std::string& name) const {
  if (axesHeld_) return 0;
  Vec2 stick = frame_.stick;
  float keys = 0, pad = 0;
  if (name == "Horizontal") {
    keys = steer("steerLeft", "left", "steerRight", "right");
    pad = stick.x;
  } else if (name == "Vertical") {
    keys = steer("steerDown", "down", "steerUp", "up");
    pad = stick.y;
  } else {
    return 0;
  }
  return std::clamp(keys != 0 ? keys : pad, -1.f, 1.f);
}

// Combines two opposite directions into -1, 0 or 1. Each direction answers to the key bound to its
// action and to its arrow key.
float Input::steer(const char* negativeAction, const char* negativeArrow, const char* positiveAction,
                   const char* positiveArrow) const {
  auto on = [&](const char* action, const char* arrow) {
    if (getKey(keys::bound(action))) return true;
    if (!getKey(arrow)) return false;
    // An arrow steers as long as it is unbound or bound to this same action. Once the player has
    // bound it to something else it no longer steers.
    const std::string holder = keys::actionOf(arrow);
    return holder.empty() || holder == action;
  };
  return (on(positiveAction, positiveArrow) ? 1.f : 0.f) - (on(negativeAction, negativeArrow) ? 1.f : 0.f);
}

// The eased counterpart of getAxisRaw(), advanced once per poll; before the first poll there is no
// entry and the result is 0.
float Input::getAxis(const std::string& name) const {
  if (axesHeld_) return 0;
  auto it = smoothed_.find(name);
  return it == smoothed_.end() ? 0.f : it->second;
}

// Changes the finger records that pollInput() later turns into touch phases. SDL events, the mouse
// and scripted operations all pass through here.
void Input::applyTouchOp(int finger, int kind, Vec2 pos) {
  auto it = fingers_.find(finger);
  switch (kind) {
    case ScriptedInput::Op::Down: {
      Finger f;
      // The last reported position starts equal to the position, so a finger that does not move
      // after its first frame reads as stationary.
      f.position = f.lastReported = pos;
      f.began = true;
      fingers_[finger] = f;
      break;
    }
    case ScriptedInput::Op::Move:
      // A move for a finger that is not down is dropped, which is why plain mouse motion with no
      // button pressed creates no touch.
      if (it != fingers_.end() && !it->second.ended) it->second.position = pos;
      break;
    case ScriptedInput::Op::Up:
      // The finger is marked here and not erased, because its end still has to be reported in a
      // frame. The position passed with an Up is not used.
      if (it != fingers_.end()) it->second.ended = true;
      break;
    case ScriptedInput::Op::Cancel:
      // Sets both flags: the first ends the finger, the second selects Canceled over Ended when
      // the end is reported.
      if (it != fingers_.end()) it->second.ended = it->second.canceled = true;
      break;
  }
}

void Input::pollSdl(World& world) {
  SDL_Event e;
  // Fallback height for events without a window: the set screen height, else the size of the
  // window with mouse focus, else of the one with keyboard focus.
  int h = screenHeight_;
  if (h <= 0) {
    if (SDL_Window* w = SDL_GetMouseFocus()) SDL_GetWindowSize(w, nullptr, &h);
    if (h <= 0)
      if (SDL_Window* w = SDL_GetKeyboardFocus()) SDL_GetWindowSize(w, nullptr, &h);
  }
  // Turns SDL's window coordinates, with y downward, into drawable pixels with y upward. In an
  // 800x600 window with a 1600x1200 drawable, (100, 150) becomes (200, (600 - 150) * 2) = (200,
  // 900). Without a window the scale is 1.
  auto flip = [&](int x, int y, SDL_Window* win) {
    int wh = h;
    int ww = 0;
    if (win) SDL_GetWindowSize(win, &ww, &wh);
    // The drawable may be larger than the window (high DPI); touch positions are in
    // drawable pixels like the UI and the cameras.
    int dw = ww, dh = wh;
    if (win) SDL_GL_GetDrawableSize(win, &dw, &dh);
    float sx = ww > 0 && dw > 0 ? float(dw) / ww : 1.f, sy = wh > 0 && dh > 0 ? float(dh) / wh : 1.f;
    return Vec2(x * sx, (wh - y) * sy);
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        world.requestQuit(0);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        std::string n = sdlKeyName(e.key.keysym.sym);
        if (n.empty()) break;
        if (e.type == SDL_KEYDOWN) {
          sdlHeld_.insert(n);
          sdlDownThisPoll_.insert(n);
        } else {
          sdlHeld_.erase(n);
          // Down and up in the same poll: keep it as a tap, or the press never shows.
          if (sdlDownThisPoll_.count(n)) sdlQuickTaps_.insert(n);
        }
        break;
      }
      case SDL_TEXTINPUT:
        // Several text events may arrive in one poll, so they are joined in order.
        sdlText_ += e.text.text;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // real touches come as finger events
        SDL_Window* win = SDL_GetWindowFromID(e.button.windowID);
        Vec2 p = flip(e.button.x, e.button.y, win);
        mousePosition_ = p;
        mousePresent_ = true;
        // The left button is 0 and the right 1; the middle and extra buttons share 2.
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        std::string n = "mouse " + std::to_string(b);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          sdlHeld_.insert(n);
          sdlDownThisPoll_.insert(n);
          // The left button also acts as finger 0, so touch code works with a mouse.
          if (b == 0) applyTouchOp(0, ScriptedInput::Op::Down, p);
        } else {
          sdlHeld_.erase(n);
          if (sdlDownThisPoll_.count(n)) sdlQuickTaps_.insert(n);
          if (b == 0) {
            // The Up operation ignores its position, so a move goes first to make the touch end
            // where the button was released.
            applyTouchOp(0, ScriptedInput::Op::Move, p);
            applyTouchOp(0, ScriptedInput::Op::Up, p);
          }
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 p = flip(e.motion.x, e.motion.y, SDL_GetWindowFromID(e.motion.windowID));
        mousePosition_ = p;
        mousePresent_ = true;
        applyTouchOp(0, ScriptedInput::Op::Move, p);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // A flipped wheel reports the opposite sign, and negating it gives both settings the same
        // direction.
        float k = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        sdlWheel_ += Vec2(float(e.wheel.x), float(e.wheel.y)) * k;
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 0, hh = 0;
        if (SDL_Window* win = SDL_GetMouseFocus()) SDL_GL_GetDrawableSize(win, &w, &hh);
        // SDL gives finger positions as fractions from the top left. In a 1000x500 drawable,
        // (0.25, 0.2) becomes (250, 400).
        Vec2 p(e.tfinger.x * w, (1 - e.tfinger.y) * hh);
        // Maps SDL's finger id into 1 to 9; id 12, for instance, becomes 1 + 3 = 4.
        int id = 1 + static_cast<int>(e.tfinger.fingerId % 9);  // 0 is the mouse
        int kind = e.type == SDL_FINGERDOWN ? ScriptedInput::Op::Down
                   : e.type == SDL_FINGERUP ? ScriptedInput::Op::Up
                                            : ScriptedInput::Op::Move;
        // As with the mouse, the last position has to be stored before the finger is marked as
        // ended.
        if (kind == ScriptedInput::Op::Up) applyTouchOp(id, ScriptedInput::Op::Move, p);
        applyTouchOp(id, kind, p);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        openGamepads();
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        std::string n = padButtonName(e.cbutton.button);
        if (n.empty()) break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) sdlHeld_.insert(n);
        else sdlHeld_.erase(n);
        break;
      }
      default:
        break;
    }
  }
  // Sticks are read as they stand now and not from events, so they are cleared and gathered afresh
  // in each poll.
  sdlStick_ = {0, 0};
  sdlRightStick_ = {0, 0};
  for (void* p : pads_) {
    auto* c = static_cast<SDL_GameController*>(p);
    float x = deadZone(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32767.f);
    // SDL's stick y grows downward; the sign is turned so that up is positive, as getAxisRaw()
    // expects.
    float y = -deadZone(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) / 32767.f);
    // Each axis takes the strongest deflection among the pads, so an idle pad does not weaken the
    // one in use.
    if (std::fabs(x) > std::fabs(sdlStick_.x)) sdlStick_.x = x;
    if (std::fabs(y) > std::fabs(sdlStick_.y)) sdlStick_.y = y;
    float rx = deadZone(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.f);
    float ry = -deadZone(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.f);
    if (std::fabs(rx) > std::fabs(sdlRightStick_.x)) sdlRightStick_.x = rx;
    if (std::fabs(ry) > std::fabs(sdlRightStick_.y)) sdlRightStick_.y = ry;
  }
}

void Input::pollInput(World& world) {
  // Fingers whose end was reported last frame are gone now.
  for (auto it = fingers_.begin(); it != fingers_.end();)
    if (it->second.reported) it = fingers_.erase(it);
    else ++it;

  // Wheel and text add up over the events of one poll and must be emptied before SDL is read, or
  // the last frame's input would show again.
  sdlWheel_ = {0, 0};
  sdlText_.clear();
  if (windowed_) pollSdl(world);
  wheel_ = sdlWheel_ + scripted_.wheel_;
  // Scripted wheel and text count for one frame and are emptied once taken.
  scripted_.wheel_ = {0, 0};
  text_ = sdlText_ + scripted_.text_;
  scripted_.text_.clear();
  // Scripted ops in order. Once a finger has an unreported end, its later ops wait for the
  // next frame, so every press reports Began and Ended.
  std::vector<ScriptedInput::Op> later;
  // Down, Up, Down queued for one finger take three frames: the first reports Began while the
  // second Down waits, the next reports Ended, and in the third the old record is gone and the
  // Down gives a new Began.
  for (auto& op : scripted_.ops_) {
    auto it = fingers_.find(op.finger);
    bool blocked = (it != fingers_.end() && it->second.ended) ||
                   std::any_of(later.begin(), later.end(), [&](auto& l) { return l.finger == op.finger; });
    if (blocked) later.push_back(op);
    else applyTouchOp(op.finger, op.kind, op.position);
  }
  scripted_.ops_ = std::move(later);

  frame_.touches.clear();
  // Gives each finger one phase for this frame. A start comes before an end, so a press and
  // release within one poll still show as two frames.
  for (auto& [id, f] : fingers_) {
    RawInput::Finger t;
    t.id = id;
    t.position = f.position;
    if (f.began) {
      t.phase = TouchPhase::Began;
      f.began = false;  // an end in the same frame is reported next frame
    } else if (f.ended) {
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      // The record survives this frame and is erased at the start of the next poll.
      f.reported = true;
    } else {
      // Compares with the position of the last report and not of the last event, so a finger that
      // moved and came back within one poll is stationary.
      t.phase = f.position != f.lastReported ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    f.lastReported = f.position;
    frame_.touches.push_back(t);
  }
  // Without a window there is no real mouse, so the first touch stands in for its position.
  if (!windowed_ && !frame_.touches.empty()) mousePosition_ = frame_.touches.front().position;
  // A scripted mouse position overrides the others. The flag is dropped after use, but the
  // position stays until something else moves it.
  if (scripted_.hasMouse_) {
    mousePosition_ = scripted_.mouse_;
    mousePresent_ = true;
    scripted_.hasMouse_ = false;
  }

  // Keys.
  heldBefore_ = held_;
  // The held keys are rebuilt from the sources in each poll, so whatever a tap added last time
  // falls away unless it is added again.
  held_ = sdlHeld_;
  for (auto& [k, down] : scripted_.keys_)
    if (down) held_.insert(k);
  // Runs after the devices' and scripted keys were added, so a key tapped last frame reads as up
  // for this one even if it is being held, and its key-up is reported.
  for (auto& k : pendingTapRelease_) held_.erase(k);
  pendingTapRelease_.clear();
  // A tap is down for one frame and released at the next poll. A key that was down last
  // frame is released first and tapped a frame later, so every tap reports its key-down.
  std::set<std::string> laterTaps;
  // Presses that began and ended within one SDL poll are handled as taps from here on.
  for (auto& k : sdlQuickTaps_) scripted_.taps_.insert(k);
  sdlQuickTaps_.clear();
  sdlDownThisPoll_.clear();
  for (auto& k : scripted_.taps_) {
    // With "space" tapped for frame 1 and again for frame 2, the second tap waits: down in frame
    // 1, up in frame 2, down in frame 3.
    if (heldBefore_.count(k)) {
      laterTaps.insert(k);
      continue;
    }
    held_.insert(k);
    pendingTapRelease_.insert(k);
  }
  scripted_.taps_ = std::move(laterTaps);

  // The devices' own key presses, whatever a tap makes of them.
  livePressed_.clear();
  // Taken before tap_ can replace the frame, so the live lists still describe the real devices
  // while the queries show something else.
  for (auto& k : held_)
    if (!liveHeld_.count(k)) livePressed_.insert(k);
  liveHeld_ = held_;

  frame_.held = held_;
  frame_.mouse = mousePosition_;
  frame_.mousePresent = mousePresent_;
  frame_.stick = scripted_.stick_ + sdlStick_;
  frame_.rightStick = scripted_.rightStick_ + sdlRightStick_;
  frame_.wheel = wheel_;
  frame_.hasAccel = scripted_.hasAccel_;
  frame_.accel = scripted_.accel_;
  // The device's sensor (a phone's browser) unless a key or the stick tilts: a raw input
  // like the others, so a recording keeps it.
  if (!frame_.hasAccel) {
    float device[3];
    // A held tilt key or a stick off centre turns the sensor off for this frame, leaving the tilt
    // to the emulation further down.
    const bool emulating = getKey("i") || getKey("j") || getKey("k") || getKey("l") ||
                           glm::dot(frame_.stick, frame_.stick) > 0;
    if (!emulating && host::deviceAcceleration(device)) {
      frame_.hasAccel = true;
      frame_.accel = {device[0], device[1], device[2]};
    }
  }
  frame_.text = text_;
  liveBegan_.clear();
  for (auto& f : frame_.touches)
    if (f.phase == TouchPhase::Began) liveBegan_.push_back(f.position);
  // The tap receives the raw frame after it is complete and before anything is derived from it.
  // The members that were filled earlier are copied back from frame_; the stick and acceleration
  // need no copy, as the code below reads them from frame_ directly.
  if (tap_) {
    tap_->polled(world, frame_);
    held_ = frame_.held;
    mousePosition_ = frame_.mouse;
    mousePresent_ = frame_.mousePresent;
    wheel_ = frame_.wheel;
    text_ = frame_.text;
  }
  touches_.clear();
  for (auto& f : frame_.touches) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    auto last = lastTouchPos_.find(f.id);
    // A finger that just went down, or that was not there last frame, has no earlier position to
    // measure from, so its delta is 0.
    t.deltaPosition = f.phase == TouchPhase::Began || last == lastTouchPos_.end() ? Vec2(0) : f.position - last->second;
    t.phase = f.phase;
    touches_.push_back(t);
  }
  // Rebuilt from this frame's touches, which also forgets the fingers that are gone.
  lastTouchPos_.clear();
  for (auto& t : touches_) lastTouchPos_[t.fingerId] = t.position;

  // Edges are computed after the tap, so a replaced set of held keys yields matching key-downs and
  // key-ups.
  pressed_.clear();
  released_.clear();
  for (auto& k : held_)
    if (!heldBefore_.count(k)) pressed_.insert(k);
  for (auto& k : heldBefore_)
    if (!held_.count(k)) released_.insert(k);
  // Must follow the edges, which it edits, and precede the axes, so that a captured key neither
  // steers nor counts as the control last used.
  captureKeys();

  // The control last used.
  for (auto& k : pressed_)
    if (k.rfind("mouse", 0) != 0)
      lastControl_ = k.rfind("gamepad", 0) == 0 ? ControlKind::Gamepad : ControlKind::Keyboard;
  // Later checks win: a stick off centre overrides a key pressed in the same poll, and a new touch
  // overrides both. Finger 0 is left out because it is the mouse.
  if (leftStick() != Vec2(0) || rightStick() != Vec2(0)) lastControl_ = ControlKind::Gamepad;
  for (auto& t : touches_)
    if (t.fingerId != 0 && t.phase == TouchPhase::Began) lastControl_ = ControlKind::Touch;

  // Axes, smoothed toward the raw value.
  float dt = world.time().unscaledDeltaTime > 0 ? world.time().unscaledDeltaTime : 1.f / 60;
  for (const char* axis : {"Horizontal", "Vertical"}) {
    float raw = getAxisRaw(axis);
    float& v = smoothed_[axis];
    if (raw != 0 && v != 0 && (raw > 0) != (v > 0)) v = 0;  // snap through zero
    // The value moves 3 units per second of unscaled time, so it still moves while the game's time
    // scale is 0. At 60 frames a second a step is 0.05, and going from 0 to 1 takes about 20
    // frames.
    float step = 3.f * dt;
    // The limit at the raw value keeps the last step from overshooting and swinging around the
    // target.
    if (v < raw) v = std::min(raw, v + step);
    else if (v > raw) v = std::max(raw, v - step);
  }

  // Accelerometer: a set value (scripted, or the device's sensor as gathered above),
  // else tilt emulated from the stick or i/j/k/l.
  if (frame_.hasAccel) {
    acceleration_ = frame_.accel;
  } else {
    Vec2 stick = frame_.stick;
    float kx = (getKey("l") ? 1.f : 0.f) - (getKey("j") ? 1.f : 0.f);
    float ky = (getKey("i") ? 1.f : 0.f) - (getKey("k") ? 1.f : 0.f);
    // For each axis a key beats the stick, and the full deflection is scaled to 0.7.
    Vec2 tilt = glm::clamp(Vec2(kx != 0 ? kx : stick.x, ky != 0 ? ky : stick.y), Vec2(-1), Vec2(1)) * 0.7f;
    // Ease toward the target so key tilts feel like turning a phone.
    Vec2 cur(acceleration_.x, acceleration_.y);
    // Covers a share of the remaining way that grows with the frame time: a sixth at 1/60 s, and
    // the whole way from 0.1 s on, where the cap prevents overshooting.
    cur += (tilt - cur) * std::min(1.f, 10.f * dt);
    // Completes the vector to length 1: a tilt of (0.7, 0.7) leaves z = -sqrt(0.02), about -0.14.
    // The lower limit of 0 guards the root when x and y are already longer than 1.
    float z = -std::sqrt(std::max(0.f, 1 - glm::dot(cur, cur)));
    acceleration_ = {cur.x, cur.y, z};
  }
}

// Forgets what one poll hands to the next, so axes and tilt start from rest, with the device lying
// flat. A key that is still held down counts as newly pressed in the next poll, since the held set
// it is compared with is empty.
void Input::resetFrameState() {
  held_.clear();
  pressed_.clear();
  released_.clear();
  smoothed_.clear();
  lastTouchPos_.clear();
  touches_.clear();
  acceleration_ = {0, 0, -1};
  wheel_ = {0, 0};
  text_.clear();
}

// Refreshes the live presses and touch starts and leaves the frame's touches, held keys and axes
// as they were, so the queries do not change.
void Input::pollLiveOnly(World& world) {
  if (windowed_) pollSdl(world);
  // Fingers: where they went down is all a paused replay's controls need; their ends
  // are dropped here, as no frame will report them.
  for (auto& op : scripted_.ops_) applyTouchOp(op.finger, op.kind, op.position);
  scripted_.ops_.clear();
  liveBegan_.clear();
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    if (it->second.began) liveBegan_.push_back(it->second.position);
    // The start has been handed out through liveBegan_, so a later pollInput() must not report it
    // again for a finger that is still down.
    it->second.began = false;
    if (it->second.ended) it = fingers_.erase(it);
    else ++it;
  }
  // A local set, because held_ belongs to the frame that the queries still show.
  std::set<std::string> held = sdlHeld_;
  for (auto& [k, down] : scripted_.keys_)
    if (down) held.insert(k);
  for (auto& k : sdlQuickTaps_) held.insert(k);
  livePressed_.clear();
  for (auto& k : held)
    if (!liveHeld_.count(k)) livePressed_.insert(k);
  // Shared with pollInput(), so a key held while switching between the two polls is not seen as
  // pressed again.
  liveHeld_ = held;
}

// Hides keys that were captured earlier and, while a capture is wanted, takes the next suitable
// press out of the normal input.
void Input::captureKeys() {
  // A swallowed key stays hidden until it is released.
  for (auto it = swallowed_.begin(); it != swallowed_.end();) {
    if (!held_.count(*it)) {
      it = swallowed_.erase(it);
      continue;
    }
    held_.erase(*it);
    // A swallowed key is missing from the previous frame's held set, so it looks newly pressed in
    // each poll and has to be removed from the key-downs too. For the same reason its release
    // gives no key-up.
    pressed_.erase(*it);
    ++it;
  }
  // One press is taken per request: nothing more is captured until the stored key has been emptied
  // and capturing is switched on again.
  if (!capturing_ || !captured_.empty()) return;
  auto takes = [](const std::string& k) { return k == "escape" || k == "gamepad b" || keys::bindable(k); };
  std::vector<std::string> taken;
  for (auto& k : pressed_)
    if (takes(k)) taken.push_back(k);
  if (taken.empty()) return;
  // Escape and gamepad B win over a key pressed in the same frame: the player cancelled.
  auto cancel = std::find_if(taken.begin(), taken.end(), [](auto& k) { return k == "escape" || k == "gamepad b"; });
  captured_ = cancel != taken.end() ? *cancel : taken.front();
  capturing_ = false;
  // Swallows the whole group and not just the chosen key. If escape and a bindable key arrive
  // together, escape is the result and the other key still does not reach the game.
  for (auto& k : taken) {
    pressed_.erase(k);
    held_.erase(k);
    swallowed_.insert(k);
  }
}

// Does nothing when the world already has an input system, whatever `windowed` says; a second one
// would poll as well and replace the first as the service.
void installInput(World& world, bool windowed) {
  if (world.service<Input>()) return;
  world.addSystem(std::make_unique<Input>(windowed));
}

// Creates a windowless input on first use. A windowed program must therefore call installInput()
// before anything asks for the input.
Input& input(World& world) {
  if (auto* i = world.service<Input>()) return *i;
  installInput(world, false);
  return *world.service<Input>();
}

}  // namespace kv
