/*
 * Hands the arguments to the app and its exit code to the host.
 */
#include "app/app.h"
#include "engine/core/host.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = kv::app::main(args, argv[0]);
  kv::host::programEnded(code);
  return code;
}
