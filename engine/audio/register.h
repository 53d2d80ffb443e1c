#pragma once
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace kv {

// AudioSource (clip, outputGroup, volume, pitch, loop, playOnAwake, mute, spatialBlend,
// rolloffMode, minDistance, maxDistance, dopplerLevel) and AudioListener.
void registerAudioComponents(ComponentRegistry& registry);
// Adds the AudioMixer loaded from content/audio/mixer.json (content folder from the
// World's Content service or KV_CONTENT_DIR). windowed: SDL output (silent mixing when
// the device cannot be opened, with a warning).
void installAudio(World& world, bool windowed);

}  // namespace kv
