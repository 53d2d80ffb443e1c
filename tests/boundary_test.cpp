// The dependency rule: app -> game -> engine. The engine never includes game headers and
// the game never includes platform headers (SDL, GL, Bullet), so it can move platforms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

std::vector<std::string> offenders(const std::string& folder, const std::regex& forbidden) {
  std::vector<std::string> out;
  std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(KV_SOURCE_DIR) + "/" + folder)) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext != ".h" && ext != ".cpp" && ext != ".hpp") continue;
    std::ifstream f(e.path());
    std::string line;
    int n = 0;
    while (std::getline(f, line)) {
      ++n;
      std::smatch m;
      if (std::regex_search(line, m, include) && std::regex_search(m[1].str(), forbidden))
        out.push_back(std::filesystem::relative(e.path(), KV_SOURCE_DIR).string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  return out;
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (auto& x : v) s += x + "\n";
  return s;
}

TEST(Boundaries, EngineDoesNotIncludeGameOrApp) {
  auto bad = offenders("engine", std::regex(R"(^(game|app)/)"));
  EXPECT_TRUE(bad.empty()) << join(bad);
}

TEST(Boundaries, GameDoesNotIncludePlatformHeaders) {
  auto bad = offenders("game", std::regex(R"(^(SDL|SDL2/|epoxy/|GL/|GLES|EGL/|bullet/|btBullet|Bullet|LinearMath/)|^app/)"));
  EXPECT_TRUE(bad.empty()) << join(bad);
}

TEST(Boundaries, RuleCatchesAnOffence) {
  // The scanner itself must see a forbidden include, or the checks above prove nothing.
  std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::smatch m;
  std::string line = "#include <SDL.h>";
  ASSERT_TRUE(std::regex_search(line, m, include));
  EXPECT_TRUE(std::regex_search(m[1].str(), std::regex(R"(^(SDL|epoxy/))")));
}

}  // namespace
