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
EM_JS(int, kv_device_motion, (float* out), {
  // The last reading holds: browsers report the sensor only when it changes, so a phone
  // lying still sends nothing for as long as it lies there.
  var m = Module['kvMotion'];
  if (!m) return 0;
  HEAPF32[out >> 2] = m.x;
  HEAPF32[(out >> 2) + 1] = m.y;
  HEAPF32[(out >> 2) + 2] = m.z;
  return 1;
});
EM_JS(int, kv_share_file, (const char* path, const char* title), {
  return Module['kvShareFile'] ? (Module['kvShareFile'](UTF8ToString(path), UTF8ToString(title)) ? 1 : 0) : 0;
});
#endif

namespace kv::host {

#ifdef __EMSCRIPTEN__
bool inBrowser() { return true; }
void sleep(double seconds) { emscripten_sleep(seconds > 0 ? static_cast<unsigned>(seconds * 1000 + 0.5) : 0); }
void endFrame() { kv_wait_animation_frame(); }
void dataChanged() { kv_data_changed(); }
void programEnded(int code) { emscripten_force_exit(code); }
bool deviceAcceleration(float out[3]) { return kv_device_motion(out) != 0; }
bool shareFile(const std::string& path, const std::string& title) { return kv_share_file(path.c_str(), title.c_str()) != 0; }
#else
bool inBrowser() { return false; }
void sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
void endFrame() {}
void dataChanged() {}
void programEnded(int) {}
bool deviceAcceleration(float*) { return false; }
bool shareFile(const std::string&, const std::string&) { return false; }
#endif

}  // namespace kv::host
