// Components that play and hear sounds.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace kv {

class AudioListener;

enum class RolloffMode { Logarithmic = 0, Linear = 1 };

// Plays a clip through a mixer group. 2D (spatialBlend 0) plays flat; 3D (1) fades with
// the distance to the AudioListener: linear roll-off is full volume up to minDistance and
// silent from maxDistance; logarithmic is minDistance / distance, held at its
// maxDistance value beyond it. In between, spatialBlend mixes the two. 3D sounds are
// also panned by the listener's right direction. Pitch scales the playback rate.
class AudioSource final : public Component {
  KV_COMPONENT(AudioSource)
 public:
  std::string clipName;           // content "clip"
  std::string outputGroup = "Master";
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  float spatialBlend = 0;
  RolloffMode rolloffMode = RolloffMode::Logarithmic;
  float minDistance = 1;
  float maxDistance = 500;
  float dopplerLevel = 1;         // stored; the mixer does not shift pitch by speed

  void setClip(std::shared_ptr<const AudioClip> c);
  void setClip(const std::string& name);
  const AudioClip* clip() const { return clip_.get(); }
  void setOutputGroup(const std::string& groupNameOrPath);
  int outputGroupIndex() const { return group_; }

  void play();    // from the start (or resumes a paused source from where it was)
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  float time() const;             // seconds into the clip
  void setTime(float seconds);
  // Gain from the roll-off and spatial blend at the listener (1 for 2D), and the pan.
  float distanceGain() const;
  float lastGain() const { return lastGain_; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Mixing (AudioMixer): adds this frame's samples into a stereo bus.
  void mixInto(float* bus, int frames, const AudioListener* listener);
  // Moves the play position exactly as mixInto would, making no samples.
  void advance(int frames);

 private:
  std::shared_ptr<const AudioClip> clip_;
  int group_ = 0;
  bool playing_ = false, paused_ = false;
  double position_ = 0;  // frames
  // At the clip's end a loop starts over; a one-shot stops (false).
  bool wrapAtEnd(int total);
  float lastGain_ = 0;
  bool groupResolved_ = false;
};

// Where 3D sounds are heard from (the first active one).
class AudioListener final : public Component {
  KV_COMPONENT(AudioListener)
 public:
  static AudioListener* active(World& world);
};

}  // namespace kv
