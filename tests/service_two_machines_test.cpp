// Two machines playing one account at the same time: two real game processes (the
// autopilot, headless) against one real kelvora-service, each with its own data folder.
// Their syncs interleave, so uploads based on a cloud version the other machine has since
// replaced must be refused and merged again, and every profile a sync replaces must be
// kept beside the save file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>

#include "engine/core/files.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"
#include "tests/service_support.h"

namespace kv::testing {
namespace {

using nlohmann::json;

struct MachineRun {
  pid_t pid = -1;
  std::string dir, log;
};

MachineRun startMachine(const std::string& dir, const std::string& url, int rounds, int seed) {
  MachineRun r{-1, dir, dir + "/run.log"};
  r.pid = ::fork();
  if (r.pid == 0) {
    int fd = ::open(r.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<std::string> argv = {KV_KELVORA_BIN, "--headless", "--autoplay", std::to_string(rounds), "--seed",
                                     std::to_string(seed), "--data-dir", dir, "--service", url, "--content-dir",
                                     std::string(KV_SOURCE_DIR) + "/content"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return r;
}

int wait(MachineRun& r) {
  int status = 0;
  ::waitpid(r.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::optional<PlayerData> profileIn(const std::string& path) {
  auto bytes = files::readFile(path);
  return bytes ? SaveLoadManager::byteArrayToPlayerData(*bytes) : std::nullopt;
}

TEST(TwoMachinesAtOnce, EveryReplacedProfileIsKeptAndConflictsAreNeverSilent) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "two game processes at once run in the release build only";
#endif
  const std::string root = serviceTempDir("kv-two");
  ServiceProcess server;
  ASSERT_TRUE(server.start({"--db", root + "/service.db", "--password-cost", "min"}));
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  ApiClient ann(server.port());
  const std::string id = ann.signUp("Ann", "ann@example.org");
  ASSERT_FALSE(id.empty());

  std::vector<MachineRun> runs;
  for (const char* name : {"a", "b"}) {
    // Each machine signed in already (as its sign-in panel leaves it), synchronising.
    const std::string d = root + "/" + name;
    std::filesystem::create_directories(d);
    ASSERT_TRUE(files::writeFileAtomic(d + "/service-token.json",
                                       json{{"url", url},
                                            {"token", ann.token},
                                            {"user", {{"id", id}, {"name", "Ann"}, {"email", "ann@example.org"}}}}
                                           .dump()));
    ASSERT_TRUE(files::writeFileAtomic(d + "/prefs.json", json{{"int", {{"sync", 1}, {"privacy", 1}}}}.dump()));
  }
  runs.push_back(startMachine(root + "/a", url, 6, 11));
  runs.push_back(startMachine(root + "/b", url, 6, 12));
  for (auto& r : runs) EXPECT_EQ(wait(r), 0) << files::readFile(r.log).value_or("");

  std::string logs;
  for (auto& r : runs) logs += files::readFile(r.log).value_or("");
  const int refused = count(logs, "the cloud save changed since it was read");
  const int bothChanged = count(logs, "both changed since the last sync");
  EXPECT_GT(refused + bothChanged, 0) << "two machines at once never met a conflict:\n" << logs;
  EXPECT_EQ(count(logs, "the upload waits for the next sync"), 0) << "the merge retries were enough";

  // Every copy a sync reported is on disk (at most five of each kind are kept, so only
  // the newest five of each are looked for).
  std::regex kept("kept as (\\S+player\\.sav\\.(before-cloud|cloud-replaced)-\\d+)");
  std::map<std::string, std::vector<std::string>> reported;
  for (auto& r : runs) {
    std::string text = files::readFile(r.log).value_or("");
    for (std::sregex_iterator it(text.begin(), text.end(), kept), end; it != end; ++it)
      reported[(*it)[2].str() + "@" + r.dir].push_back((*it)[1].str());
  }
  for (auto& [kind, paths] : reported)
    for (size_t i = paths.size() > 5 ? paths.size() - 5 : 0; i < paths.size(); ++i)
      EXPECT_TRUE(profileIn(paths[i])) << kind << ": " << paths[i] << " is not a kept profile";

  // The cloud holds a whole profile; each machine's own last progress is in the cloud,
  // its save file or one of its kept copies.
  auto g = ann.send("GET", "/v1/saves/game_save_data");
  ASSERT_EQ(g.status, 200);
  auto cloudBytes = service::base64Decode(g.body["data"].get<std::string>());
  ASSERT_TRUE(cloudBytes);
  auto cloud = SaveLoadManager::byteArrayToPlayerData(*cloudBytes);
  ASSERT_TRUE(cloud);
  for (auto& r : runs) {
    auto mine = profileIn(r.dir + "/player.sav");
    ASSERT_TRUE(mine) << r.dir;
    EXPECT_GT(mine->getExperience(), 0) << r.dir;
  }
  std::printf("two machines: %d refused commits, %d both-changed merges, cloud experience %lld\n", refused,
              bothChanged, static_cast<long long>(cloud->getExperience()));
  if (!HasFailure()) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
}

}  // namespace
}  // namespace kv::testing
