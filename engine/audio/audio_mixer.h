// The game's one audio mixer, a World service: groups in a tree, snapshots blended over
// time, exposed parameters in decibels, and the mixing of every playing AudioSource.
// Content: content/audio/<name>.json
//   {"groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}, ...],
//    "exposed": {"music": {"group": "Music", "default": 0}, ...},
//    "snapshots": {"Unpaused": {"Music": 0, "Sfx": {"volume": 0, "lowpass": 22000}}, ...},
//    "startSnapshot": "Unpaused"}
// A group's gain in dB = its snapshot volume (blended) + the exposed parameters bound to
// it; the gains of its parents multiply in. Exposed parameters add to the snapshots
// instead of replacing them, so a settings volume and a pause fade both apply. -80 dB and
// below is silence. Snapshot transitions run on real time (they work while paused).
//
// Output: in window mode an SDL device (48 kHz float stereo, callback); the main thread
// mixes ahead into a small ring buffer that the callback drains. When the device cannot be
// opened (or headless) the mixer runs silently at the frame's pace, so playback positions
// and the level meters still advance.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/world.h"

namespace kv {

class AudioSource;
class AudioListener;

struct MixerGroup {
  std::string name;
  int parent = -1;
  float snapshotDb = 0;       // current blended snapshot volume
  float lowpassHz = 22000;    // current blended cut-off
  float exposedDb = 0;        // sum of the exposed parameters bound here
  float gain = 1;             // linear, parents included
  float peak = 0, rms = 0;    // meter of the last mixed block (after the group gain)
  float lpState[2] = {0, 0};
  std::vector<float> bus;     // scratch
};

struct LevelMeter {
  float peak = 0;
  float rms = 0;
};

class AudioMixer : public System {
 public:
  explicit AudioMixer(bool windowed = false);
  ~AudioMixer() override;

  // Loads content/audio/<name>.json (done by installAudio with "mixer"). False when
  // missing or malformed; the mixer then has only "Master".
  bool load(const std::string& contentDir, const std::string& name);
  const std::string& name() const { return name_; }
  bool hasOutput() const { return device_ != 0; }

  // Groups: index by name or path ("Master/Sfx/Ball"); the first whose name or path
  // matches; -1 none.
  int findGroup(const std::string& nameOrPath) const;
  std::vector<std::string> groupNames() const;
  const MixerGroup* group(int index) const;

  // Snapshots.
  bool hasSnapshot(const std::string& name) const;
  std::vector<std::string> snapshotNames() const;
  // Blends from the current values to the snapshot over `seconds` (0: at once).
  bool transitionTo(const std::string& snapshot, float seconds);
  const std::string& currentSnapshot() const { return target_; }
  bool inTransition() const { return blendTime_ > 0 && blendElapsed_ < blendTime_; }

  // Exposed parameters, dB. False for an unknown name (nothing changes).
  bool setFloat(const std::string& name, float db);
  bool getFloat(const std::string& name, float& db) const;
  bool hasParameter(const std::string& name) const { return exposed_.count(name) != 0; }
  std::vector<std::string> parameterNames() const;
  // Restores the parameter's default.
  bool clearFloat(const std::string& name);

  // A group's effective gain (linear, parents included) and its meter.
  float groupGain(int group) const;
  LevelMeter meter(const std::string& group) const;
  LevelMeter masterMeter() const { return meter("Master"); }

  // Clips by name (see audio_clip.h); nullptr and a logged warning when unknown.
  std::shared_ptr<const AudioClip> clip(const std::string& name);
  void addClip(std::shared_ptr<AudioClip> clip);  // tests and generated sounds
  void setContentDir(const std::string& dir) { contentDir_ = dir; }

  // Mixes `frames` frames now (the frame does it; tests call it to read levels).
  void mix(World& world, int frames, float* out);
  // Without a device, advance the sounds' positions only, making no samples: for runs
  // nobody listens to (a replay being checked). The game sees the same sounds playing;
  // the level meters stay silent.
  bool positionsOnly = false;

  void animate(World& world, float dt) override;
  void sceneLoaded(World& world, const std::string& scene) override {}

  // Sources register themselves while enabled.
  void addSource(AudioSource* s);
  void removeSource(AudioSource* s);

 private:
  struct Snapshot {
    std::map<int, float> volume, lowpass;
  };
  struct Exposed {
    int group = 0;
    float value = 0, def = 0;
  };
  void recomputeGains();
  void openDevice();
  static void callback(void* self, unsigned char* stream, int len);

  bool windowed_;
  std::string name_, contentDir_;
  std::vector<MixerGroup> groups_;
  std::map<std::string, Snapshot> snapshots_;
  std::map<std::string, Exposed> exposed_;
  std::string target_;
  std::vector<float> fromDb_, toDb_, fromLp_, toLp_;
  float blendTime_ = 0, blendElapsed_ = 0;
  std::vector<AudioSource*> sources_;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::map<std::string, bool> missing_;
  std::vector<float> scratch_;
  // device output
  unsigned device_ = 0;
  std::mutex ringMutex_;
  std::vector<float> ring_;
  size_t ringRead_ = 0, ringFill_ = 0;
  double pendingFrames_ = 0;
};

// The World's mixer (nullptr when audio is not installed).
AudioMixer* audioMixer(World& world);

}  // namespace kv
