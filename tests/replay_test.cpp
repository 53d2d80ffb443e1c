// Recorded rounds play back exactly: autopilot rounds recorded at 30, 60 and 144 frames a
// second replay to the same outcome bit for bit, headless and in a window, and on the
// other sanitizer build when it is there; a tampered replay is caught at the frame where
// the ball first goes elsewhere; and a real kelvora-service takes a score only when the
// replay it carries reaches it, and serves the kept replay to the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "game/replay/replay.h"
#include "game/replay/replay_store.h"
#include "service/server.h"
#include "tests/service_support.h"
#include "tests/support/run_command.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kEnv = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";

std::string tempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d.string();
}

// The round replays kept in the data folder `dir`, oldest first.
std::vector<std::string> roundFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir + "/replays", ec))
    if (e.path().filename().string().rfind("round-", 0) == 0) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Plays autopilot rounds into `dir`; the round replays it kept, oldest first.
std::vector<std::string> recordRounds(const std::string& dir, int rounds, int fps, int seed, int level = 1) {
  auto r = runCommand(std::string(kEnv) + KV_KELVORA_BIN + " --headless --log error --autoplay " +
                      std::to_string(rounds) + " --level " + std::to_string(level) + " --seed " +
                      std::to_string(seed) + " --frame-rate " + std::to_string(fps) + " --data-dir " + dir + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  return roundFiles(dir);
}

CommandResult replay(const std::string& file, const std::string& extra = "--headless", const char* bin = KV_KELVORA_BIN) {
  return runCommand(std::string(kEnv) + bin + " " + extra + " --log error --replay " + file + " 2>&1");
}

// The outcome part of a replay's report line (without the time it took).
std::string outcomeOf(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("match (frames=[^\\n]*) played_in"))) return {};
  return m[1];
}

TEST(ReplayDeterminism, RoundsRecordedAt30_60And144FramesASecondReplayExactly) {
  for (int fps : {30, 60, 144}) {
    std::string dir = tempDir("kv-replay-fps" + std::to_string(fps));
    auto files = recordRounds(dir, 2, fps, 5 + fps);
    ASSERT_EQ(files.size(), 2u) << fps << " fps";
    for (auto& f : files) {
      auto r = replay(f);
      EXPECT_EQ(r.code, 0) << fps << " fps, " << f << ": " << r.out;
      EXPECT_NE(outcomeOf(r.out), "") << r.out;
      // A round recorded at N frames a second is a round of that many frames.
      auto rec = ReplayStore::load(f);
      ASSERT_TRUE(rec);
      EXPECT_NEAR(rec->frames.size() / rec->seconds(), fps, 0.5) << f;
    }
    fs::remove_all(dir);
  }
}

TEST(ReplayDeterminism, AHeadlessRecordingPlaysTheSameInAWindowAndOnTheOtherBuild) {
  std::string dir = tempDir("kv-replay-window");
  auto files = recordRounds(dir, 1, 60, 11);
  ASSERT_EQ(files.size(), 1u);
  auto headless = replay(files[0]);
  ASSERT_EQ(headless.code, 0) << headless.out;
  // A window (offscreen GL), unpaced.
  auto window = replay(files[0], "--fps-cap 0");
  ASSERT_EQ(window.code, 0) << window.out;
  EXPECT_EQ(outcomeOf(window.out), outcomeOf(headless.out));
  // The release and the sanitizer builds replay each other's recordings when both are
  // built from this tree (the CI builds both).
  std::string here = KV_KELVORA_BIN;
  for (const char* other : {"/build/release/kelvora", "/build/asan/kelvora"}) {
    std::string bin = std::string(KV_SOURCE_DIR) + other;
    if (!fs::exists(bin) || fs::equivalent(bin, here)) continue;
    auto r = replay(files[0], "--headless", bin.c_str());
    EXPECT_EQ(r.code, 0) << bin << ": " << r.out;
    EXPECT_EQ(outcomeOf(r.out), outcomeOf(headless.out)) << bin;
  }
  fs::remove_all(dir);
}

TEST(ReplayDeterminism, ATamperedReplayNamesTheFrameWhereTheBallFirstDiffers) {
  std::string dir = tempDir("kv-replay-tamper");
  auto files = recordRounds(dir, 1, 60, 7);
  ASSERT_EQ(files.size(), 1u);
  auto rec = ReplayStore::load(files[0]);
  ASSERT_TRUE(rec);
  // Stretch the frame times from a frame in the middle of the round on: the ball then
  // rolls elsewhere from there.
  const size_t from = rec->frames.size() / 2;
  for (size_t i = from; i < rec->frames.size(); ++i) rec->frames[i].dt *= 1.5f;
  std::string tampered = dir + "/tampered.kvr";
  std::ofstream(tampered, std::ios::binary) << encodeReplay(*rec);
  auto r = replay(tampered);
  EXPECT_EQ(r.code, 1) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("first differs at frame ([0-9]+)"))) << r.out;
  EXPECT_GT(std::stol(m[1]), static_cast<long>(from)) << r.out;

  // Damaged files are refused with a reason, not played.
  std::string bytes = encodeReplay(*rec);
  std::ofstream(dir + "/cut.kvr", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  auto cut = replay(dir + "/cut.kvr");
  EXPECT_EQ(cut.code, 1);
  EXPECT_NE(cut.out.find("damaged"), std::string::npos) << cut.out;
  fs::remove_all(dir);
}

TEST(ReplayDeterminism, WatchingInTheGameReplaysExactlyAndLeavesThePlayersDataAlone) {
  std::string dir = tempDir("kv-replay-watch");
  auto files = recordRounds(dir, 1, 60, 13);
  ASSERT_EQ(files.size(), 1u);
  auto readAll = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string analytics = readAll(dir + "/analytics.jsonl");
  const std::string settings = readAll(dir + "/prefs.json");
  auto r = runCommand(std::string(kEnv) + KV_KELVORA_BIN + " --headless --log info --frames 4000 --data-dir " + dir +
                      " --watch " + files[0] + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("replay: match"), std::string::npos) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  // The watched round was no round of the player's: no analytics, no setting changed,
  // no new recording.
  EXPECT_EQ(readAll(dir + "/analytics.jsonl"), analytics);
  EXPECT_EQ(readAll(dir + "/prefs.json"), settings);
  EXPECT_EQ(roundFiles(dir).size(), 1u);
  fs::remove_all(dir);
}

// The replay files the last rounds left are small: at most 16 KB a minute of play.
// Measured on level 2 (rounds of about 17 s): a file also carries the profile, about
// 1.3 KB once deflated, which outweighs the input of a level-1 round the autopilot wins
// in ten seconds.
TEST(ReplayDeterminism, RecordingsStayUnder16KBAMinute) {
  std::string dir = tempDir("kv-replay-size");
  auto files = recordRounds(dir, 3, 60, 21, 2);
  ASSERT_EQ(files.size(), 3u);
  double bytes = 0, minutes = 0;
  for (auto& f : files) {
    auto rec = ReplayStore::load(f);
    ASSERT_TRUE(rec);
    bytes += static_cast<double>(fs::file_size(f));
    minutes += rec->seconds() / 60.0;
  }
  EXPECT_LE(bytes / minutes, 16.0 * 1024) << bytes << " bytes for " << minutes << " minutes";
  fs::remove_all(dir);
}

TEST(ReplayCheckedScores, ARealServerTakesAReachedScoreAndRefusesAForgedOne) {
  std::string dir = tempDir("kv-replay-server");
  auto files = recordRounds(dir, 1, 60, 9);
  ASSERT_EQ(files.size(), 1u);
  auto rec = ReplayStore::load(files[0]);
  ASSERT_TRUE(rec);
  const int reached = rec->outcome.score;
  ASSERT_GT(reached, 0);
  std::ifstream in(files[0], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});

  ServiceProcess p;
  ASSERT_TRUE(p.start({"--db", dir + "/service.db", "--password-cost", "min", "--check-replays", "on",
                       "--score-rate", "3"}));
  ApiClient c(p.port());
  c.http.set_read_timeout(60);
  std::string account = c.signUp("Ann", "ann@example.org");
  ASSERT_FALSE(account.empty());
  const std::string board = "/v1/leaderboards/leaderboard_best_score/scores";

  auto forged = c.send("POST", board, json{{"score", 5000}, {"replay", service::base64Encode(bytes)}});
  EXPECT_EQ(forged.status, 422) << forged.raw;
  auto bare = c.send("POST", board, json{{"score", 10}});
  EXPECT_EQ(bare.status, 422) << bare.raw;
  std::string garbage = bytes;
  garbage[garbage.size() / 2] ^= 0x55;
  EXPECT_EQ(c.send("POST", board, json{{"score", 10}, {"replay", service::base64Encode(garbage)}}).status, 422);
  auto page = c.send("GET", board + "?start=top&rows=10");
  EXPECT_TRUE(page.body["scores"].empty()) << page.raw;

  auto honest = c.send("POST", board, json{{"score", reached}, {"replay", service::base64Encode(bytes)}});
  ASSERT_EQ(honest.status, 200) << honest.raw;
  EXPECT_EQ(honest.body["best"], reached);
  // The best replay is kept with its score, for anyone to watch.
  auto kept = c.send("GET", "/v1/leaderboards/leaderboard_best_score/replays/" + account);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_EQ(kept.body["score"], reached);
  EXPECT_EQ(service::base64Decode(kept.body["replay"].get<std::string>()), bytes);
  // The game fetches it for a leaderboard row through its network backend; a row
  // without one, or an account that is no number, has none.
  {
    Machine m("http://127.0.0.1:" + std::to_string(p.port()), 30);
    ASSERT_TRUE(m.signIn("bo@example.org", std::string("Bo")));
    auto got = m.loadReplay("leaderboard_best_score", account);
    EXPECT_EQ(got.first, GsStatus::Success);
    EXPECT_EQ(got.second, std::optional<std::string>(bytes));
    for (const std::string who : {std::string("987654"), std::string("x/../1"), m.gs->localUser()->id}) {
      auto none = m.loadReplay("leaderboard_best_score", who);
      EXPECT_EQ(none.first, GsStatus::Success) << who;
      EXPECT_FALSE(none.second) << who;
    }
  }
  // Three checks were paid for this minute: the next post is refused before its replay is played.
  auto flood = c.send("POST", board, json{{"score", 5000}, {"replay", service::base64Encode(bytes)}});
  EXPECT_EQ(flood.status, 429) << flood.raw;

  // Every refusal is a log line that says why.
  // The service's child opened its log under its own process id.
  std::ifstream log(fs::temp_directory_path() / ("kv-service-" + std::to_string(p.pid()) + ".log"));
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("\"score_refused\""), std::string::npos);
  EXPECT_NE(text.find("not 5000"), std::string::npos) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  EXPECT_NE(text.find("carries no replay"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv::testing
