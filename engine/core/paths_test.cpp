#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace kv {
namespace {

// Sets an environment variable for the scope of a test and restores it.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, FollowsTheXdgRulesAndIsCreatedOnFirstUse) {
  auto root = std::filesystem::temp_directory_path() / ("kv-paths-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  {
    EnvVar home("HOME", (root / "home").c_str());
    {
      EnvVar xdg("XDG_DATA_HOME", (root / "xdg").c_str());
      // Without this reset dataDir would return the cached folder and never look at the new
      // environment.
      setDataDir("");
      EXPECT_EQ(dataDir(), (root / "xdg" / "kelvora").string());
      EXPECT_TRUE(std::filesystem::is_directory(dataDir()));
    }
    {
      EnvVar xdg("XDG_DATA_HOME", "relative/ignored");
      setDataDir("");
      EXPECT_EQ(dataDir(), (root / "home" / ".local/share/kelvora").string());
      EXPECT_TRUE(std::filesystem::is_directory(dataDir()));
    }
    setDataDir((root / "given").string());
    EXPECT_EQ(dataDir(), (root / "given").string());
    EXPECT_TRUE(std::filesystem::is_directory(dataDir()));
  }
  // Lets go of the folder about to be deleted; HOME is already restored here.
  setDataDir("");
  std::filesystem::remove_all(root);
}

// The content folder from where the executable sits: an installed layout (binary in
// games/ or bin/, content in share/kelvora/content) and a build folder inside a source
// checkout are both found with no option; an option or KV_CONTENT_DIR wins.
TEST(ContentDir, FoundFromTheExecutable) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("kv-content-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto scenes = [&](const std::string& content) { fs::create_directories(root / content / "scenes"); };
  scenes("usr/share/kelvora/content");
  scenes("src/content");
  fs::create_directories(root / "src/build/release");
  fs::create_directories(root / "usr/games");
  // An installed binary ignores a source tree that happens to sit above it.
  scenes("opt/content");
  scenes("opt/usr/share/kelvora/content");
  fs::create_directories(root / "opt/usr/games");
  EnvVar env("KV_CONTENT_DIR", nullptr);

  const struct {
    std::string exe, want;
  } cases[] = {
      {"usr/games/kelvora", "usr/share/kelvora/content"},
      {"src/build/release/kelvora", "src/content"},
      {"opt/usr/games/kelvora", "opt/usr/share/kelvora/content"},
  };
  for (auto& c : cases)
    EXPECT_EQ(findContentDir("", (root / c.exe).string()), (root / c.want).string()) << c.exe;
  EXPECT_EQ(findContentDir("/given", (root / "usr/games/kelvora").string()), "/given");
  {
    EnvVar set("KV_CONTENT_DIR", "/from-env");
    EXPECT_EQ(findContentDir("", (root / "usr/games/kelvora").string()), "/from-env");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kv
