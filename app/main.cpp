/*
 * Hands the arguments, without the program name, to the application's main.
 */
#include "app/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kv::app::main(args, argv[0]);
}
