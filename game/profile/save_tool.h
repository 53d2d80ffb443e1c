// `kelvora save dump|write|check ...`: the save file as JSON and back, for players and
// maintainers. Exit codes: 0 done, 1 bad input (unreadable file, invalid JSON, not a
// profile), 2 bad arguments. Every failure is one line on `err`.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kv {

// `args` are the words after "save".
int runSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kv
