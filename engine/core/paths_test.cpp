/*
 * Checks each source of the data folder in turn under a temporary root named by process id,
 * resetting the cached folder before each lookup.
 */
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

}  // namespace
}  // namespace kv
