/*
 * Hands the words to runSaveTool with the process's own output streams.
 */
#include "app/save_command.h"

#include <iostream>

#include "game/profile/save_tool.h"

namespace kv {

int runSaveCommand(const std::vector<std::string>& args) { return runSaveTool(args, std::cout, std::cerr); }

}  // namespace kv
