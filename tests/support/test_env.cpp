// Linked into every test program: tests never need a display or a sound card, they find
// the content folder even when run by hand, and they never read or write the user's own
// data or settings folders. A value already set wins, except for those folders.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
    // A test that forgets --data-dir would otherwise share the user's data folder with
    // every other test program running at the same time (and leave its accounts there).
    std::string tmpl = (std::filesystem::temp_directory_path() / "kv-test-home-XXXXXX").string();
    if (mkdtemp(tmpl.data())) {
      home_ = tmpl;
      setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    }
  }
  ~TestEnv() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  std::string home_;
} env;
}  // namespace
