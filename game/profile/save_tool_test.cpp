#include "game/profile/save_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "engine/core/files.h"
#include "game/profile/profile_test_support.h"
#include "game/profile/save_codec.h"

namespace kv {
namespace {

using testing::ProfileTest;

std::string fixturePath(const std::string& name) { return std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/" + name; }

class SaveToolTest : public ProfileTest {
 protected:
  struct Run {
    int code;
    std::string out, err;
  };
  Run run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runSaveTool(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::string path(const std::string& name) { return dir_ + "/" + name; }
  static bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }
};

TEST_F(SaveToolTest, DumpWriteDumpIsStable) {
  for (const char* name : {"rich", "fresh", "gone_week", "spare_capacity", "large_stats"}) {
    SCOPED_TRACE(name);
    Run first = run({"dump", fixturePath(std::string(name) + ".sav")});
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_TRUE(files::writeFileAtomic(path("p.json"), first.out));
    Run write = run({"write", path("p.json"), path("p.sav")});
    ASSERT_EQ(write.code, 0) << write.err;
    Run second = run({"dump", path("p.sav")});
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(run({"check", path("p.sav")}).code, 0);
  }
}

TEST_F(SaveToolTest, WriteGoesThroughTheAtomicSavePathWithoutStamping) {
  Run dump = run({"dump", fixturePath("rich.sav")});
  ASSERT_TRUE(files::writeFileAtomic(path("p.json"), dump.out));
  ASSERT_TRUE(files::writeFileAtomic(path("p.sav"), "old"));
  files::setFaultHookForTesting([](std::string_view s) { return s != "rename"; });
  Run failed = run({"write", path("p.json"), path("p.sav")});
  files::setFaultHookForTesting(nullptr);
  EXPECT_EQ(failed.code, 1);
  EXPECT_TRUE(oneLine(failed.err)) << failed.err;
  EXPECT_EQ(files::readFile(path("p.sav")), "old");
  ASSERT_EQ(run({"write", path("p.json"), path("p.sav")}).code, 0);
  auto p = decodeProfile(*files::readFile(path("p.sav"))).profile;
  EXPECT_EQ(p->cloudLastSavedDate, 134110512345678901) << "the stamp in the JSON is kept";
}

TEST_F(SaveToolTest, BadInputGivesOneLineAndANonZeroExit) {
  files::writeFileAtomic(path("cut.sav"), files::readFile(fixturePath("rich.sav"))->substr(0, 100));
  files::writeFileAtomic(path("bad.json"), "{\"class\": \"PlayerData\",");
  files::writeFileAtomic(path("wrong.json"), R"({"class": "PlayerData", "level": "high"})");
  std::string dumped = run({"dump", fixturePath("fresh.sav")}).out;
  std::string extra = dumped;
  extra.insert(extra.find("\"level\""), "\"levle\": 3, ");
  files::writeFileAtomic(path("extra.json"), extra);
  std::string overflow = dumped;
  overflow.replace(overflow.find("\"level\": 1"), 10, "\"level\": 4294967296");
  files::writeFileAtomic(path("overflow.json"), overflow);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{}, 2, "missing command"},
      {{"dump"}, 2, "bad arguments"},
      {{"frobnicate", "x"}, 2, "bad arguments"},
      {{"write", "only-one"}, 2, "bad arguments"},
      {{"dump", path("missing.sav")}, 1, "cannot open"},
      {{"check", path("cut.sav")}, 1, "truncated"},
      {{"dump", fixturePath("not_profile.sav")}, 1, "not a profile"},
      {{"check", fixturePath("rich.json")}, 1, "serialisation header"},
      {{"write", path("bad.json"), path("o.sav")}, 1, "parse error"},
      {{"write", path("wrong.json"), path("o.sav")}, 1, "missing member"},
      {{"write", path("extra.json"), path("o.sav")}, 1, "unknown member \"levle\""},
      {{"write", path("overflow.json"), path("o.sav")}, 1, "level: expected an integer"},
  };
  for (const auto& c : cases) {
    Run r = run(c.args);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.code, c.code) << label << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << label << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
    if (c.code == 1) EXPECT_TRUE(oneLine(r.err)) << r.err;
  }
  EXPECT_FALSE(files::exists(path("o.sav")));
}

TEST_F(SaveToolTest, CheckSummarisesAReadableProfile) {
  Run r = run({"check", fixturePath("rich.sav")});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("readable profile, level 17"), std::string::npos) << r.out;
}

TEST_F(SaveToolTest, SpecialFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
  for (std::vector<std::string> args : {std::vector<std::string>{"check", path("pipe")},
                                        {"dump", path("pipe")},
                                        {"write", path("pipe"), path("out.sav")},
                                        {"check", dir_}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Run r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(files::exists(path("out.sav")));
}

}  // namespace
}  // namespace kv
