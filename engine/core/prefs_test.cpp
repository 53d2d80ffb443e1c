// What happens to a settings file the store cannot read: it is kept, never replaced.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and collects the logged warnings, so a test can check both the
// files left behind and what was reported.
struct PrefsFile : ::testing::Test {
  std::string dir, path;
  std::vector<std::string> warnings;
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("kv-prefs-aside-" + std::to_string(::getpid()))).string();
    // Clears anything an interrupted run with the same process id left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = files::join(dir, "prefs.json");
    // The sink captures this fixture, so TearDown has to remove it before the fixture is gone.
    setLogSink([this](LogLevel l, const std::string& m) {
      if (l >= LogLevel::Warning) warnings.push_back(m);
    });
  }
  void TearDown() override {
    setLogSink(nullptr);
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  // The limit is four times the store's own, so oversized copies can still be compared in full.
  std::string read(const std::string& p) { return files::readFile(p, nullptr, 4u << 20).value_or("<unreadable>"); }
};

TEST_F(PrefsFile, AnUnreadableFileIsKeptAsideOnceAndTheNextChangeStartsAFreshOne) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Well-formed JSON whose padding alone fills the limit, so size is the only reason to refuse it.
  // Its Lives of 3 would show up below if it were read.
  std::string big = R"({"int":{"Lives":3},"text":{"pad":")" + std::string(Prefs::kMaxFileBytes, 'x') + "\"}}";
  std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  const Case cases[] = {
      {"over the size limit", big},
      {"not JSON", "{\"int\": {\"Lives\": 3"},
      {"not an object", "[1, 2, 3]"},
      {"a million nested arrays", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder, so the plain ".damaged" name is free again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    warnings.clear();
    ASSERT_TRUE(files::writeFileAtomic(path, c.bytes));
    Prefs p;
    p.open(path);
    // The fallback 5 differs from the 3 in the files and the 4 written later, so each result shows
    // its source.
    EXPECT_EQ(p.getInt("Lives", 5), 5);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("prefs.json.damaged"), std::string::npos) << warnings[0];
    EXPECT_EQ(read(path + ".damaged"), c.bytes) << "kept byte for byte";
    EXPECT_FALSE(files::exists(path));
    p.setInt("Lives", 4);
    Prefs q;
    q.open(path);
    EXPECT_EQ(q.getInt("Lives", 5), 4);
    EXPECT_EQ(read(path + ".damaged"), c.bytes) << "the next change leaves the copy alone";
  }
}

TEST_F(PrefsFile, EarlierCopiesAreNeverWrittenOverAndWhenAllAreTakenTheFileStays) {
  // Five rounds use up every name from ".damaged" to ".damaged.5"; each open moves the file away,
  // which frees the path for the next round.
  for (int i = 1; i <= 5; ++i) {
    std::string bytes = "broken " + std::to_string(i);
    ASSERT_TRUE(files::writeFileAtomic(path, bytes));
    Prefs p;
    p.open(path);
    EXPECT_TRUE(p.writable());
  }
  EXPECT_EQ(read(path + ".damaged"), "broken 1");
  EXPECT_EQ(read(path + ".damaged.2"), "broken 2");
  EXPECT_EQ(read(path + ".damaged.5"), "broken 5");

  ASSERT_TRUE(files::writeFileAtomic(path, "broken 6"));
  // Drops the five earlier warnings so the count below covers only the sixth file.
  warnings.clear();
  Prefs p;
  p.open(path);
  EXPECT_FALSE(p.writable());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not saved"), std::string::npos) << warnings[0];
  p.setInt("Lives", 2);  // kept in memory for the session only
  EXPECT_EQ(p.getInt("Lives"), 2);
  EXPECT_EQ(read(path), "broken 6");
  EXPECT_EQ(read(path + ".damaged"), "broken 1");
}

TEST_F(PrefsFile, AFileThatCannotBeReadIsMovedAsideNotReplaced) {
  // A folder in the file's place fails to read for any user, root included.
  fs::create_directories(path);
  // Finding this file under the new name shows that the folder was moved whole.
  ASSERT_TRUE(files::writeFileAtomic(files::join(path, "inside"), "x"));
  Prefs p;
  p.open(path);
  EXPECT_TRUE(fs::is_directory(path + ".damaged"));
  EXPECT_EQ(read(files::join(path + ".damaged", "inside")), "x");
  p.setString("Language", "lt");
  Prefs q;
  q.open(path);
  EXPECT_EQ(q.getString("Language"), "lt");
}

TEST_F(PrefsFile, WhenTheFolderRefusesTheMoveTheFileIsLeftAndNotSavedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not refuse root";
  ASSERT_TRUE(files::writeFileAtomic(path, "{broken"));
  // Renaming needs write permission on the folder, so the move fails while the file itself stays
  // readable.
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  Prefs p;
  p.open(path);
  EXPECT_FALSE(p.writable());
  // Changes memory only, since open has already turned writable_ off.
  p.setInt("Lives", 1);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(read(path), "{broken");
  EXPECT_FALSE(files::exists(path + ".damaged"));
}

}  // namespace
}  // namespace kv
