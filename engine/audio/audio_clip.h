// Sound data: 48 kHz float PCM, mono or stereo. Clips are found by name in the World's
// AudioMixer (AudioMixer::clip): content/audio/clips/<name>.wav when such a file exists
// (PCM 8/16/24/32-bit or float, resampled to 48 kHz), otherwise synthesised at first use
// from the recipe "<name>" in content/audio/sounds.json (see synth.h), then cached.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kv {

struct AudioClip {
  static constexpr int kRate = 48000;
  std::string name;
  int channels = 1;
  std::vector<float> samples;  // interleaved
  // A clip made for its length alone (a run nobody hears): its frames, with no samples.
  int lengthOnlyFrames = -1;
  int frames() const {
    if (lengthOnlyFrames >= 0) return lengthOnlyFrames;
    return channels ? static_cast<int>(samples.size() / channels) : 0;
  }
  bool hasSamples() const { return lengthOnlyFrames < 0; }
  float length() const { return static_cast<float>(frames()) / kRate; }
};

// Reads a RIFF WAVE file's bytes; nullptr and a reason when malformed.
std::shared_ptr<AudioClip> decodeWav(const std::string& bytes, std::string& error);
// 16-bit PCM WAV bytes of a clip (for the sound tool and tests).
std::string encodeWav(const AudioClip& clip);

}  // namespace kv
