/*
 * Drives runSaveTool in process, with string streams in place of the terminal, and judges it by
 * its exit code, its two output texts and the files it leaves behind. The round-trip tests dump a
 * save, write the JSON back and compare, first over fixture saves and then over a profile built
 * from extreme values, so a lossy step in the JSON or the codec shows as a difference. The others
 * cover a failed rename, malformed input and paths that are not regular files. New files go under
 * dir_ through path(); fixtures lie in the source tree and are only read.
 */
#include "game/profile/save_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <cstring>
#include <limits>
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
  // Each call has its own streams, so the returned texts belong to that one command and two runs
  // can be compared.
  Run run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runSaveTool(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::string path(const std::string& name) { return dir_ + "/" + name; }
  // True when the first newline is also the last character: "a\n" passes, "a\nb\n" and "a" do not.
  // The empty test has to come first, because size() - 1 would wrap to npos, the very value find
  // returns, and an empty text would pass.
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

// dump then write gives back the very file for every value a float can hold, and for
// statistics of other kinds.
TEST_F(SaveToolTest, DumpThenWriteGivesBackEveryValue) {
  // Copies the bits instead of converting the number, which is how a NaN with a chosen payload can
  // be built.
  auto bitsToFloat = [](uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  };
  // The order matters at the end of the test, which edits and reads back skills[0], the largest
  // float. 16777217 is 2^24 + 1, which a float cannot hold, so it is already 16777216 here. The
  // last four are NaNs that differ only in sign, payload or quiet bit.
  const float values[] = {std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          1e-40f,
                          -0.0f,
                          0.1f,
                          16777217.0f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          bitsToFloat(0x7fc00001u),
                          bitsToFloat(0xffc00000u),
                          bitsToFloat(0x7f800001u)};
  PlayerData p;
  for (size_t i = 0; i < std::size(values); ++i) {
    Skill s;
    s.id = static_cast<int>(i);
    s.value = values[i];
    p.skills.push_back(s);
  }
  // Integers travel as raw bits, so a negative one is cast through int64_t to keep its two's
  // complement pattern.
  p.otherStatItems["wide"] = {nrbf::Prim::Int64, static_cast<uint64_t>(int64_t{-5'000'000'000}), ""};
  p.otherStatItems["text"] = {nrbf::Prim::String, 0, "x3"};
  p.otherStatItems["none"] = {};
  p.otherStatItems["ratio"] = {nrbf::Prim::Double, 0x7ff0000000000001ull, ""};  // a signalling NaN
  p.otherStatItems["money"] = {nrbf::Prim::Decimal, 0, "12.50"};
  p.otherStatItems["letter"] = {nrbf::Prim::Char, 0x00d1, ""};  // Ñ
  // The tick count is below 2^62, so the OR leaves it intact, and the mark in bit 62 has to
  // survive the trip along with it.
  p.otherStatItems["when"] = {nrbf::Prim::DateTime, (uint64_t{1} << 62) | 638'000'000'000'000'000ull, ""};
  // The largest uint64_t: neither a signed 64-bit integer nor a double holds it exactly.
  p.otherStatItems["big"] = {nrbf::Prim::UInt64, 18446744073709551615ull, ""};
  p.otherSocial["s"] = {nrbf::Prim::Single, 0x3dcccccdu, ""};
  p.statItems["I_gem"] = 3;
  ASSERT_TRUE(SaveLoadManager::writeProfileFile(path("extreme.sav"), p));
  const std::string original = *files::readFile(path("extreme.sav"));

  Run dump = run({"dump", path("extreme.sav")});
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"Int64\": -5000000000"), std::string::npos) << dump.out;
  ASSERT_TRUE(files::writeFileAtomic(path("p.json"), dump.out));
  Run write = run({"write", path("p.json"), path("back.sav")});
  ASSERT_EQ(write.code, 0) << write.err;
  // Bytes are compared because float comparison would prove too little: a NaN never equals itself,
  // and -0.0 equals 0.0.
  EXPECT_TRUE(*files::readFile(path("back.sav")) == original) << "byte for byte";
  EXPECT_EQ(run({"dump", path("back.sav")}).out, dump.out);

  // The largest float as its shortest text, a little above it (still rounds to it),
  // and past the float range.
  std::string text = dump.out;
  // Halfway between the largest float and 2^128 lies at about 3.40282357e38. The first replacement
  // is just below that and rounds down to the largest float; 3.4028236e38 is above it and must be
  // refused. The old text and the first replacement are 13 characters each, hence the count in
  // both replace calls. skills[1] holds the same digits after a minus sign, but find stops at the
  // first match.
  size_t at = text.find("3.4028235e+38");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 13, "3.40282356e38");
  ASSERT_TRUE(files::writeFileAtomic(path("q.json"), text));
  ASSERT_EQ(run({"write", path("q.json"), path("q.sav")}).code, 0);
  EXPECT_EQ(decodeProfile(*files::readFile(path("q.sav"))).profile->skills[0].value, values[0]);
  at = text.find("3.40282356e38");
  text.replace(at, 13, "3.4028236e38");
  ASSERT_TRUE(files::writeFileAtomic(path("r.json"), text));
  Run past = run({"write", path("r.json"), path("r.sav")});
  EXPECT_EQ(past.code, 1);
  EXPECT_NE(past.err.find("skills[0].value: out of the range of a float"), std::string::npos) << past.err;
}

TEST_F(SaveToolTest, WriteGoesThroughTheAtomicSavePathWithoutStamping) {
  Run dump = run({"dump", fixturePath("rich.sav")});
  ASSERT_TRUE(files::writeFileAtomic(path("p.json"), dump.out));
  ASSERT_TRUE(files::writeFileAtomic(path("p.sav"), "old"));
  // Only the step named "rename" is made to fail, so the write gets as far as it can without
  // replacing the target, which must then still read "old".
  files::setFaultHookForTesting([](std::string_view s) { return s != "rename"; });
  Run failed = run({"write", path("p.json"), path("p.sav")});
  // Cleared at once, since the second write has to succeed. No ASSERT may stand between setting
  // and clearing the hook: it would leave the test with the hook still in place.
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
  // Puts a misspelt member in front of the real one, so the object is complete and the unknown
  // name is the one thing wrong with it.
  extra.insert(extra.find("\"level\""), "\"levle\": 3, ");
  files::writeFileAtomic(path("extra.json"), extra);
  std::string overflow = dumped;
  // The 10 characters replaced are "level": 1 with its quotes. 4294967296 is 2^32, which would
  // turn into 0 if it were cut to 32 bits instead of refused.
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
    // Held to one line for exit code 1 only, as bad arguments print the usage on a second line.
    if (c.code == 1) EXPECT_TRUE(oneLine(r.err)) << r.err;
  }
  // The write cases that get as far as reading JSON share this target, so one check shows that
  // none of them left a file.
  EXPECT_FALSE(files::exists(path("o.sav")));
}

TEST_F(SaveToolTest, CheckSummarisesAReadableProfile) {
  Run r = run({"check", fixturePath("rich.sav")});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("readable profile, level 17"), std::string::npos) << r.out;
}

TEST_F(SaveToolTest, SpecialFilesAreRefusedAtOnce) {
  // Opening a FIFO for reading normally waits for a writer, and there is none here: a tool that
  // simply opened it would hang instead of returning an error.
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

  // Nor is anything but a regular file (or a new name) written over as the target.
  Run dump = run({"dump", fixturePath("rich.sav")});
  ASSERT_EQ(dump.code, 0) << dump.err;
  ASSERT_TRUE(files::writeFileAtomic(path("p.json"), dump.out));
  std::filesystem::create_directories(path("folder"));
  // (A device node is refused the same way; no test points the tool at a real one.)
  for (const std::string target : {path("pipe"), path("folder")}) {
    SCOPED_TRACE(target);
    Run w = run({"write", path("p.json"), target});
    EXPECT_EQ(w.code, 1);
    EXPECT_NE(w.err.find("not a regular file"), std::string::npos) << w.err;
  }
  struct stat st {};
  // A rename can put a regular file over a FIFO's name, so what now stands there is checked as
  // well as the exit code.
  ASSERT_EQ(::stat(path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";
  EXPECT_EQ(run({"write", path("p.json"), path("new.sav")}).code, 0) << "a new name is fine";
}

}  // namespace
}  // namespace kv
