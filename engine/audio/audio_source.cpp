/*
 * Keeps each source's playback state and renders its clip into a group's stereo bus. The mixer
 * calls mixInto() for sound or advance() for movement alone; both step a fractional frame position
 * and leave the clip's end to wrapAtEnd(), so they must stay in step with each other. Clips and
 * groups are looked up by name through the World's mixer, and without one a named clip becomes
 * null.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_mixer.h"
#include "engine/core/world.h"

namespace kv {

// Rewinds but leaves the playing flag alone: a source that is playing goes on with the new clip
// from its start, and a null clip stops it at the next block.
void AudioSource::setClip(std::shared_ptr<const AudioClip> c) {
  clip_ = std::move(c);
  position_ = 0;
}

void AudioSource::setClip(const std::string& name) {
  clipName = name;
  auto* m = audioMixer(world());
  setClip(m ? m->clip(name) : nullptr);
}

// Caches the index, so mixing needs no name lookup. An unknown name, or no mixer, falls back to
// group 0.
void AudioSource::setOutputGroup(const std::string& g) {
  outputGroup = g;
  auto* m = audioMixer(world());
  int i = m ? m->findGroup(g) : -1;
  group_ = i < 0 ? 0 : i;
  groupResolved_ = true;
}

void AudioSource::onCreate() {
  if (!clip_ && !clipName.empty()) setClip(clipName);
  if (!groupResolved_) setOutputGroup(outputGroup);
}

void AudioSource::onEnable() {
  if (auto* m = audioMixer(world())) m->addSource(this);
  if (playOnAwake && !playing_) play();
}

void AudioSource::onDisable() {
  // A disabled source stops, as a disabled game object's sound does.
  playing_ = paused_ = false;
  if (auto* m = audioMixer(world())) m->removeSource(this);
}

void AudioSource::onDestroy() {
  if (auto* m = audioMixer(world())) m->removeSource(this);
}

void AudioSource::play() {
  if (!groupResolved_) setOutputGroup(outputGroup);
  // Tries the name again if the earlier lookup gave no clip, for instance because it was added to
  // the mixer since.
  if (!clip_ && !clipName.empty()) setClip(clipName);
  // Must come before the rewind below, so that a paused source resumes where it was.
  if (paused_) {
    paused_ = false;
    playing_ = true;
    return;
  }
  position_ = 0;
  playing_ = clip_ != nullptr;
  if (auto* m = audioMixer(world())) m->addSource(this);
}

void AudioSource::stop() {
  playing_ = paused_ = false;
  position_ = 0;
}

void AudioSource::pause() {
  // playing_ stays set during a pause; isPlaying() combines the two flags, and unPause() need only
  // clear this one.
  if (playing_) paused_ = true;
}

void AudioSource::unPause() {
  if (paused_) paused_ = false;
}

float AudioSource::time() const { return float(position_ / AudioClip::kRate); }

void AudioSource::setTime(float s) {
  position_ = std::max(0.0, double(s) * AudioClip::kRate);
  // Past the end it lands on the last frame. With no clip set there is no upper limit to apply.
  if (clip_ && position_ >= clip_->frames()) position_ = clip_->frames() ? clip_->frames() - 1 : 0;
}

float AudioSource::distanceGain() const {
  if (spatialBlend <= 0) return 1;
  const AudioListener* l = AudioListener::active(world());
  if (!l) return 1;
  float d = glm::length(transform().position() - l->transform().position());
  float att;
  // Keeps mn above zero and mx at least mn, so neither formula divides by zero. With distances 2
  // and 12, a source 7 away gets (12 - 7) / 10 = 0.5 when linear; one 4 away gets 2 / 4 = 0.5 when
  // logarithmic.
  float mn = std::max(1e-3f, minDistance), mx = std::max(mn, maxDistance);
  if (rolloffMode == RolloffMode::Linear) att = d <= mn ? 1.f : d >= mx ? 0.f : (mx - d) / (mx - mn);
  else att = mn / std::max(mn, std::min(d, mx));
  float b = std::clamp(spatialBlend, 0.f, 1.f);
  return 1 - b + b * att;
}

void AudioSource::mixInto(float* bus, int frames, const AudioListener* listener) {
  if (!clip_ || clip_->frames() == 0) {
    playing_ = false;
    return;
  }
  if (!clip_->hasSamples()) return advance(frames);  // made for its length only: silent
  float g = mute ? 0.f : std::max(0.f, volume) * distanceGain();
  float pan = 0;
  if (spatialBlend > 0 && listener) {
    Vec3 to = transform().position() - listener->transform().position();
    float len = glm::length(to);
    // The dot product is 1 straight to the right and -1 to the left. At the listener's own
    // position there is no direction, so pan stays 0.
    if (len > 1e-4f) pan = glm::dot(to / len, listener->transform().right()) * std::clamp(spatialBlend, 0.f, 1.f);
  }
  lastGain_ = g;
  // Equal-power panning scaled so the centre is unchanged: pan 0 gives 1 on both sides, pan 1
  // gives 0 left and 1.41 right.
  float gl = g * std::sqrt(0.5f * (1 - pan)) * float(M_SQRT2), gr = g * std::sqrt(0.5f * (1 + pan)) * float(M_SQRT2);
  const int ch = clip_->channels, total = clip_->frames();
  const float* s = clip_->samples.data();
  // A zero or negative pitch still creeps forward at 0.01. advance() needs the same limits.
  double step = std::clamp(double(pitch), 0.01, 8.0);
  for (int i = 0; i < frames; ++i) {
    if (!wrapAtEnd(total)) return;
    int j = int(position_);
    float f = float(position_ - j);
    // The neighbour for interpolation: a loop's last frame blends into its first, a one-shot's
    // into itself, so no read goes past the samples.
    int k = j + 1 < total ? j + 1 : (loop ? 0 : j);
    float l, r;
    if (ch == 1) {
      l = r = s[j] + (s[k] - s[j]) * f;
    } else {
      l = s[2 * j] + (s[2 * k] - s[2 * j]) * f;
      r = s[2 * j + 1] + (s[2 * k + 1] - s[2 * j + 1]) * f;
    }
    bus[2 * i] += l * gl;
    bus[2 * i + 1] += r * gr;
    position_ += step;
  }
}

// Checked before a frame is played, not after, so a one-shot that ends exactly with a block still
// counts as playing until the next one. fmod keeps the overshoot: 100.5 in a clip of 100 frames
// becomes 0.5.
bool AudioSource::wrapAtEnd(int total) {
  if (position_ < total) return true;
  if (loop) {
    position_ = std::fmod(position_, double(total));
    return true;
  }
  playing_ = false;
  position_ = 0;
  return false;
}

void AudioSource::advance(int frames) {
  if (!clip_ || clip_->frames() == 0) {
    playing_ = false;
    return;
  }
  const int total = clip_->frames();
  const double step = std::clamp(double(pitch), 0.01, 8.0);
  // At the usual pitch the position counts whole frames, exactly, so runs up to the
  // clip's end go in one addition; otherwise one addition a frame, as mixing does.
  const bool whole = step == 1.0 && position_ == std::floor(position_) && position_ < double(int64_t(1) << 52);
  for (int i = 0; i < frames;) {
    if (!wrapAtEnd(total)) return;
    if (whole) {
      // With 800 frames to go at 47900 of 48000, this takes 100; then a loop wraps and takes the
      // other 700, and a one-shot stops.
      const int n = std::min(frames - i, int(double(total) - position_));
      position_ += n;
      i += n;
    } else {
      position_ += step;
      ++i;
    }
  }
}

AudioListener* AudioListener::active(World& world) { return world.findObjectOfType<AudioListener>(); }

}  // namespace kv
