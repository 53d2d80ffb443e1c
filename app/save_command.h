// The `kelvora save ...` command line: see game/profile/save_tool.h.
#pragma once
#include <string>
#include <vector>

namespace kv {

// `args` are the words after "save"; returns the process exit code.
int runSaveCommand(const std::vector<std::string>& args);

}  // namespace kv
