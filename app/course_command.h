// `kelvora course`: grows one course headless, as a round would for a profile with the
// given level, experience and difficulty, and reports what was built.
//   kelvora course --level L --experience X --difficulty D [--iterations N] [--seed S]
//                  [--json] [--scene NAME] [--content-dir DIR]
// Exits 0 when the course was grown, 1 when it could not be, 2 on bad arguments.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kv::app {

int runCourseCommand(const std::vector<std::string>& args, const std::string& argv0);

}  // namespace kv::app
