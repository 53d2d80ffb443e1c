// Every reader of JSON content refuses text nested deeper than the game ever writes,
// before anything copies or walks it: a hostile file must not overflow the stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_mixer.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "game/profile/save_tool.h"
#include "game/shell/localization_manager.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// {"objects": [{"name": "N", "children": [{"name": "N", "children": [ ... ]}]}]}
std::string deepChildrenScene(int depth) {
  // Two flat loops write all the openers and then all the closers, so building the text needs no
  // recursion itself. A depth of 1 gives {"objects": [{"name": "N", "children": []}]}. Each
  // further level adds two nestings, one object and one array, so depth 50,000 nests 100,002 deep.
  std::string s = "{\"objects\": [";
  for (int i = 0; i < depth; ++i) s += "{\"name\": \"N\", \"children\": [";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

// The text is balanced, as in deepArray(3) giving [[[]]], so it is valid JSON and only its depth
// can be the ground for refusing it.
std::string deepArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Gives each test an empty content folder on disk. The folder is named by process id alone, so
// tests run in one process reuse the same path, one after another.
struct DeepContent : ::testing::Test {
  std::string dir;
  std::vector<std::string> logged;
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("kv-deep-" + std::to_string(::getpid()))).string();
    // Clears what an earlier run that ended before TearDown may have left under the same process
    // id.
    fs::remove_all(dir);
    for (const char* sub : {"scenes", "things", "lang", "anim", "audio"}) fs::create_directories(dir + "/" + sub);
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
  }
  void TearDown() override {
    // The sink's lambda holds this fixture's address, so it has to go before the fixture is
    // destroyed.
    setLogSink(nullptr);
    fs::remove_all(dir);
  }
  // A failed ASSERT here returns from this helper only; the test that called it carries on,
  // already marked as failed.
  void write(const std::string& rel, const std::string& text) {
    ASSERT_TRUE(files::writeFileAtomic(dir + "/" + rel, text));
  }
  std::string all() const {
    std::string s;
    for (auto& l : logged) s += l + "\n";
    return s;
  }
};

TEST_F(DeepContent, ScenesAndTemplatesAreRefusedWithAClearError) {
  // The depth sits in a different place each time: in the object tree, in a component's field, and
  // behind a comment and a string whose brackets must not be counted.
  const std::pair<const char*, std::string> files[] = {
      {"children 50,000 deep", deepChildrenScene(50000)},
      {"a field holding an array a million deep", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": "
                                                  "\"X\", \"v\": " + deepArray(1000000) + "}]}]}"},
      {"a million deep with comments and brackets in strings",
       "// [[[[\n{\"objects\": [{\"name\": \"]]]]\"}, " + deepArray(1000000) + "]}"},
  };
  World world;
  ComponentRegistry registry;
  app::registerAllComponents(registry);
  Content content(world, registry, dir);
  for (const auto& [what, text] : files) {
    SCOPED_TRACE(what);
    write("scenes/Deep.json", text);
    write("things/Deep.json", text);
    // Errors are dropped between cases so that errors().back() below can only come from this one.
    content.clearErrors();
    EXPECT_FALSE(content.buildScene(world, "Deep"));
    // Must stop the test when it fails, since back() on an empty list is undefined.
    ASSERT_FALSE(content.errors().empty());
    EXPECT_NE(content.errors().back().find("nested more than"), std::string::npos) << content.errors().back();
    // A second Content starts with nothing from the scene attempt above, so the null blueprint is
    // the outcome of its own reading of the template.
    Content fresh(world, registry, dir);
    EXPECT_EQ(fresh.blueprint("things/Deep"), nullptr);
  }
  // The game's own deepest files stay far inside the bound.
  write("scenes/Fine.json", deepChildrenScene(20));
  // The counter-check: 20 levels nest 2 + 2 * 20 = 42 deep and must still build, so the refusals
  // above are not caused by the shape of the scene.
  content.clearErrors();
  EXPECT_TRUE(content.buildScene(world, "Fine"));
}

TEST_F(DeepContent, LanguageAnimationMixerAndSaveTextAreRefused) {
  std::string deep = deepArray(1000000);
  // The item has a proper key and value and the depth hides in an extra field, so the refusal
  // cannot be put down to a missing entry.
  std::string langDeep = "{\"items\": [{\"key\": \"k\", \"value\": \"v\", \"x\": " + deep + "}]}";
  std::string err;
  EXPECT_FALSE(LocalizationManager::retrieveDataFromJson(langDeep, &err));
  EXPECT_NE(err.find("nested more than"), std::string::npos) << err;

  write("anim/Deep.json", "{\"states\": " + deep + "}");
  EXPECT_EQ(loadAnimGraph(dir, "Deep", err), nullptr);
  EXPECT_NE(err.find("nested more than"), std::string::npos) << err;

  write("audio/Deep.json", "{\"groups\": " + deep + "}");
  AudioMixer mixer;
  // load is given no place for an error text here, so only its result is checked.
  EXPECT_FALSE(mixer.load(dir, "Deep"));

  write("deep-profile.json", "{\"level\": " + deep + "}");
  std::ostringstream out, errs;
  EXPECT_EQ(runSaveTool({"write", dir + "/deep-profile.json", dir + "/out.sav"}, out, errs), 1);
  EXPECT_NE(errs.str().find("nested more than"), std::string::npos) << errs.str();
  // Refusal has to come before any output: a failed write leaves no save file behind.
  EXPECT_FALSE(files::exists(dir + "/out.sav"));
}

TEST(JsonDepth, CountsOnlyRealNesting) {
  struct Case {
    const char* text;
    size_t limit;
    bool within;
  };
  // The limit is inclusive, and objects and arrays count alike. In the last two cases the five
  // closers leave the count at zero: two openers then reach 2 and pass, three reach 3 and fail. A
  // count allowed to fall to -5 would end at -2 and let the last one through.
  const Case cases[] = {
      {"[[[]]]", 3, true},
      {"[[[[]]]]", 3, false},
      {"{\"a\": {\"b\": [1]}}", 3, true},
      {"{\"a\": {\"b\": [[1]]}}", 3, false},
      {"[\"[[[[[[\"]", 1, true},             // brackets inside a string
      {"[\"\\\"[[[[\"]", 1, true},           // an escaped quote does not end the string
      {"[\"\\\\\", [[]]]", 1, false},        // an escaped backslash does
      {"// [[[[[\n[]", 1, true},             // line comment
      {"/* [[[[[ */ []", 1, true},           // block comment
      {"/* unterminated [[[[", 1, true},      // left for the parser to refuse
      {"]]]]][[", 2, true},                  // stray closers do not buy extra depth
      {"]]]]][[[", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonDepthWithin(c.text, c.limit), c.within) << c.text;
}

}  // namespace
}  // namespace kv
