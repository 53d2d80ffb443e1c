/*
 * Turns a JSON recipe into a stereo clip in two passes. The first resolves the layers' notes to
 * start times, durations and frequencies, which also gives the natural length; the second renders
 * those notes into two float buffers that then go through echo, peak limiting and an end fade. The
 * length has to be settled first because the buffers are sized once and loop tails wrap around
 * them. The passes pair layers with notes by index, so both must walk the layers in the same
 * order. The noise generator restarts from a fixed seed on every call, so a recipe renders
 * repeatably.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

// The letter gives semitones above C, an accidental moves that by one, and the rest must be an
// octave from -1 to 9. "C4" is (4 + 1) * 12 + 0 = 60. Results can leave the MIDI range ("G#9" is
// 128), so synthesize checks 0..127 itself.
int noteNumber(const std::string& s) {
  if (s.size() < 2) return -1;
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c < 'A' || c > 'G') return -1;
  int n = base[c - 'A'];
  size_t i = 1;
  if (s[i] == '#') ++n, ++i;
  else if (s[i] == 'b') --n, ++i;
  // Without this, "C#" would pass as octave 0, because strtol on an empty rest returns 0 and stops
  // at the terminator.
  if (i >= s.size()) return -1;
  char* end = nullptr;
  long oct = std::strtol(s.c_str() + i, &end, 10);
  if (*end != '\0' || oct < -1 || oct > 9) return -1;
  return int((oct + 1) * 12 + n);
}

namespace {

// Xorshift generator: the state must never be zero, since zero maps to itself. The low 24 bits fit
// a float exactly and scale to -1 up to just below 1.
struct Rng {
  uint32_t s = 0x12345678;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s & 0xFFFFFF) / float(0x800000) - 1.f;
  }
};

}  // namespace

std::shared_ptr<AudioClip> synthesize(const std::string& name, const Json& r, std::string& err, bool lengthOnly) {
  if (!r.is_object() || !r.contains("layers") || !r["layers"].is_array()) {
    err = "recipe '" + name + "' needs \"layers\"";
    return nullptr;
  }
  const float rate = AudioClip::kRate;
  float bpm = r.value("bpm", 60.f);
  float beat = 60.f / std::max(1.f, bpm);
  struct Note {
    float start, dur, freq;
  };
  // Pass 1: notes and the natural length.
  float natural = 0;
  std::vector<std::vector<Note>> layerNotes;
  for (auto& L : r["layers"]) {
    std::vector<Note> notes;
    int repeat = std::max(1, L.value("repeat", 1));
    float every = L.value("every", 0.f);
    float release = L.value("release", 0.05f);
    // Repeat k moves the whole note list by k * every beats; with "every" left at 0 the repeats
    // stack on the same spot.
    for (int k = 0; k < repeat; ++k)
      for (auto& n : L.value("notes", Json::array())) {
        if (!n.is_array() || n.size() < 2) {
          err = "recipe '" + name + "': a note is [beat, pitch, beats]";
          return nullptr;
        }
        int midi = n[1].is_number() ? n[1].get<int>() : n[1].is_string() ? noteNumber(n[1].get<std::string>()) : -1;
        if (midi < 0 || midi > 127) {
          err = "recipe '" + name + "': bad pitch " + n[1].dump();
          return nullptr;
        }
        Note note;
        note.start = (n[0].get<float>() + k * every) * beat;
        note.dur = (n.size() > 2 ? n[2].get<float>() : 1.f) * beat;
        // Equal temperament around A4: 69 gives 440 Hz and 81, an octave up, gives 880 Hz.
        note.freq = 440.f * std::pow(2.f, (midi - 69) / 12.f);
        notes.push_back(note);
        natural = std::max(natural, note.start + note.dur + release);
      }
    layerNotes.push_back(std::move(notes));
  }
  float length = r.contains("length") ? r["length"].get<float>()
                 : r.contains("lengthBeats") ? r["lengthBeats"].get<float>() * beat
                                              : natural;
  // Written as a negated comparison so that NaN is refused too. A recipe without notes or a fixed
  // length has natural length 0 and also ends here.
  if (!(length > 0) || length > 180) {
    err = "recipe '" + name + "': length must be 0..180 seconds";
    return nullptr;
  }
  bool loops = r.contains("length") || r.contains("lengthBeats");
  size_t frames = size_t(length * rate);
  // Uses the same frame count as a full render, so both agree on length, but unknown wave names
  // are found only while rendering.
  if (lengthOnly) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels = 2;
    clip->lengthOnlyFrames = static_cast<int>(frames);
    return clip;
  }
  std::vector<float> L(frames, 0.f), R(frames, 0.f);
  Rng rng;
  size_t li = 0;
  for (auto& layer : r["layers"]) {
    std::string wave = layer.value("wave", "sine");
    float gain = layer.value("gain", 0.5f);
    // The floors keep the envelope's divisions finite when a recipe gives 0.
    float a = std::max(1e-4f, layer.value("attack", 0.005f)), d = std::max(1e-4f, layer.value("decay", 0.1f));
    float sus = layer.value("sustain", 0.7f), rel = std::max(1e-4f, layer.value("release", 0.05f));
    float sweep = layer.value("sweep", 0.f);
    float cutoff = layer.value("lowpass", 0.f);
    float pan = std::clamp(layer.value("pan", 0.f), -1.f, 1.f);
    float vibHz = 0, vibSemi = 0;
    if (layer.contains("vibrato") && layer["vibrato"].is_array() && layer["vibrato"].size() == 2) {
      vibHz = layer["vibrato"][0].get<float>();
      vibSemi = layer["vibrato"][1].get<float>();
    }
    // Equal-power panning: the squares of both gains add up to gain squared, so the centre gives
    // each side about 0.71 of it.
    float gl = gain * std::sqrt(0.5f * (1 - pan)), gr = gain * std::sqrt(0.5f * (1 + pan));
    float alpha = cutoff > 0 ? 1 - std::exp(-2 * float(M_PI) * cutoff / rate) : 1.f;
    for (const Note& n : layerNotes[li]) {
      size_t s0 = size_t(n.start * rate);
      size_t count = size_t((n.dur + rel) * rate);
      // Phase is accumulated per sample, so the wave stays continuous while sweep and vibrato
      // change the frequency.
      double phase = 0;
      float lp = 0, hpPrev = 0, hpOut = 0;
      for (size_t i = 0; i < count; ++i) {
        float t = i / rate;
        // Envelope: attack, decay to sustain while held, then release.
        float env;
        if (t < a) env = t / a;
        else if (t < a + d) env = 1 - (1 - sus) * (t - a) / d;
        else env = sus;
        if (t > n.dur) {
          // Release starts from the level reached when the note ends, which avoids a jump: attack
          // 0.1 with duration 0.05 fades from 0.5, not from sustain.
          float held = n.dur < a ? n.dur / a : n.dur < a + d ? 1 - (1 - sus) * (n.dur - a) / d : sus;
          env = held * std::max(0.f, 1 - (t - n.dur) / rel);
        }
        float progress = std::min(1.f, t / std::max(1e-3f, n.dur));
        float f = n.freq * std::pow(2.f, (sweep * progress + vibSemi * std::sin(2 * float(M_PI) * vibHz * t)) / 12.f);
        float v = 0;
        if (wave == "kick") {
          // A kick ignores the note's pitch and falls from 165 Hz towards 45 Hz under its own
          // decay.
          f = 45 + 120 * std::exp(-t * 30);
          env = std::exp(-t * 9) * (t < n.dur + rel ? 1.f : 0.f);
        }
        phase += f / rate;
        float ph = float(phase - std::floor(phase));
        if (wave == "sine" || wave == "kick") v = std::sin(2 * float(M_PI) * ph);
        else if (wave == "square") v = ph < 0.5f ? 0.6f : -0.6f;
        else if (wave == "saw") v = 2 * ph - 1;
        else if (wave == "triangle") v = 1 - 4 * std::fabs(ph - 0.5f);
        else if (wave == "noise") v = rng.next();
        else if (wave == "snare") {
          v = 0.7f * rng.next() + 0.3f * std::sin(2 * float(M_PI) * 190 * t);
          env = std::exp(-t * 22);
        } else if (wave == "hat") {
          float x = rng.next();
          hpOut = 0.6f * (hpOut + x - hpPrev);  // crude high-pass: only the hiss remains
          hpPrev = x;
          v = hpOut;
          env = std::exp(-t * 60);
        } else {
          err = "recipe '" + name + "': unknown wave '" + wave + "'";
          return nullptr;
        }
        lp += (v - lp) * alpha;
        float out = lp * env;
        size_t at = s0 + i;
        if (loops) at %= frames;  // tails of a loop wrap to its start
        else if (at >= frames) break;
        L[at] += out * gl;
        R[at] += out * gr;
      }
    }
    ++li;
  }
  if (r.contains("echo") && r["echo"].is_object()) {
    float delay = r["echo"].value("delay", 0.25f), fb = std::clamp(r["echo"].value("feedback", 0.3f), 0.f, 0.9f);
    float mix = r["echo"].value("mix", 0.3f);
    // At least one frame, so the echo at j is already computed when frame i reads it.
    size_t dl = std::max<size_t>(1, size_t(delay * rate));
    std::vector<float> el(frames, 0), er(frames, 0);
    for (size_t i = 0; i < frames; ++i) {
      // In a loop the first echoes come from the clip's end; a one-shot uses the out-of-range
      // index to mean silence. A delay longer than the loop wraps to a huge unsigned index and is
      // silent as well.
      size_t j = i >= dl ? i - dl : (loops ? frames + i - dl : frames);
      float inL = j < frames ? L[j] + el[j] * fb : 0, inR = j < frames ? R[j] + er[j] * fb : 0;
      // Ping-pong: the echoes swap sides for width.
      el[i] = inR;
      er[i] = inL;
    }
    for (size_t i = 0; i < frames; ++i) L[i] += el[i] * mix, R[i] += er[i] * mix;
  }
  float peak = 0;
  for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(L[i]), std::fabs(R[i])});
  // Only turns loud clips down: a peak of 1.8 scales by 0.5, while a peak of 0.9 or less is
  // unchanged.
  float norm = peak > 0.9f ? 0.9f / peak : 1.f;
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->channels = 2;
  clip->samples.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    clip->samples[2 * i] = L[i] * norm;
    clip->samples[2 * i + 1] = R[i] * norm;
  }
  // Short fades at both ends so one-shots never click.
  if (!loops) {
    // The ramp covers the tail: up to 96 frames, or half of a shorter clip, fall to exactly zero
    // on the last frame. Loops skip it because the dip would be heard at each wrap.
    size_t fade = std::min<size_t>(frames / 2, 96);
    for (size_t i = 0; i < fade; ++i) {
      float k = float(i) / fade;
      clip->samples[2 * (frames - 1 - i)] *= k;
      clip->samples[2 * (frames - 1 - i) + 1] *= k;
    }
  }
  return clip;
}

}  // namespace kv
