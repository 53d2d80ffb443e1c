// A small synthesiser that makes the game's clips from recipes (content/audio/sounds.json):
//   {"gem": {"bpm": 120, "length": 0.6, "echo": {"delay": 0.12, "feedback": 0.3, "mix": 0.3},
//            "layers": [{"wave": "triangle", "gain": 0.5, "attack": 0.005, "decay": 0.1,
//                        "sustain": 0.4, "release": 0.2, "sweep": 12, "lowpass": 6000,
//                        "pan": 0, "vibrato": [5, 0.2],
//                        "notes": [[0, "E6", 0.25], [0.25, 88, 0.5]],
//                        "repeat": 4, "every": 4}]}}
// Times and durations are in beats (bpm defaults to 60, so beats are seconds); notes are
// note names ("C4", "F#3", "Bb5") or MIDI numbers; "sweep" bends the pitch by semitones
// over each note; waves: sine, square, saw, triangle, noise, kick (a falling sine), snare,
// hat (filtered noise). "repeat"/"every" repeat a layer's notes. "length" (seconds) or
// "lengthBeats" fixes the clip's length (music loops); otherwise it ends with its last
// release. Output: 48 kHz stereo, peak-limited.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/content/registry.h"

namespace kv {

// nullptr and a reason when the recipe is malformed.
// `lengthOnly`: the clip's length without its samples (see AudioClip::lengthOnlyFrames).
std::shared_ptr<AudioClip> synthesize(const std::string& name, const Json& recipe, std::string& error,
                                      bool lengthOnly = false);
// MIDI number of a note name ("A4" = 69); -1 when malformed.
int noteNumber(const std::string& name);

}  // namespace kv
