/*
 * Sets up one AudioSource per configured sound, then plays, stops and shapes those sources by
 * name. onCreate has to run first, because the play and stop calls skip a sound whose source is
 * still null. The name lists hold pointers into the sounds vector, so adding or removing sounds
 * afterwards would leave them dangling. onFrame drives the rest: it re-applies the curves to the
 * "complex" sounds and advances the mixer moves that ChangeExposedVolume queued in moves_.
 */
#include "game/shell/audio_controller.h"

#include <algorithm>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

// Linear interpolation between keys, which must be sorted by x. Outside their range the nearest
// end value holds, and an empty curve gives 1, which leaves a multiplied volume unchanged. With
// keys (0, 0.2) and (10, 1.0), an input of 5 gives 0.2 + 0.8 * 5 / 10 = 0.6.
float Curve::evaluate(float at) const {
  if (keys.empty()) return 1;
  if (at <= keys.front().x) return keys.front().y;
  if (at >= keys.back().x) return keys.back().y;
  for (size_t i = 1; i < keys.size(); ++i)
    if (at <= keys[i].x) {
      const Vec2& a = keys[i - 1];
      const Vec2& b = keys[i];
      float span = b.x - a.x;
      return span > 0 ? a.y + (b.y - a.y) * (at - a.x) / span : b.y;
    }
  // Ordinary numbers have returned by now; a NaN fails each comparison and ends here.
  return keys.back().y;
}

// The kv:: prefix is needed because this method's name hides the free function.
AudioMixer* AudioController::audioMixer() const { return kv::audioMixer(world()); }

void AudioController::onCreate() {
  AudioMixer* m = audioMixer();
  paused = m && m->hasSnapshot("Paused") ? "Paused" : "";
  unpaused = m && m->hasSnapshot("Unpaused") ? "Unpaused" : "";
  allComplexSounds = withPrefix("complex");
  for (Sound& s : sounds) {
    auto* src = gameObject().addComponent<AudioSource>();
    src->playOnAwake = false;  // started below, once configured
    if (m && !s.clip.empty()) {
      if (auto clip = m->clip(s.clip)) src->setClip(clip);
    }
    src->volume = s.volume;
    src->loop = s.loop;
    // Without a group name the source keeps its default output.
    if (m && !s.mixerGroupName.empty()) src->setOutputGroup(s.mixerGroupName);
    src->spatialBlend = s.spatialBlend;
    src->minDistance = s.minDistance;
    src->maxDistance = s.maxDistance;
    src->dopplerLevel = s.dopplerLevel;
    src->rolloffMode = RolloffMode::Linear;
    s.source = src;
    if (s.playOnAwake) src->play();
  }
  if (testMode) PlayComplex("complex");
  moves_.clear();
  exposedTransition = false;
}

void AudioController::onFrame() {
  // In test mode this overwrites whatever setX stored, every frame.
  if (testMode) x = testX;
  for (Sound* s : allComplexSounds) {
    if (!s->source) continue;
    // The configured volume is scaled by the curve, while the pitch is the curve's value itself.
    s->source->volume = s->volControl.evaluate(x) * s->volume;
    s->source->pitch = s->pitchControl.evaluate(x);
  }
  if (moves_.empty()) return;
  AudioMixer* m = audioMixer();
  const float dt = world().time().deltaTime;
  for (auto it = moves_.begin(); it != moves_.end();) {
    float v = 0;
    // A move ends when the mixer's value, rounded to a whole number, equals the target: on the way
    // to 0, a value of -0.4 ends it with no further write. It is also dropped when the mixer or
    // the parameter can't be read.
    if (!m || !m->getFloat(it->first, v) || static_cast<float>(roundHalfEven(v)) == it->second.value) {
      it = moves_.erase(it);
      continue;
    }
    // The step is a share of the remaining distance, so a larger time moves faster. With time 2
    // and a 0.02 s frame the share is 0.04, taking -20 toward 0 to -19.2. The clamp keeps a long
    // frame from overshooting.
    float t = std::clamp(it->second.time * dt, 0.f, 1.f);
    m->setFloat(it->first, v + (it->second.value - v) * t);
    ++it;
  }
  exposedTransition = !moves_.empty();
}

// Exact match; with duplicate names the first one wins.
Sound* AudioController::find(const std::string& name) {
  for (Sound& s : sounds)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<Sound*> AudioController::withPrefix(const std::string& prefix) {
  std::vector<Sound*> out;
  // rfind with position 0 tests only the start of the name, and an empty prefix matches every
  // sound.
  for (Sound& s : sounds)
    if (s.name.rfind(prefix, 0) == 0) out.push_back(&s);
  return out;
}

void AudioController::Play(const std::string& name) {
  Sound* s = find(name);
  if (!s || !s->source) {
    logWarn("Sound: " + name + "not found!");
    return;
  }
  s->source->play();
}

void AudioController::Stop(const std::string& name) {
  Sound* s = find(name);
  if (!s || !s->source) {
    logWarn("Sound: " + name + "not found!");
    return;
  }
  s->source->stop();
}

void AudioController::PlayComplex(const std::string& name) {
  complexSounds = withPrefix(name);
  if (complexSounds.empty()) {
    logWarn("Sound: COMPLEX not found!");
    return;
  }
  for (Sound* s : complexSounds)
    if (s->source) s->source->play();
}

void AudioController::StopComplex(const std::string& name) {
  complexSounds = withPrefix(name);
  if (complexSounds.empty()) {
    logWarn("Sound: COMPLEX not found!");
    return;
  }
  for (Sound* s : complexSounds)
    if (s->source) s->source->stop();
}

void AudioController::PlayRandom(const std::string& name) {
  randomSounds = withPrefix(name);
  if (randomSounds.empty()) {
    logWarn("Random Sound starting with: " + name + "not found!");
    return;
  }
  Sound* s = randomSounds[random().range(0, static_cast<int>(randomSounds.size()))];
  if (!s->source) return;
  // Volume and pitch are set from x once, before playing; this method doesn't keep following x
  // afterwards.
  s->source->volume = s->volControl.evaluate(x) * s->volume;
  s->source->pitch = s->pitchControl.evaluate(x);
  s->source->play();
}

// Waits in real time, since scaled time stands still at time scale 0. The state is checked again
// after the wait, so a game resumed in the meantime keeps its sound. The source must outlive the
// delay.
Routine AudioController::pauseWhenPaused(AudioSource* source, float delay) {
  co_await WaitRealSeconds{delay};
  if (source->isPlaying() && world().time().timeScale == 0) source->pause();
}

void AudioController::PlayPauseDelayed(const std::string& name) {
  Sound* s = find(name);
  if (!s || !s->source) {
    logWarn("Sound: " + name + " not found!");
    return;
  }
  // Only a silent sound at normal speed starts at once. Otherwise the sound isn't started here,
  // and the routine pauses it later if it is then playing at time scale 0.
  if (s->source->isPlaying() || world().time().timeScale != 1) {
    startRoutine(pauseWhenPaused(s->source, pausedTransition));
    return;
  }
  s->source->play();
}

// Follows the time scale rather than toggling, so the caller must change the time scale first.
// Slow motion counts as unpaused.
void AudioController::Pause() {
  if (world().time().timeScale != 0)
    TransitionTo("Unpaused", unPausedTransition);
  else
    TransitionTo("Paused", pausedTransition);
}

void AudioController::TransitionTo(const std::string& snapShotName, float time) {
  AudioMixer* m = audioMixer();
  if (!m || !m->transitionTo(snapShotName, time)) logWarn("Audio: no mixer snapshot '" + snapShotName + "'");
}

void AudioController::ChangeExposedVolume(const std::string& param, float value, float time) {
  exposedParam = param;
  exposedValue = value;
  exposedTime = time;
  if (time <= 0) {
    // No rate would never arrive: a zero time means "now".
    moves_.erase(param);
    AudioMixer* m = audioMixer();
    if (!m || !m->setFloat(param, value)) logWarn("Audio: no exposed mixer parameter '" + param + "'");
  } else {
    // No start value is stored: onFrame reads the mixer each time, so a replaced move continues
    // from where the level is now.
    moves_[param] = {value, time};
  }
  exposedTransition = !moves_.empty();
}

// A tagged object without an AudioController also gives nullptr.
AudioController* sceneAudio(World& world) {
  GameObject* o = world.findWithTag("Audio");
  return o ? o->getComponent<AudioController>() : nullptr;
}

}  // namespace kv
