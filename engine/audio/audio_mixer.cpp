/*
 * Mixes the playing AudioSources into a tree of group buses and passes stereo blocks to an SDL
 * device through a ring buffer. animate() drives it: it moves a running snapshot blend, turns real
 * time into a frame count, calls mix() and queues the result. Snapshot volumes and exposed
 * parameters are kept in decibels; recomputeGains() turns them into linear gains and must run
 * after either changes. groups_ holds parents before children, which both the gain pass and the
 * mixing pass rely on. The device thread shares only the ring and its two counters, under
 * ringMutex_.
 */
#include "engine/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/files.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"

namespace kv {

namespace {
constexpr float kSilentDb = -80;
// -20 dB gives 0.1 and 0 dB gives 1. At the floor the result is exactly 0 rather than 0.0001, so a
// silenced group adds nothing at all.
float dbToGain(float db) { return db <= kSilentDb ? 0.f : std::pow(10.f, db / 20.f); }
// Accepts comments in the JSON and reports failure by value, not by exception. Text nested too
// deeply comes back as the same discarded value as a syntax error, so a caller's is_object() test
// covers both.
Json parseLenient(const std::string& text) {
  if (!jsonDepthWithin(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false, true);
}
std::map<std::string, std::shared_ptr<const AudioClip>>& clipCache() {
  static std::map<std::string, std::shared_ptr<const AudioClip>> c;  // synthesis is costly; share per process
  return c;
}
}  // namespace

// Starts with a lone Master group, so groups_ has an entry to mix into even if load() is not
// called or fails.
AudioMixer::AudioMixer(bool windowed) : windowed_(windowed) {
  groups_.push_back({"Master"});
  recomputeGains();
  if (windowed_) openDevice();
}

AudioMixer::~AudioMixer() {
  // Closing the device stops the callback, which uses ring_ and ringMutex_ through its raw
  // pointer; this body runs before those members are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
}

void AudioMixer::openDevice() {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarn(std::string("audio: no audio (") + SDL_GetError() + "); mixing silently");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = AudioClip::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &AudioMixer::callback;
  want.userdata = this;
  // No format changes are allowed here, so SDL converts for the hardware and the callback can
  // count on stereo floats at kRate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    logWarn(std::string("audio: cannot open the audio device (") + SDL_GetError() + "); mixing silently");
    return;
  }
  // The device opens paused. The ring must have its size before the next line starts the callback,
  // which reads it from another thread.
  ring_.assign(size_t(AudioClip::kRate) / 2 * 2, 0.f);  // half a second of stereo
  SDL_PauseAudioDevice(device_, 0);
}

// Runs on SDL's audio thread. It counts in single floats, not stereo frames, and holds the lock
// for the whole block, so the main thread's hold on ringMutex_ has to stay short.
void AudioMixer::callback(void* self, unsigned char* stream, int len) {
  auto* m = static_cast<AudioMixer*>(self);
  float* out = reinterpret_cast<float*>(stream);
  size_t n = size_t(len) / sizeof(float);
  std::lock_guard lock(m->ringMutex_);
  size_t cap = m->ring_.size();
  for (size_t i = 0; i < n; ++i) {
    if (m->ringFill_ == 0) {
      out[i] = 0;  // underrun: silence until the main thread catches up
      continue;
    }
    out[i] = m->ring_[m->ringRead_];
    m->ringRead_ = (m->ringRead_ + 1) % cap;
    --m->ringFill_;
  }
}

bool AudioMixer::load(const std::string& dir, const std::string& name) {
  // Set before the file is read, so clip() looks in this directory even when the mixer file turns
  // out to be missing.
  contentDir_ = dir;
  std::string path = files::join(dir, "audio/" + name + ".json");
  std::string err;
  auto text = files::readFile(path, &err);
  if (!text) {
    logWarn("audio: no mixer " + path + ": " + err);
    return false;
  }
  Json j = parseLenient(*text);
  if (!j.is_object()) {
    logWarn("audio: mixer " + path + " is not valid JSON");
    return false;
  }
  name_ = name;
  // From here the old setup is replaced. The failures above return earlier and leave the groups,
  // snapshots and parameters as they were.
  groups_.clear();
  snapshots_.clear();
  exposed_.clear();
  for (auto& g : j.value("groups", Json::array())) {
    MixerGroup mg;
    mg.name = g.value("name", "");
    std::string parent = g.value("parent", "");
    // Only groups already accepted can be found, so the file has to list a parent before its
    // children. This is what gives groups_ its order; a group listed too early is skipped with a
    // warning.
    mg.parent = parent.empty() ? -1 : findGroup(parent);
    if (mg.name.empty() || (!parent.empty() && mg.parent < 0)) {
      logWarn("audio: mixer group '" + mg.name + "' has an unknown parent '" + parent + "'");
      continue;
    }
    mg.snapshotDb = g.value("volume", 0.f);
    groups_.push_back(mg);
  }
  // The first accepted group can't have a parent, as there was none to find, so Master is added
  // just when the list came out empty. No parent index needs shifting then.
  if (groups_.empty() || groups_[0].parent != -1) groups_.insert(groups_.begin(), MixerGroup{"Master"});
  if (auto it = j.find("exposed"); it != j.end() && it->is_object())
    for (auto& [k, v] : it->items()) {
      Exposed e;
      e.group = findGroup(v.value("group", ""));
      e.def = e.value = v.value("default", 0.f);
      // recomputeGains() indexes groups_ with this value unchecked, so a parameter without a valid
      // group must not get into exposed_.
      if (e.group < 0) {
        logWarn("audio: exposed parameter '" + k + "' names an unknown group");
        continue;
      }
      exposed_[k] = e;
    }
  if (auto it = j.find("snapshots"); it != j.end() && it->is_object())
    for (auto& [k, v] : it->items()) {
      Snapshot s;
      for (auto& [g, val] : v.items()) {
        int gi = findGroup(g);
        if (gi < 0) {
          logWarn("audio: snapshot '" + k + "' names an unknown group '" + g + "'");
          continue;
        }
        // A bare number is short for the volume alone. Whatever an entry leaves out stays out of
        // the maps, and transitionTo() fills in its default.
        if (val.is_number()) s.volume[gi] = val.get<float>();
        else if (val.is_object()) {
          if (val.contains("volume")) s.volume[gi] = val["volume"].get<float>();
          if (val.contains("lowpass")) s.lowpass[gi] = val["lowpass"].get<float>();
        }
      }
      snapshots_[k] = s;
    }
  std::string start = j.value("startSnapshot", "");
  if (!start.empty()) transitionTo(start, 0);
  recomputeGains();
  return true;
}

// Matches the bare name or the full path from the root: UI under Sfx under Master is found as "UI"
// or "Master/Sfx/UI", but not as "Sfx/UI". The walk upwards ends because a parent's index is lower
// than its child's.
int AudioMixer::findGroup(const std::string& n) const {
  for (size_t i = 0; i < groups_.size(); ++i) {
    if (groups_[i].name == n) return int(i);
    std::string path = groups_[i].name;
    for (int p = groups_[i].parent; p >= 0; p = groups_[p].parent) path = groups_[p].name + "/" + path;
    if (path == n) return int(i);
  }
  return -1;
}

std::vector<std::string> AudioMixer::groupNames() const {
  std::vector<std::string> out;
  for (auto& g : groups_) out.push_back(g.name);
  return out;
}
const MixerGroup* AudioMixer::group(int i) const { return i >= 0 && i < int(groups_.size()) ? &groups_[i] : nullptr; }
bool AudioMixer::hasSnapshot(const std::string& n) const { return snapshots_.count(n) != 0; }
std::vector<std::string> AudioMixer::snapshotNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : snapshots_) out.push_back(k);
  return out;
}
std::vector<std::string> AudioMixer::parameterNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : exposed_) out.push_back(k);
  return out;
}

// Captures the present values as the starting point, so a transition begun during another one
// carries on from where that one had got to, without a jump. An unknown name leaves a running
// blend untouched.
bool AudioMixer::transitionTo(const std::string& name, float seconds) {
  auto it = snapshots_.find(name);
  if (it == snapshots_.end()) {
    logWarn("audio: no snapshot '" + name + "'");
    return false;
  }
  size_t n = groups_.size();
  fromDb_.resize(n), toDb_.resize(n), fromLp_.resize(n), toLp_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    fromDb_[i] = groups_[i].snapshotDb;
    fromLp_[i] = groups_[i].lowpassHz;
    auto v = it->second.volume.find(int(i));
    // A group the snapshot doesn't mention goes to 0 dB and an open filter; it does not keep its
    // present values.
    toDb_[i] = v != it->second.volume.end() ? v->second : 0.f;
    auto l = it->second.lowpass.find(int(i));
    toLp_[i] = l != it->second.lowpass.end() ? l->second : 22000.f;
  }
  target_ = name;
  blendTime_ = std::max(0.f, seconds);
  blendElapsed_ = 0;
  // animate() skips blends of zero length, so an immediate change has to be applied here.
  if (blendTime_ <= 0) {
    for (size_t i = 0; i < n; ++i) groups_[i].snapshotDb = toDb_[i], groups_[i].lowpassHz = toLp_[i];
    recomputeGains();
  }
  return true;
}

// Any value that isn't finite, NaN included, is stored as -80, and lower values are raised to it.
// There is no upper limit, so positive decibels boost the group.
bool AudioMixer::setFloat(const std::string& n, float db) {
  auto it = exposed_.find(n);
  if (it == exposed_.end()) return false;
  it->second.value = std::isfinite(db) ? std::max(db, kSilentDb) : kSilentDb;  // -inf (volume 0) is silence
  recomputeGains();
  return true;
}
bool AudioMixer::getFloat(const std::string& n, float& db) const {
  auto it = exposed_.find(n);
  if (it == exposed_.end()) return false;
  db = it->second.value;
  return true;
}
bool AudioMixer::clearFloat(const std::string& n) {
  auto it = exposed_.find(n);
  if (it == exposed_.end()) return false;
  it->second.value = it->second.def;
  recomputeGains();
  return true;
}

// Rebuilds the gains from scratch: several parameters may be bound to one group, and their
// decibels add up.
void AudioMixer::recomputeGains() {
  for (auto& g : groups_) g.exposedDb = 0;
  for (auto& [k, e] : exposed_) groups_[e.group].exposedDb += e.value;
  for (auto& g : groups_) {
    float own = dbToGain(std::max(kSilentDb, g.snapshotDb + g.exposedDb));
    // Either part at the floor mutes the group, whatever the other adds. Otherwise a snapshot at
    // -80 with a parameter at +10 would come to -70 dB, which is faint but not silent.
    if (g.snapshotDb <= kSilentDb || g.exposedDb <= kSilentDb) own = 0;
    g.gain = own * (g.parent >= 0 ? groups_[g.parent].gain : 1.f);  // parents come first
  }
}

float AudioMixer::groupGain(int g) const { return g >= 0 && g < int(groups_.size()) ? groups_[g].gain : 0.f; }

LevelMeter AudioMixer::meter(const std::string& n) const {
  int g = findGroup(n);
  if (g < 0) return {};
  return {groups_[g].peak, groups_[g].rms};
}

// Looks in this mixer's own clips first, then the process-wide cache, then the files, where a WAV
// wins over a recipe in sounds.json. Failures are remembered in missing_, so a bad name is warned
// about once and not searched for on disk at every request.
std::shared_ptr<const AudioClip> AudioMixer::clip(const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  std::string dir = contentDir_;
  if (dir.empty())
    if (const char* e = std::getenv("KV_CONTENT_DIR")) dir = e;
  // A run that makes no samples needs the synthesised sounds' lengths only.
  const bool lengthOnly = positionsOnly && !device_;
  // Clips made for their length alone get their own key; without it, a mixer that needs samples
  // could be handed a silent clip from the cache.
  std::string key = dir + "|" + name + (lengthOnly ? "|length" : "");
  if (auto it = clipCache().find(key); it != clipCache().end()) return clips_[name] = it->second;
  if (missing_.count(name)) return nullptr;
  std::shared_ptr<AudioClip> c;
  std::string err;
  if (auto wav = files::readFile(files::join(dir, "audio/clips/" + name + ".wav"))) {
    c = decodeWav(*wav, err);
  } else if (auto text = files::readFile(files::join(dir, "audio/sounds.json"))) {
    Json j = parseLenient(*text);
    if (j.is_object() && j.contains(name)) c = synthesize(name, j[name], err, lengthOnly);
    else err = "no clip or recipe";
  } else {
    err = "no content/audio/sounds.json";
  }
  if (!c) {
    logWarn("audio: clip '" + name + "': " + err);
    missing_[name] = true;
    return nullptr;
  }
  c->name = name;
  clipCache()[key] = c;
  return clips_[name] = c;
}

void AudioMixer::addClip(std::shared_ptr<AudioClip> c) {
  // Forgets an earlier failed lookup. The clip goes into this mixer's own map, not the shared
  // cache, and takes precedence there over a file of the same name.
  missing_.erase(c->name);
  clips_[c->name] = c;
}

void AudioMixer::addSource(AudioSource* s) {
  // Sources register both when enabled and when played. A second entry would mix the source twice
  // per block and move it at double speed.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioMixer::removeSource(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

// Filters, scales and meters each bus, then adds it to its parent's. A null out skips the final
// sum, but positions and meters still move.
void AudioMixer::mix(World& world, int frames, float* out) {
  if (frames <= 0) return;
  size_t n = size_t(frames) * 2;
  for (auto& g : groups_) g.bus.assign(n, 0.f);
  const AudioListener* listener = AudioListener::active(world);
  // Loops over a copy, so a change to sources_ during mixing can't invalidate the iteration.
  auto srcs = sources_;
  for (AudioSource* s : srcs) {
    if (!s->isPlaying()) continue;
    // A source keeps its group index across a later load(), which may leave fewer groups; the
    // clamp keeps the index inside the list.
    int gi = std::clamp(s->outputGroupIndex(), 0, int(groups_.size()) - 1);
    s->mixInto(groups_[gi].bus.data(), frames, listener);
  }
  // Children into parents, last group first (parents are listed before children).
  for (size_t i = groups_.size(); i-- > 0;) {
    MixerGroup& g = groups_[i];
    // gain already includes the parents, and the parent's bus applies its own share later, so that
    // share is divided out here. With Master at 0.5 and Music at 0.25, Music applies 0.5 and
    // Master the other 0.5. A silent parent gives 0 instead of a division by zero.
    float own = g.parent >= 0 && groups_[g.parent].gain > 0 ? g.gain / groups_[g.parent].gain
                : g.parent >= 0                              ? 0.f
                                                             : g.gain;
    // Coefficient of a one-pole low-pass: a 1000 Hz cut-off at 48 kHz gives about 0.12. From 20
    // kHz up the filter is skipped.
    float alpha = g.lowpassHz >= 20000 ? 1.f : 1 - std::exp(-2 * float(M_PI) * g.lowpassHz / AudioClip::kRate);
    float peak = 0, sum = 0;
    for (size_t k = 0; k < n; ++k) {
      float v = g.bus[k];
      if (alpha < 1) {
        // Samples alternate left and right, so k & 1 picks the channel's state. It lives on
        // between blocks, which avoids a click at each block's start.
        float& st = g.lpState[k & 1];
        st += (v - st) * alpha;
        v = st;
      }
      v *= own;
      g.bus[k] = v;
      peak = std::max(peak, std::fabs(v));
      sum += v * v;
    }
    // The meter is read before the parent's gain applies, so turning down Master doesn't lower the
    // reading of Music.
    g.peak = peak;
    g.rms = std::sqrt(sum / float(n));
    if (g.parent >= 0) {
      auto& pb = groups_[g.parent].bus;
      for (size_t k = 0; k < n; ++k) pb[k] += g.bus[k];
    }
  }
  // The root groups sum into the output, softly limited.
  if (out)
    for (size_t k = 0; k < n; ++k) {
      float v = 0;
      for (auto& g : groups_)
        if (g.parent < 0) v += g.bus[k];
      // tanh keeps the sum within -1 to 1 and hardly alters quiet sound: 0.1 becomes 0.0997, while
      // 1 becomes 0.76.
      out[k] = std::tanh(v);
    }
}

void AudioMixer::animate(World& world, float) {
  float real = world.time().unscaledDeltaTime;
  if (blendTime_ > 0 && blendElapsed_ < blendTime_) {
    blendElapsed_ = std::min(blendTime_, blendElapsed_ + real);
    float t = blendElapsed_ / blendTime_;
    for (size_t i = 0; i < groups_.size() && i < toDb_.size(); ++i) {
      // The blend is linear in decibels: halfway from 0 to -80 the group stands at -40 dB, a gain
      // of 0.01.
      groups_[i].snapshotDb = fromDb_[i] + (toDb_[i] - fromDb_[i]) * t;
      groups_[i].lowpassHz = fromLp_[i] + (toLp_[i] - fromLp_[i]) * t;
    }
    recomputeGains();
  }
  // Mix what the frame's real time needs, with or without a device: how far the sounds
  // have played is then a matter of the frame clock alone, never of the device thread's
  // timing (the game asks whether a sound still plays, and a replay must see the same).
  // The device's queue is kept at most a quarter second ahead; beyond, samples are dropped.
  pendingFrames_ += double(real) * AudioClip::kRate;
  // The fraction of a frame is carried over. At 48 kHz a frame of 1/70 s needs 685.7: it mixes 685
  // and leaves 0.7 for the next one, so positions don't drift from the clock.
  int frames = int(pendingFrames_);
  pendingFrames_ -= frames;
  // Applied after the subtraction, so time beyond a quarter second is dropped, not made up later.
  // A stall of one second moves the sounds by a quarter.
  frames = std::min(frames, AudioClip::kRate / 4);
  if (frames <= 0) return;
  if (positionsOnly && !device_) {
    // Takes the same frame count as mixing would, so both ways leave the sources at the same
    // positions.
    for (AudioSource* s : std::vector<AudioSource*>(sources_))
      if (s->isPlaying()) s->advance(frames);
    return;
  }
  scratch_.resize(size_t(frames) * 2);
  mix(world, frames, scratch_.data());
  if (device_) {
    std::lock_guard lock(ringMutex_);
    const size_t cap = ring_.size();
    // Counted in floats and even, so stopping at the limit never splits a left and right pair.
    const size_t limit = std::min(cap, size_t(AudioClip::kRate / 4) * 2);
    // A queue run dry (the first frame, a slow one) gets a little silence ahead of the mix.
    const size_t lead = size_t(AudioClip::kRate * 3 / 100) * 2;
    while (ringFill_ < lead && ringFill_ < limit) {
      ring_[(ringRead_ + ringFill_) % cap] = 0;
      ++ringFill_;
    }
    for (float v : scratch_) {
      if (ringFill_ >= limit) break;
      ring_[(ringRead_ + ringFill_) % cap] = v;
      ++ringFill_;
    }
  }
}

AudioMixer* audioMixer(World& world) { return world.service<AudioMixer>(); }

}  // namespace kv
