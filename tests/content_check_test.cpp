// `kelvora --check-content` as CI and a content author run it: clean on the shipped
// content, and every problem of a broken copy listed and counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "engine/core/files.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// The data folder is kept apart from the content folder, so the program's own files do not land in
// the content being checked. Log lines, problem lines and the total all arrive in one string, and
// callers tell them apart by how each line begins.
kv::testing::CommandResult checkContent(const std::string& contentDir) {
  auto data = fs::temp_directory_path() / ("kv-check-data-" + std::to_string(::getpid()));
  fs::create_directories(data);
  return kv::testing::runCommand(std::string("'") + KV_KELVORA_BIN + "' --check-content --data-dir '" +
                                 data.string() + "' --content-dir '" + contentDir + "' 2>&1");
}

// Problem lines are "<check>: <problem>"; the last line counts them.
size_t countedProblems(const std::string& out) {
  std::smatch m;
  std::regex re("content check: ([0-9]+) problem\\(s\\)");
  // Without a total line the result is SIZE_MAX, which equals neither 0 nor a real count, so a run
  // that died before its summary cannot pass as one without problems.
  return std::regex_search(out, m, re) ? std::stoul(m[1]) : SIZE_MAX;
}

TEST(ContentCheck, ShippedContentIsCleanAndLogsNoError) {
  auto r = checkContent(std::string(KV_SOURCE_DIR) + "/content");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(countedProblems(r.out), 0u) << r.out;
  // An error that is only logged is not part of the total, so it needs a check of its own.
  EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;
}

TEST(ContentCheck, EveryProblemOfABrokenCopyIsListedAndCounted) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    std::vector<std::string> expected;  // each must appear in one problem line
  };
  // Replaces the first occurrence of `from`, so a caller that wants to insert must repeat the old
  // text in `to`. A failed ASSERT leaves only this lambda: the failure is recorded, yet the case
  // still runs on.
  auto append = [](const fs::path& file, const std::string& from, const std::string& to) {
    auto text = kv::files::readFile(file.string());
    ASSERT_TRUE(text);
    size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
    ASSERT_TRUE(kv::files::writeFileAtomic(file.string(), *text));
  };
  const Case cases[] = {
      {"the start scene is missing",
       [](const fs::path& c) { fs::remove(c / "scenes/MainMenu.json"); },
       {"scene 'MainMenu' is missing"}},
      {"a language file is missing",
       [](const fs::path& c) { fs::remove(c / "lang/localizedText_lt.json"); },
       {"lang/localizedText_lt.json: missing or unreadable"}},
      {"one language lacks a key another has, and repeats one",
       [&](const fs::path& c) {
         // The two entries go in right after the opening bracket. The new key only_here is then
         // missing from the other two languages, and go, already in the file, appears twice: three
         // problems from one edit.
         append(c / "lang/localizedText_es.json", "\"items\": [",
                "\"items\": [{\"key\": \"only_here\", \"value\": \"x\"}, {\"key\": \"go\", \"value\": \"y\"}, ");
       },
       {"localizedText_en.json: no text for key 'only_here'", "localizedText_lt.json: no text for key 'only_here'",
        "localizedText_es.json: key 'go' appears twice"}},
      {"a template points at an object no scene has",
       [&](const fs::path& c) {
         append(c / "ui/round_pause.json", "\"target\": \"/PauseMenu\"", "\"target\": \"/NoSuchRoot/Menu\"");
       },
       {"no object at path '/NoSuchRoot"}},
      {"a tutorial picture is missing and the last exercise lost a gem",
       [&](const fs::path& c) {
         // Two separate faults in one case, to show that the check does not stop at the first.
         // Turning Gem5 into a coin leaves four gems of five.
         fs::remove(c / "textures/ui/tutorial3.png");
         append(c / "tutorial/PickUpGroupStep7.json", "\"round/Item_Gem\",\n   \"name\": \"Gem5\"",
                "\"round/Coin\",\n   \"name\": \"Gem5\"");
       },
       {"tutorial: Tutorial: picture 3 ('tutorial3') has no sprite or file",
        "tutorial: Tutorial: pickUpGroupStep7 holds 4 gems, not 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto dir = fs::temp_directory_path() / ("kv-check-content-" + std::to_string(::getpid()));
    // Every case uses the same folder name, and copying onto files that already exist would throw,
    // so remains are cleared first.
    fs::remove_all(dir);
    fs::copy(std::string(KV_SOURCE_DIR) + "/content", dir, fs::copy_options::recursive);
    c.breakIt(dir);
    auto r = checkContent(dir.string());
    EXPECT_EQ(r.code, 1) << r.out;
    for (auto& e : c.expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    // Every problem line is counted: the printed lines other than the log's and the total.
    size_t listed = 0;
    // Whatever is neither empty, a log line starting with '[' nor the total counts as a problem.
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '[' && line.rfind("content check:", 0) != 0) ++listed;
    EXPECT_EQ(countedProblems(r.out), listed) << r.out;
    // At least, not exactly: one broken file may give rise to more problems than the case names.
    EXPECT_GE(listed, c.expected.size());
    fs::remove_all(dir);
  }
}

}  // namespace
