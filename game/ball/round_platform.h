// The narrow set of platform services the ball, the hazards and the follow camera use:
// bodies and ray casts, effects, animation parameters, sounds, UI widgets, input and the
// device. Game components name the scene objects that carry these engine parts (a text,
// a particle system, an animator, a sound bank) and reach them through these calls, so
// an object without the part is simply a no-op and the round still runs headless.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace kv::round {

// ---- physics ----
struct RayHit {
  bool hit = false;
  float distance = 0;
  Vec3 point{0, 0, 0};
  GameObject* object = nullptr;
  bool trigger = false;
};
bool hasBody(GameObject& o);
Vec3 velocity(GameObject& o);
void setVelocity(GameObject& o, const Vec3& v);
void setAngularVelocity(GameObject& o, const Vec3& w);
// A continuous force for the coming physics step.
void addForce(GameObject& o, const Vec3& f);
void setUseGravity(GameObject& o, bool on);
bool usesGravity(GameObject& o);
// Half the collider's vertical extent (0.5 without a collider).
float colliderHalfHeight(GameObject& o);
// Closest hit along the ray within maxDistance; `ignore` (and its children) is skipped.
RayHit raycast(World& w, const Vec3& origin, const Vec3& direction, float maxDistance, bool includeTriggers,
               GameObject* ignore = nullptr);
RayHit linecast(World& w, const Vec3& from, const Vec3& to, bool includeTriggers, GameObject* ignore = nullptr);
// Moves a body (and its object) to a position at once.
void teleport(GameObject& o, const Vec3& position);

// ---- effects and animation ----
void playFx(GameObject* fx);
void stopFx(GameObject* fx);
bool fxPlaying(GameObject* fx);
// The object carries an animation state machine of its own.
bool hasAnimator(GameObject* o);
void setBool(GameObject* o, const std::string& parameter, bool value);
bool getBool(GameObject* o, const std::string& parameter);
void setAnimatorSpeed(GameObject* o, float speed);
void shakeCamera(World& w, float magnitude, float roughness, float fadeIn, float fadeOut);

// ---- sound, through the AudioController on `bank` ----
void play(GameObject* bank, const std::string& sound);
void stop(GameObject* bank, const std::string& sound);
// As play and stop, but they say why the sound could not be played or stopped (no sound
// bank on `bank`, no such sound in it); empty when it was.
std::string tryPlay(GameObject* bank, const std::string& sound);
std::string tryStop(GameObject* bank, const std::string& sound);
void playRandom(GameObject* bank, const std::string& set);
void playComplex(GameObject* bank, const std::string& sound);
void stopComplex(GameObject* bank, const std::string& sound);
void playPauseDelayed(GameObject* bank, const std::string& sound);
void changeExposedVolume(GameObject* bank, const std::string& parameter, float value, float rate);
void setX(GameObject* bank, float x);
void transitionTo(GameObject* bank, const std::string& snapshot);
// The round's music and interface bank (tagged "Audio") follows the time scale.
void audioPaused(World& w, bool paused);

// ---- UI ----
void setText(GameObject* o, const std::string& text);
// The text last shown on `o` (also when it carries no text widget; tests read it).
std::string text(GameObject* o);
void setFill(GameObject* o, float fill);
float fill(GameObject* o);
void setColor(GameObject* o, const Color& c);
// The colour of the object's own material (and its emission when asked).
void setMaterialColor(GameObject* o, const Color& c, bool emission);
Color color(GameObject* o);
void setInteractable(GameObject* o, bool on);
bool interactable(GameObject* o);
std::string localized(World& w, const std::string& key);

// ---- input ----
// The on-screen stick's axes (-1..1) of the pad on `pad`.
Vec2 stick(GameObject* pad);
Vec2 accelerometer(World& w);
bool keyHeld(World& w, const std::string& key);
bool keyDown(World& w, const std::string& key);
// The gamepad's right stick (x right, y up), -1..1.
Vec2 rightStick(World& w);
float axis(World& w, const std::string& name);
// The swipe area's turning input this frame (on the camera rig's object).
float swipe(GameObject* rig);

// ---- device ----
void vibrate(World& w);
void keepScreenOn(World& w, bool on);

// Scripted values for tests and hosts without the engine parts: they are read where no
// real input or widget exists.
struct Scripted {
  Vec2 stick{0, 0};
  Vec2 accelerometer{0, 0};
  float swipe = 0;
  float horizontal = 0, vertical = 0;
  std::vector<std::string> keysHeld, keysDown;
  int vibrations = 0;
  int shakes = 0;
  std::vector<std::string> sounds;  // "<bank>:<sound>" of every sound asked for
};
Scripted& scripted();

// Objects of `w` whose last-set values are kept here (tests read it).
size_t mirroredObjects(World& w);

}  // namespace kv::round
