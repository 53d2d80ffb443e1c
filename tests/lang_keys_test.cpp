// Every text key the game asks for exists in all three language files: the keys the code
// names (GetLocalizedValue / localized calls with a literal, and the keys the code
// composes), and the keys set in content (LocalizedText "key", ToggleBtn label names and
// any other field whose name ends in "Key"). The files themselves must be well formed,
// without duplicate keys, and hold the same keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "game/shell/localization_manager.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// An absolute root makes the scans independent of the folder the test is started from.
const std::string kRoot = KV_SOURCE_DIR;

// One place that asks for a key. The second field serves only the failure message, and repeated
// keys are kept so that each place gets named.
struct Use {
  std::string key, where;
};

// Keys the code builds from parts, so no literal names them whole.
std::vector<Use> composedKeys() {
  std::vector<Use> out;
  for (int k = 0; k <= 9; ++k) out.push_back({"tutorial" + std::to_string(k), "tutorial step texts"});
  for (const char* k : {"tutorial00", "tutorial01", "tutorial02", "settings_control_btn1", "settings_control_btn2",
                        "settings_control_side_btn1", "settings_control_side_btn2", "settings_control_side_btn3"})
    out.push_back({k, "control and tutorial texts"});
  // Names of the keys that have a word for a name (game/shell/key_names.cpp).
  for (const char* k : {"left", "right", "up", "down", "space", "return", "enter", "tab", "backspace", "left_shift",
                        "right_shift", "left_ctrl", "page_up", "page_down", "home", "end"})
    out.push_back({std::string("key_") + k, "key names"});
  return out;
}

// Searches the source as plain text, so a call is found only when its key stands there as a
// literal; a key passed in a variable is not.
std::vector<Use> codeKeys() {
  std::vector<Use> out;
  // A literal as the key argument of a lookup: GetLocalizedValue("k"), localized("k"),
  // localized(world, "k") and the like.
  const std::regex call(R"re((?:GetLocalizedValue|localized|localize)\s*\(\s*(?:[A-Za-z_][\w:.>()-]*\s*,\s*)?"([^"]+)")re");
  for (auto& e : fs::recursive_directory_iterator(kRoot + "/game")) {
    auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::string name = e.path().filename().string();
    // Test sources are skipped, so a key made up for a test need not exist in the language files.
    if (name.find("_test.") != std::string::npos) continue;
    auto text = files::readFile(e.path().string());
    if (!text) continue;
    // Group 1 is the key without its quotes. The matches point into text, which therefore has to
    // outlive the loop.
    for (std::sregex_iterator it(text->begin(), text->end(), call), end; it != end; ++it)
      out.push_back({(*it)[1], fs::relative(e.path(), kRoot).string()});
  }
  return out;
}

// The first three rules name fields that the ending rule would miss, since it is case-sensitive:
// titleKey matches, titleText_key does not. The size test comes first so that size() - 3 cannot
// wrap around, and it also leaves out a field called just Key.
bool isKeyField(const std::string& type, const std::string& field) {
  if (type == "LocalizedText" && field == "key") return true;
  if (type == "ToggleBtn" && (field == "releasedName" || field == "pressedName")) return true;
  if (type == "RewardController" && (field == "titleText_key" || field == "detailText_key")) return true;
  return field.size() > 3 && field.compare(field.size() - 3, 3, "Key") == 0;
}

// Walks arrays and objects to the bottom, since objects with components can sit at any level, and
// adds what it finds to out.
void collectContent(const Json& j, const std::string& file, std::vector<Use>& out) {
  if (j.is_array()) {
    for (auto& v : j) collectContent(v, file, out);
    return;
  }
  if (!j.is_object()) return;
  auto comps = j.find("components");
  if (comps != j.end() && comps->is_array())
    for (auto& c : *comps) {
      // A component without a text type is passed over, as converting any other value to a string
      // would throw.
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
      std::string type = c["type"];
      for (auto& [k, v] : c.items())
        if (v.is_string() && k != "type" && isKeyField(type, k)) out.push_back({v.get<std::string>(), file + " (" + type + ")"});
    }
  // The components were read above together with their type, which isKeyField needs, so they are
  // not walked again as ordinary data.
  for (auto& [k, v] : j.items())
    if (k != "components") collectContent(v, file, out);
}

std::vector<Use> contentKeys() {
  std::vector<Use> out;
  for (auto& e : fs::recursive_directory_iterator(kRoot + "/content")) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::string rel = fs::relative(e.path(), kRoot).string();
    // The language files define keys rather than use them. The comparison with 0 asks for the path
    // to begin with this folder.
    if (rel.find("content/lang/") == 0) continue;
    auto text = files::readFile(e.path().string());
    // EXPECT with a continue, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(text.has_value()) << rel;
    if (!text) continue;
    std::string err;
    Json j = parseJsonWithComments(*text, &err);
    if (j.is_discarded()) continue;  // the content check reports unreadable files
    collectContent(j, rel, out);
  }
  return out;
}

// Maps file name to key to text. A file that cannot be read or parsed gets no entry, which is why
// the callers that compare files first ask for three tables.
std::map<std::string, std::map<std::string, std::string>> languageTables() {
  std::map<std::string, std::map<std::string, std::string>> tables;
  for (const auto& file : {LocalizationManager::ES, LocalizationManager::EN, LocalizationManager::LT}) {
    auto text = files::readFile(kRoot + "/content/lang/" + file);
    EXPECT_TRUE(text.has_value()) << file;
    if (!text) continue;
    auto data = LocalizationManager::retrieveDataFromJson(*text);
    EXPECT_TRUE(data.has_value()) << file;
    if (!data) continue;
    auto& t = tables[file];
    for (auto& item : data->items) {
      // emplace keeps the first text and returns false for a key already present, which is how a
      // duplicate shows up.
      EXPECT_TRUE(t.emplace(item.key, item.value).second) << file << ": key '" << item.key << "' twice";
      EXPECT_FALSE(item.value.empty()) << file << ": key '" << item.key << "' has no text";
    }
  }
  return tables;
}

TEST(LanguageKeys, EveryKeyUsedByCodeOrContentExistsInAllThreeLanguages) {
  auto tables = languageTables();
  ASSERT_EQ(tables.size(), 3u);
  std::vector<Use> uses = composedKeys();
  for (auto& u : codeKeys()) uses.push_back(u);
  // Counted after the composed and literal keys, so the check below fails if the content scan
  // found nothing. Without it, a scan of the wrong folder would pass unnoticed.
  size_t fromCode = uses.size();
  for (auto& u : contentKeys()) uses.push_back(u);
  EXPECT_GT(uses.size(), fromCode) << "the content's texts were found";
  // Each use is tried in each language, so a key missing from two files is reported twice, once
  // for each file.
  for (auto& u : uses)
    for (auto& [file, table] : tables)
      EXPECT_TRUE(table.count(u.key)) << "key '" << u.key << "' (used in " << u.where << ") is missing from " << file;
}

TEST(LanguageKeys, TheThreeFilesHoldTheSameKeys) {
  auto tables = languageTables();
  ASSERT_EQ(tables.size(), 3u);
  // Spanish is the yardstick: each table is compared with it in both directions, so if all agree
  // with it they also agree with each other.
  const auto& es = tables[LocalizationManager::ES];
  for (auto& [file, table] : tables) {
    for (auto& [k, v] : es) EXPECT_TRUE(table.count(k)) << file << " lacks '" << k << "'";
    for (auto& [k, v] : table) EXPECT_TRUE(es.count(k)) << "only " << file << " has '" << k << "'";
  }
}

TEST(LanguageKeys, TheTutorialsFirstTextCarriesTheControlHintMarker) {
  // Indexing a missing key yields an empty text, which lacks the marker, so an absent tutorial0
  // fails here as well.
  for (auto& [file, table] : languageTables()) EXPECT_NE(table["tutorial0"].find("-CONTROL-"), std::string::npos) << file;
}

}  // namespace
}  // namespace kv
