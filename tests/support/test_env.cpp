// Linked into every test program: tests never need a display or a sound card, and
// they find the content folder even when run by hand. A value already set wins.
#include <cstdlib>

namespace {
struct TestEnv {
  TestEnv() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The game preselects the device's language; tests expect the default (Spanish), so
    // the locale is neutral whatever the machine's is.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
#ifdef KV_SOURCE_DIR
    setenv("KV_CONTENT_DIR", KV_SOURCE_DIR "/content", 0);
#endif
  }
} env;
}  // namespace
