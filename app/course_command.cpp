/*
 * Grows one course by stepping a world frame by frame until the scene's generator reports that it
 * is done, then prints the counts, the timings and the judge's faults as text or as JSON. The
 * level, experience and difficulty reach the scene through a profile saved in a scratch folder, so
 * the data folder and save path are set first, the profile is written next, and only then is the
 * scene loaded. The ring count is different: it is written straight into the generator. A round
 * may reload its scene while the course grows, so the loop follows the restarts and looks the
 * generator up again before each frame.
 */
#include "app/course_command.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/options.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "game/course/course_judge.h"
#include "game/course/modular_world_generator.h"
#include "game/profile/save_load_manager.h"

namespace kv::app {
namespace {

constexpr const char* kUsage =
    "usage: kelvora course --level L --experience X --difficulty D [--iterations N] [--seed S] [--json]\n"
    "                      [--scene NAME] [--content-dir DIR]\n";

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves p short of the end and fails. Empty text, a leading plus sign and values too large
// for T fail too, and so does a minus sign when T is unsigned.
template <class T> bool parseNumber(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Returns the exit code for bad arguments, so a caller can print and leave in one statement.
int usageError(const std::string& msg) {
  std::fprintf(stderr, "kelvora course: %s\n%s", msg.c_str(), kUsage);
  return 2;
}

// A data folder of its own, so the tool never touches the player's files.
struct ScratchDir {
  // Stays empty when no folder could be made; the caller must check for that.
  std::string path;
  ScratchDir() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    for (int i = 0; i < 100 && path.empty(); ++i) {
      auto p = base / ("kelvora-course-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      // create_directory returns false for a folder that already exists, so one left by an earlier
      // process with the same id is passed over, not shared, and the next number is tried.
      if (std::filesystem::create_directory(p, ec)) path = p.string();
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

int runCourseCommand(const std::vector<std::string>& args, const std::string& argv0) {
  std::optional<int> level, difficulty, iterations;
  std::optional<int64_t> experience;
  std::optional<uint64_t> seed;
  bool json = false;
  std::string scene = "CourseLab", contentDir;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i past it. It fails at the end of the list or
    // when an option follows, so `--scene --json` is an error, while "-3" counts as a value and is
    // left to the number checks.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || looksLikeOption(args[i + 1])) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--json") {
      json = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--level" || a == "--difficulty" || a == "--iterations") {
      int n;
      if (!value(v) || !parseNumber(v, n)) return usageError(a + " needs a whole number");
      if (a == "--level") {
        if (n < 1) return usageError("--level must be 1 or more");
        level = n;
      } else if (a == "--difficulty") {
        if (n < 1 || n > 4) return usageError("--difficulty must be 1 to 4");
        difficulty = n;
      } else {
        if (n < 1 || n > 100) return usageError("--iterations must be 1 to 100");
        iterations = n;
      }
    } else if (a == "--experience") {
      int64_t n;
      if (!value(v) || !parseNumber(v, n) || n < 0) return usageError("--experience needs a whole number of 0 or more");
      experience = n;
    } else if (a == "--seed") {
      uint64_t n;
      if (!value(v) || !parseNumber(v, n)) return usageError("--seed needs a whole number of 0 or more");
      seed = n;
    } else if (a == "--scene") {
      if (!value(scene) || scene.empty()) return usageError("--scene needs a scene name");
    } else if (a == "--content-dir") {
      if (!value(contentDir)) return usageError("--content-dir needs a folder");
    } else {
      return usageError("unknown argument '" + a + "'");
    }
  }
  // Checked after the loop because the options may come in any order. Experience may be left out
  // and then counts as 0.
  if (!level) return usageError("--level is required");
  if (!difficulty) return usageError("--difficulty is required");
  if (!experience) experience = 0;

  // Declared before the world and the content, so it is destroyed after them, and the folder is
  // removed on every return below.
  ScratchDir scratch;
  if (scratch.path.empty()) {
    std::fprintf(stderr, "kelvora course: cannot make a scratch data folder\n");
    return 1;
  }
  setDataDir(scratch.path);
  SaveLoadManager::PLAYERFILEPATH = files::join(scratch.path, "player.sav");
  if (json) setLogLevel(LogLevel::Warning);
  // Seeded once, before the scene loads, and not again in the scene builder: a restarted course is
  // not put back to the start of the same random sequence.
  if (seed) random().seed(*seed);

  PlayerData profile;
  profile.setLevel(*level);
  profile.setExperience(*experience);
  profile.setDifficulty(*difficulty);
  if (auto r = SaveLoadManager::SavePrefs(profile); !r) {
    std::fprintf(stderr, "kelvora course: cannot write the profile: %s\n", r.error.c_str());
    return 1;
  }

  std::string dir = findContentDir(contentDir);
  World world;
  ComponentRegistry registry;
  registerAllComponents(registry);
  Content content(world, registry, dir);
  attachContent(world, content);
  installPhysics(world);
  // A course with a single gem makes the round load its scene again for a fresh course.
  // The tool does the same with its own scene, so the generator it reads is always the
  // live one: a pointer to the old one dies with the reload.
  int restarts = -1;
  // The builder also runs for the first load, which takes the count from -1 to 0, so afterwards it
  // holds the number of reloads. The scene name asked for is ignored, and a reload always builds
  // the tool's own scene.
  world.setSceneBuilder([&content, &scene, &restarts](World& w, const std::string&) {
    ++restarts;
    return content.buildScene(w, scene);
  });
  if (!world.loadSceneNow(scene)) {
    std::fprintf(stderr, "kelvora course: scene '%s' not found in %s\n", scene.c_str(), dir.c_str());
    return 1;
  }
  constexpr int kMaxRestarts = 20;
  ModularWorldGenerator* gen = nullptr;
  int grownFor = -1;  // the restart whose generator got the ring-count override
  // The frame limit is shared by all attempts: 1000 * 21 = 21000 frames, or 350 seconds of game
  // time at 60 frames per second.
  for (int f = 0; f < 1000 * (kMaxRestarts + 1) && restarts <= kMaxRestarts; ++f) {
    gen = world.findObjectOfType<ModularWorldGenerator>();
    if (!gen) {
      std::fprintf(stderr, "kelvora course: scene '%s' has no ModularWorldGenerator\n", scene.c_str());
      return 1;
    }
    if (gen->report().done) break;
    // Each new generator starts with its own ring count, so the override is written once per load.
    // After the first reload restarts is 1 and grownFor still 0, which lets the new generator
    // through.
    if (grownFor != restarts) {
      grownFor = restarts;
      if (iterations) gen->Iterations = *iterations;
    }
    world.frame(1.0 / 60.0);
  }
  // Must come before gen is read: when the loop ends this way, the last frame has reloaded the
  // scene and gen points to the generator that went with it.
  if (restarts > kMaxRestarts) {
    std::fprintf(stderr, "kelvora course: every course grown held a single gem (%d restarts)\n", restarts);
    return 1;
  }
  const auto& rep = gen->report();
  if (!rep.done) {
    std::fprintf(stderr, "kelvora course: the course did not finish growing\n");
    return 1;
  }
  // The course as the round gets it (a one-gem course was grown again above).
  CourseVerdict verdict = judgeCourse(*gen);
  float before = rep.timeToFinishBefore;
  float budget = rep.budgetComputed ? rep.timeBudget : gen->getTime();

  int gems = 0;
  // Looks at the generator's direct children only; a tagged object deeper down is not counted.
  for (auto* t : gen->transform().children())
    if (t->gameObject().compareTag("PlatGem")) ++gems;
  std::map<int, std::map<std::string, int>> perRing;
  nlohmann::json pieces = nlohmann::json::array();
  for (auto& p : rep.pieces) {
    // Pieces with a negative ring are left out of both outputs.
    if (p.ring < 0) continue;
    // Feeds the text output: templates A, A and B in ring 2 are printed as "A x2 B x1".
    perRing[p.ring][p.templateKey]++;
    pieces.push_back({{"ring", p.ring}, {"template", p.templateKey}});
  }
  if (json) {
    nlohmann::json j;
    j["level"] = *level;
    j["experience"] = *experience;
    // Difficulty and rings are read back from the generator, so they show what it used, not what
    // was asked for.
    j["difficulty"] = gen->Difficulty;
    j["rings"] = gen->Iterations;
    j["gems"] = gems;
    j["openConnectors"] = rep.openConnectors;
    j["wallsOff"] = rep.wallsOff;
    j["timePieces"] = rep.timePieces;
    j["coinPieces"] = rep.coinPieces;
    j["lowestPoint"] = gen->getLowestPoint();
    j["timeToFinishBefore"] = before;
    j["timeBudget"] = budget;
    j["ringMs"] = rep.ringMs;
    j["pieces"] = pieces;
    j["contentErrors"] = rep.contentErrors;
    j["faults"] = verdict.faults;
    j["restarts"] = restarts;
    if (seed) j["seed"] = *seed;
    std::printf("%s\n", j.dump(1).c_str());
  } else {
    std::printf("course: level %d, experience %lld, difficulty %d, %d rings\n", *level,
                static_cast<long long>(*experience), gen->Difficulty, gen->Iterations);
    for (auto& [ring, counts] : perRing) {
      // A ring without a recorded time prints 0.000 instead of reading past the end of ringMs.
      std::printf("  ring %d (%.3f ms):", ring, ring < static_cast<int>(rep.ringMs.size()) ? rep.ringMs[ring] : 0.0);
      for (auto& [k, n] : counts) std::printf(" %s x%d", k.c_str(), n);
      std::printf("\n");
    }
    std::printf("gems %d, open connectors %d, walls off %d, time pieces %d, coin pieces %d\n", gems,
                rep.openConnectors, rep.wallsOff, rep.timePieces, rep.coinPieces);
    std::printf("lowest point %g, timeToFinish %g, time budget %g\n", gen->getLowestPoint(), before, budget);
    if (restarts > 0)
      std::printf("restarts %d (a course with a single gem is grown again, as the round does)\n", restarts);
    if (rep.contentErrors) std::printf("content errors: %d (see the log)\n", rep.contentErrors);
    if (verdict.ok()) std::printf("judge: no fault found (joins, headroom, start points, tile bands, walkways)\n");
    for (auto& f : verdict.faults) std::printf("judge: %s\n", f.c_str());
  }
  // A course that was grown still exits with 1 when it has content errors or the judge found a
  // fault.
  return rep.contentErrors || !verdict.ok() ? 1 : 0;
}

}  // namespace kv::app
