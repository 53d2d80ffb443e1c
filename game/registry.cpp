#include "game/registry.h"

// Each subsystem registers its own classes; a subsystem that has none yet has no header.
#if __has_include("game/shell/register.h")
#include "game/shell/register.h"
#define KV_HAS_SHELL 1
#endif
#if __has_include("game/course/register.h")
#include "game/course/register.h"
#define KV_HAS_COURSE 1
#endif
#if __has_include("game/ball/register.h")
#include "game/ball/register.h"
#define KV_HAS_BALL 1
#endif
#if __has_include("game/camera_controls/register.h")
#include "game/camera_controls/register.h"
#define KV_HAS_CAMERA 1
#endif
#if __has_include("game/results/register.h")
#include "game/results/register.h"
#define KV_HAS_RESULTS 1
#endif
#if __has_include("game/menus/register.h")
#include "game/menus/register.h"
#define KV_HAS_MENUS 1
#endif

namespace kv {
void registerGameComponents(ComponentRegistry& registry) {
#ifdef KV_HAS_SHELL
  registerShellComponents(registry);
#endif
#ifdef KV_HAS_COURSE
  registerCourseComponents(registry);
#endif
#ifdef KV_HAS_BALL
  registerBallComponents(registry);
#endif
#ifdef KV_HAS_CAMERA
  registerCameraComponents(registry);
#endif
#ifdef KV_HAS_RESULTS
  registerResultsComponents(registry);
#endif
#ifdef KV_HAS_MENUS
  registerMenusComponents(registry);
#endif
  (void)registry;
}
}  // namespace kv
