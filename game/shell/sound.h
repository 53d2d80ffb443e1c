// One named sound of a bank (AudioController): its clip, mixer group and playback
// settings, and the curves that complex and random sounds follow.
#pragma once
#include <string>
#include <vector>

#include "engine/math/geometry.h"

namespace kv {

class AudioSource;

// A curve of x -> y through keys (x ascending), linear between keys and held flat
// beyond the ends. Without keys it is 1 everywhere.
struct Curve {
  std::vector<Vec2> keys;
  float evaluate(float x) const;
};

struct Sound {
  std::string name;
  std::string mixerGroupName;
  std::string clip;  // clip name (content/audio)
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  AudioSource* source = nullptr;  // made by the bank at set-up
  Curve pitchControl;
  Curve volControl;
  float spatialBlend = 0;
  float minDistance = 1;
  float maxDistance = 500;
  float dopplerLevel = 1;
};

}  // namespace kv
