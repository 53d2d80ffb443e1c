// The scene loader of the doors: it sits on the doors' object and is named under
// "behaviours" of the state the closing ends in; leaving that state loads the scene
// named in `levelToLoad`. Callers leave a scene with leaveScene() (the one protocol).
#pragma once
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/object.h"

namespace kv {

class WindowsLoading final : public Component, public StateExitListener {
  KV_COMPONENT(WindowsLoading)
 public:
  static inline std::string levelToLoad;  // empty: no scene chosen yet
  static inline const std::string GAME = "MiniGame";
  static inline const std::string TUTORIAL = "Tutorial";
  static inline const std::string MAIN = "MainMenu";

  void onStateExit(Animator& animator, const std::string& state) override;
};

// The scene-change protocol: time scale 1, levelToLoad = scene, the "Audio" bank's
// TransitionTo("TotalPaused"), "closingDoor" = true on the object tagged "Doors". A scene
// without doors loads the next scene at the end of the frame instead.
void leaveScene(World& world, const std::string& scene);
// Sets a bool on the Animator of the object tagged "Doors" (no doors: nothing).
void setDoorsBool(World& world, const std::string& parameter, bool value);

}  // namespace kv
