// `kelvora --check-content`: loads every scene and template and runs every named content
// check. A check returns its problems as lines; an empty list means it passed. Add a
// check by appending to contentChecks() (before checkContent runs), for example:
//   kv::app::contentChecks().push_back({"sounds", [](World& w, Content& c) { ... }});
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kv {
class World;
class Content;
}  // namespace kv

namespace kv::app {

struct ContentCheck {
  std::string name;
  std::function<std::vector<std::string>(World&, Content&)> run;
};

// The checks run by checkContent, built-in ones first ("content loads", "course").
std::vector<ContentCheck>& contentChecks();
// Runs every check; each problem as "name: problem".
std::vector<std::string> runContentChecks(World& world, Content& content);
// Prints the problems; 0 when there were none, 1 otherwise.
int checkContent(World& world, Content& content);

}  // namespace kv::app
