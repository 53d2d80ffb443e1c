// Every word a player reads comes from the language files: this scans the game's and the
// engine's code for a text literal handed to something that puts it on screen (a label's
// text, a price, a view's label or button, a notice) and fails on each one, with where it
// is. Keys (lower case and underscores), icon names and numbers pass; so do the engine's
// English defaults, which live in the texts structs the game fills from its languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

// A call or assignment that shows its text argument.
const std::regex kSink(
    R"((->|\.)text\s*(=|\+=)|\bsetText\s*\(|\bsetPriceText\s*\(|\blabel\s*\(|\bplaceholder\s*=|\binit\s*\(|\bbutton\s*\(|\bsetStatus\s*\(|\bshowNotice\s*\()");
const std::regex kLiteral(R"re("((?:[^"\\]|\\.)*)")re");
// Literals that are not words: keys, icon and object names handed along, formats.
const std::regex kNotWords(R"(^-[A-Z]+-$|^[a-z0-9_.\-]*$|^[^A-Za-z]*$|^[A-Za-z]?[^A-Za-z]*[A-Za-z]?[^A-Za-z]*$)");

std::vector<std::string> literalTexts(const fs::path& file, const std::string& shownAs) {
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string code = line.substr(0, line.find("//"));
    if (!std::regex_search(code, kSink)) continue;
    // Names passed to lookups, objects and icons on the same line are not texts.
    // (a localized text's fallback is for a missing key; a button's first text is its name).
    code = std::regex_replace(code, std::regex(R"re(\blocalized\s*\([^)]*\))re"), "localized()");
    code = std::regex_replace(code, std::regex(R"re((iconText|child|find|getKey|logInfo|logWarn|logError)\s*\((\w+,\s*)?"[^"]*")re"), "$1()");
    code = std::regex_replace(code, std::regex(R"re(\bbutton\s*\((\s*\w+\s*,\s*\w+\s*,)?\s*"[^"]*")re"), "button(");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kLiteral); it != std::sregex_iterator(); ++it) {
      std::string s = (*it)[1];
      if (std::regex_match(s, kNotWords)) continue;
      found.push_back(shownAs + ":" + std::to_string(n) + ": \"" + s + "\"");
    }
  }
  return found;
}

TEST(LiteralTexts, NoWordOnScreenIsWrittenInTheCode) {
  std::vector<std::string> found;
  for (const char* dir : {"game", "engine"})
    for (auto& e : fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / dir)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
      if (name.find("_test") != std::string::npos || name.find("_fuzz") != std::string::npos) continue;
      for (auto& f : literalTexts(e.path(), fs::relative(e.path(), KV_SOURCE_DIR).string())) found.push_back(f);
    }
  std::string all;
  for (auto& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << "texts on screen that no language file holds:\n" << all;
}

// The scanner itself finds what it is for and passes what it is not for.
TEST(LiteralTexts, TheScannerTellsWordsFromKeys) {
  const fs::path f = fs::temp_directory_path() / "kv_literal_texts_probe.cpp";
  {
    std::ofstream out(f);
    out << "label->text = \"MIN LVL \" + n;\n"                          // words: found
        << "round::setText(t, \"Type a name.\");\n"                      // words: found
        << "setText(controlText, \"settings_control_btn1\");\n"          // a key: passes
        << "t->text = iconText(\"person_add\") + \"  \" + caption;\n"    // an icon: passes
        << "t->text = std::to_string(a) + \" / \" + std::to_string(b);\n" // a format: passes
        << "logWarn(\"Type a name\");\n";                                 // not on screen: passes
  }
  auto found = literalTexts(f, "probe");
  fs::remove(f);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].find("MIN LVL"), std::string::npos);
  EXPECT_NE(found[1].find("Type a name."), std::string::npos);
}

}  // namespace
}  // namespace kv::testing
