// Runs the game: sets up the data folder, preferences, random seed, the World with its
// platform systems and content, loads the first scene and drives frames.
#pragma once
#include <string>
#include <vector>

#include "app/options.h"

namespace kv {
class World;
class Content;
class ComponentRegistry;
}  // namespace kv

namespace kv::app {

// Every component class of the engine and the game (scene tests use it too).
void registerAllComponents(ComponentRegistry& registry);
// Makes `content` the World's content service and scene builder.
void attachContent(World& world, Content& content);

// At quit: the progress since the last sync goes to the cloud, frames running until the
// upload is answered or `maxSeconds` of real time have passed (a silent server does not
// hold the exit).
void syncBeforeQuit(World& world, double maxSeconds = 2.5);

// The whole program after option parsing; returns the exit code.
int run(const Options& options, const std::string& argv0);
// Entry used by main(): parses, dispatches sub-commands, runs.
int main(const std::vector<std::string>& args, const std::string& argv0);

}  // namespace kv::app
