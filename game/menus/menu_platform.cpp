/*
 * Forwards menu requests to the shell and engine, looking the audio target up afresh on each audio
 * call so that no pointer is kept between calls.
 */
#include "game/menus/menu_platform.h"

#include "engine/audio/audio_mixer.h"
#include "game/shell/audio_controller.h"
#include "game/shell/cam_control_on_screen.h"

namespace kv::menus {
namespace {
// Null when no object has the tag or the object lacks the component; callers must test the result.
AudioController* audioBank(World& world) {
  GameObject* a = world.findWithTag("Audio");
  return a ? a->getComponent<AudioController>() : nullptr;
}
}  // namespace

void audioTransitionTo(World& world, const std::string& snapshot, float seconds) {
  if (auto* a = audioBank(world)) a->TransitionTo(snapshot, seconds);
}

void audioPause(World& world) {
  if (auto* a = audioBank(world)) a->Pause();
}

void setMixerFloat(World& world, const std::string& name, float db) {
  if (auto* m = audioMixer(world)) m->setFloat(name, db);
}

// Without a mixer, v still holds fallback when returned.
float getMixerFloat(World& world, const std::string& name, float fallback) {
  float v = fallback;
  if (auto* m = audioMixer(world)) m->getFloat(name, v);
  return v;
}

void refreshControlSideOnTheLeft(World&) { CamControlOnScreen::refreshControlSideOnTheLeft(); }

}  // namespace kv::menus
