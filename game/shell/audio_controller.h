// A sound bank: the object's named sounds, each played through its own AudioSource on
// the bank's object, and the controls of the game's one mixer (snapshots, exposed
// parameters). Names are exact for Play/Stop; "complex" families (volume and pitch
// following the control value x every frame) and random families are name prefixes.
// The bank on the object tagged "Audio" plays music and interface sounds.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/shell/sound.h"

namespace kv {

class AudioMixer;

class AudioController final : public Component {
  KV_COMPONENT(AudioController)
 public:
  std::string mixer = "mixer";  // the game's mixer (there is one; the name documents it)
  std::vector<Sound> sounds;
  float x = 0;
  float pausedTransition = 1;
  float unPausedTransition = 0.5f;
  bool testMode = false;
  float testX = 0;

  std::vector<Sound*> complexSounds;
  std::vector<Sound*> allComplexSounds;
  std::vector<Sound*> randomSounds;
  std::string paused;    // "Paused" when the mixer has it
  std::string unpaused;  // "Unpaused" when the mixer has it
  // The last move asked for, and whether any move is still in progress.
  std::string exposedParam;
  bool exposedTransition = false;
  float exposedValue = 0;
  float exposedTime = 0;

  void onCreate() override;
  void onFrame() override;

  void Play(const std::string& name);
  void Stop(const std::string& name);
  void PlayComplex(const std::string& name);
  void StopComplex(const std::string& name);
  void PlayRandom(const std::string& name);
  void PlayPauseDelayed(const std::string& name);
  void Pause();
  void TransitionTo(const std::string& snapShotName, float time);
  void TransitionTo(const std::string& snapShotName) { TransitionTo(snapShotName, pausedTransition); }
  // Moves `param` toward `value` by the fraction time x frame time per frame. Each
  // parameter has its own move: a new call replaces that parameter's move only, so the
  // rolling level fading in never cancels the effects volume. A time of 0 or less sets
  // the value at once.
  void ChangeExposedVolume(const std::string& param, float value, float time);
  bool isMoving(const std::string& param) const { return moves_.count(param) != 0; }
  void setX(float value) { x = value; }

  // The first sound with exactly this name, or nullptr.
  Sound* find(const std::string& name);
  AudioMixer* audioMixer() const;

 private:
  std::vector<Sound*> withPrefix(const std::string& prefix);
  Routine pauseWhenPaused(AudioSource* source, float delay);
  struct Move {
    float value = 0, time = 0;
  };
  std::map<std::string, Move> moves_;
};

// The bank on the object tagged "Audio" (nullptr when the scene has none).
AudioController* sceneAudio(World& world);

}  // namespace kv
