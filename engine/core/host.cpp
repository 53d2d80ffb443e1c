#include "engine/core/host.h"

#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's script (app/web/pre.js) defines these; the fallbacks keep a page without it
// running.
// Keeps the wall time between frames (the last 20000) for the page's frame-time figures.
EM_ASYNC_JS(void, kv_wait_animation_frame, (), {
  await new Promise(function(resolve) {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(function() { resolve(); });
    else setTimeout(resolve, 0);
  });
  var now = performance.now();
  var times = Module['kvFrameMs'] || (Module['kvFrameMs'] = []);
  if (Module['kvLastFrame'] !== undefined && times.length < 20000) times.push(now - Module['kvLastFrame']);
  Module['kvLastFrame'] = now;
});
EM_JS(void, kv_data_changed, (), {
  if (Module['kvDataChanged']) Module['kvDataChanged']();
});
#endif

namespace kv::host {

#ifdef __EMSCRIPTEN__
bool inBrowser() { return true; }
void sleep(double seconds) { emscripten_sleep(seconds > 0 ? static_cast<unsigned>(seconds * 1000 + 0.5) : 0); }
void endFrame() { kv_wait_animation_frame(); }
void dataChanged() { kv_data_changed(); }
void programEnded(int code) { emscripten_force_exit(code); }
#else
bool inBrowser() { return false; }
void sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
void endFrame() {}
void dataChanged() {}
void programEnded(int) {}
#endif

}  // namespace kv::host
