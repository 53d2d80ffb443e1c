// The command line of `kelvora`. Every option is declared once here with its help text;
// parse() says exactly what was wrong so main can print it and exit 2.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::app {

struct Options {
  bool help = false;
  bool headless = false;
  long frames = -1;  // -1: until the game quits
  std::string scene = "MainMenu";
  std::string dataDir;
  std::string contentDir;
  std::optional<uint64_t> seed;
  std::string lang;
  std::string screenshot;
  int width = 1280, height = 720;
  std::optional<int> fpsCap;  // --fps-cap; else the "FpsCap" preference, else automatic
  // --render-scale: 0 automatic, else 50..100 percent; else the "RenderScale" preference.
  std::optional<int> renderScale;
  bool stats = false;
  bool checkContent = false;
  bool devTools = false;  // show the main menu's developer buttons
  long autoplay = -1;
  bool human = false;  // autopilot: keyboard directions and a reaction delay, as a person plays
  std::optional<int> level;
  std::optional<float> difficulty;
  std::string logLevel;
  std::string ads;  // "" or "play": adverts play; finished, skipped, failed, unready: scripted
  std::string service;  // --service URL: the network game service; else the "ServiceUrl" setting
  std::string gameServiceFault;    // "" : the preference decides
  std::string gameServiceAccount;  // "NAME,EMAIL" signed in without the chooser
  std::string gameServiceView;     // a screen of the local service opened at start
  std::string replay;              // --replay FILE: play a recorded round and check it
  std::string watch;               // --watch FILE: watch a recorded round in the game
  int frameRate = 60;              // headless frames per second (the autopilot's too)
};

// Parses argv[1..]; on failure returns nullopt and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string helpText();
// True for an argument that reads as an option ("--stats", "-x"), not as a value.
bool looksLikeOption(const std::string& arg);

// The content folder is found by kv::findContentDir (engine/core/paths.h).

}  // namespace kv::app
