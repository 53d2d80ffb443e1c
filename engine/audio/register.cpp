/*
 * Connects the audio classes to the engine: one function tells the component registry how to fill
 * sources and listeners from JSON, the other puts the mixer into a World and loads its content.
 */
#include "engine/audio/register.h"

#include <cstdlib>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content.h"

namespace kv {

void registerAudioComponents(ComponentRegistry& reg) {
  // The "clip" key only stores a name; the source looks the clip up later through the mixer.
  reg.add<AudioSource>()
      .field("clip", &AudioSource::clipName)
      .field("outputGroup", &AudioSource::outputGroup)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .custom("rolloffMode",
              [](AudioSource& s, const Json& j, LoadContext&, std::string& e) {
                // Accepts the name or the enum's number; anything else sets the error and returns
                // false through the comma expression.
                if (j == "Linear" || j == 1) s.rolloffMode = RolloffMode::Linear;
                else if (j == "Logarithmic" || j == 0) s.rolloffMode = RolloffMode::Logarithmic;
                else return e = "expected \"Linear\" or \"Logarithmic\"", false;
                return true;
              })
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("dopplerLevel", &AudioSource::dopplerLevel);
  reg.add<AudioListener>();
}

void installAudio(World& world, bool windowed) {
  // A second call changes nothing, so the first call's windowed choice stays.
  if (world.service<AudioMixer>()) return;
  auto& m = world.addSystem(std::make_unique<AudioMixer>(windowed));
  std::string dir;
  // The Content service takes precedence over the environment variable.
  if (auto* c = world.service<Content>()) dir = c->dir();
  else if (const char* e = std::getenv("KV_CONTENT_DIR")) dir = e;
  m.setContentDir(dir);
  if (!dir.empty()) m.load(dir, "mixer");
}

}  // namespace kv
